// The whiteboard picture's frame swapping: one 1920x1080 frame out to its
// gzip file and back against bare gzwrite/gzread of the same bitmap bytes,
// switching between two frames, remote lines into a frame that is not shown
// against the shown one, and resident memory with 1 and 50 frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>
#include <zlib.h>

#include <QImage>
#include <QPainter>

#include "foundation/sysutil.h"
#include "gr/image/dibformat.h"
#include "gr/image/gdib.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Whiteboard-like content: strokes and text-like marks on white.
QImage Board(int seed) {
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter dc(&img);
    for (int i = 0; i < 200; ++i) {
        dc.setPen(QPen(QColor::fromRgb(qRgb(i * 37 % 256, seed * 50 % 256, i * 11 % 256)), 1 + i % 4));
        dc.drawLine((i * 97 + seed) % kW, (i * 53) % kH, (i * 31 + 400) % kW, (i * 71 + seed * 9) % kH);
    }
    return img;
}

gImage* ImageOf(const QImage& bitmap) {
    auto* image = new gImage();
    image->CopyBitmap(bitmap);
    return image;
}

void BM_SwapOutAndIn(benchmark::State& state) {
    gFrameProperty frame(1, ImageOf(Board(1)));
    for (auto _ : state) {
        frame.MarkChanged();
        if (!frame.SwapOut(nullptr)) state.SkipWithError("swap out failed");
        benchmark::DoNotOptimize(frame.GetImage(nullptr));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 3);
}
BENCHMARK(BM_SwapOutAndIn)->Unit(benchmark::kMillisecond);

// The same bitmap file bytes written and read with nothing but zlib.
void BM_BareGzWriteRead(benchmark::State& state) {
    gDIB dib;
    dib.FromBitmap(Board(1), nullptr);
    std::vector<uint8_t> block = dib.GetHandle();
    uint8_t header[dib::kFileHeaderSize];
    size_t blockBytes = 0;
    dib::PrepareBitmapFile(block, header, blockBytes);
    std::vector<uint8_t> file(header, header + sizeof header);
    file.insert(file.end(), block.begin(), block.begin() + long(blockBytes));
    const std::string path = MakeTempFileNameString();
    std::vector<uint8_t> back(file.size());
    for (auto _ : state) {
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, file.data(), unsigned(file.size()));
        gzclose(out);
        gzFile in = gzopen(path.c_str(), "rb");
        gzread(in, back.data(), unsigned(back.size()));
        gzclose(in);
        benchmark::DoNotOptimize(back.data());
    }
    RemoveFile(path);
    state.SetBytesProcessed(state.iterations() * int64_t(kW) * kH * 3);
}
BENCHMARK(BM_BareGzWriteRead)->Unit(benchmark::kMillisecond);

// range(0): 1 when each frame is drawn into before it is left (so it is
// written again), 0 when the frames are only looked at.
void BM_SwitchTwoFrames(benchmark::State& state) {
    gPicture picture(QSize(kW, kH));
    const int a = picture.GetCurrentFrame();
    picture.SelectFrame(a, nullptr)->CopyBitmap(Board(1));
    const int b = picture.AddFrame(ImageOf(Board(2)), -1);
    const gPrLine line(QPoint(10, 10), QPoint(500, 300));
    bool atA = true;
    for (auto _ : state) {
        const int next = atA ? b : a;
        picture.SetCurrentFrame(next);
        gImage* shown = picture.SelectFrame(next, nullptr);
        if (state.range(0)) picture.DrawPrimitive(next, line);
        benchmark::DoNotOptimize(shown);
        atA = !atA;
    }
}
BENCHMARK(BM_SwitchTwoFrames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1,000 remote lines, into the shown frame (range 0) or another one (1).
void BM_RemoteLines(benchmark::State& state) {
    gPicture picture(QSize(kW, kH));
    const int shown = picture.GetCurrentFrame();
    const int other = picture.AddFrame(ImageOf(Board(2)), -1);
    const int target = state.range(0) ? other : shown;
    std::vector<std::unique_ptr<gPrLine>> lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(std::make_unique<gPrLine>(QPoint(i % kW, i % kH), QPoint((i * 7) % kW, (i * 3) % kH)));
    for (auto _ : state) {
        for (const auto& line : lines) picture.DrawPrimitive(target, *line);
        // The view paints the shown frame between arrivals.
        benchmark::DoNotOptimize(picture.SelectFrame(shown, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RemoteLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with only the frame in use kept in memory, as the plain frame
// list does: every line swaps the shown frame out and the other one in, and
// the paint after it the reverse. Ten lines, to keep the run short.
class OneResidentPicture : public gPicture {
public:
    using gPicture::gPicture;

protected:
    bool KeepResident(int) const override { return false; }
};

void BM_RemoteLinesWithoutResidentFrame(benchmark::State& state) {
    OneResidentPicture picture(QSize(kW, kH));
    const int shown = picture.GetCurrentFrame();
    const int other = picture.AddFrame(ImageOf(Board(2)), -1);
    const gPrLine line(QPoint(1, 1), QPoint(700, 300));
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            picture.DrawPrimitive(other, line);
            benchmark::DoNotOptimize(picture.SelectFrame(shown, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_RemoteLinesWithoutResidentFrame)->Unit(benchmark::kMillisecond);

long ResidentKiB() {
    // Freed memory that the allocator still holds is not the picture's.
    ::malloc_trim(0);
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_ResidentMemory(benchmark::State& state) {
    const int frames = int(state.range(0));
    long grown = 0;
    for (auto _ : state) {
        const long before = ResidentKiB();
        gPicture picture(QSize(kW, kH));
        for (int i = 1; i < frames; ++i) picture.AddFrame(ImageOf(Board(i)), -1);
        for (int i = 0; i < frames; ++i) picture.SelectFrame(picture.GetFrameId(i), nullptr);
        // The view paints the shown frame.
        picture.SelectFrame(picture.GetCurrentFrame(), nullptr);
        grown = ResidentKiB() - before;
        benchmark::DoNotOptimize(picture.GetFrameCount());
    }
    state.counters["resident_MiB"] = double(grown) / 1024.0;
    state.counters["frame_MiB"] = double(kW) * kH * 4 / (1024.0 * 1024.0);
}
BENCHMARK(BM_ResidentMemory)->Arg(1)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

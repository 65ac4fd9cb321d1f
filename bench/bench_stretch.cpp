// Bitmap stretching (nearest neighbour, as colour-on-colour stretching
// does) against a plain index loop, the toolkit's fast scaling and a copy
// of the target bytes; and the bitmap block to surface conversions that
// every frame swap and codec pays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <QImage>

#include "gr/image/dibformat.h"
#include "gr/image/gdib.h"
#include "gr/image/gimage.h"

namespace {

// Whiteboard-like content: a few strokes on white.
QImage Board(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < h; y += 37)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, 0x40));
    return img;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080, 3840, 2160});  // up 2x
    b->Args({1920, 1080, 1280, 720});   // down
    b->Args({1024, 768, 1920, 1080});   // fit to a board, proportions not kept
    b->Unit(benchmark::kMillisecond);
}

void BM_StretchBitmap(benchmark::State& state) {
    const QImage src = Board(int(state.range(0)), int(state.range(1)));
    const QSize to(int(state.range(2)), int(state.range(3)));
    for (auto _ : state) {
        QImage img = src;
        StretchBitmap(img, to);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(to.width()) * to.height());
}
BENCHMARK(BM_StretchBitmap)->Apply(Sizes);

// The reference: one precomputed column table and a row copy per target row.
void BM_NearestLoop(benchmark::State& state) {
    const QImage src = Board(int(state.range(0)), int(state.range(1)));
    const int sw = src.width(), sh = src.height();
    const int dw = int(state.range(2)), dh = int(state.range(3));
    for (auto _ : state) {
        QImage dst(dw, dh, QImage::Format_RGB32);
        std::vector<int> cols(static_cast<size_t>(dw));
        for (int x = 0; x < dw; ++x) cols[size_t(x)] = int(int64_t(x) * sw / dw);
        for (int y = 0; y < dh; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(int(int64_t(y) * sh / dh)));
            QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
            for (int x = 0; x < dw; ++x) d[x] = s[cols[size_t(x)]];
        }
        benchmark::DoNotOptimize(dst.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dw) * dh);
}
BENCHMARK(BM_NearestLoop)->Apply(Sizes);

// The toolkit's own nearest-neighbour scaling, for comparison.
void BM_ToolkitScaledFast(benchmark::State& state) {
    const QImage src = Board(int(state.range(0)), int(state.range(1)));
    const QSize to(int(state.range(2)), int(state.range(3)));
    for (auto _ : state) {
        QImage img = src.scaled(to, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(to.width()) * to.height());
}
BENCHMARK(BM_ToolkitScaledFast)->Apply(Sizes);

// Copying the same number of target bytes: the floor for any stretch.
void BM_CopyFloor(benchmark::State& state) {
    const size_t bytes = size_t(state.range(2)) * size_t(state.range(3)) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_CopyFloor)->Apply(Sizes);

void BM_ResizeBitmap(benchmark::State& state) {
    const QImage src = Board(1920, 1080);
    for (auto _ : state) {
        QImage img = src;
        ResizeBitmap(img, QSize(2560, 1440), 0xFFFFFF);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_ResizeBitmap)->Unit(benchmark::kMillisecond);

// A 24-bit block to the screen surface and back, at 1920 x 1080.
void BM_BlockToSurface(benchmark::State& state) {
    std::vector<uint8_t> block;
    dib::FromImage(Board(1920, 1080), block);
    for (auto _ : state) {
        QImage img = dib::ToImage(block);
        benchmark::DoNotOptimize(img.constBits());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(block.size()));
}
BENCHMARK(BM_BlockToSurface)->Unit(benchmark::kMillisecond);

void BM_SurfaceToBlock(benchmark::State& state) {
    const QImage src = Board(1920, 1080);
    for (auto _ : state) {
        std::vector<uint8_t> block;
        dib::FromImage(src, block);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 3);
}
BENCHMARK(BM_SurfaceToBlock)->Unit(benchmark::kMillisecond);

}  // namespace

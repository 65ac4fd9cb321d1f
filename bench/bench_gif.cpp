// GIF decoding against giflib on the same generated files. Our legs: the
// reader alone (rows into a buffer) and the whole load into the picture.
// giflib's leg: DGifSlurp for single images; for the animated file, the
// first image only, line by line, as our reader does. Before timing, each
// file is decoded by both and the indices compared.
#include <benchmark/benchmark.h>

#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gr/image/ggif.h"
#include "tests/support/gif_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One generated test image: the encoded file both decoders read, and the pixel indices it was made
// from, which Get uses as the expected result. w and h are the size of the whole picture.
struct Sample {
    Bytes file;
    int w = 0, h = 0;
    std::vector<uint8_t> indices;  // of the first image, picture order
};

std::vector<uint32_t> GreyTable() {
    std::vector<uint32_t> t(256);
    // The multiplication repeats i in three bytes, for example 0x80 becomes 0x808080, so each
    // index has its own grey.
    for (uint32_t i = 0; i < 256; ++i) t[i] = i * 0x010101u;
    return t;
}

// A whiteboard: white with a few filled shapes and lines in 16 colours.
std::vector<uint8_t> Board(int w, int h) {
    std::vector<uint8_t> v(size_t(w) * size_t(h), 0);
    std::mt19937 rng(7);
    for (int s = 0; s < 40; ++s) {
        int x0 = int(rng() % unsigned(w)), y0 = int(rng() % unsigned(h));
        // The start lies inside the picture and the end is clipped to its edge, so each rectangle
        // is at least one pixel wide and high and the memset below stays within its row.
        int x1 = std::min(w, x0 + 20 + int(rng() % 300)), y1 = std::min(h, y0 + 3 + int(rng() % 200));
        // Shapes use indices 1 to 15, which leaves 0 to the background.
        uint8_t c = uint8_t(1 + rng() % 15);
        for (int y = y0; y < y1; ++y) std::memset(&v[size_t(y) * size_t(w) + size_t(x0)], c, size_t(x1 - x0));
    }
    return v;
}

// Fixed seeds make each kind the same on every run. An unrecognised name takes the last branch and
// yields a single 1280 by 720 frame, since the extra frames depend on the exact name "animated".
Sample Make(const std::string& kind) {
    Sample s;
    giftest::Frame f;
    if (kind == "noisy") {
        s.w = 4000;
        s.h = 3000;
        std::mt19937 rng(1);
        f.indices.resize(size_t(s.w) * size_t(s.h));
        for (auto& b : f.indices) b = uint8_t(rng());
    } else if (kind == "flat") {
        s.w = 1920;
        s.h = 1080;
        f.indices = Board(s.w, s.h);
    } else if (kind == "interlaced") {
        s.w = 1920;
        s.h = 1080;
        // Same size and seed as "flat", so the pixels are identical and the two kinds differ only
        // in row order within the file.
        f.indices = Board(s.w, s.h);
        f.interlaced = true;
    } else {  // animated: three frames, the first is read
        s.w = 1280;
        s.h = 720;
        f.indices = Board(s.w, s.h);
    }
    f.w = s.w;
    f.h = s.h;
    s.indices = f.indices;
    std::vector<giftest::Frame> frames = {f};
    if (kind == "animated") {
        giftest::Frame g = f;
        // Every index changes, for example 0 to 3 and 14 to 1, so a decoder that returned a later
        // frame would fail the comparison in Get.
        for (auto& b : g.indices) b = uint8_t((b + 3) & 15);
        frames.push_back(g);
        frames.push_back(g);
    }
    s.file = giftest::Gif(s.w, s.h, GreyTable(), frames);
    return s;
}

struct Memory {
    const Bytes* data;
    size_t pos;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* m = static_cast<Memory*>(gif->UserData);
    // Near the end of the data the copy is cut to what is left, and at the end it is 0. The short
    // count tells giflib that no more bytes came.
    size_t k = std::min(size_t(n), m->data->size() - m->pos);
    std::memcpy(out, m->data->data() + m->pos, k);
    m->pos += k;
    return int(k);
}

// giflib's decoding of the first image, picture order (DGifSlurp puts
// interlaced rows in place itself).
bool GiflibFirstImage(const Sample& s, bool slurp, std::vector<uint8_t>* out) {
    Memory m{&s.file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&m, ReadMemory, &err);
    if (!gif) return false;
    bool ok = false;
    if (slurp) {
        ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1;
        if (ok && out) {
            const SavedImage& im = gif->SavedImages[0];
            // The pixels are copied out here because DGifCloseFile below frees the saved images.
            out->assign(im.RasterBits, im.RasterBits + size_t(im.ImageDesc.Width) * size_t(im.ImageDesc.Height));
        }
    } else {
        GifRecordType type;
        std::vector<uint8_t> buf(size_t(s.w) * size_t(s.h));
        while (DGifGetRecordType(gif, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
            if (type == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType* ext;
                if (DGifGetExtension(gif, &code, &ext) != GIF_OK) break;
                // The remaining sub-blocks of an extension have to be consumed, or the next record
                // type would be read from the middle of its data.
                while (ext && DGifGetExtensionNext(gif, &ext) == GIF_OK && ext) {
                }
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK) break;
            ok = true;
            // Rows are stored in the order they arrive, which is picture order only without
            // interlacing; the one kind that takes this path, "animated", is not interlaced.
            for (int y = 0; y < s.h && ok; ++y) ok = DGifGetLine(gif, buf.data() + size_t(y) * size_t(s.w), s.w) == GIF_OK;
            break;
        }
        if (ok && out) *out = buf;
    }
    DGifCloseFile(gif, &err);
    return ok;
}

// Builds and checks each kind once, on first use. The benchmarks call it before their loops, so
// this work is not timed. The returned reference stays valid because a std::map does not move its
// elements when others are added.
const Sample& Get(const std::string& kind) {
    static std::map<std::string, Sample> cache;
    auto it = cache.find(kind);
    if (it != cache.end()) return it->second;
    Sample s = Make(kind);
    // Both decoders must agree with what was encoded.
    std::vector<uint8_t> theirs;
    if (!GiflibFirstImage(s, kind != "animated", &theirs) || theirs != s.indices) {
        std::fprintf(stderr, "giflib disagrees on %s\n", kind.c_str());
        std::abort();
    }
    gGIF ours;
    SetImageMessageCallback(nullptr);
    if (!ours.LoadMemory(s.file.data(), s.file.size())) std::abort();
    gDIBDevice dev(ours.GetDIB());
    std::vector<int> row(size_t(s.w));
    for (int y = 0; y < s.h; ++y) {
        dev.GetIndexRow(0, y, s.w, row.data());
        for (int x = 0; x < s.w; ++x)
            if (row[size_t(x)] != s.indices[size_t(y) * size_t(s.w) + size_t(x)]) {
                std::fprintf(stderr, "our reader disagrees on %s\n", kind.c_str());
                std::abort();
            }
    }
    return cache.emplace(kind, std::move(s)).first->second;
}

// The position is the benchmark argument, so a new kind also needs a wider DenseRange below.
const char* const kKinds[] = {"noisy", "flat", "interlaced", "animated"};

// Items are pixels: 1e9 / items_per_second is the time per pixel in ns.
void Finish(benchmark::State& state, const Sample& s) { state.SetItemsProcessed(int64_t(state.iterations()) * s.w * s.h); }

void BM_Giflib(benchmark::State& state) {
    const std::string kind = kKinds[state.range(0)];
    const Sample& s = Get(kind);
    // The null output skips the final copy of the indices, leaving opening, decoding and closing
    // in the time.
    for (auto _ : state) benchmark::DoNotOptimize(GiflibFirstImage(s, kind != "animated", nullptr));
    state.SetLabel(kind);
    Finish(state, s);
}

void BM_OurReader(benchmark::State& state) {
    const std::string kind = kKinds[state.range(0)];
    const Sample& s = Get(kind);
    std::vector<int> row(size_t(s.w));
    SetImageMessageCallback(nullptr);
    for (auto _ : state) {
        // Each round needs a new reader, as rows are consumed in sequence, and the header is read
        // before the first row. Stopping after s.h rows leaves later frames unread.
        gGIFReader r(s.file.data(), s.file.size());
        r.ReadHeader();
        for (int y = 0; y < s.h; ++y) r.ReadPictureRow(row.data());
        benchmark::DoNotOptimize(row.data());
    }
    state.SetLabel(kind);
    Finish(state, s);
}

void BM_OurLoad(benchmark::State& state) {
    const std::string kind = kKinds[state.range(0)];
    const Sample& s = Get(kind);
    SetImageMessageCallback(nullptr);
    for (auto _ : state) {
        // The picture is created and destroyed inside the loop, so its memory handling counts,
        // unlike the single row buffer that BM_OurReader reuses.
        gGIF g;
        benchmark::DoNotOptimize(g.LoadMemory(s.file.data(), s.file.size()));
    }
    state.SetLabel(kind);
    Finish(state, s);
}

BENCHMARK(BM_Giflib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurReader)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurLoad)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

// JPEG and PNG load and save through our codecs against the bare library
// calls with the same settings, on generated pictures: a whiteboard (flat
// colours and shapes) and a photo (gradients with noise). Files go to the
// temporary directory; loads read from memory on both sides.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "gr/image/gimagefile.h"
#include "gr/image/gjpeg.h"
#include "gr/image/gpng.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Rows are packed without padding, so pixel (x, y) starts at byte (y * w + x) * 3: in a picture
// 1920 wide, pixel (2, 1) starts at (1920 + 2) * 3 = 5766. The bare writers rely on this when they
// hand the library a pointer to a row.
struct Picture {
    int w, h;
    Bytes rgb;  // top-down, 3 bytes per pixel
};

// The seed is fixed, so a given size and kind yields the same pixels in every run and file sizes
// stay comparable. Adding or reordering rng() calls changes the picture. The buffer starts at 255,
// which is the board's white background.
Picture Make(int w, int h, bool photo) {
    Picture p{w, h, Bytes(size_t(w) * size_t(h) * 3, 255)};
    std::mt19937 rng(3);
    if (photo) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = &p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
                // One draw from 0 to 23 serves all three channels, so the noise varies brightness
                // more than hue.
                int n = int(rng() % 24);
                // The mask wraps instead of clamping. At x = 1919 of 1920 the gradient gives 254,
                // and noise of 23 makes 277, stored as 21, so the bright edge also has hard jumps.
                // Blue stays at or below 127 + 23 = 150 and does not wrap.
                px[0] = uint8_t((x * 255 / w + n) & 255);
                px[1] = uint8_t((y * 255 / h + n) & 255);
                px[2] = uint8_t(((x + y) * 128 / (w + h) + n) & 255);
            }
    } else {
        for (int s = 0; s < 60; ++s) {
            // The corner lies inside the picture and the far edges are clamped to it, so each
            // rectangle covers at least one pixel. Before clamping it is 4 to 403 wide and 3 to
            // 252 high; later ones paint over earlier ones.
            int x0 = int(rng() % unsigned(w)), y0 = int(rng() % unsigned(h));
            int x1 = std::min(w, x0 + 4 + int(rng() % 400)), y1 = std::min(h, y0 + 3 + int(rng() % 250));
            uint8_t c[3] = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k) p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(k)] = c[k];
        }
    }
    return p;
}

// The first call builds all four pictures, whichever is asked for, and later calls return the
// stored ones. Callers reach it before their timed loop to keep that cost out of the result. The
// index must be 0 to 3.
const Picture& Get(int which) {
    static const Picture pictures[] = {Make(1920, 1080, false), Make(1920, 1080, true), Make(3840, 2160, false),
                                       Make(3840, 2160, true)};
    return pictures[which];
}
// The order must match the pictures in Get, since one index selects both.
const char* Name(int which) {
    static const char* const names[] = {"board 1080p", "photo 1080p", "board 2160p", "photo 2160p"};
    return names[which];
}

template <class Codec>
void Fill(Codec& c, const Picture& p) {
    // The bitmap must exist at its final size before the device is opened on it and rows are set.
    c.GetDIB().Create(p.w, p.h, 24);
    gDIBDevice dev(c.GetDIB());
    std::vector<int> row(size_t(p.w));
    for (int y = 0; y < p.h; ++y) {
        const uint8_t* s = &p.rgb[size_t(y) * size_t(p.w) * 3];
        // Red goes into the low byte and blue into the third: 0x10, 0x20, 0x30 becomes 0x302010.
        for (int x = 0; x < p.w; ++x, s += 3) row[size_t(x)] = s[0] | s[1] << 8 | s[2] << 16;
        dev.SetRow(0, y, p.w, row.data());
    }
}

std::string TempFile(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

Bytes ReadAll(const std::string& path) {
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) std::abort();
    // An int, because fgetc returns EOF outside the byte range; in a uint8_t it could not be told
    // from a real 255.
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(uint8_t(c));
    std::fclose(f);
    return b;
}

// ---- bare JPEG ----------------------------------------------------------------

struct JpegErr {
    // Must stay the first member: the library only knows this part's address, and JpegExit casts
    // that address back to the whole JpegErr.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
// libjpeg requires that its error_exit does not return. This one jumps to the caller's setjmp,
// which aborts the benchmark.
void JpegExit(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1); }

// Leaves opening and closing the stream to the caller, so the plain save and SaveBeside can time
// the same encoding.
void BareJpegWrite(const Picture& p, FILE* f) {
    jpeg_compress_struct c;
    JpegErr err;
    c.err = jpeg_std_error(&err.pub);
    // Comes after jpeg_std_error, which fills in every handler and would overwrite this one.
    err.pub.error_exit = JpegExit;
    // Armed before the first call that can fail, since JpegExit would otherwise jump through an
    // unset buffer.
    if (setjmp(err.jump)) std::abort();
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(p.w);
    c.image_height = JDIMENSION(p.h);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Derives its defaults from in_color_space, so that must be set first; the quality call then
    // replaces the default tables.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, FALSE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library's row type is not const, though compression only reads the pixels.
        // next_scanline is advanced by jpeg_write_scanlines, which is what ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(&p.rgb[size_t(c.next_scanline) * size_t(p.w) * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
}

void BareJpegSave(const Picture& p, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    BareJpegWrite(p, f);
    std::fclose(f);
}

// Our saves never leave a half-written file: a new file beside the target,
// on disk before it is renamed over it. The bare library given the same file
// work shows what the codec itself adds.
template <class Write>
void SaveBeside(const std::string& path, Write write) {
    gFileWriter file(path);
    if (!file.IsOpen()) std::abort();
    write(file.Stream());
    // A failed commit aborts, so a save that never reached its target cannot count as a fast one.
    if (!file.Commit()) std::abort();
}

// The caller keeps `out` between iterations, so after the first load the resize finds the space
// already there and the loop times decoding, not allocation.
void BareJpegLoad(const Bytes& file, bool quantise, Bytes& out) {
    jpeg_decompress_struct d;
    JpegErr err;
    d.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegExit;
    if (setjmp(err.jump)) std::abort();
    jpeg_create_decompress(&d);
    // The source manager reads straight from these bytes, so `file` must stay unchanged until
    // decompression ends.
    jpeg_mem_src(&d, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d, TRUE);
    // Reading the header sets default output parameters, so overrides belong between it and
    // jpeg_start_decompress.
    d.out_color_space = JCS_RGB;
    if (quantise) {
        d.quantize_colors = TRUE;
        d.desired_number_of_colors = 256;
    }
    jpeg_start_decompress(&d);
    // The output size and component count are settled only once decompression has started. At 1920
    // wide a row takes 5760 bytes as RGB, but 1920 when quantised, as each pixel is then one
    // palette index.
    const size_t stride = size_t(d.output_width) * size_t(d.output_components);
    out.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out[size_t(d.output_scanline) * stride];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

// Each file is encoded by the bare library on first use and then kept, an empty entry meaning not
// made yet. Both sides thus decode identical bytes, and callers must fetch the file before timing
// starts.
const Bytes& JpegFile(int which) {
    static Bytes files[4];
    if (files[which].empty()) {
        std::string path = TempFile("kt_bench_ref.jpg");
        BareJpegSave(Get(which), path);
        files[which] = ReadAll(path);
        std::filesystem::remove(path);
    }
    return files[which];
}

// ---- bare PNG -----------------------------------------------------------------

void BarePngWrite(const Picture& p, FILE* f, int level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The jump buffer lives inside the png struct, so this can only follow its creation. Later
    // libpng errors land here.
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_init_io(png, f);
    png_set_compression_level(png, level);
    png_set_compression_mem_level(png, 8);
    // A strategy set explicitly is kept; without this call libpng picks one itself according to
    // the row filters.
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    png_set_IHDR(png, info, png_uint_32(p.w), png_uint_32(p.h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One pass over the rows is enough because the image is not interlaced.
    for (int y = 0; y < p.h; ++y) png_write_row(png, &p.rgb[size_t(y) * size_t(p.w) * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void BarePngSave(const Picture& p, const std::string& path, int level) {
    FILE* f = std::fopen(path.c_str(), "wb");
    BarePngWrite(p, f, level);
    std::fclose(f);
}

// A read position in borrowed bytes; pos stays at or below the size, which the check in ReadMem
// depends on.
struct MemRead {
    const Bytes* b;
    size_t pos;
};
void ReadMem(png_structp png, png_bytep out, size_t n) {
    auto* m = static_cast<MemRead*>(png_get_io_ptr(png));
    // Compares with what is left: at pos 90 of 100 bytes, a request for 20 exceeds 10 and fails.
    // png_error does not return, so the copy is not reached.
    if (n > m->b->size() - m->pos) png_error(png, "Read Error");
    std::memcpy(out, m->b->data() + m->pos, n);
    m->pos += n;
}

void BarePngLoad(const Bytes& file, Bytes& out, bool blueFirst = false) {
    MemRead m{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_infop end = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_read_fn(png, &m, ReadMem);
    png_read_info(png, info);
    // Transformations must be requested before png_read_update_info. The two strips change nothing
    // for PngFile's pictures, which are 8-bit RGB already.
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    if (blueFirst) png_set_bgr(png);
    png_read_update_info(png, info);
    // Valid for the transformed rows only after the update call; before it, the figure describes
    // the rows as stored.
    const size_t stride = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    out.resize(stride * h);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, &out[y * stride], nullptr);
    png_read_end(png, end);
    png_destroy_read_struct(&png, &info, &end);
}

const Bytes& PngFile(int which) {
    static Bytes files[4];
    if (files[which].empty()) {
        std::string path = TempFile("kt_bench_ref.png");
        BarePngSave(Get(which), path, 9);
        files[which] = ReadAll(path);
        std::filesystem::remove(path);
    }
    return files[which];
}

void Pixels(benchmark::State& state, int which) {
    // Counts pixels, 2,073,600 per 1080p iteration. The widening comes first because at 2160p, 259
    // iterations already exceed a 32-bit int.
    state.SetItemsProcessed(int64_t(state.iterations()) * Get(which).w * Get(which).h);
    state.SetLabel(Name(which));
}

// The bare library saving the picture again and again to one file.
template <class Save>
void BareSaves(benchmark::State& state, const char* name, Save save) {
    const int which = int(state.range(0));
    const std::string path = TempFile(name);
    const Picture& pic = Get(which);
    for (auto _ : state) save(pic, path);
    // Read after the loop, so it is not timed, and before the file is removed.
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    Pixels(state, which);
}

// ---- JPEG ---------------------------------------------------------------------

void BM_JpegLoadBareRgb(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& file = JpegFile(which);
    Bytes out;
    for (auto _ : state) BareJpegLoad(file, false, out);
    Pixels(state, which);
}
void BM_JpegLoadBareQuantised(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& file = JpegFile(which);
    Bytes out;
    for (auto _ : state) BareJpegLoad(file, true, out);
    Pixels(state, which);
}
void BM_JpegLoadOurs(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& file = JpegFile(which);
    for (auto _ : state) {
        // Built and destroyed inside the loop, so its allocations are part of the time, whereas
        // the bare loads reuse one buffer.
        gJPEG j;
        if (!j.LoadMemory(file.data(), file.size())) std::abort();
    }
    Pixels(state, which);
}
void BM_JpegSaveBare(benchmark::State& state) {
    BareSaves(state, "kt_bench_bare.jpg", [](const Picture& pic, const std::string& path) { BareJpegSave(pic, path); });
}
void BM_JpegSaveBareBeside(benchmark::State& state) {
    BareSaves(state, "kt_bench_bare.jpg", [](const Picture& pic, const std::string& path) { SaveBeside(path, [&](FILE* f) { BareJpegWrite(pic, f); }); });
}
void BM_JpegSaveOurs(benchmark::State& state) {
    const int which = int(state.range(0));
    const std::string path = TempFile("kt_bench_ours.jpg");
    gJPEG j;
    // Filled once outside the loop, so converting the pixels is not timed and each iteration saves
    // the same bitmap.
    Fill(j, Get(which));
    for (auto _ : state)
        if (!j.Save(path)) std::abort();
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    Pixels(state, which);
}

// ---- PNG ----------------------------------------------------------------------

void BM_PngLoadBare(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& file = PngFile(which);
    Bytes out;
    for (auto _ : state) BarePngLoad(file, out);
    Pixels(state, which);
}
void BM_PngLoadOurs(benchmark::State& state) {
    const int which = int(state.range(0));
    const Bytes& file = PngFile(which);
    for (auto _ : state) {
        gPNG p;
        if (!p.LoadMemory(file.data(), file.size())) std::abort();
    }
    Pixels(state, which);
}
void BM_PngSaveBareLevel9(benchmark::State& state) {
    BareSaves(state, "kt_bench_bare.png", [](const Picture& pic, const std::string& path) { BarePngSave(pic, path, 9); });
}
void BM_PngSaveBareLevel9Beside(benchmark::State& state) {
    BareSaves(state, "kt_bench_bare.png", [](const Picture& pic, const std::string& path) { SaveBeside(path, [&](FILE* f) { BarePngWrite(pic, f, 9); }); });
}
void BM_PngSaveBareLevel6(benchmark::State& state) {
    BareSaves(state, "kt_bench_bare6.png", [](const Picture& pic, const std::string& path) { BarePngSave(pic, path, 6); });
}
void BM_PngSaveOurs(benchmark::State& state) {
    const int which = int(state.range(0));
    const std::string path = TempFile("kt_bench_ours.png");
    gPNG p;
    Fill(p, Get(which));
    for (auto _ : state)
        if (!p.Save(path)) std::abort();
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    Pixels(state, which);
}

// ---- paired -------------------------------------------------------------------

double ThreadCpuSeconds() {
    timespec t{};
    // Covers the calling thread alone; work done on other threads would not show up here.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double WallSeconds() {
    timespec t{};
    // Monotonic, so setting the system clock cannot distort an interval.
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
// Sorts its own copy and needs at least one value. For 41 values it takes index 20, the true
// middle; for an even count, the upper of the two middle ones.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and the bare call given the same file work, one after the other in
// every iteration, so that a busy machine slows both alike. Reports the
// medians of the per-iteration ratios, in wall time and in CPU time (which
// leaves out waiting for the disk).
template <class Ours, class Bare>
void Paired(benchmark::State& state, Ours ours, Bare bare) {
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        double w0 = WallSeconds(), c0 = ThreadCpuSeconds();
        ours();
        // This reading both ends our interval and starts the bare one. With wall readings 0, 6 and
        // 10 the ratio is 6 / 4 = 1.5; above 1 means ours took longer.
        double w1 = WallSeconds(), c1 = ThreadCpuSeconds();
        bare();
        double w2 = WallSeconds(), c2 = ThreadCpuSeconds();
        wall.push_back((w1 - w0) / (w2 - w1));
        cpu.push_back((c1 - c0) / (c2 - c1));
    }
    state.counters["wall_ratio"] = Median(wall);
    state.counters["cpu_ratio"] = Median(cpu);
}

template <class Codec, class BareWrite>
void SavePaired(benchmark::State& state, const char* extension, BareWrite bareWrite) {
    const int which = int(state.range(0));
    // Separate targets, so neither side replaces the other's file.
    const std::string ours = TempFile((std::string("kt_bench_ours") + extension).c_str());
    const std::string bare = TempFile((std::string("kt_bench_bare") + extension).c_str());
    const Picture& pic = Get(which);
    Codec c;
    Fill(c, pic);
    Paired(
        state, [&] { if (!c.Save(ours)) std::abort(); },
        [&] { SaveBeside(bare, [&](FILE* f) { bareWrite(pic, f); }); });
    std::filesystem::remove(ours);
    std::filesystem::remove(bare);
    state.SetLabel(Name(which));
}
void BM_JpegSavePaired(benchmark::State& state) { SavePaired<gJPEG>(state, ".jpg", BareJpegWrite); }
void BM_PngSavePaired(benchmark::State& state) {
    SavePaired<gPNG>(state, ".png", [](const Picture& p, FILE* f) { BarePngWrite(p, f, 9); });
}

template <class Codec, class Bare>
void LoadPaired(benchmark::State& state, const Bytes& file, Bare bare) {
    Bytes out;
    Paired(
        state,
        [&] {
            Codec c;
            if (!c.LoadMemory(file.data(), file.size())) std::abort();
        },
        [&] { bare(file, out); });
    state.SetLabel(Name(int(state.range(0))));
}
void BM_JpegLoadPaired(benchmark::State& state) {
    // The bare side also reduces to 256 colours, so this ratio compares with
    // BM_JpegLoadBareQuantised, not the plain RGB load.
    LoadPaired<gJPEG>(state, JpegFile(int(state.range(0))), [](const Bytes& f, Bytes& o) { BareJpegLoad(f, true, o); });
}
void BM_PngLoadPaired(benchmark::State& state) {
    // A picture stores blue first, so the bare library is asked for that too.
    LoadPaired<gPNG>(state, PngFile(int(state.range(0))), [](const Bytes& f, Bytes& o) { BarePngLoad(f, o, true); });
}

BENCHMARK(BM_JpegLoadBareRgb)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadBareQuantised)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveBare)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveBareBeside)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadBare)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadOurs)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
// Indexes 2 and 3 add the 2160p pictures, which the JPEG runs and PNG loads leave out.
BENCHMARK(BM_PngSaveBareLevel9)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveBareLevel9Beside)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveBareLevel6)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSaveOurs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
// The paired runs fix an odd iteration count, so Median returns a middle sample with equally many
// on either side.
BENCHMARK(BM_JpegSavePaired)->DenseRange(0, 1)->Iterations(41)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngSavePaired)->DenseRange(0, 1)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadPaired)->DenseRange(0, 1)->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLoadPaired)->DenseRange(0, 1)->Iterations(21)->Unit(benchmark::kMillisecond);

}  // namespace

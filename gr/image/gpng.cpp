#include "gr/image/gpng.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <png.h>

#include "gr/image/gimagefile.h"
#include "gr/image/gpixelrows.h"

// The library's error callback must not return; it jumps back to the
// recovery point that the run function set. Everything a run touches lives
// in a struct owned by the caller and reached through a pointer, and the
// run function holds no object with a destructor, so the jump skips
// nothing that needs cleaning up. Texts are collected during the run and
// shown after the library has been left.

namespace {

constexpr uint64_t kMaxFileBytes = uint64_t(512) << 20;

struct Messages {
    char error[256] = {};
    std::vector<std::string> warnings;

    // Warnings in order, each text once per operation (a damaged file can
    // repeat one for every chunk), then the error.
    void Show() const {
        for (size_t i = 0; i < warnings.size(); ++i)
            if (std::find(warnings.begin(), warnings.begin() + ptrdiff_t(i), warnings[i]) == warnings.begin() + ptrdiff_t(i))
                ShowImageMessage(warnings[i]);
        if (error[0]) ShowImageMessage(error);
    }
};

void ErrorFn(png_structp png, png_const_charp text) {
    auto* m = static_cast<Messages*>(png_get_error_ptr(png));
    std::snprintf(m->error, sizeof m->error, "%s", text ? text : "");
    png_longjmp(png, 1);
}

void WarningFn(png_structp png, png_const_charp text) {
    auto* m = static_cast<Messages*>(png_get_error_ptr(png));
    try {
        m->warnings.emplace_back(text ? text : "");
    } catch (...) {
        // Losing a warning is better than unwinding through the library.
    }
}

// ---- loading ----------------------------------------------------------------

struct ReadRun {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop end = nullptr;
    Messages messages;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    gPNG* codec = nullptr;
    gDIB* dib = nullptr;
    std::optional<gDIBDevice> device;
    bool palette = false;
    int width = 0;
    int height = 0;
    size_t rowBytes = 0;
};

void ReadData(png_structp png, png_bytep out, size_t n) {
    auto* run = static_cast<ReadRun*>(png_get_io_ptr(png));
    if (n > run->size - run->pos) png_error(png, "Read Error");
    std::memcpy(out, run->data + run->pos, n);
    run->pos += n;
}

bool StartPicture(ReadRun* run) {
    if (!run->dib->Create(run->width, run->height, run->palette ? 8 : 24)) return false;
    if (run->palette) {
        png_colorp plte = nullptr;
        int n = 0;
        png_get_PLTE(run->png, run->info, &plte, &n);
        uint32_t colours[256] = {};
        n = std::clamp(n, 0, 256);
        for (int i = 0; i < n; ++i) colours[i] = plte[i].red | uint32_t(plte[i].green) << 8 | uint32_t(plte[i].blue) << 16;
        gPalette palette;
        if (n > 0 && MakePalette(palette, n, colours)) run->dib->PaletteToImage(palette);
    }
    run->device.emplace(*run->dib);
    return run->device->IsValid();
}

bool RunRead(ReadRun* run) {
    if (setjmp(png_jmpbuf(run->png))) return false;
    png_structp png = run->png;
    png_set_read_fn(png, run, ReadData);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
#ifdef PNG_SKIP_sRGB_CHECK_PROFILE
    // Common harmless profiles would otherwise each bring up a box.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    png_read_info(png, run->info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(png, run->info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    if (!IsImageSizeAllowed(w, h)) return false;
    run->width = int(w);
    run->height = int(h);
    run->palette = type == PNG_COLOR_TYPE_PALETTE;

    // Every file comes out as one byte per index or three per pixel.
    if (run->palette) {
        if (depth < 8) png_set_packing(png);
    } else {
        if (depth == 16) png_set_strip_16(png);
        if (!(type & PNG_COLOR_MASK_COLOR)) {
            if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
        // The picture stores blue first; the rows then go straight in.
        png_set_bgr(png);
    }
    const int passes = interlace != PNG_INTERLACE_NONE ? png_set_interlace_handling(png) : 1;
    png_read_update_info(png, run->info);
    run->rowBytes = png_get_rowbytes(png, run->info);
    if (run->rowBytes != size_t(w) * (run->palette ? 1 : 3)) return false;
    if (!StartPicture(run)) return false;

    // The library writes the picture's own rows; each pass of an
    // interlaced file fills in more of every row.
    for (int p = 0; p < passes; ++p)
        for (int y = 0; y < run->height; ++y) {
            // Rows run against memory order in a bottom-up picture, which
            // the hardware does not foresee: the next one is fetched ahead.
            if (uint8_t* next = run->device->GetRowBits(y + 1))
                for (size_t i = 0; i < run->rowBytes; i += 64) __builtin_prefetch(next + i, 1);
            png_read_row(png, run->device->GetRowBits(y), nullptr);
            run->codec->ReportRowProgress(y, run->height, p, passes, 0, 100);
        }
    png_read_end(png, run->end);
    return true;
}

// ---- saving -----------------------------------------------------------------

struct WriteRun {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Messages messages;
    FILE* out = nullptr;
    gPNG* codec = nullptr;
    gDIBDevice* device = nullptr;
    int colours = 0;
    png_color plte[256] = {};
    std::vector<int> values;
    std::vector<uint8_t> row;
};

// The row as the library takes it: the picture's own indices or
// blue-green-red bytes, else the colours of an 8-bit picture without a
// palette.
const uint8_t* FillRow(WriteRun* run, int y) {
    if (run->colours > 0 || run->device->GetBitCount() == 24) return run->device->GetRowBits(y);
    const int w = run->device->GetWidth();
    run->device->GetRow(0, y, w, run->values.data());
    ColoursToRgb(run->values.data(), w, run->row.data());
    return run->row.data();
}

bool RunWrite(WriteRun* run) {
    if (setjmp(png_jmpbuf(run->png))) return false;
    png_structp png = run->png;
    png_init_io(png, run->out);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_method(png, 8);
    const int w = run->device->GetWidth(), h = run->device->GetHeight();
    png_set_IHDR(png, run->info, png_uint_32(w), png_uint_32(h), 8,
                 run->colours > 0 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (run->colours > 0) png_set_PLTE(png, run->info, run->plte, run->colours);
    png_write_info(png, run->info);
    if (run->colours == 0 && run->device->GetBitCount() == 24) png_set_bgr(png);
    for (int y = 0; y < h; ++y) {
        png_write_row(png, FillRow(run, y));
        run->codec->ReportRowProgress(y, h, 0, 1, 0, 100);
    }
    png_write_end(png, run->info);
    return true;
}

}  // namespace

bool gPNG::IsPNGFile(const std::string& path) {
    uint8_t sig[8];
    return ReadFileHead(path, sig, sizeof sig) == long(sizeof sig) && png_sig_cmp(sig, 0, sizeof sig) == 0;
}

bool gPNG::LoadMemory(const uint8_t* data, size_t size) {
    auto run = std::make_unique<ReadRun>();
    run->data = data;
    run->size = size;
    run->codec = this;
    run->dib = &dib_;
    run->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &run->messages, ErrorFn, WarningFn);
    if (!run->png) return false;
    run->info = png_create_info_struct(run->png);
    run->end = png_create_info_struct(run->png);
    bool ok = false;
    if (run->info && run->end) {
        try {
            ok = RunRead(run.get());
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    png_destroy_read_struct(&run->png, &run->info, &run->end);
    run->device.reset();
    run->messages.Show();
    if (ok) ReportProgress(100);
    return ok;
}

bool gPNG::Load(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadFileBytes(path, data, kMaxFileBytes)) return false;
    return LoadMemory(data.data(), data.size());
}

bool gPNG::Save(const std::string& path) {
    if (!dib_.HasBlock()) return false;
    auto run = std::make_unique<WriteRun>();
    gPalette palette;
    if (dib_.PaletteFromImage(palette)) {
        run->colours = std::min<int>(int(palette.entries.size()), 256);
        for (int i = 0; i < run->colours; ++i)
            run->plte[i] = png_color{palette.entries[size_t(i)].red, palette.entries[size_t(i)].green,
                                     palette.entries[size_t(i)].blue};
    }
    gDIBDevice device(dib_);
    if (!device.IsValid() || (run->colours > 0 && device.GetBitCount() != 8)) return false;
    gFileWriter file(path);
    if (!file.IsOpen()) return false;
    run->out = file.Stream();
    run->codec = this;
    run->device = &device;
    run->values.assign(size_t(device.GetWidth()), 0);
    run->row.assign(size_t(device.GetWidth()) * (run->colours > 0 ? 1 : 3), 0);
    run->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &run->messages, ErrorFn, WarningFn);
    if (!run->png) return false;
    run->info = png_create_info_struct(run->png);
    bool ok = run->info && RunWrite(run.get());
    png_destroy_write_struct(&run->png, &run->info);
    run->messages.Show();
    ok = ok && file.Commit();
    ReportProgress(100);
    return ok;
}


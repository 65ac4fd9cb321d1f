#include "gr/image/gjpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "gr/image/gimagefile.h"
#include "gr/image/gpixelrows.h"

// The library reports errors by calling back, and its callback must not
// return. It jumps back to the run's recovery point instead. Everything a
// run touches lives in one struct owned by the caller and reached through
// a pointer, and the function that sets the recovery point holds no object
// with a destructor, so the jump skips nothing that needs cleaning up and
// leaves no local in doubt. Texts are shown only after the library has
// been left, so a message box never runs inside a library call.

namespace {

constexpr uint64_t kMaxFileBytes = uint64_t(512) << 20;
// A progressive file can hold thousands of tiny scans, each a pass over
// the whole picture; no real picture has this many.
constexpr int kMaxScans = 1000;

struct ErrorHook {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorHook*>(c->err);
    (*c->err->format_message)(c, e->text);
    std::longjmp(e->jump, 1);
}

void EmitMessage(j_common_ptr c, int level) {
    // At trace level 0 only warnings get here worth showing, and the first
    // one ends the operation as an error does.
    if (level < 0) ErrorExit(c);
}

void OutputMessage(j_common_ptr) {}

void ScanLimit(j_common_ptr c) {
    if (!c->is_decompressor) return;
    if (reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kMaxScans) {
        auto* e = reinterpret_cast<ErrorHook*>(c->err);
        e->text[0] = '\0';
        std::longjmp(e->jump, 1);
    }
}

jpeg_error_mgr* InstallErrors(ErrorHook& e) {
    jpeg_std_error(&e.pub);
    e.pub.error_exit = ErrorExit;
    e.pub.emit_message = EmitMessage;
    e.pub.output_message = OutputMessage;
    e.pub.trace_level = 0;
    e.text[0] = '\0';
    return &e.pub;
}

// ---- loading ----------------------------------------------------------------

struct DecodeRun {
    jpeg_decompress_struct cinfo;
    ErrorHook err;
    jpeg_progress_mgr progress;
    bool created = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    gDIB* dib = nullptr;
    std::optional<gDIBDevice> device;
    int rows = 0;
    std::vector<int> row;
    std::vector<JSAMPLE> samples;
};

bool StartOutput(DecodeRun* run) {
    jpeg_decompress_struct& ci = run->cinfo;
    const int w = int(ci.output_width), h = int(ci.output_height);
    if (!run->dib->Create(w, h, 8)) return false;
    run->device.emplace(*run->dib);
    if (!run->device->IsValid()) return false;
    run->rows = h;
    run->row.assign(size_t(w), 0);
    run->samples.assign(size_t(w) * size_t(ci.output_components), 0);

    uint32_t colours[256] = {};
    if (ci.quantize_colors && ci.colormap) {
        const int n = std::min(ci.actual_number_of_colors, 256);
        for (int i = 0; i < n; ++i) {
            uint32_t r = ci.colormap[0][i], g = r, b = r;
            if (ci.out_color_components >= 3) {
                g = ci.colormap[1][i];
                b = ci.colormap[2][i];
            }
            colours[i] = r | g << 8 | b << 16;
        }
    } else {
        // Grey pictures get no map; their samples are grey levels.
        for (uint32_t i = 0; i < 256; ++i) colours[i] = i | i << 8 | i << 16;
    }
    gPalette palette;
    return MakePalette(palette, 256, colours) && run->dib->PaletteToImage(palette);
}

void StoreRow(DecodeRun* run, int y) {
    const size_t w = run->row.size();
    int* out = run->row.data();
    const JSAMPLE* in = run->samples.data();
    for (size_t i = 0; i < w; ++i) out[i] = in[i];
    run->device->SetIndexRow(0, y, int(w), out);
    run->dib->ReportRowProgress(y, run->rows, 0, 1, 0, 100);
}

bool RunDecode(DecodeRun* run) {
    if (setjmp(run->err.jump)) return false;
    jpeg_decompress_struct* ci = &run->cinfo;
    jpeg_create_decompress(ci);
    run->created = true;
    ci->progress = &run->progress;
    jpeg_mem_src(ci, run->data, static_cast<unsigned long>(run->size));
    jpeg_read_header(ci, TRUE);
    if (!IsImageSizeAllowed(ci->image_width, ci->image_height)) return false;
    if (ci->jpeg_color_space == JCS_GRAYSCALE) {
        ci->out_color_space = JCS_GRAYSCALE;
    } else {
        // Four-component files cannot be shown as an 8-bit picture; asking
        // for RGB makes the library refuse them with its own text.
        ci->out_color_space = JCS_RGB;
    }
    if (ci->out_color_space == JCS_RGB || ci->data_precision > 8) {
        ci->quantize_colors = TRUE;
        ci->desired_number_of_colors = 256;
    }
    jpeg_start_decompress(ci);
    if (!StartOutput(run)) return false;
    // One index or grey level per pixel: the library writes the picture's
    // own rows.
    const bool direct = ci->output_components == 1;
    while (ci->output_scanline < ci->output_height) {
        const int y = int(ci->output_scanline);
        JSAMPROW rowp = direct ? run->device->GetRowBits(y) : run->samples.data();
        if (!rowp || jpeg_read_scanlines(ci, &rowp, 1) != 1) return false;
        if (direct)
            run->dib->ReportRowProgress(y, run->rows, 0, 1, 0, 100);
        else
            StoreRow(run, y);
    }
    jpeg_finish_decompress(ci);
    run->dib->ReportProgress(100);
    return true;
}

// ---- saving -----------------------------------------------------------------

struct EncodeRun {
    jpeg_compress_struct cinfo;
    ErrorHook err;
    bool created = false;
    FILE* out = nullptr;
    gDIB* dib = nullptr;
    gDIBDevice* device = nullptr;
    std::vector<int> row;
    std::vector<JSAMPLE> samples;
};

// The row as the library takes it: a 24-bit picture's own row, else the
// colours of its indices.
JSAMPROW FillRow(EncodeRun* run, int y) {
    JSAMPROW row = nullptr;
    if (run->device->GetBitCount() == 24) {
        row = run->device->GetRowBits(y);
        // Rows run against memory order in a bottom-up picture, which the
        // hardware does not foresee: the next one is fetched ahead.
        if (const uint8_t* next = run->device->GetRowBits(y + 1)) {
            const size_t bytes = size_t(run->device->GetWidth()) * 3;
            for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(next + i);
        }
    } else {
        const int w = int(run->row.size());
        run->device->GetRow(0, y, w, run->row.data());
        ColoursToRgb(run->row.data(), w, run->samples.data());
        row = run->samples.data();
    }
    run->dib->ReportRowProgress(y, run->device->GetHeight(), 0, 1, 0, 100);
    return row;
}

bool RunEncode(EncodeRun* run) {
    if (setjmp(run->err.jump)) return false;
    jpeg_compress_struct* ci = &run->cinfo;
    jpeg_create_compress(ci);
    run->created = true;
    jpeg_stdio_dest(ci, run->out);
    ci->image_width = JDIMENSION(run->device->GetWidth());
    ci->image_height = JDIMENSION(run->device->GetHeight());
    ci->input_components = 3;
    ci->in_color_space = run->device->GetBitCount() == 24 ? JCS_EXT_BGR : JCS_RGB;
    jpeg_set_defaults(ci);
    ci->data_precision = 8;
    jpeg_set_quality(ci, 75, FALSE);
    ci->write_JFIF_header = TRUE;
    jpeg_start_compress(ci, TRUE);
    while (ci->next_scanline < ci->image_height) {
        JSAMPROW rowp = FillRow(run, int(ci->next_scanline));
        jpeg_write_scanlines(ci, &rowp, 1);
    }
    jpeg_finish_compress(ci);
    run->dib->ReportProgress(100);
    return true;
}

}  // namespace

bool gJPEG::IsJPEGHeader(const uint8_t* h, size_t size) {
    return size >= 13 && std::memcmp(h + 6, "JFIF", 4) == 0 && h[10] == 0 && h[11] == 1 && h[12] <= 2;
}

bool gJPEG::IsJPEGFile(const std::string& path) {
    uint8_t h[16];
    const long n = ReadFileHead(path, h, sizeof h);
    return n > 0 && IsJPEGHeader(h, size_t(n));
}

bool gJPEG::LoadMemory(const uint8_t* data, size_t size) {
    if (busy_) return false;
    auto run = std::make_unique<DecodeRun>();
    std::memset(&run->cinfo, 0, sizeof run->cinfo);
    run->cinfo.err = InstallErrors(run->err);
    run->progress = jpeg_progress_mgr{};
    run->progress.progress_monitor = ScanLimit;
    run->data = data;
    run->size = size;
    run->dib = &dib_;
    dib_.SetProgressCallback(GetProgressCallback());

    busy_ = 1;
    const bool ok = RunDecode(run.get());
    busy_ = 0;
    if (run->created) jpeg_destroy_decompress(&run->cinfo);
    run->device.reset();
    if (!ok && run->err.text[0]) ShowImageMessage(run->err.text);
    return ok;
}

bool gJPEG::Load(const std::string& path) {
    if (busy_) return false;
    std::vector<uint8_t> data;
    if (!ReadFileBytes(path, data, kMaxFileBytes)) return false;
    return LoadMemory(data.data(), data.size());
}

bool gJPEG::Save(const std::string& path) {
    if (busy_ || !dib_.HasBlock()) return false;
    gDIBDevice device(dib_);
    if (!device.IsValid()) return false;
    gFileWriter file(path);
    if (!file.IsOpen()) return false;

    auto run = std::make_unique<EncodeRun>();
    std::memset(&run->cinfo, 0, sizeof run->cinfo);
    run->cinfo.err = InstallErrors(run->err);
    run->out = file.Stream();
    run->dib = &dib_;
    run->device = &device;
    run->row.assign(size_t(device.GetWidth()), 0);
    run->samples.assign(size_t(device.GetWidth()) * 3, 0);
    dib_.SetProgressCallback(GetProgressCallback());

    busy_ = 1;
    bool ok = RunEncode(run.get());
    busy_ = 0;
    if (run->created) jpeg_destroy_compress(&run->cinfo);
    if (!ok && run->err.text[0]) ShowImageMessage(run->err.text);
    return ok && file.Commit();
}


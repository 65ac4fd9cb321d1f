// The abstract codec of one picture format, the progress callback every
// codec reports through, and the replaceable message callback that carries
// the codecs' error texts to the user.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QSize>

#include "foundation/sysobj.h"
#include "gr/image/gpalette.h"

// A plain function taking a percentage (0-100); what it returns is handed
// back to the reporting code, which does not act on it.
using gProgressCallback = int (*)(int percent);

// Shows one error text of the image library.
using gImageMessageCallback = void (*)(const std::string& text);

// Bitmaps are QImages of Format_RGB32 (the screen-compatible surface);
// palettes are gPalette. Paths are UTF-8 file names.
class gRaster : public sysObj {
    SYS_DECLARE_DYNAMIC(gRaster, sysObj)

    gRaster() = default;
    ~gRaster() override = default;
    gRaster(const gRaster&) = delete;
    gRaster& operator=(const gRaster&) = delete;

    virtual bool Load(const std::string& path) = 0;
    virtual bool Save(const std::string& path) = 0;
    // Takes the pixels of a bitmap; the palette may be null.
    virtual bool FromBitmap(const QImage& bitmap, const gPalette* palette) = 0;
    // Re-makes `bitmap` as a screen-compatible bitmap of GetSize().
    virtual bool ToBitmap(QImage& bitmap, gPalette& palette) = 0;
    virtual bool GetFromClipboard() { return false; }
    virtual bool PutToClipboard() { return false; }
    virtual QSize GetSize() = 0;
    virtual void SetTag(uint32_t value) { tag_ = value; }
    virtual uint32_t GetTag() const { return tag_; }
    virtual void SetDefaultSize(QSize size) { defaultSize_ = size; }
    virtual QSize GetDefaultSize() const { return defaultSize_; }
    // Writes palette entries into the codec's colour table.
    virtual bool PaletteToImage(const gPalette& palette) = 0;
    // Makes a palette from the codec's colour table; false when there is none.
    virtual bool PaletteFromImage(gPalette& palette) = 0;

    void SetProgressCallback(gProgressCallback callback) { progress_ = callback; }
    gProgressCallback GetProgressCallback() const { return progress_; }

    // Calls the progress callback when one is set; 0 otherwise.
    int ReportProgress(int percent);
    // Reports the share of a row-by-row operation inside the band low..high:
    // low + (row+1)(pass+1)(high-low) / (rows*passes), or 100 out of range.
    int ReportRowProgress(int row, int rows, int pass, int passes, int low, int high);
    // The percentage ReportRowProgress reports.
    static int RowProgressPercent(int row, int rows, int pass, int passes, int low, int high);

private:
    uint32_t tag_ = 0;
    QSize defaultSize_{0, 0};
    gProgressCallback progress_ = nullptr;
};

// A codec whose source holds several pages.
class gMultiRaster : public gRaster {
    SYS_DECLARE_DYNAMIC(gMultiRaster, gRaster)

    virtual int GetPageCount() = 0;
    virtual void SetCurrentPage(int index) { currentPage_ = index; }
    virtual int GetCurrentPage() const { return currentPage_; }

private:
    int currentPage_ = -1;
};

// Installs a message callback (null silences the image library) and
// returns the previous one, so that a caller can restore it.
gImageMessageCallback SetImageMessageCallback(gImageMessageCallback callback);
gImageMessageCallback GetImageMessageCallback();
// Every error text of the codecs goes through here.
void ShowImageMessage(const std::string& text);
// The initial callback: a modal notice with an OK button, captioned with
// the application name.
void DefaultImageMessage(const std::string& text);

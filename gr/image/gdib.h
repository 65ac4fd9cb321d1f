// The device-independent bitmap: the codec of bitmap files and the pixel
// store that every raster codec embeds, with row and pixel access to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QSize>

#include "gr/image/gpalette.h"
#include "gr/image/graster.h"

// Caps on any picture the library makes or decodes: pictures come from
// other people, so sizes are checked in 64 bits before anything is
// allocated.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t(64) * 1024 * 1024;
// The pixel cap in force: kMaxImagePixels, unless a harness that must keep
// every input quick (a fuzzer) set a lower one; 0 puts the built-in one
// back.
int64_t GetImagePixelLimit();
void SetImagePixelLimit(int64_t pixels);
inline bool IsImageSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= GetImagePixelLimit();
}

// The packed block: a 40-byte information header (or a 12-byte core
// header), the colour table, then the rows from the bottom up, each padded
// to 4 bytes. An empty vector means "no block".
using gDIBBlock = std::vector<uint8_t>;

class gDIB : public gRaster {
    SYS_DECLARE_DYNAMIC(gDIB, gRaster)

    gDIB() = default;
    ~gDIB() override = default;

    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    bool FromBitmap(const QImage& bitmap, const gPalette* palette) override;
    bool ToBitmap(QImage& bitmap, gPalette& palette) override;
    bool GetFromClipboard() override;
    bool PutToClipboard() override;
    QSize GetSize() override;
    bool PaletteToImage(const gPalette& palette) override;
    bool PaletteFromImage(gPalette& palette) override;

    // A zeroed block with a 40-byte header; the bit count is raised to 1,
    // 4, 8 or 24. False (and no block) for a size outside the caps.
    virtual bool Create(int width, int height, int bitCount);
    virtual bool ChangeBitCount(int bitCount);
    virtual bool Refresh();
    virtual void Draw(QPainter& dc, int x, int y, const gPalette* palette);

    // The block itself (empty when there is none).
    const gDIBBlock& GetHandle() const { return block_; }
    bool HasBlock() const { return !block_.empty(); }

    static bool IsClipboardDIBAvailable();
    static bool IsDIBFile(const std::string& path);

private:
    friend class gDIBDevice;
    void ReplaceBlock(gDIBBlock block);

    gDIBBlock block_;
    // Changes whenever the block is replaced or freed, so that a pixel
    // accessor made on an older block stops working instead of dangling.
    uint32_t generation_ = 0;
};

// Row and pixel access to a gDIB with a 40-byte header, no compression and
// 8 or 24 bits per pixel; on any other block every operation fails. Row y
// counts from the top of the picture. Colours are 0x00BBGGRR.
class gDIBDevice : public sysObj {
    SYS_DECLARE_DYNAMIC(gDIBDevice, sysObj)

    explicit gDIBDevice(gDIB& dib);
    gDIBDevice(const gDIBDevice&) = delete;
    gDIBDevice& operator=(const gDIBDevice&) = delete;

    bool IsValid() const;
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetBitCount() const { return bitCount_; }

    // -1 on failure.
    int GetPixel(int x, int y) const;
    // Up to count colours from (x, y) rightwards, cut at the right edge;
    // returns the number read.
    int GetRow(int x, int y, int count, int colours[]) const;
    // 8 bits only; 0 on failure.
    int GetIndex(int x, int y) const;
    int GetIndexRow(int x, int y, int count, int indices[]) const;
    // 24 bits only; returns the previous colour, -1 on failure.
    int SetPixel(int x, int y, int colour);
    int SetRow(int x, int y, int count, const int colours[]);
    // 8 bits only; returns the colour the pixel had, -1 on failure.
    int SetIndex(int x, int y, int index);
    // The low byte of each int is stored; returns the number written.
    int SetIndexRow(int x, int y, int count, const int indices[]);
    // The stored bytes of row y, blue-green-red or indices, for a codec
    // that hands rows to a library as they are; null outside the picture.
    uint8_t* GetRowBits(int y) const { return Inside(0, y) ? Row(y) : nullptr; }

private:
    uint8_t* Row(int y) const;
    bool Inside(int x, int y) const;
    uint32_t TableColour(int index) const;

    gDIB* dib_;
    int width_ = 0;
    int height_ = 0;
    int bitCount_ = 0;
    int bytesPerPixel_ = 0;
    size_t stride_ = 0;
    size_t tableOffset_ = 0;
    int colourCount_ = 0;
    size_t bitsOffset_ = 0;
    uint32_t generation_ = 0;
    bool access_ = false;
};

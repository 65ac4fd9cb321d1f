// An in-memory picture: a screen-compatible bitmap with its palette and a
// modified flag. It knows no file format; files and the clipboard are
// reached through gRaster codecs. Also the bitmap helpers shared by the
// whole image library.
//
// Bitmaps are QImage (Format_RGB32); "no handle" is a null QImage.
// Rectangles are QRect built from (x, y, width, height); a negative width
// or height (a rectangle drawn backwards) is normalised where noted.
// Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "foundation/sysobj.h"
#include "gr/image/gpalette.h"
#include "gr/image/graster.h"

class QPaintDevice;

// The one process-wide background colour: creating, enlarging and erasing
// pictures fill with it.
uint32_t GetImageBackgroundColor();

class gImage : public sysObj {
    SYS_DECLARE_DYNAMIC(gImage, sysObj)

    gImage() = default;
    ~gImage() override = default;
    gImage(const gImage&) = delete;
    gImage& operator=(const gImage&) = delete;

    virtual bool FromRaster(gRaster& raster);
    // Picks the codec by the file's content; the image is left as it was
    // when no picture could be loaded.
    virtual bool LoadFile(const std::string& path, gProgressCallback progress);
    virtual bool ToRaster(gRaster& raster);
    virtual bool SaveFile(const std::string& path, const std::string& formatName, gProgressCallback progress);
    virtual void Draw(QPainter& dc);
    virtual void SetPalette(const gPalette& palette);
    virtual void UseSystemPalette();

    bool Create(QSize size);
    bool CopyBitmap(const QImage& bitmap);
    bool CopyBitmapRect(const QImage& bitmap, QRect rect);
    bool CopyFrom(const gImage& other);
    bool CopyFromRect(const gImage& other, QRect rect);
    void Clear();
    bool Resize(QSize size);
    bool Stretch(QSize size);
    bool CopyBitmapAt(const QImage& src, QPoint point, QRect srcRect);
    bool CopyImageAt(const gImage& src, QPoint point, QRect srcRect);
    // Fills the rectangle with the background colour and sets modified.
    bool EraseRect(QRect rect);

    bool IsEmpty() const { return bitmap_.isNull() && blankSize_.isEmpty(); }
    QSize GetSize() const {
        if (!blankSize_.isEmpty()) return blankSize_;
        return bitmap_.isNull() ? QSize(0, 0) : bitmap_.size();
    }
    // Fills the whole picture with the background colour; clears modified.
    void Erase();
    bool IsModified() const { return modified_ != 0; }
    void SetModified(bool flag) { modified_ = flag ? 1 : 0; }

    // The bitmap and palette themselves: drawing goes through a QPainter
    // on the bitmap (raster, no antialiasing), and the caller then sets the
    // modified flag.
    QImage& GetBitmap() { return Pixels(); }
    const QImage& GetBitmap() const { return Pixels(); }
    gPalette& GetPalette() { return palette_; }
    const gPalette& GetPalette() const { return palette_; }

private:
    // A new picture's pixels are made when something first needs them:
    // until then it is one colour, and shown as a fill.
    QImage& Pixels() const;

    mutable QImage bitmap_;
    mutable QSize blankSize_;
    uint32_t blankColour_ = 0;
    gPalette palette_;
    int modified_ = 0;
};

// Bitmap helpers; each returns false when it could not do its work.
bool CreateScreenBitmap(QImage& bitmap, QSize size);
bool CreateFilledBitmap(QImage& bitmap, QSize size, uint32_t colour);
bool DuplicateBitmap(QImage& dst, const QImage& src);
bool DuplicateBitmapRect(QImage& dst, const QImage& src, QRect rect);
bool GrabScreenRect(QImage& bitmap, QRect rect);
bool DeleteGdiObject(QImage& bitmap);
bool DeleteGdiObject(gPalette& palette);
bool HasGdiHandle(const QImage& bitmap);
bool HasGdiHandle(const gPalette& palette);
QSize GetBitmapSize(const QImage& bitmap);
bool ResizeBitmap(QImage& bitmap, QSize size, uint32_t colour);
// Nearest-neighbour, as colour-on-colour stretching drops rows and columns.
bool StretchBitmap(QImage& bitmap, QSize size);
bool FillBitmap(QImage& bitmap, uint32_t colour);
bool FillBitmapRect(QImage& bitmap, QRect rect, uint32_t colour);
bool BlitBitmapRect(QImage& dst, QPoint point, const QImage& src, QRect srcRect);
bool BlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, const gPalette* palette);
// Draws at the painter's origin, leaving every place where the bitmap has
// the given colour unchanged.
bool DrawTransparentBitmap(const QImage& bitmap, QPainter& dc, uint32_t colour);
// Vertical resolution of the device (a widget or an image), or of the
// primary screen when none is given.
int PointsToPixels(int points, const QPaintDevice* device = nullptr);
int PixelsToPoints(int pixels, const QPaintDevice* device = nullptr);

// Normalises a rectangle given by (x, y, width, height), either of which
// may be negative.
QRect NormalizeImageRect(const QRect& rect);
// 0x00BBGGRR to a QRgb and back.
inline QRgb ColorRefToRgb(uint32_t c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
inline uint32_t RgbToColorRef(QRgb c) {
    return uint32_t(qRed(c)) | (uint32_t(qGreen(c)) << 8) | (uint32_t(qBlue(c)) << 16);
}

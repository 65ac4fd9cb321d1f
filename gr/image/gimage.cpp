/*
 * Holds a picture as a QImage with a palette and a modified flag, and provides the free functions
 * that copy, fill, stretch and draw such bitmaps. Create only notes the size and colour of a blank
 * picture; Pixels makes the real bitmap when pixel access is first needed, and methods that
 * replace the picture whole clear blankSize_ instead. Loading and saving go through a codec chosen
 * by the filter table. Cutting, resizing and stretching build their result aside and move it in at
 * the end, so a refused size leaves the old bitmap.
 */
#include "gr/image/gimage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPalette>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <optional>

#include "gr/image/gdib.h"
#include "gr/image/gfilter.h"

namespace {

// Null without an application, and also when it is only a QCoreApplication, so callers test it
// before they use screens or palettes.
QGuiApplication* GuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

// |a| * b / c rounded to the nearest, for b and c above 0.
int MulDivRound(int a, int b, int c) {
    // The sign of a is dropped. For 10 points at 96 dpi, (960 + 36) / 72 gives 13; 64 bits keep
    // the product from overflowing, and too large a quotient is capped.
    int64_t p = std::llabs(int64_t(a)) * b;
    int64_t q = (p + c / 2) / c;
    return q > INT32_MAX ? INT32_MAX : int(q);
}

int VerticalDpi(const QPaintDevice* device) {
    int dpi = 0;
    if (device) {
        dpi = device->logicalDpiY();
    } else if (GuiApp() && QGuiApplication::primaryScreen()) {
        dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    }
    return dpi > 0 ? dpi : 96;
}

// A surface whose every pixel the caller writes; null outside the caps.
QImage NewSurface(QSize size) {
    if (!IsImageSizeAllowed(size.width(), size.height())) return QImage();
    return QImage(size, QImage::Format_RGB32);
}

// The rectangle cut to the bitmap.
QRect CutTo(const QImage& bitmap, const QRect& rect) { return NormalizeImageRect(rect) & bitmap.rect(); }

}  // namespace

QRect NormalizeImageRect(const QRect& rect) {
    // QRect keeps right = left + width - 1, also for negative widths.
    int l = rect.left(), r = rect.right() + 1, t = rect.top(), b = rect.bottom() + 1;
    // For QRect(10, 0, -4, 5) the stored right edge is 5, so l is 10 and r is 6; the swap gives
    // left 6 and width 4.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

uint32_t GetImageBackgroundColor() {
    // Read once, after the application exists; the window background of
    // text areas, which is white by default.
    static std::optional<uint32_t> colour;
    if (colour) return *colour;
    // This early white is not stored, so a call made once the application exists still picks up
    // its palette.
    if (!GuiApp()) return 0xFFFFFF;
    colour = RgbToColorRef(QGuiApplication::palette().color(QPalette::Base).rgb());
    return *colour;
}

// ---- gImage ----

bool gImage::FromRaster(gRaster& raster) {
    modified_ = 0;
    if (!raster.PaletteFromImage(palette_)) UseSystemPalette();
    return raster.ToBitmap(Pixels(), palette_);
}

bool gImage::LoadFile(const std::string& path, gProgressCallback progress) {
    // One picture: presentations become frames, through the picture's own
    // loader, and only at the user's request.
    std::unique_ptr<gRaster> raster = CreatePictureRasterForFile(path);
    if (!raster) return false;
    raster->SetProgressCallback(progress);
    if (!raster->Load(path)) return false;
    // Made aside, so that a load which gives no picture leaves this one.
    gImage loaded;
    if (!loaded.FromRaster(*raster)) return false;
    // A blank still pending would be painted over the loaded bitmap at the next Pixels call, so it
    // is dropped.
    blankSize_ = QSize();
    bitmap_ = std::move(loaded.bitmap_);
    palette_ = std::move(loaded.palette_);
    modified_ = 0;
    return true;
}

bool gImage::ToRaster(gRaster& raster) {
    if (IsEmpty()) return false;
    modified_ = 0;
    return raster.FromBitmap(Pixels(), &palette_);
}

bool gImage::SaveFile(const std::string& path, const std::string& formatName, gProgressCallback progress) {
    std::unique_ptr<gRaster> raster = CreateRasterByName(formatName);
    if (!raster) return false;
    raster->SetProgressCallback(progress);
    return ToRaster(*raster) && raster->Save(path);
}

// A pending blank is painted straight on the target and stays pending, so showing a new picture
// allocates no bitmap.
void gImage::Draw(QPainter& dc) {
    if (blankSize_.isEmpty()) {
        BlitBitmap(bitmap_, dc, 0, 0, &palette_);
        return;
    }
    // As the pixels would be drawn: each one replaced by the colour.
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.fillRect(QRect(QPoint(0, 0), blankSize_), QColor::fromRgb(ColorRefToRgb(blankColour_)));
    dc.restore();
}

// Const, so that a picture used only as a copy source can be made real too. blankSize_ is cleared
// before the fill: if the bitmap cannot be made, the picture is empty and the next call does not
// try again.
QImage& gImage::Pixels() const {
    if (!blankSize_.isEmpty()) {
        const QSize size = blankSize_;
        blankSize_ = QSize();
        CreateFilledBitmap(bitmap_, size, blankColour_);
    }
    return bitmap_;
}

void gImage::SetPalette(const gPalette& palette) { CopyPalette(palette_, palette); }

void gImage::UseSystemPalette() { MakeSystemPalette(palette_); }

bool gImage::Create(QSize size) {
    bitmap_ = QImage();
    blankSize_ = QSize();
    const bool ok = IsImageSizeAllowed(size.width(), size.height());
    if (ok) {
        blankSize_ = size;
        blankColour_ = GetImageBackgroundColor();
    }
    UseSystemPalette();
    modified_ = 0;
    return ok;
}

bool gImage::CopyBitmap(const QImage& bitmap) {
    // Replaced whole: a picture still to be made is not made first.
    blankSize_ = QSize();
    bool ok = DuplicateBitmap(bitmap_, bitmap);
    UseSystemPalette();
    modified_ = 1;
    return ok;
}

// Pixels() first makes a pending blank real. DuplicateBitmapRect leaves its target alone when the
// rectangle misses the source, so the blank must then still be there, and after a success no blank
// may be left to cover the copy.
bool gImage::CopyBitmapRect(const QImage& bitmap, QRect rect) {
    bool ok = DuplicateBitmapRect(Pixels(), bitmap, rect);
    UseSystemPalette();
    modified_ = 1;
    return ok;
}

bool gImage::CopyFrom(const gImage& other) {
    if (&other == this) {
        // Pixels and palette stay as they are; the flag follows the copy rule.
        modified_ = 1;
        return !IsEmpty();
    }
    bool ok = CopyBitmap(other.Pixels());
    // This has to follow CopyBitmap, which has just set the system palette.
    SetPalette(other.palette_);
    modified_ = 1;
    return ok;
}

bool gImage::CopyFromRect(const gImage& other, QRect rect) {
    // Taken first because other may be this very image, whose palette CopyBitmapRect resets.
    gPalette palette = other.palette_;
    bool ok = CopyBitmapRect(other.Pixels(), rect);
    SetPalette(palette);
    modified_ = 1;
    return ok;
}

void gImage::Clear() {
    bitmap_ = QImage();
    blankSize_ = QSize();
    palette_.Delete();
    modified_ = 0;
}

bool gImage::Resize(QSize size) {
    if (IsEmpty()) return Create(size);
    modified_ = 0;
    return ResizeBitmap(Pixels(), size, GetImageBackgroundColor());
}

bool gImage::Stretch(QSize size) {
    if (IsEmpty()) return Create(size);
    modified_ = 0;
    return StretchBitmap(Pixels(), size);
}

bool gImage::CopyBitmapAt(const QImage& src, QPoint point, QRect srcRect) {
    if (!HasGdiHandle(src)) return false;
    if (IsEmpty()) return DuplicateBitmapRect(Pixels(), src, srcRect);
    bool ok = BlitBitmapRect(Pixels(), point, src, srcRect);
    UseSystemPalette();
    modified_ = 1;
    return ok;
}

bool gImage::CopyImageAt(const gImage& src, QPoint point, QRect srcRect) {
    if (src.IsEmpty()) return false;
    // An empty image becomes a full copy of src; point and srcRect count only where there is
    // already a picture.
    if (IsEmpty()) return CopyFrom(src);
    bool ok = BlitBitmapRect(Pixels(), point, src.Pixels(), srcRect);
    SetPalette(src.palette_);
    modified_ = 1;
    return ok;
}

bool gImage::EraseRect(QRect rect) {
    bool ok = FillBitmapRect(Pixels(), rect, GetImageBackgroundColor());
    modified_ = 1;
    return ok;
}

void gImage::Erase() {
    FillBitmap(Pixels(), GetImageBackgroundColor());
    modified_ = 0;
}

// ---- Bitmap helpers ----

bool CreateScreenBitmap(QImage& bitmap, QSize size) {
    // The old bitmap is dropped before the new one is allocated, so both need not be held at once;
    // on failure the caller is left with a null bitmap.
    bitmap = QImage();
    QImage image = NewSurface(size);
    if (image.isNull()) return false;
    image.fill(QColor(Qt::black));
    bitmap = std::move(image);
    return true;
}

bool CreateFilledBitmap(QImage& bitmap, QSize size, uint32_t colour) {
    // Filled once: black first would only be painted over.
    bitmap = QImage();
    QImage image = NewSurface(size);
    if (image.isNull() || !FillBitmap(image, colour)) return false;
    bitmap = std::move(image);
    return true;
}

bool DuplicateBitmap(QImage& dst, const QImage& src) {
    if (src.isNull()) {
        dst = QImage();
        return false;
    }
    // An RGB32 source is only shared here; Qt copies the pixels when one of the two images is next
    // written.
    QImage copy = src.format() == QImage::Format_RGB32 ? src : src.convertToFormat(QImage::Format_RGB32);
    dst = std::move(copy);
    return !dst.isNull();
}

bool DuplicateBitmapRect(QImage& dst, const QImage& src, QRect rect) {
    QRect r = NormalizeImageRect(rect);
    if (src.isNull() || r.left() >= src.width() || r.top() >= src.height()) return false;
    // Only right and bottom are cut; a negative left or top is kept, so that the result still
    // includes the part outside the source.
    r.setRight(std::min(r.right(), src.width() - 1));
    r.setBottom(std::min(r.bottom(), src.height() - 1));
    if (r.isEmpty()) return false;
    if (src.rect().contains(r) && src.format() == QImage::Format_RGB32) {
        QImage copy = src.copy(r);
        if (copy.isNull()) return false;
        dst = std::move(copy);
        return true;
    }
    // Part of the rectangle lies left of or above the source: that part
    // stays black, as a copy from outside a bitmap gives nothing.
    QImage out;
    if (!CreateScreenBitmap(out, r.size())) return false;
    {
        QPainter p(&out);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // For a rectangle at (-2, -1) the source is drawn at (2, 1), leaving two black columns and
        // one black row. The inner block ends the painter before out is moved.
        p.drawImage(QPoint(-r.left(), -r.top()), src);
    }
    dst = std::move(out);
    return true;
}

bool GrabScreenRect(QImage& bitmap, QRect rect) {
    QRect r = NormalizeImageRect(rect);
    if (r.isEmpty() || !GuiApp()) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    r &= QRect(QPoint(0, 0), screen->geometry().size());
    if (r.isEmpty()) return false;
    QImage grabbed = screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    if (grabbed.isNull()) return false;
    // On a scaled screen the grab is in device pixels: with a ratio of 2, a 100 by 50 rectangle
    // gives 200 by 100, which is brought back to the size of r.
    if (grabbed.size() != r.size())
        grabbed = grabbed.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return DuplicateBitmap(bitmap, grabbed);
}

bool DeleteGdiObject(QImage& bitmap) {
    bool had = !bitmap.isNull();
    bitmap = QImage();
    return had;
}

bool DeleteGdiObject(gPalette& palette) { return DeletePalette(palette); }

bool HasGdiHandle(const QImage& bitmap) { return !bitmap.isNull(); }

bool HasGdiHandle(const gPalette& palette) { return palette.valid; }

QSize GetBitmapSize(const QImage& bitmap) { return bitmap.isNull() ? QSize(0, 0) : bitmap.size(); }

bool ResizeBitmap(QImage& bitmap, QSize size, uint32_t colour) {
    if (!bitmap.isNull() && bitmap.size() == size) return true;
    QImage out;
    if (bitmap.isNull() || bitmap.format() != QImage::Format_RGB32) {
        if (!CreateFilledBitmap(out, size, colour)) return false;
        if (!bitmap.isNull()) {
            QPainter p(&out);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(QPoint(0, 0), bitmap);
        }
        bitmap = std::move(out);
        return true;
    }
    out = NewSurface(size);
    if (out.isNull()) return false;
    // Old rows at the top left, the rest in the colour, each byte written once.
    const QRgb c = ColorRefToRgb(colour);
    // From 4 by 3 to 6 by 2, keepW is 4 and keepH is 2: both rows get four old pixels and then two
    // in the colour.
    const int keepW = std::min(bitmap.width(), size.width()), keepH = std::min(bitmap.height(), size.height());
    for (int y = 0; y < size.height(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        int from = 0;
        if (y < keepH) {
            std::memcpy(d, bitmap.constScanLine(y), size_t(keepW) * sizeof(QRgb));
            from = keepW;
        }
        std::fill(d + from, d + size.width(), c);
    }
    bitmap = std::move(out);
    return true;
}

bool StretchBitmap(QImage& bitmap, QSize size) {
    if (!bitmap.isNull() && bitmap.size() == size) return true;
    if (bitmap.isNull() || !IsImageSizeAllowed(size.width(), size.height())) return false;
    const QImage src = bitmap.format() == QImage::Format_RGB32 ? bitmap : bitmap.convertToFormat(QImage::Format_RGB32);
    QImage out = NewSurface(size);
    if (src.isNull() || out.isNull()) return false;
    // Nearest neighbour: target pixel x takes source column x * sw / dw,
    // dropping or repeating whole rows and columns.
    const int sw = src.width(), sh = src.height(), dw = size.width(), dh = size.height();
    std::vector<int> cols(static_cast<size_t>(dw));
    // From 3 columns to 5 the table is 0, 0, 1, 1, 2. Working it out once spares a division for
    // each pixel.
    for (int x = 0; x < dw; ++x) cols[size_t(x)] = int(int64_t(x) * sw / dw);
    int lastRow = -1;
    for (int y = 0; y < dh; ++y) {
        const int sy = int(int64_t(y) * sh / dh);
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        // sy never goes down, so equal source rows follow each other and the finished row above
        // can be copied. The starting value of -1 makes sure that the first row is built.
        if (sy == lastRow) {
            std::memcpy(d, out.constScanLine(y - 1), size_t(dw) * sizeof(QRgb));
            continue;
        }
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        for (int x = 0; x < dw; ++x) d[x] = s[cols[size_t(x)]];
        lastRow = sy;
    }
    bitmap = std::move(out);
    return true;
}

bool FillBitmap(QImage& bitmap, uint32_t colour) { return FillBitmapRect(bitmap, bitmap.rect(), colour); }

// Returns false only for a null bitmap; a rectangle that misses the bitmap paints nothing and
// still succeeds.
bool FillBitmapRect(QImage& bitmap, QRect rect, uint32_t colour) {
    if (bitmap.isNull()) return false;
    QRect r = CutTo(bitmap, rect);
    if (r.isEmpty()) return true;
    if (bitmap.format() != QImage::Format_RGB32) {
        QPainter p(&bitmap);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(r, QColor(ColorRefToRgb(colour)));
        return true;
    }
    const QRgb c = ColorRefToRgb(colour);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        std::fill(row + r.left(), row + r.left() + r.width(), c);
    }
    return true;
}

bool BlitBitmapRect(QImage& dst, QPoint point, const QImage& src, QRect srcRect) {
    if (dst.isNull() || src.isNull()) return false;
    QRect r = NormalizeImageRect(srcRect);
    if (r.isEmpty()) return false;
    // Only what lies inside the source is copied, each pixel to where the
    // whole rectangle would have put it.
    QRect inside = r & src.rect();
    if (inside.isEmpty()) return true;
    // For a source rectangle at x = -3 and a target x of 20, the copy starts at source x 0 and
    // lands at 23.
    point += inside.topLeft() - r.topLeft();
    // A shallow copy: when source and target are one image, the painter
    // detaches the target and the copy keeps the old pixels.
    const QImage source = src;
    QPainter p(&dst);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(point, source, inside);
    return true;
}

bool BlitBitmap(const QImage& bitmap, QPainter& dc, int x, int y, const gPalette*) {
    if (bitmap.isNull()) return false;
    dc.save();
    // Source mode overwrites the target instead of blending; save and restore give the caller its
    // own mode back. The palette plays no part.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(x, y, bitmap);
    dc.restore();
    return true;
}

bool DrawTransparentBitmap(const QImage& bitmap, QPainter& dc, uint32_t colour) {
    if (bitmap.isNull()) return false;
    QImage masked = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (masked.isNull()) return false;
    // Alpha is left out of the comparison, so a pixel matches the key by its colour alone.
    const QRgb key = ColorRefToRgb(colour) & 0x00FFFFFFu;
    for (int y = 0; y < masked.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x)
            if ((row[x] & 0x00FFFFFFu) == key) row[x] = 0;
    }
    dc.save();
    // Matched pixels are fully transparent by now, and this mode lets the target show through
    // them.
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.drawImage(0, 0, masked);
    dc.restore();
    return true;
}

// The result is negative or 0: 12 points at 96 dpi give -16. PixelsToPoints ignores the sign, so
// -16 turns back into 12.
int PointsToPixels(int points, const QPaintDevice* device) {
    return -MulDivRound(points, VerticalDpi(device), 72);
}

int PixelsToPoints(int pixels, const QPaintDevice* device) {
    return MulDivRound(pixels, 72, VerticalDpi(device));
}

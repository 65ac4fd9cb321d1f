/*
 * Checks a picture class that holds a QImage, a palette and a modified flag, and the free bitmap,
 * palette and unit functions around it. Many tests start from a generated picture whose colours
 * encode positions, run one operation and read single pixels back, so a shift or a wrong cut shows
 * up as a wrong number. Two colour orders meet here: pixels read from a QImage are 0x00RRGGBB,
 * while fill colours, palette inputs and raster pixels are 0x00BBGGRR. The load and save tests go
 * through a shared filter table, which their fixture first reduces to one entry.
 */
#include "gr/image/gimage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include <functional>
#include <memory>

#include "gr/image/gdib.h"
#include "gr/image/gfilter.h"
#include "tests/gr/image/image_test_env.h"

using namespace imgtest;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// QImage::pixel returns 0xAARRGGBB with alpha 0xFF for RGB32, so the mask is what lets expected
// values be written as plain 0x00RRGGBB.
uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

// A picture whose every pixel tells its position: 0x00RRGGBB with red = x
// and green = y.
QImage Coordinates(int w, int h) {
    // The constant blue of 0x80 keeps each pixel different from both the white background and
    // black, so no source pixel can pass for a filled one. Positions must stay below 256 to fit a
    // channel.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x, y, 0x80));
    return img;
}

// Leaves the DIB filter as the sole entry of the filter table, so that loading and saving cannot
// be answered by another format. TearDown removes that entry but does not put back what SetUp took
// out; a later test that needs a filter has to register it itself.
class DIBOnlyTable : public ::testing::Test {
protected:
    void SetUp() override {
        // The names are collected first and the filters removed afterwards, so the loop does not
        // walk the table while it shrinks.
        std::vector<std::string> names;
        GetFilterNames(names);
        for (const auto& n : names) UnregisterFilter(n);
        RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    }
    void TearDown() override { UnregisterFilter("DIB"); }
};

// The colour is derived from the application palette, hence the check for an application object
// first. The tests that expect kWhite in padded or erased areas rest on this result.
TEST(ImageBackground, WhiteFromTheApplicationPalette) {
    ASSERT_NE(qGuiApp, nullptr);
    EXPECT_EQ(GetImageBackgroundColor(), kWhite);
}

// Each operation runs on its own fresh 5 x 5 image. Copying, drawing into and erasing part of an
// image set the flag, while creating, resizing, stretching, erasing the whole and clearing end
// with it off.
TEST(Image, ModifiedFlagFollowsEachOperation) {
    QImage src = Coordinates(4, 4);
    gImage other;
    ASSERT_TRUE(other.CopyBitmap(src));
    struct Case {
        const char* what;
        std::function<bool(gImage&)> op;
        bool modified;
    } cases[] = {
        {"Create", [](gImage& i) { return i.Create(QSize(3, 3)); }, false},
        {"CopyBitmap", [&](gImage& i) { return i.CopyBitmap(src); }, true},
        {"CopyBitmapRect", [&](gImage& i) { return i.CopyBitmapRect(src, QRect(1, 1, 2, 2)); }, true},
        {"CopyFrom", [&](gImage& i) { return i.CopyFrom(other); }, true},
        {"CopyFrom itself", [](gImage& i) { return i.CopyFrom(i); }, true},
        {"CopyFromRect", [&](gImage& i) { return i.CopyFromRect(other, QRect(0, 0, 2, 2)); }, true},
        {"CopyBitmapAt", [&](gImage& i) { return i.CopyBitmapAt(src, QPoint(1, 1), QRect(0, 0, 2, 2)); }, true},
        {"CopyImageAt", [&](gImage& i) { return i.CopyImageAt(other, QPoint(1, 1), QRect(0, 0, 2, 2)); }, true},
        {"EraseRect", [](gImage& i) { return i.EraseRect(QRect(0, 0, 1, 1)); }, true},
        {"Resize", [](gImage& i) { return i.Resize(QSize(8, 8)); }, false},
        {"Stretch", [](gImage& i) { return i.Stretch(QSize(2, 9)); }, false},
        {"Erase", [](gImage& i) { i.Erase(); return true; }, false},
        {"Clear", [](gImage& i) { i.Clear(); return true; }, false},
    };
    for (const Case& c : cases) {
        gImage img;
        ASSERT_TRUE(img.Create(QSize(5, 5)));
        // Starting from the opposite of the expected value means that an operation which merely
        // leaves the flag alone fails the test.
        img.SetModified(!c.modified);
        EXPECT_TRUE(c.op(img)) << c.what;
        EXPECT_EQ(img.IsModified(), c.modified) << c.what;
    }
}

TEST(Image, CreateEraseAndClear) {
    gImage img;
    EXPECT_TRUE(img.IsEmpty());
    EXPECT_EQ(img.GetSize(), QSize(0, 0));
    ASSERT_TRUE(img.Create(QSize(3, 2)));
    EXPECT_EQ(img.GetSize(), QSize(3, 2));
    EXPECT_EQ(img.GetBitmap().format(), QImage::Format_RGB32);
    EXPECT_EQ(Px(img.GetBitmap(), 2, 1), kWhite);
    EXPECT_TRUE(IsPaletteValid(img.GetPalette())) << "an image always has a palette";
    // GetBitmap gives access to the image's own pixels, so this blackens the image itself and
    // Erase has something to undo.
    img.GetBitmap().fill(Qt::black);
    img.Erase();
    EXPECT_EQ(Px(img.GetBitmap(), 0, 0), kWhite);
    img.Clear();
    EXPECT_TRUE(img.IsEmpty());
    // The palette goes away together with the pixels, so a cleared image is the exception to the
    // rule that an image has a palette.
    EXPECT_FALSE(IsPaletteValid(img.GetPalette()));
    EXPECT_FALSE(img.Create(QSize(0, 4))) << "a failed create leaves the image empty";
    EXPECT_TRUE(img.IsEmpty());
}

TEST(Image, EraseRectFillsOnlyTheNormalisedRectangle) {
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(5, 5)));
    // Drawn backwards from (4,3) to (2,1): covers x 2-3, y 1-2.
    ASSERT_TRUE(img.EraseRect(QRect(4, 3, -2, -2)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            bool inside = x >= 2 && x <= 3 && y >= 1 && y <= 2;
            // Comparing the two truth values tests both directions at once: pixels inside must
            // have turned white, and pixels outside must not have.
            EXPECT_EQ(Px(img.GetBitmap(), x, y) == kWhite, inside) << x << "," << y;
        }
}

TEST(Image, ResizeKeepsTopLeftAndPadsWithBackground) {
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(3, 2)));
    QImage before = img.GetBitmap();
    ASSERT_TRUE(img.Resize(QSize(3, 2)));
    EXPECT_EQ(img.GetBitmap(), before) << "same size changes nothing";
    // Growing from 3 x 2 to 5 x 4 keeps (2,1) as it was, red 2 and green 1, and fills the new
    // columns 3-4 and rows 2-3 with the background.
    ASSERT_TRUE(img.Resize(QSize(5, 4)));
    EXPECT_EQ(Px(img.GetBitmap(), 2, 1), 0x020180u);
    EXPECT_EQ(Px(img.GetBitmap(), 3, 1), kWhite);
    EXPECT_EQ(Px(img.GetBitmap(), 0, 3), kWhite);
    // Shrinking cuts at the right and bottom, so (1,0) still holds the colour of its old position.
    ASSERT_TRUE(img.Resize(QSize(2, 1)));
    EXPECT_EQ(img.GetSize(), QSize(2, 1));
    EXPECT_EQ(Px(img.GetBitmap(), 1, 0), 0x010080u);
    gImage empty;
    ASSERT_TRUE(empty.Resize(QSize(2, 2)));
    EXPECT_EQ(Px(empty.GetBitmap(), 1, 1), kWhite) << "an empty image is created";
}

TEST(Image, StretchIsNearestNeighbour) {
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(2, 2)));
    // The factors differ, 2 across and 3 down, so that mixing up the axes is noticed. Target pixel
    // (3,4) must be source pixel (3/2, 4/3) = (1,1), which is 0x010180; a blended value would
    // match no source pixel.
    ASSERT_TRUE(img.Stretch(QSize(4, 6)));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Px(img.GetBitmap(), x, y), uint32_t(((x / 2) << 16) | ((y / 3) << 8) | 0x80)) << x << "," << y;
    ASSERT_TRUE(img.Stretch(QSize(1, 1)));
    EXPECT_EQ(img.GetSize(), QSize(1, 1));
    // One pixel past the largest side is refused. The height of 1 keeps the picture to a single
    // row, so it is the side that is too long.
    EXPECT_FALSE(img.Stretch(QSize(kMaxImageSide + 1, 1)));
}

TEST(BitmapHelpers, DuplicateRectIsCutOrRefused) {
    QImage src = Coordinates(4, 3);
    QImage dst;
    // The source is 4 x 3. A rectangle of 10 x 10 from (2,1) is cut to 4 - 2 = 2 by 3 - 1 = 2, and
    // one drawn backwards from (3,2) by -2 starts at (1,0). The left side is treated differently
    // from the right: a part outside it keeps its place in the result instead of being cut off.
    struct Case {
        QRect rect;
        bool ok;
        QSize size;
        uint32_t topLeft;
    } cases[] = {
        {QRect(1, 1, 2, 2), true, QSize(2, 2), 0x010180},
        {QRect(2, 1, 10, 10), true, QSize(2, 2), 0x020180},  // cut at right and bottom
        {QRect(3, 2, -2, -2), true, QSize(2, 2), 0x010080},  // drawn backwards
        {QRect(4, 0, 1, 1), false, {}, 0},                   // starts beyond the width
        {QRect(0, 3, 1, 1), false, {}, 0},                   // starts beyond the height
        {QRect(-1, 0, 2, 1), true, QSize(2, 1), 0x000000},   // left of the source stays black
    };
    for (const Case& c : cases) {
        // The result starts out null in each case, so a size or pixel left over from the previous
        // case cannot satisfy the checks.
        dst = QImage();
        EXPECT_EQ(DuplicateBitmapRect(dst, src, c.rect), c.ok) << c.rect.x() << "," << c.rect.y();
        if (!c.ok) continue;
        EXPECT_EQ(dst.size(), c.size);
        EXPECT_EQ(Px(dst, 0, 0), c.topLeft);
    }
    // The second column shows that the black one shifts nothing: result x = 1 is source x = -1 + 1
    // = 0.
    ASSERT_TRUE(DuplicateBitmapRect(dst, src, QRect(-1, 0, 2, 1)));
    EXPECT_EQ(Px(dst, 1, 0), 0x000080u);
}

TEST(Image, CopyAtPlacesTheRectangleAndClipsIt) {
    gImage target;
    ASSERT_TRUE(target.Create(QSize(4, 4)));
    QImage src = Coordinates(3, 3);
    // Source (1,1) lands on target (2,2), and (2,2) on (3,3), the last pixel of the target. Pixel
    // (1,1) lies just outside the copied area and must stay white.
    ASSERT_TRUE(target.CopyBitmapAt(src, QPoint(2, 2), QRect(1, 1, 2, 2)));
    EXPECT_EQ(Px(target.GetBitmap(), 2, 2), 0x010180u);
    EXPECT_EQ(Px(target.GetBitmap(), 3, 3), 0x020280u);
    EXPECT_EQ(Px(target.GetBitmap(), 1, 1), kWhite);
    EXPECT_FALSE(target.CopyBitmapAt(QImage(), QPoint(0, 0), QRect(0, 0, 1, 1)));

    // A source rectangle reaching left of the source copies only its part.
    ASSERT_TRUE(target.CopyBitmapAt(src, QPoint(0, 0), QRect(-1, 0, 2, 1)));
    // Nothing is written for the missing column, so the target keeps its white here, where
    // DuplicateBitmapRect would give black.
    EXPECT_EQ(Px(target.GetBitmap(), 0, 0), kWhite);
    EXPECT_EQ(Px(target.GetBitmap(), 1, 0), 0x000080u);

    // An empty image takes just a copy of the rectangle.
    gImage empty;
    empty.SetModified(false);
    // The position (9,9) plays no part for an empty target: the result is 2 x 2, the size of the
    // rectangle, and starts with source pixel (1,0).
    ASSERT_TRUE(empty.CopyBitmapAt(src, QPoint(9, 9), QRect(1, 0, 2, 2)));
    EXPECT_EQ(empty.GetSize(), QSize(2, 2));
    EXPECT_EQ(Px(empty.GetBitmap(), 0, 0), 0x010080u);
    // This path ends with the flag off, while the same call on an image that has pixels sets it.
    EXPECT_FALSE(empty.IsModified());
}

// Source and target overlap by two pixels. The reds 0 1 2 3 must become 0 0 1 2; a copy that read
// pixels it had already overwritten from left to right would smear the first one and leave 0 at
// the end.
TEST(Image, CopyImageAtOntoItself) {
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(4, 1)));
    ASSERT_TRUE(img.CopyImageAt(img, QPoint(1, 0), QRect(0, 0, 3, 1)));
    EXPECT_EQ(Px(img.GetBitmap(), 1, 0), 0x000080u);
    EXPECT_EQ(Px(img.GetBitmap(), 3, 0), 0x020080u);
    gImage empty, src;
    EXPECT_FALSE(empty.CopyImageAt(src, QPoint(), QRect(0, 0, 1, 1)));
    ASSERT_TRUE(empty.CopyImageAt(img, QPoint(5, 5), QRect(0, 0, 1, 1)));
    // Here the two calls differ: CopyBitmapAt would have given an empty image the 1 x 1 rectangle,
    // while CopyImageAt takes the full 4 x 1 source.
    EXPECT_EQ(empty.GetSize(), QSize(4, 1)) << "an empty image becomes a copy of the whole source";
}

TEST(Image, CopiesAreIndependent) {
    gImage a, b;
    ASSERT_TRUE(a.Create(QSize(2, 2)));
    ASSERT_TRUE(b.CopyFrom(a));
    // Paints through the second image's bitmap; if the two still shared pixels after CopyFrom, the
    // first would turn black as well. The temporary painter ends with the statement, before the
    // pixels are read.
    QPainter(&b.GetBitmap()).fillRect(0, 0, 2, 2, Qt::black);
    EXPECT_EQ(Px(a.GetBitmap(), 0, 0), kWhite);
}

TEST(Image, FromRasterTakesTheCodecsPaletteOrTheSystemOne) {
    gDIB eight;
    ASSERT_TRUE(eight.Create(2, 2, 8));
    uint32_t c[2] = {0x0000FF, 0x00FF00};
    gPalette p;
    ASSERT_TRUE(MakePalette(p, 2, c));
    ASSERT_TRUE(eight.PaletteToImage(p));
    gImage img;
    // The flag is raised beforehand so that its clearing by FromRaster can be seen.
    img.SetModified(true);
    ASSERT_TRUE(img.FromRaster(eight));
    EXPECT_FALSE(img.IsModified());
    // The raster has a full table of 256 entries although two colours were supplied, and the
    // image's palette takes its size from the table.
    EXPECT_EQ(GetPaletteSize(img.GetPalette()), 256);
    EXPECT_EQ(img.GetPalette().entries[1].ToColorRef(), 0x00FF00u);
    // Entry 0 was given as 0x0000FF in blue-green-red order, which reads as 0xFF0000 once it is a
    // QImage pixel.
    EXPECT_EQ(Px(img.GetBitmap(), 0, 0), 0xFF0000u) << "index 0 is red";

    gDIB truecolour;
    ASSERT_TRUE(truecolour.Create(2, 2, 24));
    // The same image is used again, so this also shows that the palette of the 8-bit raster is
    // replaced and does not linger when the new raster has no colour table.
    ASSERT_TRUE(img.FromRaster(truecolour));
    gPalette system;
    MakeSystemPalette(system);
    EXPECT_EQ(img.GetPalette().entries, system.entries);

    gDIB none;
    EXPECT_FALSE(img.FromRaster(none));
}

TEST(Image, ToRasterHandsOverPixelsAndClearsModified) {
    gImage img;
    gDIB d;
    EXPECT_FALSE(img.ToRaster(d));
    // CopyBitmap leaves the modified flag on, which gives ToRaster something to clear.
    ASSERT_TRUE(img.CopyBitmap(Coordinates(3, 2)));
    ASSERT_TRUE(img.ToRaster(d));
    EXPECT_FALSE(img.IsModified());
    // QImage pixel 0x020180 comes back as 0x800102, since the raster puts blue in the high byte
    // and red in the low one.
    EXPECT_EQ(gDIBDevice(d).GetPixel(2, 1), 0x800102);
}

TEST_F(DIBOnlyTable, LoadAndSaveThroughTheTable) {
    TempDir dir;
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(3, 2)));
    // The filter is looked up by name, and a name that is not in the table makes the save fail.
    EXPECT_FALSE(img.SaveFile(dir.File("x.png"), "PNG-absent", nullptr));
    ASSERT_TRUE(img.SaveFile(dir.File("x.bmp"), "DIB", nullptr));
    EXPECT_FALSE(img.IsModified());
    gImage back;
    ASSERT_TRUE(back.LoadFile(dir.File("x.bmp"), nullptr));
    EXPECT_EQ(back.GetBitmap(), img.GetBitmap());
}

// Four kinds of failure must leave both pixels and flag untouched: content no filter knows, a
// signature with nothing after it, a header for 1000 x 1000 pixels passed without pixel data, and
// a file that does not exist. The flag is on from CopyBitmap, so a load that reset it too early
// would be noticed.
TEST_F(DIBOnlyTable, FailedLoadLeavesTheImage) {
    TempDir dir;
    gImage img;
    ASSERT_TRUE(img.CopyBitmap(Coordinates(2, 2)));
    QImage before = img.GetBitmap();
    WriteFile(dir.File("text.txt"), {'h', 'e', 'l', 'l', 'o'});
    WriteFile(dir.File("bm"), {'B', 'M'});
    WriteFile(dir.File("bad.bmp"), BitmapFile(InfoHeader(1000, 1000, 24)));
    for (const char* name : {"text.txt", "bm", "bad.bmp", "absent"}) {
        EXPECT_FALSE(img.LoadFile(dir.File(name), nullptr)) << name;
        EXPECT_EQ(img.GetBitmap(), before) << name;
        EXPECT_TRUE(img.IsModified()) << name;
    }
}

// The match must be exact: the third pixel differs from the transparent colour by one step of blue
// and still has to be drawn. The colour 0xFF00FF reads the same in both channel orders.
TEST(BitmapHelpers, TransparentColourLeavesTheDestination) {
    QImage dst(3, 1, QImage::Format_RGB32);
    dst.fill(qRgb(9, 9, 9));
    QImage src(3, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 255));
    src.setPixel(1, 0, qRgb(1, 2, 3));
    src.setPixel(2, 0, qRgb(255, 0, 254));
    {
        // The block ends the painter before the destination is read.
        QPainter p(&dst);
        EXPECT_TRUE(DrawTransparentBitmap(src, p, 0xFF00FF));
    }
    EXPECT_EQ(Px(dst, 0, 0), 0x090909u);
    EXPECT_EQ(Px(dst, 1, 0), 0x010203u);
    EXPECT_EQ(Px(dst, 2, 0), 0xFF00FEu);
}

TEST(BitmapHelpers, FillAndBlitIgnoreMissingBitmaps) {
    QImage none;
    EXPECT_FALSE(FillBitmap(none, 0));
    EXPECT_FALSE(BlitBitmapRect(none, QPoint(), Coordinates(1, 1), QRect(0, 0, 1, 1)));
    QImage img = Coordinates(2, 2);
    EXPECT_FALSE(BlitBitmapRect(img, QPoint(), none, QRect(0, 0, 1, 1)));
    EXPECT_FALSE(BlitBitmapRect(img, QPoint(), img, QRect(1, 1, 0, 0))) << "empty rectangle";
    // The rectangle spans -5 to 0 on both axes, so after clipping just pixel (0,0) is filled and
    // (1,1) keeps its colour.
    EXPECT_TRUE(FillBitmapRect(img, QRect(-5, -5, 6, 6), 0x0000FF));
    EXPECT_EQ(Px(img, 0, 0), 0xFF0000u) << "colours are 0x00BBGGRR";
    EXPECT_EQ(Px(img, 1, 1), 0x010180u);
    // Deleting resets the caller's bitmap to null, after which it has no handle and reports size 0
    // x 0.
    EXPECT_TRUE(DeleteGdiObject(img));
    EXPECT_FALSE(HasGdiHandle(img));
    EXPECT_EQ(GetBitmapSize(img), QSize(0, 0));
}

TEST(Units, PointsAndPixelsRoundToNearest) {
    QImage device(1, 1, QImage::Format_RGB32);
    // The setting is rounded to 4724 dots per metre, which is 119.99 dpi, so the next line makes
    // sure Qt reports 120 before the sums rely on it.
    device.setDotsPerMeterY(qRound(120 / 0.0254));  // 120 dpi
    ASSERT_EQ(device.logicalDpiY(), 120);
    // 12 * 120 / 72 = 20. The pixel result is negative for either sign of the point size, and the
    // way back gives a positive size for either sign too.
    EXPECT_EQ(PointsToPixels(12, &device), -20);
    EXPECT_EQ(PointsToPixels(-12, &device), -20);
    EXPECT_EQ(PointsToPixels(8, &device), -13);  // 13.33
    EXPECT_EQ(PointsToPixels(3, &device), -5);   // 5.0
    EXPECT_EQ(PointsToPixels(0, &device), 0);
    EXPECT_EQ(PixelsToPoints(-20, &device), 12);
    EXPECT_EQ(PixelsToPoints(13, &device), 8);  // 7.8
    EXPECT_EQ(PixelsToPoints(5, &device), 3);
}

TEST(Palettes, HelpersMakeCopyAndDelete) {
    gPalette p, q;
    EXPECT_FALSE(MakePalette(p, 0, nullptr));
    EXPECT_FALSE(IsPaletteValid(p));
    uint32_t c[3] = {0x010203, 0x040506, 0x070809};
    ASSERT_TRUE(MakePalette(p, 3, c));
    EXPECT_EQ(GetPaletteSize(p), 3);
    // The input 0x010203 has red in its low byte, so the entry, which lists red first, starts with
    // 0x03.
    EXPECT_EQ(p.entries[0], (gPaletteEntry{0x03, 0x02, 0x01, 0}));
    EXPECT_FALSE(CopyPalette(q, gPalette{})) << "nothing when the source has no handle";
    ASSERT_TRUE(CopyPalette(q, p));
    EXPECT_EQ(q.entries, p.entries);
    EXPECT_TRUE(DeletePalette(q));
    // DeletePalette empties the caller's palette, which can then be filled again, as the next step
    // does.
    EXPECT_EQ(GetPaletteSize(q), 0);
    ASSERT_TRUE(MakeSystemPalette(q));
    EXPECT_EQ(GetPaletteSize(q), 256);
}

}  // namespace

namespace {

TEST(BitmapHelpers, ScreenGrabIsCutToTheScreen) {
    ASSERT_NE(qGuiApp, nullptr);
    QImage grab;
    EXPECT_FALSE(GrabScreenRect(grab, QRect(5, 5, 0, 10)));
    // From (-10,-20) the rectangle reaches x = 19 and y = 19, so 20 x 20 pixels remain. Unlike
    // DuplicateBitmapRect, the grab drops the part left of and above the origin instead of padding
    // it. The screen must be at least 20 x 20.
    ASSERT_TRUE(GrabScreenRect(grab, QRect(-10, -20, 30, 40)));
    EXPECT_EQ(grab.size(), QSize(20, 20));
    EXPECT_EQ(grab.format(), QImage::Format_RGB32);
}

}  // namespace

namespace {

// A new picture is drawn as its colour before its pixels exist, exactly as
// its pixels are drawn once they do, wherever the painter is moved or cut.
TEST(Image, ANewPictureDrawsAsItsPixelsWould) {
    // The clip is set before the translation and so stays in surface coordinates, x 1-6 and y 1-5.
    // The 5 x 4 picture then covers x -2 to 2 and y 1 to 4, which leaves x 1-2 visible.
    auto drawn = [](gImage& img) {
        QImage surface(9, 7, QImage::Format_RGB32);
        surface.fill(qRgb(10, 20, 30));
        QPainter dc(&surface);
        dc.setClipRect(QRect(1, 1, 6, 5));
        dc.translate(-2, 1);
        img.Draw(dc);
        dc.end();
        return surface;
    };
    gImage blank, made;
    ASSERT_TRUE(blank.Create(QSize(5, 4)));
    ASSERT_TRUE(made.Create(QSize(5, 4)));
    EXPECT_FALSE(blank.IsEmpty());
    EXPECT_EQ(blank.GetSize(), QSize(5, 4));
    // This call alone makes the two images differ: one now has real pixels, the other is still
    // just a size and a colour. Calling GetBitmap on the blank one before it is drawn would defeat
    // the comparison.
    made.GetBitmap();
    EXPECT_EQ(drawn(blank), drawn(made));
    EXPECT_EQ(Px(drawn(blank), 1, 2), kWhite);
    // Asking for the pixels makes them, in the colour of the start.
    const gImage& view = blank;
    // Reading through a const reference has to create the pixels as well, not just the writable
    // access.
    EXPECT_EQ(view.GetBitmap().size(), QSize(5, 4));
    EXPECT_EQ(Px(view.GetBitmap(), 4, 3), kWhite);
    // Every other operation sees the pixels as made.
    gImage other;
    ASSERT_TRUE(other.Create(QSize(5, 4)));
    // Erasing part of a white picture changes no colour, so the whole bitmap must equal the one
    // made plainly.
    ASSERT_TRUE(other.EraseRect(QRect(0, 0, 2, 2)));
    EXPECT_EQ(other.GetBitmap(), made.GetBitmap());
    ASSERT_TRUE(other.Create(QSize(3, 3)));
    ASSERT_TRUE(other.Resize(QSize(4, 5)));
    EXPECT_EQ(other.GetSize(), QSize(4, 5));
    EXPECT_EQ(Px(other.GetBitmap(), 3, 4), kWhite);
    ASSERT_TRUE(other.Create(QSize(2, 2)));
    // Clear has to drop the pending colour and size too; otherwise GetBitmap below would bring a 2
    // x 2 picture back.
    other.Clear();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_TRUE(other.GetBitmap().isNull());
}

}  // namespace

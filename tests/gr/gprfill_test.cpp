// The flood fill: the connected area of the seed's colour, bounded by any
// other colour, the image, and the painter's clip.
#include <memory>
#include <string>

#include <QPainter>

#include <gtest/gtest.h>

#include "gr/inc/gprim.h"
#include "tests/gr/prim_fixture.h"

namespace {

using FillTest = PrimTest;

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kRed = qRgb(0xAA, 0, 0);  // palette entry 4

// '#' is black, '.' white.
QImage FromPicture(const std::string& rows, QImage::Format format = QImage::Format_RGB32) {
    const int w = int(rows.find('\n'));
    const int h = int(rows.size()) / (w + 1);
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, rows[size_t(y * (w + 1) + x)] == '#' ? qRgb(0, 0, 0) : kWhite);
    return img;
}

std::unique_ptr<gPrFill> FillAt(QPoint p) {
    auto fill = std::make_unique<gPrFill>();
    fill->AddPoint(p);
    return fill;
}

// A ring closed only diagonally at two places: a 4-connected fill must not
// pass through them.
const std::string kRing =
    "..........\n"
    "..#####...\n"
    ".#.....#..\n"
    ".#.....#..\n"
    "..#####...\n"
    "..........\n";
// What lies inside the ring.
const std::string kRingInside =
    "..........\n"
    "..........\n"
    "..#####...\n"
    "..#####...\n"
    "..........\n"
    "..........\n";

TEST_F(FillTest, FillsInsideAndStopsAtBorders) {
    config.SetPaletteIndex(4);
    QImage img = FromPicture(kRing);
    DrawInto(img, *FillAt(QPoint(4, 2)), false);
    EXPECT_EQ(Picture(img, kRed), kRingInside);
    EXPECT_EQ(Picture(img, qRgb(0, 0, 0)), Picture(FromPicture(kRing), qRgb(0, 0, 0)));

    // From outside, the outside goes round the ring but not into it.
    QImage outside = FromPicture(kRing);
    DrawInto(outside, *FillAt(QPoint(0, 0)), false);
    EXPECT_EQ(Picture(outside, kWhite), kRingInside);
}

TEST_F(FillTest, BothModesFillAlike) {
    config.SetPaletteIndex(4);
    QImage final = FromPicture(kRing);
    QImage rubber = FromPicture(kRing);
    DrawInto(final, *FillAt(QPoint(3, 3)), false);
    DrawInto(rubber, *FillAt(QPoint(3, 3)), true);
    EXPECT_EQ(final, rubber);
    EXPECT_EQ(final.pixel(3, 3), kRed);
}

TEST_F(FillTest, AreaAlreadyOfTheBrushColourOrSeedOutsideChangesNothing) {
    config.SetPaletteIndex(15);  // white
    const QImage ring = FromPicture(kRing);
    for (QPoint seed : {QPoint(4, 2), QPoint(-1, 2), QPoint(10, 0), QPoint(3, 6)}) {
        QImage img = ring;
        DrawInto(img, *FillAt(seed), false);
        EXPECT_EQ(img, ring) << seed.x() << "," << seed.y();
    }
    // Black on the black ring: only the ring's 4-connected pieces change.
    config.SetPaletteIndex(4);
    QImage img = ring;
    DrawInto(img, *FillAt(QPoint(2, 1)), false);
    EXPECT_EQ(Picture(img, kRed),
              "..........\n"
              "..#####...\n"
              "..........\n"
              "..........\n"
              "..........\n"
              "..........\n");
}

TEST_F(FillTest, KeepsToThePaintersClipAndFollowsItsOffset) {
    config.SetPaletteIndex(4);
    QImage img = Plain(10, 6);
    {
        QPainter painter(&img);
        painter.setClipRect(QRect(2, 1, 5, 3));
        FillAt(QPoint(3, 2))->Draw(painter, false);
    }
    EXPECT_EQ(Picture(img, kRed),
              "..........\n"
              "..#####...\n"
              "..#####...\n"
              "..#####...\n"
              "..........\n"
              "..........\n");

    // A scrolled view: the seed is in the painter's coordinates.
    QImage ring = FromPicture(kRing);
    {
        QPainter painter(&ring);
        painter.translate(-100, -50);
        FillAt(QPoint(104, 52))->Draw(painter, false);
    }
    EXPECT_EQ(ring.pixel(4, 2), kRed);
    EXPECT_EQ(ring.pixel(0, 0), kWhite);
}

TEST_F(FillTest, WorksOnOtherPaintableFormats) {
    config.SetPaletteIndex(4);
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_RGB16}) {
        SCOPED_TRACE(format);
        QImage img = FromPicture(kRing, format);
        DrawInto(img, *FillAt(QPoint(4, 2)), false);
        // Red as the format stores it.
        QImage red(1, 1, format);
        red.fill(QColor(kRed));
        EXPECT_EQ(Picture(img, red.pixel(0, 0)), kRingInside);
    }
}

}  // namespace

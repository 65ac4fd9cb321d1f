// Primitives drawn into small images, checked pixel by pixel: the rubber
// band's exact inversion, the drawing conventions of final mode, and the
// attributes taken from gConfig.
#include "gr/inc/gprim.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include "tests/gr/prim_fixture.h"

namespace {

using DrawTest = PrimTest;

// Expected colours are compared with QImage::pixel() values for equality, without tolerance, so
// one blended or off-by-one shade fails a test.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(0xAA, 0, 0);  // palette entry 4

// The outline of the box from (1, 1) to (6, 5), right and bottom outside.
const char* const kBoxOutline =
    "........\n"
    ".#####..\n"
    ".#...#..\n"
    ".#...#..\n"
    ".#####..\n"
    "........\n";

// A case holds a maker rather than a finished primitive, because gPrim is used through unique_ptr
// and each run wants a fresh shape in its half-drawn state.
struct RubberCase {
    const char* what;
    std::function<std::unique_ptr<gPrim>()> make;
    // This flips the last check of the test: for a flagged shape a change of pen width has to
    // change the picture, for the others it must not.
    bool sizedByPen = false;  // the eraser's square is as wide as the pen
};

// Shapes in progress, as the tools show them.
std::vector<RubberCase> RubberBands() {
    // The first list gives the fixed points and the last pair the floating point that follows the
    // pointer. Each shape lacks at least its last fixed point, since a full one would show no
    // rubber band. The eraser needs no fixed point at all. Filled shapes are among the cases
    // because filling must not add anything but inverted pixels.
    return {
        {"line", [] { return Grown(std::make_unique<gPrLine>(), {{2, 3}}, {17, 12}); }},
        {"rectangle", [] { return Grown(std::make_unique<gPrRect>(), {{15, 2}}, {3, 13}); }},
        {"filled rectangle", [] { return Grown(std::make_unique<gPrRect>(true), {{2, 2}}, {16, 14}); }},
        {"circle", [] { return Grown(std::make_unique<gPrCircle>(true), {{10, 8}}, {14, 11}); }},
        {"ellipse", [] { return Grown(std::make_unique<gPrEllipse>(), {{10, 8}}, {3, 12}); }},
        {"polyline", [] { return Grown(std::make_unique<gPrPolyline>(), {{1, 1}, {8, 2}}, {15, 14}); }},
        {"polygon", [] { return Grown(std::make_unique<gPrPolygon>(true), {{1, 1}, {8, 2}, {3, 9}}, {15, 14}); }},
        {"eraser", [] { return Grown(std::make_unique<gPrElastic>(), {}, {9, 9}); }, true},
    };
}

// Each shape is drawn twice over a patterned image. The first pass must flip all 24 colour bits of
// a touched pixel and leave alpha alone, so 0xFF123456 becomes 0xFFEDCBA9. The second pass flips
// the same bits back, which is how a band can be removed without saving what was under it.
TEST_F(DrawTest, RubberBandInvertsExactlyAndTwiceRestores) {
    // The rubber band ignores the pen: colour and width must not show.
    config.SetPaletteIndex(4);
    for (const RubberCase& c : RubberBands()) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<gPrim> prim = c.make();
        const QImage original = Patterned(20, 16);
        // The width is set after the shape was made and before it is drawn, so the state at
        // drawing time is what gets tested.
        config.SetPenWidth(5);
        QImage img = original;
        DrawInto(img, *prim, true);
        const QImage once = img;
        const std::vector<QPoint> changed = Changed(original, once);
        // Without this check a shape that drew nothing would pass the loop below and the restore
        // test as well.
        ASSERT_FALSE(changed.empty());
        for (const QPoint& p : changed)
            ASSERT_EQ(once.pixel(p), original.pixel(p) ^ 0x00FFFFFFu) << p.x() << "," << p.y();
        DrawInto(img, *prim, true);
        EXPECT_EQ(img, original);

        // The same primitive is drawn again at width 1. The eraser's half side is (width + 1) / 2,
        // so it goes from 3 at width 5 to 1 here, while the other bands have to match pixel for
        // pixel.
        config.SetPenWidth(1);
        QImage thin = original;
        DrawInto(thin, *prim, true);
        if (c.sizedByPen)
            EXPECT_NE(thin, once);
        else
            EXPECT_EQ(thin, once);
    }
}

TEST_F(DrawTest, RubberBandOfAFullShapeOrOneWithoutFloatingSegmentIsNothing) {
    // A polyline or polygon built from an array has exactly as many slots as points, so all three
    // are fixed and no slot is left for a floating point. The third primitive is the opposite
    // case: it has no fixed point from which a segment could start.
    const QPoint pts[] = {{1, 1}, {8, 2}, {3, 9}};
    const gPrPolyline polyline(3, pts);
    const gPrPolygon polygon(3, pts, false);
    gPrPolyline started;
    for (const gPrim* prim : std::vector<const gPrim*>{&polyline, &polygon, &started}) {
        QImage img = Patterned(12, 12);
        const QImage original = img;
        DrawInto(img, *prim, true);
        EXPECT_EQ(img, original) << prim->GetRuntimeClassName();
    }
}

// The eraser is absent from the list on purpose: it shows its square around the pointer even with
// no points set, so it would fail the rubber half of this test.
TEST_F(DrawTest, NothingWithoutPoints) {
    const std::vector<std::function<std::unique_ptr<gPrim>()>> makers = {
        [] { return std::make_unique<gPrPencil>(); },   [] { return std::make_unique<gPrLine>(); },
        [] { return std::make_unique<gPrRect>(true); }, [] { return std::make_unique<gPrCircle>(true); },
        [] { return std::make_unique<gPrEllipse>(); },  [] { return std::make_unique<gPrPolyline>(); },
        [] { return std::make_unique<gPrPolygon>(true); }, [] { return std::make_unique<gPrText>(); },
        [] { return std::make_unique<gPrFill>(); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<gPrim> prim = make();
        // The floating point is put inside the 12 by 12 image, so a primitive that drew from it
        // without a fixed point would leave a visible mark.
        prim->SetCurrentPoint(QPoint(5, 5));
        for (bool rubber : {false, true}) {
            QImage img = Patterned(12, 12);
            const QImage original = img;
            DrawInto(img, *prim, rubber);
            EXPECT_EQ(img, original) << prim->GetRuntimeClassName() << " rubber " << rubber;
        }
    }
}

// Final mode with a one-pixel pen: a line leaves out its end pixel, a
// rectangle or ellipse leaves out its right and bottom edges.
TEST_F(DrawTest, FinalModeKeepsTheExclusiveEdges) {
    // The pictures are 8 columns by 6 rows, with '#' where the pixel has the colour asked for. A
    // line from (1, 1) to (6, 1) therefore fills columns 1 to 5 and leaves column 6 blank, and a
    // line whose ends coincide has nothing left to draw.
    struct {
        const char* what;
        std::function<std::unique_ptr<gPrim>()> make;
        const char* picture;
    } cases[] = {
        {"line", [] { return Grown(std::make_unique<gPrLine>(), {{1, 1}, {6, 1}}); },
         "........\n"
         ".#####..\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"},
        {"line of no length", [] { return Grown(std::make_unique<gPrLine>(), {{3, 3}, {3, 3}}); },
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         "........\n"},
        {"rectangle backwards", [] { return Grown(std::make_unique<gPrRect>(), {{6, 5}, {1, 1}}); },
         kBoxOutline},
        // A polyline's last pixel is left out as a line's is.
        {"polyline", [] { return Grown(std::make_unique<gPrPolyline>(), {{1, 1}, {4, 1}, {4, 4}}, {7, 7}); },
         "........\n"
         ".####...\n"
         "....#...\n"
         "....#...\n"
         "........\n"
         "........\n"},
        // Final mode with one point: the segment to the floating point.
        {"polygon with one point", [] { return Grown(std::make_unique<gPrPolygon>(), {{1, 4}}, {6, 4}); },
         "........\n"
         "........\n"
         "........\n"
         "........\n"
         ".#####..\n"
         "........\n"},
        // Closed, every corner set; the floating point is no part of it.
        {"polygon",
         [] { return Grown(std::make_unique<gPrPolygon>(), {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, {7, 0}); },
         kBoxOutline},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage img = Plain(8, 6);
        // The primitive made here is a temporary that lives until the end of the full expression,
        // so the reference stays valid for the whole call.
        DrawInto(img, *c.make(), false);
        EXPECT_EQ(Picture(img, kBlack), c.picture);
    }
}

// The box from (1, 1) to (6, 5) has its outline on columns 1 to 5 and rows 1 to 4. That leaves
// columns 2 to 4 of rows 2 and 3 for the brush. Asking for the two colours separately shows that
// neither paints over the other.
TEST_F(DrawTest, FilledShapesTakeTheBrushInsideThePenOutline) {
    config.SetPaletteIndex(4);
    config.SetBrushColor(gColor(0, 0, 0xAA));
    QImage img = Plain(8, 6);
    DrawInto(img, gPrRect(QPoint(1, 1), QPoint(6, 5), true), false);
    EXPECT_EQ(Picture(img, kRed), kBoxOutline);
    EXPECT_EQ(Picture(img, qRgb(0, 0, 0xAA)),
              "........\n"
              "........\n"
              "..###...\n"
              "..###...\n"
              "........\n"
              "........\n");

    // The ellipse stays inside its box, reaches all four sides, and is
    // filled in the middle.
    QImage round = Plain(24, 24);
    // The first point is the centre and the second a corner of the box. The half axes are 12 - 4 =
    // 8 and 12 - 7 = 5, so the box runs from (4, 7) up to but not including (20, 17), which is 16
    // by 10.
    const gPrEllipse ellipse(QPoint(12, 12), QPoint(4, 7), true);
    DrawInto(round, ellipse, false);
    const QRect box(4, 7, 16, 10);
    // A null QRect united with another gives that other one, so the union can start empty and grow
    // by one pixel at a time.
    QRect ink;
    for (const QPoint& p : Changed(Plain(24, 24), round)) ink |= QRect(p, QSize(1, 1));
    // Equality covers both claims at once: ink outside would make the union larger, and a side not
    // reached would make it smaller.
    EXPECT_EQ(ink, box);
    EXPECT_EQ(round.pixel(12, 12), qRgb(0, 0, 0xAA));
}

TEST_F(DrawTest, PenColourAndWidthComeFromTheDrawingState) {
    config.SetPaletteIndex(4);
    config.SetPenWidth(3);
    QImage img = Plain(20, 11);
    const gPrLine line(QPoint(2, 5), QPoint(17, 5));
    DrawInto(img, line, false);
    // Column 10 lies well away from both ends of the line, so the count gives the stroke's
    // thickness without any effect of the end caps.
    int column = 0;
    for (int y = 0; y < img.height(); ++y) column += img.pixel(10, y) == kRed ? 1 : 0;
    EXPECT_EQ(column, 3);
    // Each touched pixel must be the exact palette colour, which rules out smoothed edges.
    for (const QPoint& p : Changed(Plain(20, 11), img)) ASSERT_EQ(img.pixel(p), kRed);

    // Drawn later with other settings, the same primitive looks different.
    config.SetPaletteIndex(2);
    // Only the state changes here, the line object is the same. A primitive holds its geometry, so
    // whoever redraws one has to restore the colour and width first if it should look as before.
    config.SetPenWidth(1);
    QImage again = Plain(20, 11);
    DrawInto(again, line, false);
    EXPECT_EQ(again.pixel(10, 5), qRgb(0, 0xAA, 0));
    // Row 4 was part of the stroke at width 3. At width 1 the line has to keep to row 5.
    EXPECT_EQ(again.pixel(10, 4), kWhite);
}

TEST_F(DrawTest, PencilDrawsInThePenInBothModes) {
    config.SetPaletteIndex(4);
    // A click: the dot square in final mode, nothing as a rubber band.
    gPrPencil dot;
    // At width 1 the half side is (1 + 1) / 2 = 1, so the dot covers columns and rows 2 and 3,
    // with the right and bottom edges outside as for a rectangle.
    dot.AddPoint(QPoint(3, 3));
    QImage img = Plain(8, 6);
    DrawInto(img, dot, true);
    EXPECT_EQ(img, Plain(8, 6));
    DrawInto(img, dot, false);
    EXPECT_EQ(Picture(img, kRed),
              "........\n"
              "........\n"
              "..##....\n"
              "..##....\n"
              "........\n"
              "........\n");

    // A stroke in progress shows only its last ten points, in the real pen.
    gPrPencil stroke;
    // The loop adds 15 points at x = 0, 2, up to 28. The last ten are points 5 to 14, so the tail
    // begins at x = 10. Its end pixel at 28 is left out, which is why 27 is the last column
    // tested.
    for (int x = 0; x < 30; x += 2) stroke.AddPoint(QPoint(x, 2));
    QImage tail = Plain(30, 4);
    DrawInto(tail, stroke, true);
    EXPECT_EQ(tail.pixel(8, 2), kWhite);  // before point 5 of 15
    EXPECT_EQ(tail.pixel(10, 2), kRed);
    EXPECT_EQ(tail.pixel(27, 2), kRed);
    QImage whole = Plain(30, 4);
    // In final mode the stroke is drawn from its first point, so column 0 is coloured too.
    DrawInto(whole, stroke, false);
    EXPECT_EQ(whole.pixel(0, 2), kRed);
    EXPECT_EQ(whole.pixel(27, 2), kRed);
}

TEST_F(DrawTest, EraserSquareIsInvertedAroundThePointer) {
    config.SetPenWidth(4);  // half side (4 + 1) / 2 = 2
    gPrElastic eraser;
    // Setting the floating point is enough. The square spans 4 - 2 = 2 to 4 + 2 = 6 across and 1
    // to 5 down, with the far edges outside.
    eraser.SetCurrentPoint(QPoint(4, 3));
    // The ground is black because inverted black is white, so the outline can be picked out by a
    // single colour.
    QImage img = Plain(8, 7, kBlack);
    DrawInto(img, eraser, true);
    EXPECT_EQ(Picture(img, kWhite),
              "........\n"
              "..####..\n"
              "..#..#..\n"
              "..#..#..\n"
              "..####..\n"
              "........\n"
              "........\n");
    // Final mode has no square.
    QImage final = Plain(8, 7, kBlack);
    DrawInto(final, eraser, false);
    EXPECT_EQ(final, Plain(8, 7, kBlack));
}

TEST_F(DrawTest, TextIsTheSameInBothModesInPlainTextColour) {
    config.SetPaletteIndex(4);
    // The point is the left end of the baseline, so the letters stand above row 20 and need that
    // room in the image.
    const gPrText text(QPoint(2, 20), "Hi");
    QImage final = Plain(40, 28);
    QImage rubber = Plain(40, 28);
    DrawInto(final, text, false);
    DrawInto(rubber, text, true);
    // Text in progress is not inverted. Drawing it a second time would therefore not remove it,
    // unlike the bands of the other shapes.
    EXPECT_EQ(final, rubber);
    const std::vector<QPoint> ink = Changed(Plain(40, 28), final);
    ASSERT_FALSE(ink.empty());
    // No smoothing: every touched pixel is the text colour.
    for (const QPoint& p : ink) ASSERT_EQ(final.pixel(p), kRed);
    QRect inkBox;
    for (const QPoint& p : ink) inkBox |= QRect(p, QSize(1, 1));
    // The box without its margin must already hold all the ink of these letters, although it is
    // computed from font metrics and not from drawn pixels.
    EXPECT_TRUE(text.GetBoundingRect(false).contains(inkBox));

    QImage empty = Plain(40, 28);
    DrawInto(empty, gPrText(QPoint(2, 20), ""), false);
    EXPECT_EQ(empty, Plain(40, 28));
}

// Byte 0x80 tells the encodings apart: it is the euro sign in the Windows Latin code page, a
// control character in Latin-1 and invalid on its own in UTF-8.
TEST_F(DrawTest, TextBytesAreReadInTheEightBitCodePage) {
    QImage euro = Plain(40, 28);
    DrawInto(euro, gPrText(QPoint(2, 20), "\x80"), false);
    QImage expected = Plain(40, 28);
    {
        // The inner block ends the painter before its image is compared.
        QPainter p(&expected);
        p.setFont(config.GetFont());
        p.setPen(QColor(Qt::black));
        p.drawText(QPoint(2, 20), QString(QChar(0x20AC)));
    }
    EXPECT_EQ(euro, expected);
    // Two blank images would also be equal, so the sign must have left some ink.
    EXPECT_NE(euro, Plain(40, 28));
}

TEST_F(DrawTest, PainterIsLeftAsItWas) {
    QImage img = Plain(20, 20);
    QPainter painter(&img);
    // These settings differ from those of a new QPainter, so a Draw that reset the painter to
    // defaults, rather than restoring what it found, would fail.
    const QPen pen(Qt::green, 7);
    const QBrush brush(Qt::yellow);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.setFont(QFont("Arial", 31));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    gPrText text(QPoint(1, 15), "ab");
    gPrElastic eraser;
    eraser.AddPoint(QPoint(2, 2));
    eraser.AddPoint(QPoint(9, 9));
    for (const gPrim* prim : std::vector<const gPrim*>{&text, &eraser}) {
        for (bool rubber : {false, true}) {
            // Draw is called directly on one painter shared by all rounds, so a setting left
            // behind by one call would still be there in the next.
            prim->Draw(painter, rubber);
            EXPECT_EQ(painter.pen(), pen);
            EXPECT_EQ(painter.brush(), brush);
            EXPECT_EQ(painter.font(), QFont("Arial", 31));
            EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
            EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_Multiply);
        }
    }
}

}  // namespace

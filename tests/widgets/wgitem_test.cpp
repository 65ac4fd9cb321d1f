/*
 * Checks the cell items a list or grid paints, together with the rectangles, colours, fonts,
 * styles and contexts they rely on. Most tests build a context over an in-memory image, let an
 * item measure or draw itself there, and compare sizes or single pixels with values worked out by
 * hand. Styles and registered bitmaps live in tables shared by the process, so tests use their own
 * ids and remove them at the end.
 */
#include "widgets/wgitem.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstring>

#include "widgets/wgbitmap.h"
#include "widgets/wgstylemap.h"

namespace {

// The five colours differ from each other, so a single pixel tells whether text, background,
// selection or nothing was painted there.
constexpr COLORREF kText = wgRGB(0, 0, 255);
constexpr COLORREF kBack = wgRGB(255, 255, 255);
constexpr COLORREF kHiText = wgRGB(255, 255, 0);
constexpr COLORREF kHi = wgRGB(0, 128, 0);
constexpr COLORREF kCanvas = wgRGB(10, 20, 30);

// An image to draw cells into, with a paint context on it.
struct Canvas {
    // The image must be declared before the painter: members are destroyed in reverse order, and a
    // painter has to be gone before the device it paints on.
    QImage image;
    QPainter painter;
    explicit Canvas(int w = 200, int h = 60) : image(w, h, QImage::Format_RGB32) {
        image.fill(wgToQColor(kCanvas));
        painter.begin(&image);
    }
    wgPaintContext Context(const wgRect& r, unsigned state = 0, int align = TA_LEFT, unsigned flags = 0) {
        wgPaintContext ctx(state, nullptr, &painter, &r, align, flags);
        ctx.SetColors(kText, kBack, kHiText, kHi);
        return ctx;
    }
    // Ends painting before reading the pixel, then begins again so that contexts holding this
    // painter stay usable. Beginning anew resets the painter's font, pen and other settings.
    COLORREF At(int x, int y) {
        painter.end();
        const COLORREF c = wgFromQColor(image.pixelColor(x, y));
        painter.begin(&image);
        return c;
    }
};

QImage Solid(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

TEST(wgRect, ExclusiveEdgesAndIntersection) {
    const wgRect r(10, 10, 20, 20);
    EXPECT_TRUE(r.Contains(10, 10));
    EXPECT_FALSE(r.Contains(20, 15));
    EXPECT_FALSE(r.Contains(15, 20));
    EXPECT_EQ(r.Intersect(wgRect(15, 15, 30, 30)), wgRect(15, 15, 20, 20));
    // The two rectangles only share the edge x = 20, which belongs to neither's overlap, so the
    // result is null.
    EXPECT_TRUE(r.Intersect(wgRect(20, 10, 30, 20)).IsNull());
    // The width is 20 - 10 = 10, although QRect itself counts its right pixel as inside.
    EXPECT_EQ(r.ToQRect(), QRect(10, 10, 10, 10));
}

TEST(wgColor, ColorWordIsRedInLowByte) {
    // The lowest byte, 0x11, is red, then 0x22 green and 0x33 blue, the reverse of the usual
    // RRGGBB notation.
    EXPECT_EQ(wgToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(wgFromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
}

TEST(wgLogFont, NegativeHeightIsPixelSizeAnd700IsBold) {
    LOGFONT lf;
    lf.lfHeight = -17;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    const QFont f = wgFontFromLogFont(lf);
    EXPECT_EQ(f.pixelSize(), 17);
    EXPECT_TRUE(f.bold());
    EXPECT_TRUE(f.italic());
    EXPECT_FALSE(f.underline());
    // The way back must give the pixel size as a negative height again, and bold as exactly 700.
    const LOGFONT back = wgLogFontFromFont(f);
    EXPECT_EQ(back.lfHeight, -17);
    EXPECT_EQ(back.lfWeight, 700);
    EXPECT_STREQ(back.lfFaceName, "DejaVu Sans");
}

struct AlignCase {
    int align;
    wgRect cell;
    wgRect expected;
};

TEST(wgItemContext, AlignRectPlacesAndClips) {
    // The bounds are 100 x 20. A 20 x 10 cell is centred vertically at 10 + (20 - 10) / 2 = 15
    // and, when centred across, starts at 10 + (100 - 20) / 2 = 50. The unknown alignment 99 acts
    // as left, and the cell's own origin is dropped.
    const wgRect bounds(10, 10, 110, 30);
    const AlignCase cases[] = {
        {TA_LEFT, {0, 0, 20, 10}, {10, 15, 30, 25}},
        {TA_RIGHT, {0, 0, 20, 10}, {90, 15, 110, 25}},
        {TA_CENTER, {0, 0, 20, 10}, {50, 15, 70, 25}},
        {99, {5, 5, 25, 15}, {10, 15, 30, 25}},
        // Taller than the bounds: centred, then cut to them.
        {TA_LEFT, {0, 0, 20, 40}, {10, 10, 30, 30}},
        // Odd leftover rounds toward zero.
        {TA_CENTER, {0, 0, 21, 11}, {49, 14, 70, 25}},
    };
    for (const AlignCase& c : cases) {
        // Alignment is pure arithmetic on the rectangle, so neither a window nor a painter is
        // needed.
        wgItemContext ctx(nullptr, nullptr, &bounds, c.align);
        EXPECT_EQ(ctx.AlignRect(c.cell), c.expected) << "align " << c.align;
    }
}

TEST(wgItemContext, EmptyRectMeansTheWindowsClientArea) {
    QWidget w;
    w.resize(80, 40);
    // A null rectangle makes the context use the window's client area until SetRect supplies one.
    wgItemContext ctx(&w, nullptr, nullptr, TA_LEFT);
    EXPECT_EQ(ctx.GetRect(), wgRect(0, 0, 80, 40));
    const wgRect r(1, 2, 3, 4);
    ctx.SetRect(&r);
    EXPECT_EQ(ctx.GetRect(), r);
}

TEST(wgItemText, MeasureIsTextExtentPlusFour) {
    Canvas canvas;
    const wgRect r(0, 0, 200, 60);
    wgPaintContext ctx = canvas.Context(r);
    // The metrics are taken for the image, because a font's pixel size can depend on the
    // resolution of the device it is drawn on.
    const QFontMetrics fm(QApplication::font(), &canvas.image);
    EXPECT_EQ(wgItemText("").Measure(ctx), (wgSize{4, fm.height() + 4}));
    EXPECT_EQ(wgItemText("Hello").Measure(ctx), (wgSize{fm.horizontalAdvance("Hello") + 4, fm.height() + 4}));
    // Without a window or painter there is nothing to measure with, and the size is zero, without
    // even the margin of 4.
    wgItemContext none(nullptr, nullptr, &r, TA_LEFT);
    EXPECT_EQ(wgItemText("Hello").Measure(none), (wgSize{0, 0}));
}

TEST(wgItemText, DrawFillsTheTextCellOrFramesTheRow) {
    const wgRect r(0, 0, 200, 40);
    wgItemText cell("Hi");
    // Without the frame flag only the text cell is filled, in the highlight colour when selected.
    // With it the whole row gets the background, and selection shows just as a frame around the
    // text cell.
    struct Case {
        unsigned state, flags;
        COLORREF inside, outside, frame;
    } const cases[] = {
        {0, 0, kBack, kCanvas, kCanvas},
        {ODS_SELECTED, 0, kHi, kCanvas, kCanvas},
        {0, WGDF_FRAMESELECTION, kBack, kBack, kBack},
        {ODS_SELECTED, WGDF_FRAMESELECTION, kBack, kBack, kHi},
    };
    for (const Case& c : cases) {
        // A new canvas for each case, so that fills from the case before cannot satisfy a check.
        Canvas canvas;
        wgPaintContext ctx = canvas.Context(r, c.state, TA_LEFT, c.flags);
        const wgSize s = cell.Measure(ctx);
        // The cell is centred vertically in the row of 40.
        const int top = (40 - s.cy) / 2;
        EXPECT_EQ(cell.Draw(ctx), s.cx);
        // Inside the text cell, away from the glyphs; right of it; one past
        // its right edge, where the selection frame runs.
        EXPECT_EQ(canvas.At(1, top + 1), c.inside) << c.state << "/" << c.flags;
        EXPECT_EQ(canvas.At(s.cx + 10, 20), c.outside) << c.state << "/" << c.flags;
        EXPECT_EQ(canvas.At(s.cx, top), c.frame) << c.state << "/" << c.flags;
    }
}

TEST(wgItemText, WithoutPainterDrawsNothing) {
    const wgRect r(0, 0, 50, 20);
    wgPaintContext ctx(0, nullptr, nullptr, &r, TA_LEFT, 0);
    EXPECT_EQ(wgItemText("x").Draw(ctx), 0);
}

TEST(wgStyleMap, StylesShareTheirLow16Bits) {
    wgStyleMap* map = GetStyleMap();
    // The map is shared by the process, so the test compares with the count it found instead of
    // assuming an empty map.
    const int before = map->GetCount();
    wgItemText a("a", nullptr), b("b", nullptr);
    wgTextStyle first(0x10042, wgRGB(1, 2, 3));
    // Both ids end in 0x0042, so the second style replaces the first. Items look their style up by
    // id, which is why "a" then shows the second colour, and null once the style is removed.
    wgTextStyle second(0x20042, wgRGB(4, 5, 6));
    a.SetStyle(&first);
    b.SetStyle(&second);
    EXPECT_EQ(map->GetCount(), before + 1);
    ASSERT_NE(a.GetStyle(), nullptr);
    EXPECT_EQ(a.GetStyle()->GetTextColor(), wgRGB(4, 5, 6));
    EXPECT_EQ(a.GetStyle(), b.GetStyle());
    map->RemoveStyle(0x42);
    EXPECT_EQ(a.GetStyle(), nullptr);
    EXPECT_EQ(map->GetCount(), before);
    a.SetStyle(nullptr);
    EXPECT_EQ(a.GetStyleId(), -1);
}

TEST(wgStyleMap, FontsOnlyForStylesWithTheirOwnFont) {
    wgStyleMap* map = GetStyleMap();
    wgTextStyle plain(0x51, 0);
    map->SetStyle(plain);
    // A style that never got a LOGFONT has no font to create, and an unknown id such as 0x53 gives
    // null as well.
    EXPECT_EQ(map->CreateFont(0x51), nullptr);
    EXPECT_EQ(map->GetStyle(0x51)->GetFont(), nullptr);
    LOGFONT lf;
    lf.lfHeight = -20;
    lf.lfWeight = 700;
    wgTextStyle big(0x52, 0);
    big.SetLogFont(lf);
    map->SetStyle(big);
    QFont* f = map->CreateFont(0x52);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pixelSize(), 20);
    // The font is handed back under the id it was created for. Releasing under an unknown id
    // reports false.
    EXPECT_TRUE(map->ReleaseFont(0x52, f));
    EXPECT_FALSE(map->ReleaseFont(0x53, nullptr));
    EXPECT_EQ(map->CreateFont(0x53), nullptr);

    // A styled cell measures in the style's font.
    wgItemText cell("Wide", &big);
    Canvas canvas;
    const wgRect r(0, 0, 200, 60);
    wgPaintContext ctx = canvas.Context(r);
    const QFontMetrics fm(wgFontFromLogFont(lf), &canvas.image);
    EXPECT_EQ(cell.Measure(ctx).cy, fm.height() + 4);
    map->RemoveStyle(0x51);
    map->RemoveStyle(0x52);
}

TEST(wgItemText, StyleColourUnlessContextColoursAreAsked) {
    wgTextStyle red(0x61, wgRGB(255, 0, 0));
    // Full-block characters paint solid areas, so the scan meets the exact text colour and not
    // just antialiased mixtures of it.
    wgItemText cell(QStringLiteral("\u2588\u2588\u2588"), &red);
    const wgRect r(0, 0, 200, 40);
    // By default the style's red wins. With the flag the context's text colour is used instead,
    // and red must not appear at all.
    for (unsigned flags : {0u, unsigned(WGDF_CONTEXTCOLORS)}) {
        Canvas canvas;
        wgPaintContext ctx = canvas.Context(r, 0, TA_LEFT, flags);
        cell.Draw(ctx);
        // Painting has to end before the image is read directly, as this loop does not go through
        // At.
        canvas.painter.end();
        bool sawRed = false, sawText = false;
        for (int x = 0; x < 60; ++x) {
            const COLORREF c = wgFromQColor(canvas.image.pixelColor(x, 20));
            sawRed |= c == wgRGB(255, 0, 0);
            sawText |= c == kText;
        }
        EXPECT_EQ(sawRed, flags == 0);
        EXPECT_EQ(sawText, flags != 0);
        canvas.painter.begin(&canvas.image);
    }
    GetStyleMap()->RemoveStyle(0x61);
}

TEST(wgItem, CompareIsCaseSensitiveByCode) {
    // Comparison is by character code: 'a' is 97 and 'B' is 66, so "a" comes after "B". The grid's
    // text comparison, by contrast, ignores case.
    EXPECT_GT(wgItemText("a").Compare(wgItemText("B")), 0);
    EXPECT_LT(wgItemText("B").Compare(wgItemText("a")), 0);
    EXPECT_EQ(wgItemText("x").Compare(wgItemText("x")), 0);
    // Progress items compare by percent as a number, so 10 is above 9, which text order would
    // reverse.
    wgItemProgress p1, p2;
    p1.percent = 10;
    p2.percent = 9;
    EXPECT_EQ(p1.Compare(p2), 1);
    EXPECT_EQ(p2.Compare(p1), -1);
    p2.percent = 10;
    EXPECT_EQ(p1.Compare(p2), 0);
}

TEST(wgItem, ClonesAndCopiesKeepEverything) {
    // The first bitmap is for the checked state and the second for the unchecked one; -1 stands
    // for no bitmap.
    wgItemCheck check(OBM_CHECK, -1, "c");
    check.data = 77;
    check.SetCheck(1);
    check.ShowFrame(false);
    std::unique_ptr<wgItem> clone = check.Clone();
    auto* copy = dynamic_cast<wgItemCheck*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data, 77u);
    EXPECT_EQ(copy->GetCheck(), 1);
    EXPECT_EQ(copy->GetBitmap(), OBM_CHECK);
    EXPECT_EQ(copy->flags, unsigned(WGIF_NOCHECKFRAME));
    // Changes the copy first, so that the CopyFrom below has a difference to undo.
    copy->SetCheck(0);
    EXPECT_EQ(copy->GetBitmap(), -1);
    copy->CopyFrom(check);
    EXPECT_EQ(copy->GetBitmap(), OBM_CHECK);
    // The base class has no copy to offer and returns null, so callers of Clone must expect that.
    EXPECT_EQ(wgItem().Clone(), nullptr);
}

TEST(wgItemImage, MeasureAddsTheBitmap) {
    wgRegisterBitmap(9001, Solid(10, 30, Qt::red));
    Canvas canvas;
    const wgRect r(0, 0, 200, 60);
    wgPaintContext ctx = canvas.Context(r);
    const wgSize text = wgItemText("ab").Measure(ctx);
    // A bitmap adds its size plus 4 each way: 10 + 4 = 14 in width and 30 + 4 = 34 in height.
    // Widths add up, while the height is the larger of bitmap and text. A missing or unloadable
    // bitmap adds nothing, and with the text hidden as well the cell is empty.
    struct Case {
        int id;
        bool hide;
        wgSize expected;
    } const cases[] = {
        {9001, false, {text.cx + 14, 34}},
        {9001, true, {14, 34}},
        {-1, false, text},
        {-1, true, {0, 0}},
        {9999, true, {0, 0}},  // loads from neither source
    };
    for (const Case& c : cases) {
        wgItemImage cell(c.id, "ab");
        cell.ShowText(!c.hide);
        EXPECT_EQ(cell.Measure(ctx), c.expected) << c.id << " " << c.hide;
    }
    wgUnregisterBitmap(9001);
}

TEST(wgItemImage, DrawsTheBitmapAfterOrBeforeTheText) {
    wgRegisterBitmap(9002, Solid(6, 6, Qt::red));
    const wgRect r(0, 0, 200, 20);
    for (bool textFirst : {false, true}) {
        Canvas canvas;
        wgItemImage cell(9002, "ab");
        if (textFirst) cell.flags |= WGIF_TEXTFIRST;
        wgPaintContext ctx = canvas.Context(r);
        const int textWidth = wgItemText("ab").Measure(ctx).cx;
        const int width = cell.Draw(ctx);
        // The 6 pixel bitmap with its margins takes 10.
        EXPECT_EQ(width, textWidth + 10);
        const int bitmapLeft = textFirst ? textWidth + 2 : 2;
        // The image and text rectangle is as high as both together, cut to
        // the row.
        const int both = wgItemText("ab").Measure(ctx).cy + 10;
        // When both heights together exceed the row of 20, the centred top would be negative and
        // is cut to 0. The bitmap then starts at its margin, y = 2.
        const int top = std::max(0, (20 - both) / 2) + 2;
        EXPECT_EQ(canvas.At(bitmapLeft, top), wgRGB(255, 0, 0)) << textFirst;
        EXPECT_EQ(canvas.At(bitmapLeft + 5, top + 5), wgRGB(255, 0, 0)) << textFirst;
        // The pixel just left of the bitmap must not be red, which pins its exact start.
        EXPECT_NE(canvas.At(bitmapLeft - 1, top), wgRGB(255, 0, 0)) << textFirst;
    }
    wgUnregisterBitmap(9002);
}

TEST(wgItemImage, NoBitmapAndHiddenTextDrawsNothing) {
    Canvas canvas;
    const wgRect r(0, 0, 50, 20);
    wgPaintContext ctx = canvas.Context(r);
    wgItemImage cell(-1, "text");
    cell.ShowText(false);
    EXPECT_EQ(cell.Draw(ctx), 0);
    EXPECT_EQ(canvas.At(0, 10), kCanvas);
}

TEST(wgItemCheck, MeasuresTheLargerStateAndFramesItsImage) {
    Canvas canvas;
    const wgRect r(0, 0, 40, 30);
    wgPaintContext ctx = canvas.Context(r);
    wgItemCheck cell(OBM_CHECK, -1, "");
    // Unchecked shows nothing, yet measures as the check mark.
    EXPECT_EQ(cell.Measure(ctx), (wgSize{17, 17}));
    EXPECT_EQ(cell.GetBitmap(), -1);
    EXPECT_EQ(cell.Draw(ctx), 17);
    // Frame F = the cell rectangle shrunk by 2, in the text colour.
    const wgRect f(2, 8, 15, 21);
    EXPECT_EQ(canvas.At(f.left, f.top), kText);
    EXPECT_EQ(canvas.At(f.right - 1, f.bottom - 1), kText);
    EXPECT_EQ(canvas.At(f.left + 1, f.top + 1), kCanvas);

    // A second canvas, because the frame drawn on the first would still be visible where the
    // bitmap is checked.
    Canvas plain;
    wgPaintContext ctx2 = plain.Context(r);
    // The first argument is the new check state, so the cell becomes checked and shows its first
    // bitmap.
    cell.SetBitmaps(1, OBM_CHECK, -1);
    cell.ShowFrame(false);
    EXPECT_EQ(cell.GetBitmap(), OBM_CHECK);
    cell.Draw(ctx2);
    // The bitmap's own white corner, where the frame would run.
    EXPECT_EQ(plain.At(f.left, f.top), wgRGB(255, 255, 255));
    // A pixel of the tick's stroke.
    EXPECT_EQ(plain.At(f.left + 5, f.top + 8), wgRGB(0, 0, 0));
}

// The bar row of a progress cell of a 104 x 34 rectangle, centred as the
// gauge draws it: R = (2,2)-(102,32).
std::vector<COLORREF> BarRow(unsigned percent, unsigned flags) {
    Canvas canvas(104, 34);
    wgItemProgress cell(wgRect(0, 0, 104, 34));
    cell.flags = flags;
    cell.percent = percent;
    const wgRect r(0, 0, 104, 34);
    wgPaintContext ctx = canvas.Context(r, 0, TA_CENTER);
    EXPECT_EQ(cell.Draw(ctx), 104);
    canvas.painter.end();
    std::vector<COLORREF> row;
    for (int x = 0; x < 104; ++x) row.push_back(wgFromQColor(canvas.image.pixelColor(x, 17)));
    return row;
}

TEST(wgItemProgress, BarAtZeroHundredAndBetween) {
    auto zero = BarRow(0, WGIF_HIDETEXT);
    for (int x = 2; x < 102; ++x) EXPECT_EQ(zero[x], kBack) << x;
    // The margin outside the bar keeps the canvas colour.
    EXPECT_EQ(zero[1], kCanvas);

    // A percent above 100 has to draw like 100 and not run over the bar's right edge.
    for (unsigned p : {100u, 150u}) {
        auto full = BarRow(p, WGIF_HIDETEXT);
        for (int x = 2; x < 102; ++x) EXPECT_EQ(full[x], kHi) << p << " " << x;
    }

    // 99 of 100 pixels filled; blocks every 30 * 2 / 3 = 20 pixels.
    auto blocks = BarRow(99, WGIF_HIDETEXT);
    for (int k = 0; k < 99; ++k) {
        // Each gap is two pixels wide, at k = 20 and 21, 40 and 41, 60 and 61, 80 and 81. The
        // first block has none before it.
        const bool gap = k >= 20 && (k % 20 == 0 || k % 20 == 1);
        EXPECT_EQ(blocks[2 + k], gap ? kBack : kHi) << k;
    }
    EXPECT_EQ(blocks[2 + 99], kBack);

    // For a progress cell the text-first flag switches the blocks off, so the gaps vanish.
    auto continuous = BarRow(99, WGIF_HIDETEXT | WGIF_TEXTFIRST);
    for (int k = 0; k < 99; ++k) EXPECT_EQ(continuous[2 + k], kHi) << k;

    // With bit 0 clear the bar is framed in the text colour.
    auto framed = BarRow(50, 0);
    // The frame lies on the bar's outermost pixels, since the right edge of 102 is exclusive.
    EXPECT_EQ(framed[2], kText);
    EXPECT_EQ(framed[101], kText);
}

TEST(wgItemProgress, AFlatBarStillEnds) {
    Canvas canvas(20, 10);
    // A height of 5 less the margins leaves a bar 1 pixel high, and its block step of 1 * 2 / 3 is
    // 0 in integers. Drawing must still finish.
    wgItemProgress cell(wgRect(0, 0, 20, 5));
    cell.percent = 50;
    const wgRect r(0, 0, 20, 5);
    wgPaintContext ctx = canvas.Context(r);
    EXPECT_EQ(cell.Draw(ctx), 20);
}

TEST(wgItemProgress, PercentTextIsTwoColoured) {
    Canvas canvas(104, 34);
    wgItemProgress cell(wgRect(0, 0, 104, 34));
    // The text-first flag keeps the bar continuous, so block gaps do not interrupt the filled
    // half.
    cell.flags = WGIF_HIDETEXT | WGIF_PERCENT | WGIF_TEXTFIRST;
    cell.percent = 50;
    cell.SetText(QStringLiteral("\u2588\u2588\u2588\u2588\u2588\u2588"));
    const wgRect r(0, 0, 104, 34);
    wgPaintContext ctx = canvas.Context(r, 0, TA_CENTER);
    cell.Draw(ctx);
    canvas.painter.end();
    bool hiText = false, text = false;
    for (int x = 2; x < 102; ++x) {
        const COLORREF c = wgFromQColor(canvas.image.pixelColor(x, 17));
        // Half of the 100 pixel bar is filled, so the colours switch at 2 + 50 = 52. Each side
        // must show its own text colour at least once and the other side's nowhere.
        if (x < 52) {
            hiText |= c == kHiText;
            EXPECT_NE(c, kText) << x;
        } else {
            text |= c == kText;
            EXPECT_NE(c, kHiText) << x;
        }
    }
    EXPECT_TRUE(hiText);
    EXPECT_TRUE(text);
}

class CombineTest : public ::testing::Test {
protected:
    void SetUp() override {
        wgRegisterBitmap(9003, Solid(8, 8, Qt::red));
        // The arguments are temporaries, so the combined item has to keep its own copies of its
        // parts.
        combine.AddItem(wgItemText("ab"));
        combine.AddItem(wgItemImage(9003));
        combine.AddItem(wgItemText("cd"));
    }
    void TearDown() override { wgUnregisterBitmap(9003); }
    wgItemCombine combine;
};

TEST_F(CombineTest, MeasuresHitsAndReadsItsParts) {
    Canvas canvas;
    const wgRect r(0, 0, 200, 30);
    wgPaintContext ctx = canvas.Context(r);
    const wgSize ab = wgItemText("ab").Measure(ctx), cd = wgItemText("cd").Measure(ctx);
    // Widths add up and the tallest part sets the height. The image part is 8 + 4 = 12 in both
    // directions.
    EXPECT_EQ(combine.Measure(ctx), (wgSize{ab.cx + 12 + cd.cx, std::max(ab.cy, 12)}));
    EXPECT_EQ(combine.GetText(), "abcd");
    EXPECT_EQ(combine.GetItemCount(), 3);

    const int y = 15;
    // A part includes its left edge but not its right one, so x = ab.cx already belongs to part 1.
    // The first x past the last part is a miss.
    const struct {
        int x;
        bool hit;
        int sub;
    } cases[] = {
        {0, true, 0}, {ab.cx - 1, true, 0}, {ab.cx, true, 1}, {ab.cx + 11, true, 1},
        {ab.cx + 12, true, 2}, {ab.cx + 12 + cd.cx, false, -1}, {199, false, -1},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, which shows that the call writes -1 on a miss rather
        // than leaving the variable alone.
        int sub = 99;
        EXPECT_EQ(combine.HitTest(ctx, c.x, y, sub), c.hit) << c.x;
        EXPECT_EQ(sub, c.sub) << c.x;
    }
    int sub = 99;
    // The parts are centred in the height of 30, so y = 0 lies above them even though x is within
    // part 0.
    EXPECT_FALSE(combine.HitTest(ctx, 1, 0, sub)) << "above the cell";
}

TEST_F(CombineTest, ClonesItsPartsDeeply) {
    std::unique_ptr<wgItem> clone = combine.Clone();
    auto* copy = dynamic_cast<wgItemCombine*>(clone.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetItemCount(), 3);
    // Different addresses show that the parts themselves were cloned, not just the pointers to
    // them.
    EXPECT_NE(copy->GetItem(0), combine.GetItem(0));
    copy->DeleteItem(0);
    copy->InsertItem(0, wgItemText("zz"));
    EXPECT_EQ(copy->GetText(), "zzcd");
    EXPECT_EQ(combine.GetText(), "abcd");
    // The old parts must be replaced, not appended to, or the text would read "zzcdabcd".
    copy->CopyFrom(combine);
    EXPECT_EQ(copy->GetText(), "abcd");
    copy->DeleteAllItems();
    // An index past the end gives null, and with no parts left the measured size is zero.
    EXPECT_EQ(copy->GetItem(0), nullptr);
    EXPECT_EQ(copy->Measure(*std::make_unique<wgItemContext>(nullptr, nullptr, nullptr, 0)), (wgSize{0, 0}));
}

TEST_F(CombineTest, FrameSelectionDrawsPartsUnselectedInAFrame) {
    Canvas canvas;
    const wgRect r(0, 0, 200, 30);
    // Centre alignment makes a leaked change visible, as parts placed one after another need a
    // rectangle and alignment of their own.
    wgPaintContext ctx = canvas.Context(r, ODS_SELECTED, TA_CENTER, WGDF_FRAMESELECTION);
    const int width = combine.Draw(ctx);
    EXPECT_EQ(width, combine.Measure(ctx).cx);
    // State, alignment and rectangle come back as they were.
    EXPECT_EQ(ctx.GetState(), unsigned(ODS_SELECTED));
    EXPECT_EQ(ctx.GetAlign(), TA_CENTER);
    EXPECT_EQ(ctx.GetRect(), r);
    canvas.painter.end();
    // A part drawn as selected would fill its background in the highlight colour and push this
    // count well above two.
    int highlightInside = 0;
    for (int x = 0; x < 200; ++x)
        if (wgFromQColor(canvas.image.pixelColor(x, 15)) == kHi) ++highlightInside;
    // Only the frame's two sides are in the highlight colour on this row.
    EXPECT_EQ(highlightInside, 2);
}

}  // namespace

/*
 * Draws the button, the attribute sample and the progress gauge into small images and checks
 * chosen pixels against known colours. The button and attribute tests share a fixture that
 * replaces the application palette before each test and puts it back after; the gauge tests take
 * the colours in force at run time. The target images start out magenta, so a pixel left untouched
 * can be told from a painted one. Some gauge tests also watch paint events and queued calls,
 * because setting a position runs events.
 */
#include "widgets/wgbutton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "widgets/wgattribute.h"
#include "widgets/wgbitmap.h"
#include "widgets/wgprogress.h"

namespace {

// Distinct system colours, so every pixel tells which pen drew it.
class PaletteFixture : public ::testing::Test {
protected:
    // The palette belongs to the whole application, so the old one is kept first. Roles not set
    // here keep their values from it.
    void SetUp() override {
        saved_ = QApplication::palette();
        QPalette p = saved_;
        p.setColor(QPalette::Shadow, QColor(1, 1, 1));       // window frame
        p.setColor(QPalette::Button, QColor(200, 200, 200)); // face
        p.setColor(QPalette::Dark, QColor(100, 100, 100));   // shadow
        p.setColor(QPalette::Light, QColor(250, 250, 250));  // highlight
        p.setColor(QPalette::Base, QColor(255, 255, 255));   // window
        p.setColor(QPalette::Text, QColor(0, 0, 0));         // window text
        QApplication::setPalette(p);
    }
    void TearDown() override { QApplication::setPalette(saved_); }
    QPalette saved_;
};

// These repeat the palette values of SetUp and must change with them. The frame is 1,1,1 and not
// black, so it differs from the window text.
constexpr COLORREF kFrame = wgRGB(1, 1, 1), kFace = wgRGB(200, 200, 200), kShadow = wgRGB(100, 100, 100),
                   kLight = wgRGB(250, 250, 250), kSwatch = wgRGB(255, 0, 0);

using ButtonTest = PaletteFixture;

QImage DrawButton(wgButton& button, unsigned state) {
    QImage image(20, 16, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    button.DrawButton(painter, wgRect(0, 0, 20, 16), state);
    return image;
}

TEST_F(ButtonTest, EdgesOfEveryLook) {
    // The rectangle inside the outer frame is (1,1)-(19,15).
    struct Pixel {
        int x, y;
        COLORREF color;
    };
    struct Case {
        const char* name;
        unsigned state;
        bool latched;
        std::vector<Pixel> pixels;
    };
    // Edges are checked at their ends, where an error of one pixel shows. Raised, the light line
    // on top ends at x 17 and leaves (18,1) in the face colour, while the shadow on the right
    // starts at y 2. The swatch spans (5,5) to (14,10) raised and (6,6) to (15,11) pushed, one
    // pixel right and down. The last two cases fix the precedence: a latched button looks pushed
    // even when disabled, but a disabled one ignores selected and focus.
    const std::vector<Case> cases = {
        {"raised", 0, false,
         {{0, 0, kFrame}, {19, 15, kFrame}, {1, 1, kLight}, {17, 1, kLight}, {18, 1, kFace}, {1, 13, kLight},
          {1, 14, kFace}, {2, 14, kShadow}, {18, 14, kShadow}, {18, 2, kShadow}, {2, 2, kLight}, {16, 2, kLight},
          {3, 13, kShadow}, {17, 13, kShadow}, {17, 3, kShadow}, {17, 2, kFace}, {5, 5, kSwatch}, {14, 10, kSwatch},
          {4, 4, kFace}, {15, 11, kFace}}},
        {"focused", ODS_FOCUS, false,
         {{0, 0, kFrame}, {1, 1, kFrame}, {18, 14, kFrame}, {2, 2, kLight}, {2, 12, kLight}, {2, 13, kFace}, {3, 13, kShadow},
          {17, 13, kShadow}, {17, 3, kShadow}}},
        {"pushed", ODS_SELECTED, false,
         {{1, 14, kShadow}, {1, 1, kShadow}, {18, 1, kShadow}, {2, 13, kShadow}, {18, 2, kShadow}, {2, 14, kShadow}, {3, 14, kFace},
          {6, 6, kSwatch}, {15, 11, kSwatch}, {5, 5, kFace}, {16, 12, kFace}}},
        {"latched while disabled", ODS_DISABLED, true, {{1, 1, kShadow}, {6, 6, kSwatch}}},
        {"disabled and held", ODS_DISABLED | ODS_SELECTED | ODS_FOCUS, false,
         {{1, 1, kLight}, {18, 14, kShadow}, {5, 5, kSwatch}}},
    };
    for (const Case& c : cases) {
        // Each case gets a new button, or the latch set by one would carry into the next.
        wgButton button;
        button.SetColor(kSwatch);
        if (c.latched) button.SetPushed(true);
        const QImage image = DrawButton(button, c.state);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(wgFromQColor(image.pixelColor(p.x, p.y)), p.color) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST_F(ButtonTest, BitmapIsCentredAndShiftedWhenPushed) {
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::blue);
    wgRegisterBitmap(QStringLiteral("TOOL"), bitmap);
    wgButton button(QStringLiteral("TOOL"));
    EXPECT_FALSE(button.LoadBitmap(QStringLiteral("NOPE")));
    EXPECT_TRUE(button.LoadBitmap());
    button.SizeToBitmap();
    EXPECT_EQ(button.size(), QSize(10, 10));
    // Left = (19 + 1 - 4 + 1) / 2 = 8, top = (15 + 1 - 4 + 1) / 2 = 6.
    QImage up = DrawButton(button, 0);
    EXPECT_EQ(up.pixelColor(8, 6), QColor(Qt::blue));
    EXPECT_NE(up.pixelColor(7, 6), QColor(Qt::blue));
    // Pushed, the corner goes from (8,6) to (9,7). That (8,6) is no longer blue shows the bitmap
    // moved and did not just grow.
    QImage down = DrawButton(button, ODS_SELECTED);
    EXPECT_EQ(down.pixelColor(9, 7), QColor(Qt::blue));
    EXPECT_NE(down.pixelColor(8, 6), QColor(Qt::blue));
}

using AttributeTest = PaletteFixture;

QImage Paint(const wgAttribute& a) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    a.Paint(painter, wgRect(0, 0, 40, 30));
    return image;
}

TEST_F(AttributeTest, EachKindPaintsItsSample) {
    const COLORREF window = wgRGB(255, 255, 255), text = wgRGB(0, 0, 0), blue = wgRGB(0, 0, 255);
    wgAttribute a;
    // A line in the window colour would vanish on a window background, so the sample puts window
    // text behind it. With width 3 it covers (10,14) but not (10,10).
    a.SetAttributes(wgAttribute::kLine, window, 3);
    QImage line = Paint(a);
    EXPECT_EQ(line.pixelColor(0, 0), QColor(Qt::magenta)) << "the client edge is left";
    EXPECT_EQ(wgFromQColor(line.pixelColor(1, 1)), text) << "window colour on window text";
    EXPECT_EQ(wgFromQColor(line.pixelColor(10, 14)), window);
    EXPECT_EQ(wgFromQColor(line.pixelColor(10, 10)), text);

    a.SetAttributes(wgAttribute::kDot, blue, 4);
    QImage dot = Paint(a);
    EXPECT_EQ(wgFromQColor(dot.pixelColor(1, 1)), window);
    // Centre (20, 15): square from (18, 13) to (21, 16).
    EXPECT_EQ(wgFromQColor(dot.pixelColor(18, 13)), blue);
    EXPECT_EQ(wgFromQColor(dot.pixelColor(21, 16)), blue);
    EXPECT_EQ(wgFromQColor(dot.pixelColor(22, 16)), window);

    a.SetAttributes(wgAttribute::kColor, blue, 0);
    QImage color = Paint(a);
    EXPECT_EQ(wgFromQColor(color.pixelColor(1, 1)), blue);
    EXPECT_EQ(wgFromQColor(color.pixelColor(38, 28)), blue);

    a.SetAttributes(wgAttribute::kNone, blue, 10);
    QImage none = Paint(a);
    EXPECT_EQ(wgFromQColor(none.pixelColor(20, 15)), window);
}

TEST_F(AttributeTest, FontSampleTakesEachFlag) {
    wgAttribute a;
    a.SetFontAttributes(wgAttribute::kFont, wgRGB(0, 0, 255), 14, QStringLiteral("DejaVu Sans"), false, true, false,
                        true);
    const QFont f = a.SampleFont();
    EXPECT_TRUE(f.italic());
    EXPECT_FALSE(f.bold());
    EXPECT_TRUE(f.strikeOut());
    EXPECT_FALSE(f.underline());
    EXPECT_EQ(f.pixelSize(), 14);
    EXPECT_EQ(a.GetFontFlags(), wgAttribute::kItalic | wgAttribute::kStrikeOut);
    QImage sample = Paint(a);
    // Where the glyphs fall depends on the font, so the whole image is searched for one pixel of
    // the pure text colour.
    bool blue = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) blue |= sample.pixelColor(x, y) == QColor(Qt::blue);
    EXPECT_TRUE(blue);
    // Without a face name the sample is the plain application font, and the size and flags set
    // above no longer count.
    a.SetFaceName({});
    EXPECT_EQ(a.SampleFont(), QApplication::font());
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(wgProgress, SetPosShowsThePercentAndRepaintsOnlyOnChange) {
    wgProgress gauge;
    gauge.resize(104, 24);
    gauge.show();
    // The first paint after show is used up here, before the counter is installed, so it is not
    // counted.
    QCoreApplication::processEvents();
    PaintCounter counter;
    gauge.installEventFilter(&counter);
    gauge.SetPos(42);
    EXPECT_EQ(gauge.GetCell().GetText(), "42%");
    EXPECT_EQ(gauge.GetPos(), 42);
    // The test runs no events after SetPos, so the paint has to happen inside that call.
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(gauge.SetPos(42), 0);
    EXPECT_EQ(counter.paints, 1);
    gauge.SetPos(43);
    EXPECT_EQ(counter.paints, 2);
}

TEST(wgProgress, SetPosLetsWaitingEventsThrough) {
    wgProgress gauge;
    bool ran = false;
    // A queued call waits in the event queue, so it has run by the check only if SetPos itself
    // runs events. Callers must expect other handlers to run in the middle of SetPos.
    QMetaObject::invokeMethod(&gauge, [&] { ran = true; }, Qt::QueuedConnection);
    gauge.SetPos(10);
    EXPECT_TRUE(ran);
}

TEST(wgProgress, PaintsTheBarCentredWithoutFrame) {
    wgProgress gauge;
    gauge.SetPos(50);
    QImage image(104, 24, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    gauge.Paint(painter, wgRect(0, 0, 104, 24));
    painter.end();
    const COLORREF face = wgGetSysColor(COLOR_BTNFACE), hi = wgGetSysColor(COLOR_HIGHLIGHT);
    // A margin of 2 pixels on each side leaves 104 - 4 = 100 for the bar. At 50 its left end is
    // highlighted and its right end, x 101, has the face colour.
    EXPECT_EQ(image.pixelColor(1, 12), QColor(Qt::magenta));
    EXPECT_EQ(wgFromQColor(image.pixelColor(2, 2)), hi);
    EXPECT_EQ(wgFromQColor(image.pixelColor(101, 2)), face);
}

// The control erases what the cell leaves around its bar.
TEST(wgProgress, TheWholeControlIsPaintedAroundTheBar) {
    wgProgress gauge;
    gauge.resize(104, 24);
    gauge.SetPos(50);
    QImage image(104, 24, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    gauge.render(&image);
    // Two corners, the left margin and the row below the bar: Paint alone would leave them
    // magenta, so the window colour must come from the control.
    for (const QPoint at : {QPoint(0, 0), QPoint(1, 12), QPoint(103, 23), QPoint(52, 22)})
        EXPECT_EQ(image.pixelColor(at), gauge.palette().color(QPalette::Window)) << at.x() << "," << at.y();
    EXPECT_EQ(wgFromQColor(image.pixelColor(2, 2)), wgGetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace

/*
 * These tests check icons drawn by code and the application style that serves them, along with the
 * scroll bars that style paints. Icons are rendered to pixmaps and judged by their opaque pixels
 * or by comparing images. Scroll bars are drawn straight into an image from a hand-filled style
 * option, so no widget or window is involved, and the style's own subControlRect tells where to
 * look for each part. wgStyle::Install replaces the style of the whole application, and it stays
 * in force for tests that run later in the same process.
 */
#include "widgets/wgstyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionSlider>

namespace {

int OpaquePixels(const QPixmap& pixmap) {
    // The conversion gives every pixmap the same layout with an alpha channel, whatever format the
    // platform stores. Partly transparent pixels count too, so smoothed edges are included.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST(wgDrawnIcon, IsDrawnAtEachSizeAskedIntoItsSquareOnlyWhenAsked) {
    int calls = 0;
    QRect last;
    QIcon icon = wgDrawnIcon([&](QPainter& p, const QRect& r) {
        ++calls;
        last = r;
        p.fillRect(r, Qt::black);
    });
    EXPECT_FALSE(icon.isNull());
    // Making the icon must not run the drawing function; it runs when a pixmap is asked for.
    EXPECT_EQ(calls, 0);
    for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(32, 20)}) {
        const QPixmap pixmap = icon.pixmap(size);
        ASSERT_EQ(pixmap.size(), size);
        const int side = std::min(size.width(), size.height());
        // The drawing gets the largest centred square: for 32 x 20 the side is 20 and the square
        // starts at x = (32 - 20) / 2 = 6, y = 0.
        EXPECT_EQ(last, QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
        // The function fills its whole square, so the opaque count is exact and also shows that
        // nothing was painted outside it.
        EXPECT_EQ(OpaquePixels(pixmap), side * side);
    }
    EXPECT_EQ(calls, 3);
    // Each size and mode is drawn once.
    icon.pixmap(QSize(24, 24));
    EXPECT_EQ(calls, 3);
    // An icon without stored sizes still has to report the size asked for, or callers would scale
    // it down to one drawn before.
    EXPECT_EQ(icon.actualSize(QSize(48, 48)), QSize(48, 48));
}

TEST(wgDrawnIcon, DisabledLooksOtherThanNormal) {
    QIcon icon = wgDrawnIcon([](QPainter& p, const QRect& r) { p.fillRect(r, QColor(200, 0, 0)); });
    const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    // The pixel comparison needs both images to contain (8, 8), so the sizes are checked first.
    ASSERT_EQ(disabled.size(), normal.size());
    EXPECT_NE(disabled.pixel(8, 8), normal.pixel(8, 8));
}

TEST(wgStandardIcon, DrawsTheBarsPicturesAndLeavesOthersToTheStyle) {
    // What the bars, the extension buttons and the message boxes ask for.
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ArrowBack, QStyle::SP_ArrowForward, QStyle::SP_ArrowUp, QStyle::SP_BrowserStop,
          QStyle::SP_BrowserReload, QStyle::SP_DialogOpenButton, QStyle::SP_DialogSaveButton, QStyle::SP_FileIcon,
          QStyle::SP_MediaPlay, QStyle::SP_MediaStop, QStyle::SP_MediaPause, QStyle::SP_MediaSeekForward,
          QStyle::SP_MediaSeekBackward, QStyle::SP_MediaSkipForward, QStyle::SP_MediaSkipBackward,
          QStyle::SP_MediaVolume, QStyle::SP_DialogYesButton, QStyle::SP_DialogNoButton,
          QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion}) {
        SCOPED_TRACE(int(which));
        const QIcon icon = wgStandardIcon(which);
        ASSERT_FALSE(icon.isNull());
        const int opaque = OpaquePixels(icon.pixmap(QSize(24, 24)));
        // Something is drawn, and not the whole square.
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 24 * 24);
    }
    // A null icon is the sign that there is no drawing for this picture, which lets the style turn
    // to its base.
    EXPECT_TRUE(wgStandardIcon(QStyle::SP_TrashIcon).isNull());
    for (wgPicture which : {wgPicture::Board, wgPicture::Globe, wgPicture::Scissors, wgPicture::Pages,
                            wgPicture::Clipboard, wgPicture::RecordDot}) {
        SCOPED_TRACE(int(which));
        const int opaque = OpaquePixels(wgPictureIcon(which).pixmap(QSize(24, 24)));
        EXPECT_GT(opaque, 20);
        EXPECT_LT(opaque, 24 * 24);
    }
}

TEST(wgStyle, GivesItsDrawnIconsAndTheBaseStylesOthers) {
    wgStyle::Install();
    QStyle* style = QApplication::style();
    ASSERT_NE(dynamic_cast<wgStyle*>(style), nullptr);
    wgStyle::Install();
    // A second Install has to keep the same object. QApplication deletes the style it replaces, so
    // a fresh one would leave pointers such as this one dangling.
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(style->standardIcon(QStyle::SP_MediaPlay).pixmap(QSize(16, 16)).toImage(),
              wgStandardIcon(QStyle::SP_MediaPlay).pixmap(QSize(16, 16)).toImage());
    // The same picture that gives a null icon from wgStandardIcon is supplied by the base style
    // here.
    EXPECT_FALSE(style->standardIcon(QStyle::SP_TrashIcon).isNull());
}

}  // namespace

namespace {

// A bar drawn by the program's style straight into an image.
QImage DrawBar(QStyleOptionSlider option) {
    static wgStyle style;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    // Magenta marks what the style did not paint; the whole-bar test looks for leftovers of it.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    return image;
}

QStyleOptionSlider VerticalBar() {
    QStyleOptionSlider option;
    option.rect = QRect(0, 0, 16, 300);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 50;
    // At position 0 the slider rests against the upper button, which leaves a page area below it
    // for the tests to sample.
    option.sliderPosition = option.sliderValue = 0;
    option.subControls = QStyle::SC_All;
    option.state = QStyle::State_Enabled;
    option.palette = QApplication::palette();
    return option;
}

TEST(wgStyle, ScrollBarsAreDrawnWholeInPlainFills) {
    static wgStyle style;
    // The same option goes to the drawing and to subControlRect, so the rectangles match the
    // picture. Any change to it has to reach both.
    const QStyleOptionSlider option = VerticalBar();
    const QImage image = DrawBar(option);
    const QPalette& pal = option.palette;
    // Nothing of the image is left undrawn.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixel(x, y), QColor(Qt::magenta).rgb()) << x << "," << y;
    const QRect slider = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, nullptr);
    const QRect page = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddPage, nullptr);
    const QRect up = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, nullptr);
    // An empty rectangle has no meaningful centre, so the samples below depend on these two
    // checks.
    ASSERT_FALSE(slider.isEmpty());
    ASSERT_FALSE(page.isEmpty());
    EXPECT_EQ(image.pixel(slider.center()), pal.color(QPalette::Button).rgb());
    EXPECT_EQ(image.pixel(page.center()), pal.color(QPalette::Window).darker(112).rgb());
    // The slider's outermost column is its border, in a colour different from the face.
    EXPECT_EQ(image.pixel(slider.left(), slider.center().y()), pal.color(QPalette::Mid).rgb());
    // The arrow is drawn in the buttons' text colour.
    int ink = 0;
    for (int y = up.top(); y <= up.bottom(); ++y)
        for (int x = up.left(); x <= up.right(); ++x) ink += image.pixel(x, y) == pal.color(QPalette::ButtonText).rgb();
    EXPECT_GT(ink, 3);

    // Pressed, a button darkens; disabled, the bar shows no slider.
    QStyleOptionSlider pressed = option;
    // Both parts are needed for a pressed look: the active sub-control names the button and
    // State_Sunken says that it is down.
    pressed.activeSubControls = QStyle::SC_ScrollBarSubLine;
    pressed.state |= QStyle::State_Sunken;
    // Two pixels in from the corner is button face, clear of the border and the arrow.
    EXPECT_EQ(DrawBar(pressed).pixel(up.left() + 2, up.top() + 2), pal.color(QPalette::Button).darker(115).rgb());
    QStyleOptionSlider disabled = option;
    disabled.state &= ~QStyle::State_Enabled;
    // The point where the slider's centre was now shows the groove colour.
    EXPECT_EQ(DrawBar(disabled).pixel(slider.center()), pal.color(QPalette::Window).darker(112).rgb());
}

// The arrows point along the bar, and a right-to-left bar runs the other way.
TEST(wgStyle, ScrollArrowsPointTheWayTheBarRuns) {
    static wgStyle style;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        QStyleOptionSlider option = VerticalBar();
        option.orientation = Qt::Horizontal;
        // Qt keeps the direction in the orientation field and in a state flag, so the option sets
        // both to stay consistent.
        option.state |= QStyle::State_Horizontal;
        option.rect = QRect(0, 0, 300, 16);
        option.direction = direction;
        const QImage image = DrawBar(option);
        const QRgb ink = option.palette.color(QPalette::ButtonText).rgb();
        for (QStyle::SubControl line : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect r = style.subControlRect(QStyle::CC_ScrollBar, &option, line, nullptr);
            // The arrow's widest column is at its base, away from where it points.
            int widest = -1, most = 0;
            for (int x = r.left(); x <= r.right(); ++x) {
                int n = 0;
                for (int y = r.top(); y <= r.bottom(); ++y) n += image.pixel(x, y) == ink;
                // The strict comparison keeps the first of several equally wide columns.
                if (n > most) most = n, widest = x;
            }
            // Without any ink, widest would stay at -1 and pass for an arrow pointing right.
            ASSERT_GT(most, 0);
            const bool pointsRight = widest < r.center().x();
            const bool forward = line == QStyle::SC_ScrollBarAddLine;
            // The add-line arrow points right in a left-to-right bar and left in a right-to-left
            // one, and the sub-line arrow does the opposite. Comparing the two truths covers all
            // four cases.
            EXPECT_EQ(pointsRight, forward == (direction == Qt::LeftToRight));
        }
    }
}

}  // namespace

// Bars and panes move at once and lists drop below their box, as on the
// desktop the program comes from; everything else is the base style's.
TEST(wgStyle, NoAnimationsAndListsDropBelowTheirBox) {
    wgStyle style;
    EXPECT_EQ(style.styleHint(QStyle::SH_Widget_Animation_Duration), 0);
    EXPECT_EQ(style.styleHint(QStyle::SH_Widget_Animate), 0);
    QStyleOptionComboBox box;
    // The popup hint is asked for a box that is not editable, the kind for which some styles lay
    // the list over the box.
    box.editable = false;
    EXPECT_EQ(style.styleHint(QStyle::SH_ComboBox_Popup, &box), 0);
    // A hint that the style does not set itself has to come out as the base style gives it.
    EXPECT_EQ(style.styleHint(QStyle::SH_ScrollBar_ContextMenu),
              style.baseStyle()->styleHint(QStyle::SH_ScrollBar_ContextMenu));
}

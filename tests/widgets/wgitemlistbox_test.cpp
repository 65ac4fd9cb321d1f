/*
 * These tests drive a list box whose rows are cell objects, and check sizes, hit tests, painting,
 * selection and scrolling through its public calls. Cells go in as samples that the list clones,
 * and their measured sizes then set row heights, column width or horizontal extent depending on
 * the style bits. Each test calls Make before anything else, because the fixture holds no list
 * until then. Tests that depend on geometry use cells of known size, so the expected numbers
 * follow from plain sums.
 */
#include "widgets/wgitemlistbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Metrics taken for the widget itself follow its screen's resolution, so the height can be
// compared with the list's default row height.
QFontMetrics ListMetrics(const QWidget& w) { return QFontMetrics(w.font(), &w); }

// A cell of a fixed size, to see the sizing rules without fonts.
class SizedItem : public wgItemText {
public:
    SizedItem(int cx, int cy, const QString& text = {}) : wgItemText(text), cx_(cx), cy_(cy) {}
    // The list keeps a clone, so the override has to return the derived type; otherwise the fixed
    // size would not travel with the copy.
    std::unique_ptr<wgItem> Clone() const override { return std::make_unique<SizedItem>(*this); }
    wgSize Measure(wgItemContext&) override { return {cx_, cy_}; }

private:
    int cx_, cy_;
};

class ItemListBoxTest : public ::testing::Test {
protected:
    void Make(unsigned style) {
        // Assigning here destroys any earlier list, so a test may call Make again for another
        // style. The box has no parent, which leaves the fixture as its sole owner.
        list = std::make_unique<wgItemListBox>(nullptr, style);
        list->resize(200, 100);
    }
    std::unique_ptr<wgItemListBox> list;
};

// With fixed heights all rows share the largest measured height: after cells of 10 and 25, row 0
// reports 25 as well. The horizontal extent is likewise the widest cell, here 300.
TEST_F(ItemListBoxTest, FixedHeightsGrowOnAddAndShrinkOnRemove) {
    Make(wgListCore::LBS_OWNERDRAWFIXED);
    list->RemoveAllItems();
    EXPECT_EQ(list->GetItemHeight(0), 0);
    EXPECT_EQ(list->GetHorizontalExtent(), 0);
    EXPECT_EQ(list->AddItem(SizedItem(50, 10)), 0);
    EXPECT_EQ(list->GetItemHeight(0), 10);
    EXPECT_EQ(list->AddItem(SizedItem(300, 25)), 1);
    EXPECT_EQ(list->GetItemHeight(0), 25);
    EXPECT_EQ(list->GetHorizontalExtent(), 300);
    // Replacing a row's cell by hand changes nothing until a recalculation.
    list->UpdateItemSize(0, SizedItem(10, 5));
    EXPECT_EQ(list->GetItemHeight(0), 25);
    // A successful removal returns the number of rows left, so taking one of two gives 1 and
    // taking the last gives 0.
    EXPECT_EQ(list->RemoveItem(1), 1);
    // With the tallest and widest row gone, both maxima fall back to the 50 by 10 of row 0. The 10
    // by 5 passed to UpdateItemSize has left no trace.
    EXPECT_EQ(list->GetItemHeight(0), 10);
    EXPECT_EQ(list->GetHorizontalExtent(), 50);
    EXPECT_EQ(list->RemoveItem(0), 0);
    EXPECT_EQ(list->GetItemHeight(0), 0);
    EXPECT_EQ(list->GetHorizontalExtent(), 0);
    list->AddItem(SizedItem(40, 12));
    EXPECT_EQ(list->GetItemHeight(0), 12);
    EXPECT_EQ(list->GetHorizontalExtent(), 40);
    EXPECT_EQ(list->RemoveItem(5), wgListCore::LB_ERR);
}

TEST_F(ItemListBoxTest, VariableHeightsAreKeptPerRow) {
    Make(wgListCore::LBS_OWNERDRAWVARIABLE | wgListCore::LBS_EXTENDEDSEL);
    list->RemoveAllItems();
    list->AddItem(SizedItem(10, 30));
    list->AddItem(SizedItem(10, 8));
    // Inserting at 1 pushes the row of height 8 down to index 2, and the heights must move along
    // with their rows.
    list->InsertItem(1, SizedItem(10, 20));
    // A new row starts at the default height and only grows.
    const int base = ListMetrics(*list).height();
    EXPECT_EQ(list->GetItemHeight(0), std::max(base, 30));
    EXPECT_EQ(list->GetItemHeight(1), std::max(base, 20));
    EXPECT_EQ(list->GetItemHeight(2), std::max(base, 8));
    // A recalculation drops the default height as a lower bound and takes the measured 8.
    list->RecalcItemSizes();
    EXPECT_EQ(list->GetItemHeight(2), 8);
    wgRect r;
    list->GetItemRect(2, r);
    // Rows stack by their own heights: 30 + 20 puts the top of row 2 at 50, and its 8 pixels end
    // at 58.
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.bottom, 58);
}

TEST_F(ItemListBoxTest, MultiColumnSetsTheColumnWidthInstead) {
    Make(wgListCore::LBS_OWNERDRAWFIXED | wgListCore::LBS_MULTICOLUMN);
    list->AddItem(SizedItem(70, 10));
    list->AddItem(SizedItem(30, 25));
    // The widest cell sets the column width here, so the horizontal extent stays 0.
    EXPECT_EQ(list->GetColumnWidth(), 70);
    EXPECT_EQ(list->GetItemHeight(0), 25);
    EXPECT_EQ(list->GetHorizontalExtent(), 0);
    list->RemoveItem(0);
    EXPECT_EQ(list->GetColumnWidth(), 30);
    // Rows fill a column top to bottom, then the next column.
    for (int i = 0; i < 9; ++i) list->AddItem(SizedItem(30, 25));
    list->show();
    // The viewport is measured after show, since a scroll bar may take part of its height. If
    // three rows fit, row 4 is the second row of the second column: x from 30 to 60, y from 25 to
    // 50.
    const int perColumn = std::max(1, list->viewport()->height() / 25);
    ASSERT_LT(perColumn, 10);
    wgRect r;
    list->GetItemRect(perColumn + 1, r);
    EXPECT_EQ(r, wgRect(30, 25, 60, 50));
}

TEST_F(ItemListBoxTest, OwnsClonesAndReadsRowsWithoutCells) {
    Make(wgListCore::LBS_OWNERDRAWFIXED);
    wgItemText mine("mine");
    list->AddItem(mine);
    EXPECT_NE(list->GetItem(0), &mine);
    EXPECT_EQ(list->GetItemText(0), "mine");
    // Changing the caller's cell after the add must not reach the stored clone.
    mine.SetText("changed");
    EXPECT_EQ(list->GetItemText(0), "mine");
    EXPECT_EQ(list->GetItem(7), nullptr);
    EXPECT_EQ(list->GetItemText(7), "");
    // The base cell cannot be cloned and is refused.
    EXPECT_EQ(list->AddItem(wgItem()), wgListCore::LB_ERR);
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(ItemListBoxTest, HitTestsFollowScrolling) {
    Make(wgListCore::LBS_OWNERDRAWFIXED);
    list->RemoveAllItems();
    for (int i = 0; i < 20; ++i) {
        // Each row is two parts side by side, 100 and 300 wide, so x = 100 in content coordinates
        // is where the part index changes from 0 to 1.
        wgItemCombine row;
        row.AddItem(SizedItem(100, 20, QString("a%1").arg(i)));
        row.AddItem(SizedItem(300, 20, QString("b%1").arg(i)));
        list->AddItem(row);
    }
    list->show();
    wgHitTestInfo info;
    ASSERT_TRUE(list->HitTest(50, 5, &info));
    EXPECT_EQ(info.row, 0);
    EXPECT_EQ(info.column, 0);
    EXPECT_EQ(info.subIndex, 0);
    EXPECT_EQ(info.rowCell, list->GetItem(0));
    EXPECT_EQ(info.hitCell, static_cast<wgItemCombine*>(list->GetItem(0))->GetItem(0));

    list->SetTopIndex(3);
    list->horizontalScrollBar()->setValue(150);
    // The rows are 400 wide in a box of 200, so 150 lies within the scroll range. The later checks
    // make sense only if the list really moved there.
    ASSERT_EQ(list->GetScrollPosX(), 150);
    // With row 3 on top and rows 20 high, y = 25 falls in the second visible row, which is row 4.
    ASSERT_TRUE(list->HitTest(50, 25, &info));
    EXPECT_EQ(info.row, 4);
    // 50 + 150 lies in the second part.
    EXPECT_EQ(info.subIndex, 1);
    EXPECT_EQ(info.hitCell->GetText(), "b4");

    // Above the first visible row and below the last one: nothing.
    EXPECT_EQ(list->RowFromPoint(10, -1), -1);
    // A miss must also reset the structure, which still holds row 4 from the hit before.
    EXPECT_FALSE(list->HitTest(10, -1, &info));
    EXPECT_EQ(info.row, -1);
    EXPECT_EQ(info.rowCell, nullptr);
    list->SetTopIndex(0);
    // Twenty rows of 20 end at 400, so y = 401 is past the last one.
    EXPECT_EQ(list->RowFromPoint(10, 20 * 20 + 1), -1);
}

// A list drawn into an image through its row hook.
QImage Render(wgItemListBox& list) {
    QImage image(list.viewport()->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels; the fill keeps leftovers from being counted as highlight.
    image.fill(Qt::black);
    list.viewport()->render(&image);
    return image;
}

TEST_F(ItemListBoxTest, FrameSelectionFramesTheRowAndDrawsPartsUnselected) {
    Make(wgListCore::LBS_OWNERDRAWFIXED);
    list->RemoveAllItems();
    wgItemCombine row;
    row.AddItem(wgItemText("left"));
    row.AddItem(wgItemText("right"));
    list->AddItem(row);
    list->AddItem(row);
    list->SetCurSel(0);
    const COLORREF hi = wgGetSysColor(COLOR_HIGHLIGHT);

    // Counts the pixels of one image line that have the highlight colour, which tells a filled row
    // from a framed one.
    auto count = [&](const QImage& image, int y) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x) n += wgFromQColor(image.pixelColor(x, y)) == hi;
        return n;
    };
    const int middle = list->GetItemHeight(0) / 2;
    // Filled: the parts' text cells are in the highlight colour.
    EXPECT_GT(count(Render(*list), middle), 20);
    list->SetFlags(wgItemListBox::WGLB_FRAMESELECTION);
    const QImage framed = Render(*list);
    // A line through the middle of a framed row crosses just the left and right edges, one pixel
    // each.
    EXPECT_EQ(count(framed, middle), 2);
    EXPECT_EQ(count(framed, list->GetItemHeight(0) + middle), 0) << "unselected row";
}

TEST_F(ItemListBoxTest, ExtendedSelectionByKeysAndClicks) {
    Make(wgListCore::LBS_OWNERDRAWFIXED | wgListCore::LBS_EXTENDEDSEL);
    list->RemoveAllItems();
    for (int i = 0; i < 5; ++i) list->AddItem(SizedItem(20, 10));
    list->SetCurSel(1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
    // Keys go to the list and clicks to its viewport, as Qt delivers them for a scroll area. Row 1
    // is the anchor, so two Shift+Down presses extend the selection to 3 and take the caret along.
    QApplication::sendEvent(list.get(), &down);
    QApplication::sendEvent(list.get(), &down);
    EXPECT_EQ(list->GetSelItems(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list->GetCaretIndex(), 3);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(list.get(), &end);
    // Without Shift the range is dropped and the row reached is selected alone.
    EXPECT_EQ(list->GetSelItems(), (std::vector<int>{4}));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(list->viewport(), &click);
    // Ctrl adds the clicked row and keeps the others; y = 5 is inside row 0, which is 10 high.
    EXPECT_EQ(list->GetSelItems(), (std::vector<int>{0, 4}));
}

}  // namespace

// The vertical bar shows once the rows pass the box and goes when they fit.
TEST_F(ItemListBoxTest, TheVerticalBarShowsAsTheRowsNeedIt) {
    for (unsigned style : {wgListCore::LBS_OWNERDRAWFIXED, wgListCore::LBS_OWNERDRAWVARIABLE}) {
        SCOPED_TRACE(style);
        Make(style);
        list->show();
        list->AddItem(SizedItem(50, 20));
        // Showing and layout changes can arrive as posted events, so they are run before the bar's
        // visibility is read.
        QApplication::processEvents();
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        for (int i = 0; i < 20; ++i) list->AddItem(SizedItem(50, 20));
        list->SetTopIndex(list->GetCount() - 1);
        QApplication::processEvents();
        EXPECT_TRUE(list->verticalScrollBar()->isVisible());
        EXPECT_GT(list->verticalScrollBar()->maximum(), 0);
        // The bar counts in rows, not pixels. Asking for the last row as top may be limited by the
        // list, so the two are compared with each other and not with a fixed index.
        EXPECT_EQ(list->verticalScrollBar()->value(), list->GetTopIndex());
        list->RemoveAllItems();
        QApplication::processEvents();
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());
        EXPECT_EQ(list->GetTopIndex(), 0);
    }
}

namespace {

// Disabled, the list keeps the window colour its items paint on: the
// chat of a read-only member showed grey around white rows.
TEST_F(ItemListBoxTest, ADisabledListKeepsTheWindowColour) {
    Make(wgListCore::LBS_OWNERDRAWFIXED);
    list->AddItem(SizedItem(50, 10, QStringLiteral("row")));
    list->setEnabled(false);
    const QImage shot = list->viewport()->grab().toImage();
    const QColor base = list->palette().color(QPalette::Active, QPalette::Base);
    // If both colour groups had the same base colour, the final check would pass whatever the list
    // did.
    ASSERT_NE(base, list->palette().color(QPalette::Disabled, QPalette::Base)) << "the style greys it by itself";
    // Five pixels in from the bottom right corner is far below the single row of height 10, so
    // this reads the list's own background.
    EXPECT_EQ(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)), base);
}

}  // namespace

/*
 * Exercises a grid widget inside a plain parent window: columns and rows that are added, removed,
 * swapped and sorted, cell geometry and hit tests, the header strip above the rows, and painted
 * lines and selection. The fixture builds a fresh parent and grid for each test, then one helper
 * appends rows and another reads a column back as text. Tests add their columns before filling
 * rows. Styles live in a map shared by the process, so a test that registers one also removes it.
 */
#include "widgets/wggrid.h"
#include "widgets/wgstylemap.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include <vector>

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.resize(400, 300);
        // The grid gets parent as its Qt parent and is destroyed together with that member, so the
        // fixture needs no TearDown.
        grid = new wgGrid(&parent);
        // The rectangles expected by the header test are derived from this position and size.
        grid->setGeometry(10, 10, 300, 200);
        parent.show();
    }
    // Appends one new row per text and sets just the given column. The row's other cells stay
    // unset, and GetCell returns null for them.
    void Fill(const std::vector<QString>& texts, int column = 0) {
        for (const QString& t : texts) {
            const int row = grid->AddRow();
            grid->SetCell(row, column, wgItemText(t));
        }
    }
    // Dereferences the cell of each row, so no row may have an unset cell in this column. Tests
    // with unset cells call GetCell directly.
    std::vector<QString> Column(int column) {
        std::vector<QString> out;
        for (int r = 0; r < grid->GetRowCount(); ++r) out.push_back(grid->GetCell(r, column)->GetText());
        return out;
    }
    QWidget parent;
    wgGrid* grid;
};

TEST_F(GridTest, AddingAColumnKeepsTheCells) {
    grid->AddColumn("A", 50, 0, TA_LEFT);
    grid->AddColumn("B", 50, 0, TA_LEFT);
    for (int r = 0; r < 2; ++r) {
        grid->AddRow();
        // The text is the row digit followed by the column digit, so "01" belongs to row 0, column
        // 1.
        for (int c = 0; c < 2; ++c) grid->SetCell(r, c, wgItemText(QString("%1%2").arg(r).arg(c)));
    }
    // The pointer is kept to show that column changes move the same item object rather than a copy
    // of it.
    wgItem* kept = grid->GetCell(1, 0);
    EXPECT_EQ(grid->AddColumn("C", 50, 0, TA_LEFT), 2);
    EXPECT_EQ(grid->GetCell(1, 0), kept);
    EXPECT_EQ(grid->GetCell(0, 1)->GetText(), "01");
    EXPECT_EQ(grid->GetCell(1, 1)->GetText(), "11");
    EXPECT_EQ(grid->GetCell(0, 2), nullptr);
    EXPECT_EQ(grid->GetCell(1, 2), nullptr);

    // The new column shifts the kept cell from (1, 0) to (1, 1). Deleting it shifts the cell back,
    // and the call returns the number of columns left, 4 - 1 = 3.
    grid->InsertColumn(0, wgColumnHeader("Z", 10));
    EXPECT_EQ(grid->GetCell(1, 1), kept);
    EXPECT_EQ(grid->GetCell(1, 0), nullptr);
    EXPECT_EQ(grid->DeleteColumn(0), 3);
    EXPECT_EQ(grid->GetCell(1, 0), kept);
    EXPECT_EQ(grid->GetColumn(2)->title, "C");
    // The argument is how many leading columns to sum: 2 gives 50 + 50, and -1 gives the full 150.
    EXPECT_EQ(grid->GetColumnsWidth(2), 100);
    EXPECT_EQ(grid->GetColumnsWidth(-1), 150);
}

TEST_F(GridTest, RowsInsertDeleteAndSwap) {
    grid->AddColumn("A", 50, 0, TA_LEFT);
    grid->AddColumn("B", 50, 0, TA_LEFT);
    Fill({"x", "y", "z"});
    // The inserted row starts without cells and pushes "y" from row 1 to row 2.
    grid->InsertRow(1);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetCell(1, 0), nullptr);
    EXPECT_EQ(grid->GetCell(2, 0)->GetText(), "y");
    grid->DeleteRow(1);
    EXPECT_EQ(Column(0), (std::vector<QString>{"x", "y", "z"}));
    grid->SwapRows(0, 2);
    EXPECT_EQ(Column(0), (std::vector<QString>{"z", "y", "x"}));
    grid->RemoveAll();
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(grid->GetItemHeight(0), 0);
}

TEST_F(GridTest, SortsByColumnFlags) {
    // The text case puts "C" last, which a comparison by character code would not. In the number
    // cases "10kB" counts as 10 and "9 files" as 9, while "abc", having no number, goes behind
    // both. Flags of 0 leave the rows as they were added.
    struct Case {
        unsigned flags;
        std::vector<QString> in, out;
    } const cases[] = {
        {WGCF_SORTTEXT, {"b", "C", "a"}, {"a", "b", "C"}},
        {WGCF_SORTNUMBER, {"10", "9", "-3"}, {"-3", "9", "10"}},
        {WGCF_SORTNUMBER, {"10kB", "9 files", "abc"}, {"9 files", "10kB", "abc"}},
        {0, {"b", "a"}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        // This must drop the rows too, because Column reads each row in the grid and would
        // otherwise meet those of the previous case.
        grid->DeleteAllColumns();
        grid->AddColumn("T", 60, c.flags, TA_LEFT);
        Fill(c.in);
        grid->SortByColumn(0);
        EXPECT_EQ(Column(0), c.out) << c.flags;
    }
    grid->DeleteAllColumns();
    grid->AddColumn("T", 60, WGCF_SORTCUSTOM, TA_LEFT);
    Fill({"aa", "b", "ccc"});
    grid->SortByColumn(0);
    EXPECT_EQ(Column(0), (std::vector<QString>{"aa", "b", "ccc"})) << "no function, no sort";
    // Positive when b is longer, so the longest text comes first: lengths 3, 2, 1.
    grid->SetCompareFunction([](const wgItem& a, const wgItem& b) { return int(b.GetText().size() - a.GetText().size()); });
    grid->SortByColumn(0);
    EXPECT_EQ(Column(0), (std::vector<QString>{"ccc", "aa", "b"}));
    EXPECT_FALSE(grid->Sort(0, nullptr));
}

TEST_F(GridTest, NumbersCompareByValueAndTextWithoutCase) {
    // A leading blank, a plus sign and trailing text do not change the value, so " 7x" equals 7. A
    // text without a number sorts after one with a number, and two such texts compare without
    // case.
    const struct {
        const char *a, *b;
        int sign;
    } cases[] = {{"9", "10", -1}, {"+5", "5", 0}, {" 7x", "7", 0}, {"abc", "ABC", 0}, {"abc", "10", 1}, {"-1", "x", -1}};
    for (const auto& c : cases) {
        const int r = CompareCellNumber(wgItemText(c.a), wgItemText(c.b));
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(CompareCellText(wgItemText("Abc"), wgItemText("aBC")), 0);
}

TEST_F(GridTest, VariableRowsTakeTheirHeightsAlongWhenSorted) {
    auto* tall = new wgGrid(&parent, wgListCore::LBS_OWNERDRAWVARIABLE);
    tall->AddColumn("T", 60, WGCF_SORTTEXT, TA_LEFT);
    LOGFONT big;
    big.lfHeight = -30;
    wgTextStyle style(0x71, 0);
    style.SetLogFont(big);
    tall->SetCell(tall->AddRow(), 0, wgItemText("b", &style));
    tall->SetCell(tall->AddRow(), 0, wgItemText("a"));
    // Measured after both cells are set, so that each row height reflects its own content.
    tall->RecalcItemSizes();
    const int high = tall->GetItemHeight(0), low = tall->GetItemHeight(1);
    // With equal heights the checks after the sort would pass even if the heights stayed behind.
    ASSERT_GT(high, low);
    tall->SortByColumn(0);
    EXPECT_EQ(tall->GetCell(0, 0)->GetText(), "a");
    EXPECT_EQ(tall->GetItemHeight(0), low);
    EXPECT_EQ(tall->GetItemHeight(1), high);
    GetStyleMap()->RemoveStyle(0x71);
}

TEST_F(GridTest, UnsetCellsSortFirstInsteadOfCrashing) {
    grid->AddColumn("T", 60, WGCF_SORTTEXT, TA_LEFT);
    Fill({"b", "a"});
    // This row has no cell. Compare functions take references, so the sort has to order a null
    // cell without passing it to them.
    grid->AddRow();
    EXPECT_TRUE(grid->Sort(0, CompareCellText));
    EXPECT_EQ(grid->GetCell(0, 0), nullptr);
    EXPECT_EQ(grid->GetCell(1, 0)->GetText(), "a");
    EXPECT_EQ(grid->GetCell(5, 5), nullptr);
}

TEST_F(GridTest, CellRectsHitTestsAndTheLastColumnStretch) {
    grid->AddColumn("A", 40, 0, TA_LEFT);
    grid->AddColumn("B", 60, 0, TA_RIGHT);
    Fill({"one", "two"});
    grid->SetCell(0, 1, wgItemText("r"));
    grid->show();
    const int h = grid->GetItemHeight(0);
    wgRect r;
    grid->GetCellRect(1, 0, r);
    // Column A covers x 0 to 39. The right edge is exclusive and stands at 39, not 40, which
    // leaves the last pixel for the vertical line.
    EXPECT_EQ(r, wgRect(0, h, 39, 2 * h));
    grid->GetCellRect(1, 1, r);
    EXPECT_EQ(r.left, 40);
    // By its width of 60 column B would end near 100, but the last column reaches to the client
    // edge.
    EXPECT_EQ(r.right, grid->GetClientRect().right);

    int row = -1, column = -1;
    EXPECT_TRUE(grid->CellFromPoint(45, h + 1, &row, &column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // Two rows end at 2 * h, so 3 * h lies below them.
    EXPECT_FALSE(grid->CellFromPoint(10, 3 * h, &row, &column));

    wgHitTestInfo info;
    // HitTest asks whether the point is on the cell's drawn content, whereas CellFromPoint needs
    // only the cell's area.
    EXPECT_TRUE(grid->HitTest(3, 3, &info));
    EXPECT_EQ(info.row, 0);
    EXPECT_EQ(info.column, 0);
    EXPECT_EQ(info.hitCell, grid->GetCell(0, 0));
    // Column B is right-aligned: its short text sits at the right edge.
    EXPECT_FALSE(grid->HitTest(45, 3, &info));
    EXPECT_TRUE(grid->HitTest(grid->GetClientRect().right - 3, 3, &info));
    EXPECT_EQ(info.column, 1);
    // Row 1 has no cell in column B.
    EXPECT_FALSE(grid->HitTest(grid->GetClientRect().right - 3, h + 1, &info));
}

TEST_F(GridTest, AutoSizeTakesTheWidestCell) {
    grid->AddColumn("A", 5, 0, TA_LEFT);
    grid->AutoSizeColumn(0, true);
    EXPECT_EQ(grid->GetColumn(0)->width, 5) << "no rows";
    Fill({"short", "a much longer text", "mid"});
    grid->AutoSizeColumns(true);
    // A text cell measures four pixels wider than its text.
    const int widest = grid->GetTextWidth("a much longer text") + 4;
    EXPECT_EQ(grid->GetColumn(0)->width, widest);
    EXPECT_EQ(grid->GetHorizontalExtent(), widest);
    EXPECT_EQ(grid->CharsToPixels(3), 3 * grid->fontMetrics().averageCharWidth());
}

TEST_F(GridTest, HeaderButtonsSortAndScrollWithTheRows) {
    grid->AddColumn("Name", 120, WGCF_SORTTEXT, TA_LEFT);
    grid->AddColumn("Size", 200, WGCF_SORTNUMBER, TA_RIGHT);
    ASSERT_TRUE(grid->CreateHeader(3000, 20));
    // The header takes 20 pixels from the top of the grid: y goes from 10 to 30 and the height
    // from 200 to 180. The header window itself is 19 high.
    EXPECT_EQ(grid->geometry(), QRect(10, 30, 300, 180));
    wgGridHeader* header = grid->GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->geometry(), QRect(10, 10, 300, 19));
    ASSERT_EQ(header->GetButtonCount(), 2);
    // The first button is one pixel wider than its column, 120 + 1. The last is stretched by 101,
    // to 301, and a middle one equals its column.
    EXPECT_EQ(header->GetButtonSize(0), (wgSize{121, 19}));
    EXPECT_EQ(header->GetButtonSize(1), (wgSize{301, 19}));
    EXPECT_EQ(header->GetButtonText(1), "Size");
    EXPECT_EQ(header->GetButton(1)->x(), 121);
    // A column added later takes the stretch from the former last one.
    grid->AddColumn("Kind", 30, 0, TA_LEFT);
    EXPECT_EQ(header->GetButtonSize(1), (wgSize{200, 19}));
    EXPECT_EQ(header->GetButton(2)->x(), 321);
    grid->DeleteColumn(2);
    grid->UpdateHeaderButton(1);

    for (const char* s : {"30", "4", "100"}) {
        const int row = grid->AddRow();
        grid->SetCell(row, 0, wgItemText(QString("f%1").arg(s)));
        grid->SetCell(row, 1, wgItemText(s));
    }
    // Sorting by value gives 4, 30, 100, where text order would start with 100.
    header->GetButton(1)->click();
    EXPECT_EQ(Column(1), (std::vector<QString>{"4", "30", "100"}));
    // Command ids start at 3000, so this is column 0 and sorts by text. With two columns 3001 is
    // the last valid id.
    EXPECT_TRUE(header->OnCommand(3000));
    EXPECT_EQ(Column(0), (std::vector<QString>{"f100", "f30", "f4"}));
    EXPECT_FALSE(header->OnCommand(3002));

    grid->horizontalScrollBar()->setValue(20);
    ASSERT_EQ(grid->GetScrollPosX(), 20);
    // Buttons move by the scroll offset: 0 - 20 = -20 and 121 - 20 = 101.
    EXPECT_EQ(header->GetButton(0)->x(), -20);
    EXPECT_EQ(header->GetButton(1)->x(), 101);
    grid->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(header->GetButton(0)->x(), 0);

    // The rectangle covers header and grid together, so the grid gets 250 - 20 = 230 in height.
    // Destroying the header hands those 20 pixels back.
    grid->MoveGrid(0, 0, 350, 250);
    EXPECT_EQ(header->geometry(), QRect(0, 0, 350, 19));
    EXPECT_EQ(grid->geometry(), QRect(0, 20, 350, 230));
    grid->DestroyHeader();
    EXPECT_EQ(grid->GetHeader(), nullptr);
    EXPECT_EQ(grid->geometry(), QRect(0, 0, 350, 250));
}

TEST_F(GridTest, HeaderNeedsAParentWindow) {
    wgGrid lone;
    lone.AddColumn("A", 10, 0, TA_LEFT);
    const QRect before = lone.geometry();
    // A failed call must leave the geometry and the header height untouched.
    EXPECT_FALSE(lone.CreateHeader(1, 20));
    EXPECT_EQ(lone.GetHeaderHeight(), 0);
    EXPECT_EQ(lone.geometry(), before);
}

TEST(wgHeader, ButtonsKeepTheirPlacesAndIds) {
    QWidget parent;
    struct Recorder : wgHeader {
        std::vector<int> clicks;
        void OnButtonClicked(int index) override { clicks.push_back(index); }
    } header;
    EXPECT_EQ(header.AddButton("x", 10, 10), -1) << "not created";
    ASSERT_TRUE(header.Create(0, wgRect(0, 0, 200, 20), &parent, 100));
    EXPECT_EQ(header.AddButton("a", 30, 20), 0);
    EXPECT_EQ(header.AddButton("b", 40, 20), 1);
    // Inserting neither moves nor renumbers the buttons behind it. The new button gets x 30 and id
    // 100 + 1, and "b" keeps the same x and id.
    EXPECT_EQ(header.InsertButton(1, "i", 10, 20), 1);
    EXPECT_EQ(header.GetButton(1)->x(), 30);
    EXPECT_EQ(header.GetButton(1)->GetId(), 101);
    EXPECT_EQ(header.GetButton(2)->GetId(), 101);
    EXPECT_EQ(header.GetButton(2)->x(), 30);
    EXPECT_EQ(header.DeleteButton(0), 2);
    EXPECT_EQ(header.GetButton(0)->x(), 30);
    // Setting a size lays the buttons out again from x 0, so the next one starts at 15.
    header.SetButtonSize(0, 15, 20);
    EXPECT_EQ(header.GetButton(0)->x(), 0);
    int x = -1, y = -1;
    header.GetButtonPos(1, x, y);
    EXPECT_EQ(x, 15);
    // The button now at place 0 still has id 101, so the reported index is 101 - 100 = 1.
    header.GetButton(0)->click();
    EXPECT_EQ(header.clicks, (std::vector<int>{1}));
    EXPECT_FALSE(header.OnCommand(99));
    header.DeleteAllButtons();
    EXPECT_EQ(header.GetButtonCount(), 0);
}

TEST_F(GridTest, DrawsGridLinesAndKeepsNoSelectColumnsPlain) {
    grid->AddColumn("A", 40, WGCF_NOSELECT, TA_LEFT);
    grid->AddColumn("B", 40, 0, TA_LEFT);
    grid->SetFlags(wgGrid::WGGF_HLINES | wgGrid::WGGF_VLINES);
    // Empty texts keep glyphs away from the sampled pixels, yet each cell is still 4 pixels wide,
    // enough to cover x 1 and x 41.
    Fill({"", ""});
    grid->SetCell(0, 1, wgItemText(""));
    grid->SetCurSel(0);
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    grid->viewport()->render(&image);
    const int h = grid->GetItemHeight(0);
    const COLORREF hi = wgGetSysColor(COLOR_HIGHLIGHT);
    // Column A's empty text cell is not highlighted, B's is.
    EXPECT_NE(wgFromQColor(image.pixelColor(1, h / 2)), hi);
    EXPECT_EQ(wgFromQColor(image.pixelColor(41, h / 2)), hi);
    // Lines: the cell's last row, and x = right (the column's last pixel).
    EXPECT_EQ(image.pixelColor(5, h - 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(39, 2), QColor(Qt::black));
}

}  // namespace

// The item list box with chat-like rows and the grid with six columns,
// against QListWidget and QTableWidget doing the same work: adding rows,
// sorting, scrolling one page and painting one screen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>

#include <cstdlib>
#include <memory>
#include <random>

#include "widgets/wggrid.h"
#include "widgets/wgitemlistbox.h"

namespace {

// Made once and kept to the end: taking it down among the static
// destructors would outlive the font database.
void EnsureApp() {
    // The benchmarks call this before they build a widget, since Qt can't make a QWidget without a
    // QApplication; from the second call on, the function ends here.
    if (QCoreApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps a reference to argc and needs argv for as long as it lives, so all three
    // are static rather than locals that end with this call.
    static int argc = 1;
    static char name[] = "bench_widgets";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

constexpr int kWidth = 400, kHeight = 300;

QString Nick(int i) { return QString("user%1: ").arg(i % 37); }
// 10007 is prime and doesn't divide 7919, so rows 0 to 10006 all get different numbers in
// scrambled order: row 1 gives 7919, row 2 gives 15838 % 10007 = 5831. The product stays within
// int up to about row 271000.
QString Line(int i) { return QString("message number %1 with a few more words in it").arg(i * 7919 % 10007); }

wgItemCombine ChatRow(int i) {
    wgItemCombine row;
    row.AddItem(wgItemText(Nick(i)));
    row.AddItem(wgItemText(Line(i)));
    return row;
}

// The widget has no parent, so the returned pointer is its only owner and must outlive any use of
// its viewport.
std::unique_ptr<wgItemListBox> FilledListBox(int rows) {
    auto list = std::make_unique<wgItemListBox>(nullptr, wgListCore::LBS_OWNERDRAWVARIABLE | wgListCore::LBS_EXTENDEDSEL);
    list->resize(kWidth, kHeight);
    for (int i = 0; i < rows; ++i) list->AddItem(ChatRow(i));
    return list;
}

// Each row holds the same characters as a ChatRow, but joined into one string. The size and the
// extended selection also match FilledListBox, so change both fillers together.
std::unique_ptr<QListWidget> FilledListWidget(int rows) {
    auto list = std::make_unique<QListWidget>();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->resize(kWidth, kHeight);
    for (int i = 0; i < rows; ++i) list->addItem(Nick(i) + Line(i));
    return list;
}

// QWidget::render paints at once, without waiting for the event loop, so the whole cost falls
// inside the timed loop. Given a Qt view's viewport, it leaves out the headers and scroll bars,
// which are siblings of the viewport.
void Render(QWidget* viewport, QImage& image) { viewport->render(&image); }

// ---- item list box against QListWidget

void BM_ListBoxAdd(benchmark::State& state) {
    EnsureApp();
    // The temporary owner lives until the end of the statement, so each iteration times the
    // teardown of the list as well as its filling. The other Add benchmarks do the same, which
    // keeps the pairs comparable.
    for (auto _ : state) benchmark::DoNotOptimize(FilledListBox(int(state.range(0))).get());
}
BENCHMARK(BM_ListBoxAdd)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QListWidgetAdd(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) benchmark::DoNotOptimize(FilledListWidget(int(state.range(0))).get());
}
BENCHMARK(BM_QListWidgetAdd)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListBoxScrollPage(benchmark::State& state) {
    EnsureApp();
    auto list = FilledListBox(10000);
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    int top = 0;
    // The height of row 0 stands for all rows; with a height of 15 a page is 20 rows. The lower
    // bound of 1 prevents a division by zero.
    const int page = kHeight / std::max(1, list->GetItemHeight(0));
    for (auto _ : state) {
        // Wrapping at 9000 of the 10000 rows keeps the top well away from the end, so a full
        // screen of rows follows it. With a page of 20, 8980 is followed by 0.
        top = (top + page) % 9000;
        list->SetTopIndex(top);
        Render(list->viewport(), image);
    }
}
BENCHMARK(BM_ListBoxScrollPage)->Unit(benchmark::kMicrosecond);

void BM_QListWidgetScrollPage(benchmark::State& state) {
    EnsureApp();
    auto list = FilledListWidget(10000);
    // Showing comes before the viewport's size is read: Qt holds back the resize event of a hidden
    // widget, and the viewport gets its real size only from that event.
    list->show();
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    QScrollBar* bar = list->verticalScrollBar();
    for (auto _ : state) {
        // The remainder jumps back near the start: with a maximum of 100 and a page step of 30, 90
        // becomes 20. The bound of 1 avoids a remainder by zero when all rows fit and the maximum
        // is 0.
        bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        Render(list->viewport(), image);
    }
}
BENCHMARK(BM_QListWidgetScrollPage)->Unit(benchmark::kMicrosecond);

void BM_ListBoxPaint(benchmark::State& state) {
    EnsureApp();
    auto list = FilledListBox(int(state.range(0)));
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) Render(list->viewport(), image);
}
// The same screen is painted with 100 and with 10000 rows; a gap between the two times shows a
// paint cost that grows with the row count.
BENCHMARK(BM_ListBoxPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_QListWidgetPaint(benchmark::State& state) {
    EnsureApp();
    auto list = FilledListWidget(int(state.range(0)));
    list->show();
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) Render(list->viewport(), image);
}
BENCHMARK(BM_QListWidgetPaint)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// ---- grid against QTableWidget

constexpr int kColumns = 6;

// Each call draws exactly one number from `rng`, so the texts depend on the order of the calls.
// FilledGrid and FilledTable both go row by row, then column by column.
QString CellText(int row, int column, std::mt19937& rng) {
    if (column == 1) return QString::number(rng() % 100000);
    return QString("file-%1-%2.dat").arg(rng() % 100000).arg(column);
}

std::unique_ptr<wgGrid> FilledGrid(int rows) {
    // The same seed as in FilledTable; std::mt19937 gives the same sequence everywhere, so both
    // widgets hold the same values in every run.
    std::mt19937 rng(7);
    auto grid = std::make_unique<wgGrid>();
    grid->resize(kWidth, kHeight);
    for (int c = 0; c < kColumns; ++c)
        grid->AddColumn(QString("C%1").arg(c), 90, c == 1 ? WGCF_SORTNUMBER : WGCF_SORTTEXT, TA_LEFT);
    for (int r = 0; r < rows; ++r) {
        const int row = grid->AddRow();
        for (int c = 0; c < kColumns; ++c) grid->SetCell(row, c, wgItemText(CellText(r, c, rng)));
    }
    return grid;
}

std::unique_ptr<QTableWidget> FilledTable(int rows) {
    std::mt19937 rng(7);
    auto table = std::make_unique<QTableWidget>(0, kColumns);
    table->resize(kWidth, kHeight);
    // The rows must exist before the loop, because setItem needs a valid cell to put its item in.
    table->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            auto* item = new QTableWidgetItem;
            // An int in the display role makes Qt compare this column by value, as WGCF_SORTNUMBER
            // asks of the grid. It takes one draw, like CellText, so the later cells still match
            // the grid's.
            if (c == 1)
                item->setData(Qt::DisplayRole, int(rng() % 100000));
            else
                item->setText(CellText(r, c, rng));
            // The table takes ownership of the item and deletes it with itself.
            table->setItem(r, c, item);
        }
    return table;
}

void BM_GridAdd(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) benchmark::DoNotOptimize(FilledGrid(1000).get());
}
BENCHMARK(BM_GridAdd)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetAdd(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) benchmark::DoNotOptimize(FilledTable(1000).get());
}
BENCHMARK(BM_QTableWidgetAdd)->Unit(benchmark::kMillisecond);

// Sorting by two columns in turn, so every sort has work to do.
void BM_GridSort(benchmark::State& state) {
    EnsureApp();
    auto grid = FilledGrid(1000);
    int column = 0;
    for (auto _ : state) {
        grid->SortByColumn(column);
        // Columns 0 and 2 hold unrelated random numbers, so the order left by one sort is no help
        // to the next. Both are text columns; the numeric column 1 is not timed.
        column = column == 0 ? 2 : 0;
    }
}
BENCHMARK(BM_GridSort)->Unit(benchmark::kMillisecond);

void BM_QTableWidgetSort(benchmark::State& state) {
    EnsureApp();
    auto table = FilledTable(1000);
    int column = 0;
    for (auto _ : state) {
        table->sortItems(column, Qt::AscendingOrder);
        column = column == 0 ? 2 : 0;
    }
}
BENCHMARK(BM_QTableWidgetSort)->Unit(benchmark::kMillisecond);

void BM_GridScrollPage(benchmark::State& state) {
    EnsureApp();
    auto grid = FilledGrid(1000);
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    const int page = kHeight / std::max(1, grid->GetItemHeight(0));
    int top = 0;
    for (auto _ : state) {
        // The same wrap as in BM_ListBoxScrollPage, scaled to 1000 rows: the last 100 never become
        // the top row.
        top = (top + page) % 900;
        grid->SetTopIndex(top);
        Render(grid->viewport(), image);
    }
}
BENCHMARK(BM_GridScrollPage)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetScrollPage(benchmark::State& state) {
    EnsureApp();
    auto table = FilledTable(1000);
    table->show();
    QImage image(table->viewport()->size(), QImage::Format_RGB32);
    QScrollBar* bar = table->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        Render(table->viewport(), image);
    }
}
BENCHMARK(BM_QTableWidgetScrollPage)->Unit(benchmark::kMicrosecond);

void BM_GridPaint(benchmark::State& state) {
    EnsureApp();
    auto grid = FilledGrid(int(state.range(0)));
    QImage image(grid->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) Render(grid->viewport(), image);
}
BENCHMARK(BM_GridPaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_QTableWidgetPaint(benchmark::State& state) {
    EnsureApp();
    auto table = FilledTable(int(state.range(0)));
    table->show();
    QImage image(table->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) Render(table->viewport(), image);
}
BENCHMARK(BM_QTableWidgetPaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

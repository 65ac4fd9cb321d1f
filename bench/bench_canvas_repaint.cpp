// The whiteboard view on a 1920 x 1080 board: repainting a small damaged
// region after few and after many primitives were drawn (the cost must not
// grow with the history), and received lines drawn through the document
// and shown, against the same lines drawn straight into an image.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/ktdoc.h"
#include "app/ktview.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"

namespace {

constexpr QSize kBoard(1920, 1080);

void NeedApp() {
    static int argc = 1;
    static char name[] = "bench_canvas_repaint";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QApplication>(argc, argv);
    }();
}

// Lines as members draw them: strokes of short segments, each starting
// where the last ended, wandering over the board; the same every run.
std::vector<std::pair<QPoint, QPoint>> Lines(int n) {
    std::vector<std::pair<QPoint, QPoint>> lines;
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    QPoint at(960, 540);
    for (int i = 0; i < n; ++i) {
        if (i % 200 == 0) at = QPoint(int(next() % 1800) + 60, int(next() % 960) + 60);
        QPoint b = at + QPoint(int(next() % 31) - 15, int(next() % 31) - 15);
        b.setX(std::clamp(b.x(), 10, 1910));
        b.setY(std::clamp(b.y(), 10, 1070));
        lines.emplace_back(at, b);
        at = b;
    }
    return lines;
}

struct Board {
    CKTDoc doc;
    CKTView view{&doc};

    Board() {
        view.resize(kBoard + QSize(view.frameWidth() * 2, view.frameWidth() * 2));
        view.show();
        doc.OnNewDocument();
        doc.GetPicture()->SetSize(kBoard);
        view.OnInitialUpdate();
        view.RepaintAll();
        gConfig::Instance().SetPaletteIndex(0);
        gConfig::Instance().SetPenWidth(2);
    }
    void Receive(const std::pair<QPoint, QPoint>& l) {
        gPrLine line;
        line.AddPoint(l.first);
        line.AddPoint(l.second);
        doc.OnRemotePrimitive(nullptr, &line, -1);
    }
};

void BM_RepaintSmallRegion(benchmark::State& state) {
    NeedApp();
    Board board;
    for (const auto& l : Lines(int(state.range(0)))) board.Receive(l);
    const QRect damaged(900, 500, 64, 64);
    for (auto _ : state) {
        board.view.Invalidate(damaged);
        board.view.RepaintNow();
    }
}
BENCHMARK(BM_RepaintSmallRegion)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ReceivedLinesShown(benchmark::State& state) {
    NeedApp();
    Board board;
    const auto lines = Lines(10000);
    for (auto _ : state) {
        for (const auto& l : lines) board.Receive(l);
        // What is still damaged is shown too.
        board.view.RepaintNow();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_ReceivedLinesShown)->Unit(benchmark::kMillisecond);

// The baseline: the same lines with the same pen straight into an image.
void BM_LinesIntoImage(benchmark::State& state) {
    NeedApp();
    QImage image(kBoard, QImage::Format_RGB32);
    image.fill(Qt::white);
    const auto lines = Lines(10000);
    gConfig::Instance().SetPaletteIndex(0);
    gConfig::Instance().SetPenWidth(2);
    const QPen pen = gConfig::Instance().GetPen();
    for (auto _ : state) {
        QPainter p(&image);
        p.setPen(pen);
        for (const auto& l : lines) p.drawLine(l.first, l.second);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_LinesIntoImage)->Unit(benchmark::kMillisecond);

}  // namespace

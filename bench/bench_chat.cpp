// The chat history against QTextEdit: 10,000 received lines added (each
// tokenised, wrapped and sized), and all of them laid out again after a
// change of width.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextEdit>

#include <cstdlib>
#include <memory>

#include "app/base/ktcchatbox.h"

namespace {

// Times KTCChatBox and QTextEdit on the same text, which depends only on the line index. The add
// cases build and fill a new widget in each iteration, while the rewrap cases fill one before
// timing starts and then only switch its width. Each case calls EnsureApp first, because a widget
// cannot be created without a QApplication.
void EnsureApp() {
    if (QCoreApplication::instance()) return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "bench_chat";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

constexpr int kLines = 10000;
constexpr int kWide = 600, kNarrow = 300, kHeight = 400;

QString Author(int i) { return QString("user%1").arg(i % 7); }
QString Text(int i) {
    // Scatters the numbers without repeats, as 10007 is prime and above kLines: i = 1 gives 7919,
    // i = 2 gives 15838 - 10007 = 5831.
    QString text = QString("message number %1 with a few more words in it").arg(i * 7919 % 10007);
    if (i % 5 == 0) text += " see http://example.org/page";
    if (i % 3 == 0) text += " :-)";
    return text;
}

std::unique_ptr<KTCChatBox> FilledBox() {
    auto box = std::make_unique<KTCChatBox>();
    box->resize(kWide, kHeight);
    box->show();
    for (int i = 0; i < kLines; ++i) box->AddLine(Author(i), Text(i), 0);
    return box;
}

std::unique_ptr<QTextEdit> FilledEdit() {
    auto edit = std::make_unique<QTextEdit>();
    edit->setReadOnly(true);
    edit->resize(kWide, kHeight);
    edit->show();
    for (int i = 0; i < kLines; ++i) edit->append(Author(i) + " : " + Text(i));
    // Layout is lazy; ask for the size so all of it is done.
    benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
    return edit;
}

void BM_ChatBoxAdd(benchmark::State& state) {
    EnsureApp();
    // The temporary box dies within the iteration, so its destruction is timed too.
    for (auto _ : state) benchmark::DoNotOptimize(FilledBox());
}

void BM_TextEditAdd(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) benchmark::DoNotOptimize(FilledEdit());
}

void BM_ChatBoxRewrap(benchmark::State& state) {
    EnsureApp();
    auto box = FilledBox();
    bool narrow = false;
    for (auto _ : state) {
        // Flipping first makes the opening pass go from 600 to 300, so every iteration really
        // changes the width.
        narrow = !narrow;
        box->resize(narrow ? kNarrow : kWide, kHeight);
        benchmark::DoNotOptimize(box->GetHorizontalExtent());
    }
}

void BM_TextEditRewrap(benchmark::State& state) {
    EnsureApp();
    auto edit = FilledEdit();
    bool narrow = false;
    for (auto _ : state) {
        // Same alternation as for the chat box, starting from the kWide fill.
        narrow = !narrow;
        edit->resize(narrow ? kNarrow : kWide, kHeight);
        benchmark::DoNotOptimize(edit->document()->documentLayout()->documentSize());
    }
}

BENCHMARK(BM_ChatBoxAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEditAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatBoxRewrap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEditRewrap)->Unit(benchmark::kMillisecond);

}  // namespace

// Start-up of the application object to its first idle pass, against a bare
// main window shown and one zero-time timer turn of the event loop; both
// offscreen and over the same QApplication.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "app/ktapp.h"
#include "app/mainfrmparts.h"
#include "platform/browser/webbrowser.h"

namespace {

// Never deleted: at exit Qt's own globals are gone before it would be.
QApplication& Qt() {
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The embedded browser, when the window has one, needs this first.
        plat::PrepareWebBrowser();
        static int argc = 1;
        static char name[] = "bench_app_start";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the outer loop until `done` holds.
template <class Done>
void RunUntil(Done done) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
}

// The process's resident size now.
double ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

std::string ProfilePath() {
    static std::string path = [] {
        char dir[] = "/tmp/benchappXXXXXX";
        std::string d = ::mkdtemp(dir);
        return d + "/kestrova.ini";
    }();
    return path;
}

void BM_BareMainWindow(benchmark::State& state) {
    Qt();
    for (auto _ : state) {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Kestrova"));
        window.showMaximized();
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        RunUntil([&] { return fired; });
    }
    state.counters["rss_KiB"] = ResidentKiB();
}
BENCHMARK(BM_BareMainWindow)->Unit(benchmark::kMicrosecond);

// `saved`: the profile a previous run wrote (the usual start); else none.
void BM_AppStartToFirstIdle(benchmark::State& state) {
    Qt();
    std::remove(ProfilePath().c_str());
    if (state.range(0)) {
        CKTApp first;
        first.SetProfilePath(ProfilePath());
        first.InitInstance({});
        first.SaveSettings();
    }
    for (auto _ : state) {
        CKTApp app;
        app.SetProfilePath(ProfilePath());
        if (!app.InitInstance({})) state.SkipWithError("start-up failed");
        RunUntil([&] { return app.GetIdlePassCount() > 0; });
    }
}
BENCHMARK(BM_AppStartToFirstIdle)->ArgName("saved")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole window: frame, bars, panes and document, shown, to the first
// idle pass.
void BM_MainFrameStartToFirstIdle(benchmark::State& state) {
    Qt();
    std::remove(ProfilePath().c_str());
    for (auto _ : state) {
        CKTApp app(CreateMainFrameAppParts());
        app.SetProfilePath(ProfilePath());
        if (!app.InitInstance({})) state.SkipWithError("start-up failed");
        // Bounded: a window that never goes idle is reported, not waited for.
        QElapsedTimer clock;
        clock.start();
        RunUntil([&] { return app.GetIdlePassCount() > 0 || clock.elapsed() > 2000; });
        if (app.GetIdlePassCount() == 0) {
            state.SkipWithError("no idle pass within 2 s");
            break;
        }
    }
    state.counters["rss_KiB"] = ResidentKiB();
}
BENCHMARK(BM_MainFrameStartToFirstIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

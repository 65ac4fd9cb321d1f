// Start-up of the program to its first idle pass, against a bare main
// window shown and one zero-time timer turn of the event loop, offscreen.
//
// The warm cases run both over one QApplication in this process. The cold
// cases measure what a user meets: this program starts itself again for
// every run, so each child is a fresh process that loads the libraries,
// makes its QApplication and either the bare window or the whole program
// through the path `main` takes, and reports the time since its parent
// spawned it. The memory case has the program join a channel of 50 members
// and 20 files on a loopback server in the parent and reports the child's
// resident size once both lists show them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/cktfiles.h"
#include "app/cktuser.h"
#include "app/ktapp.h"
#include "app/mainfrm.h"
#include "app/mainfrmparts.h"
#include "platform/browser/webbrowser.h"
#include "platform/session/sessionend.h"
#include "protocol/packets/pchannel.h"
#include "tests/support/client/loopserver.h"
#include "widgets/wgitemlistbox.h"

extern char** environ;

namespace {

constexpr const char* kChildFlag = "--bench-child";
constexpr const char* kChannel = "lobby";
constexpr int kMembers = 50;
constexpr int kFiles = 20;
// The descriptor a child writes its one report line to.
constexpr int kReportFd = 3;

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
void RunLoopUntil(Done done) {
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

// A "Vm…:" line of /proc/self/status in KiB; 0 when absent.
long StatusKiB(const char* key) {
    long value = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (!std::strncmp(line, key, n) && line[n] == ':') {
                value = std::strtol(line + n + 1, nullptr, 10);
                break;
            }
        std::fclose(f);
    }
    return value;
}

long long MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

std::string TempDir() {
    char dir[] = "/tmp/benchappXXXXXX";
    const char* made = ::mkdtemp(dir);
    return made ? made : "/tmp";
}

std::string ProfilePath() {
    static std::string path = TempDir() + "/kestrova.ini";
    return path;
}

// The program's link to the loopback server, as the run script gives it.
std::string JoinLink(uint16_t port) {
    return "kest://bench@127.0.0.1:" + std::to_string(port) + "/join=" + kChannel;
}

// The server's channel, with the members and files a JOIN is answered
// with when `big` is set.
void PrepareServer(LoopServer& server, const bool* big) {
    server.keepReceived = false;
    server.channels.push_back(LoopServer::OpenChannel(kChannel));
    server.script = [big](LoopServer::Session& session, const LoopFrame& frame) {
        if (!*big || frame.Family() != FAMILY_CONTROL || frame.Type() != JOIN) return false;
        session.SetChannel(kChannel);
        std::vector<pUserAttrs> members{session.User()};
        for (int i = 1; i < kMembers; ++i) {
            pUserAttrs u;
            u.SetNick("member" + std::to_string(i));
            u.SetRealName("Member " + std::to_string(i));
            u.SetEmail("member" + std::to_string(i) + "@example.org");
            u.SetVersion(12);
            u.SetReceiveText(true);
            u.SetClientType(1);
            members.push_back(u);
        }
        std::vector<KTFileInfo> files;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "notes" + std::to_string(i) + ".txt";
            files.emplace_back(0x200 + i, 1000 + 100 * i, 1700000000 + i, name.c_str(), "member1", "text", "plain");
        }
        session.Send(pAckJoinPacket(frame.Sequencer(), std::move(members), std::move(files)));
        return true;
    };
}

// One zero-time timer turn of the event loop.
void OneTurn() {
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    RunLoopUntil([&] { return fired; });
}

// The bare window, shown, to one turn of the loop.
void BareWindowToIdle() {
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrova"));
    window.showMaximized();
    OneTurn();
}

void BM_BareMainWindow(benchmark::State& state) {
    Qt();
    for (auto _ : state) BareWindowToIdle();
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
        RunLoopUntil([&] { return app.GetIdlePassCount() > 0; });
    }
}
BENCHMARK(BM_AppStartToFirstIdle)->ArgName("saved")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole window: frame, bars, panes and document, shown, to the first
// idle pass. Started with a link, as the run script starts it, so no
// connect dialog waits for a user.
void BM_MainFrameStartToFirstIdle(benchmark::State& state) {
    Qt();
    std::remove(ProfilePath().c_str());
    const bool big = false;
    LoopServer server(0, 0);
    PrepareServer(server, &big);
    const std::string link = JoinLink(server.Port());
    for (auto _ : state) {
        CKTApp app(CreateMainFrameAppParts());
        app.SetProfilePath(ProfilePath());
        if (!app.InitInstance(link)) state.SkipWithError("start-up failed");
        // Bounded: a window that never goes idle is reported, not waited for.
        QElapsedTimer clock;
        clock.start();
        RunLoopUntil([&] { return app.GetIdlePassCount() > 0 || clock.elapsed() > 2000; });
        if (app.GetIdlePassCount() == 0) {
            state.SkipWithError("no idle pass within 2 s");
            break;
        }
    }
    state.counters["rss_KiB"] = ResidentKiB();
}
BENCHMARK(BM_MainFrameStartToFirstIdle)->Unit(benchmark::kMicrosecond);

// ---- Cold runs: one fresh process each ----

// What a child reports: microseconds from its spawn to main and to the
// end of what it measures, and its resident sizes then.
struct ChildReport {
    bool ok = false;
    double mainUs = 0, doneUs = 0;
    long rssKiB = 0, hwmKiB = 0;
};

// Modes: "bare" (the bare window to one idle turn), "start" (the program to
// its first idle pass), "join" (the program until its lists show the big
// channel). Arguments: mode, spawn time, link, profile.
int ChildMain(int argc, char** argv) {
    const long long mainNs = MonotonicNs();
    if (argc < 6) return 2;
    const std::string mode = argv[2];
    const long long spawnNs = std::atoll(argv[3]);
    const std::string link = argv[4];
    const std::string profile = argv[5];
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Reported from inside, while everything measured still exists: the
    // teardown is no part of it.
    auto finish = [&](bool measured, long long doneNs) {
        if (!measured) std::fprintf(stderr, "bench child %s: nothing measured\n", mode.c_str());
        if (measured) {
            char line[160];
            const int n = std::snprintf(line, sizeof line, "%lld %lld %ld %ld\n", (mainNs - spawnNs) / 1000,
                                        (doneNs - spawnNs) / 1000, StatusKiB("VmRSS"), StatusKiB("VmHWM"));
            if (::write(kReportFd, line, static_cast<size_t>(n)) != n) measured = false;
        }
        std::fflush(nullptr);
        std::_Exit(measured ? 0 : 1);
    };
    int qtArgc = 1;
    if (mode == "bare") {
        QApplication qtApp(qtArgc, argv);
        BareWindowToIdle();
        finish(true, MonotonicNs());
    }
    // As `main`: the browser's settings, the Qt application, then ours.
    plat::PrepareWebBrowser();
    QApplication qtApp(qtArgc, argv);
    CKTApp app(CreateMainFrameAppParts());
    app.SetProfilePath(profile);
    if (!app.InitInstance(link)) finish(false, 0);
    plat::WatchSessionEnd([&app] { app.EndSession(); });
    QElapsedTimer clock;
    clock.start();
    if (mode == "start") {
        RunLoopUntil([&] { return app.GetIdlePassCount() > 0 || clock.elapsed() > 10000; });
        const long long doneNs = MonotonicNs();
        // The next start reads what this one wrote, as a user's would.
        app.SaveSettings();
        finish(app.GetIdlePassCount() > 0, doneNs);
    }
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainFrame());
    auto* users = frame ? dynamic_cast<CKTUser*>(frame->GetUserPane()) : nullptr;
    auto* files = frame ? dynamic_cast<CKTFiles*>(frame->GetFilesPane()) : nullptr;
    if (!users || !files) finish(false, 0);
    auto listed = [&] { return users->GetList()->GetCount() >= kMembers && files->GetRowCount() >= kFiles; };
    RunLoopUntil([&] { return listed() || clock.elapsed() > 10000; });
    // One turn more, so what the lists changed is painted.
    OneTurn();
    finish(listed(), MonotonicNs());
    return 1;
}

std::string SelfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Spawns this program as a child in `mode` and serves the loop (the
// server lives in it) until the child has reported and ended. Bounded.
ChildReport RunChild(const std::string& mode, const std::string& link, const std::string& profile) {
    ChildReport report;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return report;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kReportFd);
    const std::string self = SelfPath();
    const long long spawnNs = MonotonicNs();
    const std::string spawnText = std::to_string(spawnNs);
    std::vector<std::string> args{self, kChildFlag, mode, spawnText, link, profile};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return report;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string text;
    int status = 0;
    bool ended = false;
    RunUntil(
        [&] {
            char buf[256];
            ssize_t n;
            while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
            if (!ended) ended = ::waitpid(pid, &status, WNOHANG) == pid;
            return ended;
        },
        30000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    long long mainUs = 0, doneUs = 0;
    if (ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
        std::sscanf(text.c_str(), "%lld %lld %ld %ld", &mainUs, &doneUs, &report.rssKiB, &report.hwmKiB) == 4) {
        report.ok = true;
        report.mainUs = double(mainUs);
        report.doneUs = double(doneUs);
    } else {
        std::fprintf(stderr, "bench child %s: ended %d, status %d, report \"%s\"\n", mode.c_str(), int(ended), status,
                     text.c_str());
    }
    return report;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Alternates the bare window and the program, `runs` each after one of
// each unmeasured (the libraries then come from the page cache, as on a
// second start); the counters are medians.
void RunColdPairs(benchmark::State& state, const std::string& ours, bool big, int runs) {
    Qt();
    bool bigChannel = big;
    LoopServer server(0, 0);
    PrepareServer(server, &bigChannel);
    const std::string link = JoinLink(server.Port());
    const std::string dir = TempDir();
    const std::string profile = dir + "/kestrova.ini";
    std::vector<double> bareUs, bareMainUs, bareRss, bareHwm, oursUs, oursMainUs, oursRss, oursHwm;
    for (auto _ : state) {
        for (int i = -1; i < runs; ++i) {
            const ChildReport bare = RunChild("bare", link, profile);
            const ChildReport mine = RunChild(ours, link, profile);
            if (!bare.ok || !mine.ok) {
                state.SkipWithError("a child did not report");
                return;
            }
            if (i < 0) continue;
            bareUs.push_back(bare.doneUs);
            bareMainUs.push_back(bare.mainUs);
            bareRss.push_back(double(bare.rssKiB));
            bareHwm.push_back(double(bare.hwmKiB));
            oursUs.push_back(mine.doneUs);
            oursMainUs.push_back(mine.mainUs);
            oursRss.push_back(double(mine.rssKiB));
            oursHwm.push_back(double(mine.hwmKiB));
        }
        state.SetIterationTime(Median(oursUs) / 1e6);
    }
    std::remove(profile.c_str());
    ::rmdir(dir.c_str());
    state.counters["bare_ms"] = Median(bareUs) / 1000;
    state.counters["ours_ms"] = Median(oursUs) / 1000;
    state.counters["ratio"] = Median(oursUs) / std::max(1.0, Median(bareUs));
    // Spawn to main: the loader's share, the same libraries for both.
    state.counters["bare_to_main_ms"] = Median(bareMainUs) / 1000;
    state.counters["ours_to_main_ms"] = Median(oursMainUs) / 1000;
    state.counters["bare_rss_MiB"] = Median(bareRss) / 1024;
    state.counters["bare_hwm_MiB"] = Median(bareHwm) / 1024;
    state.counters["ours_rss_MiB"] = Median(oursRss) / 1024;
    state.counters["ours_hwm_MiB"] = Median(oursHwm) / 1024;
    state.counters["rss_ratio"] = Median(oursRss) / std::max(1.0, Median(bareRss));
}

// Spawn to the window shown and the first idle pass.
void BM_ColdStartToFirstIdle(benchmark::State& state) { RunColdPairs(state, "start", false, 15); }
BENCHMARK(BM_ColdStartToFirstIdle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resident memory once joined to a channel of 50 members with 20 files.
void BM_ColdJoinedMemory(benchmark::State& state) { RunColdPairs(state, "join", true, 5); }
BENCHMARK(BM_ColdJoinedMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && !std::strcmp(argv[1], kChildFlag)) return ChildMain(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Importing a ten-slide presentation (convert once, render every slide
// through a picture file into a bitmap) against the bare converter command
// on the same file. Both legs run with a warm private profile.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "gr/image/gfilter.h"
#include "gr/image/gppt.h"
#include "tests/support/slide_fixture.h"

// Times three ways of handling one generated ten-slide file: loading it and rendering each page,
// loading it alone, and spawning the converter directly. All of them take the path from TenSlides
// and stop with an error when it is empty. The two in-process runs are preceded by WarmImport,
// while the spawned one keeps a separate profile directory and warms it with an untimed run of its
// own.
extern char** environ;

namespace {

void EnsureApp() {
    static std::unique_ptr<QGuiApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QGuiApplication keeps references to argc and argv, so they must outlive this lambda.
        static int argc = 1;
        static char name[] = "bench_ppt";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

// Built on the first call and cached, an empty result included, so calls inside the timed loops
// only return the stored path.
const std::string& TenSlides() {
    static const std::string path = [] {
        const std::string dir = slidetest::ScratchDir() + "/ten";
        std::filesystem::create_directories(dir);
        std::vector<std::string> colours;
        for (int i = 0; i < 10; ++i) {
            char c[8];
            // Slide 1 gives 25, 230, 97, so "#19e661". The mask keeps blue to two digits (slide 3:
            // 291 becomes 35), so seven characters and the terminator just fill the buffer.
            std::snprintf(c, sizeof c, "#%02x%02x%02x", 25 * i, 255 - 25 * i, (97 * i) & 255);
            colours.push_back(c);
        }
        return slidetest::MakePresentation(dir, colours);
    }();
    return path;
}

void BM_ImportTenSlides(benchmark::State& state) {
    EnsureApp();
    RegisterFilter(gPNGFilter::GetName(), std::make_unique<gPNGFilter>());
    RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    if (TenSlides().empty()) {
        state.SkipWithError("no office suite");
        return;
    }
    for (auto _ : state) {
        gPPT ppt;
        ppt.SetDefaultSize(QSize(1024, 768));
        if (!ppt.Load(TenSlides())) {
            state.SkipWithError("load failed");
            return;
        }
        for (int page = 0; page < ppt.GetPageCount(); ++page) {
            ppt.SetCurrentPage(page);
            QImage bitmap;
            gPalette palette;
            if (!ppt.ToBitmap(bitmap, palette)) state.SkipWithError("slide failed");
            benchmark::DoNotOptimize(bitmap.constBits());
        }
    }
}

// The conversion alone: what the import adds to it is the rendering.
void BM_ConvertOnly(benchmark::State& state) {
    EnsureApp();
    if (TenSlides().empty()) {
        state.SkipWithError("no office suite");
        return;
    }
    for (auto _ : state) {
        gPPT ppt;
        if (!ppt.Load(TenSlides())) state.SkipWithError("load failed");
    }
}

// The converter run by hand: soffice --convert-to pdf, nothing else.
void BM_BareConverter(benchmark::State& state) {
    if (TenSlides().empty()) {
        state.SkipWithError("no office suite");
        return;
    }
    const std::string dir = slidetest::ScratchDir() + "/bare";
    std::vector<std::string> args = {plat::FindSlideConverter(), "--headless", "--norestore", "--nologo",
                                     "--nolockcheck", "-env:UserInstallation=file://" + dir + "/profile",
                                     "--convert-to", "pdf", "--outdir", dir + "/out", TenSlides()};
    std::vector<char*> argv;
    // argv borrows the strings' storage, so args must stay unchanged while run is in use.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are redirected in the child only; the benchmark's own output is
    // untouched.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns an error number, not -1, and does no PATH search. Waiting for the exit
    // puts the child's whole life inside the measured time.
    auto run = [&] {
        pid_t pid = 0;
        if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return false;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    run();  // fills the profile
    for (auto _ : state)
        if (!run()) state.SkipWithError("conversion failed");
    posix_spawn_file_actions_destroy(&actions);
}

void WarmImport(const benchmark::State& state) {
    // One import outside the timing fills the process's profile.
    if (state.thread_index() == 0 && !TenSlides().empty()) {
        EnsureApp();
        gPPT ppt;
        ppt.Load(TenSlides());
    }
}

}  // namespace

// Real time is needed because work done in a child process is missing from this thread's CPU time.
// The fixed count avoids the library's trial runs.
BENCHMARK(BM_ImportTenSlides)->Setup(WarmImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK(BM_ConvertOnly)->Setup(WarmImport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
// No Setup here, as the function warms its own profile.
BENCHMARK(BM_BareConverter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

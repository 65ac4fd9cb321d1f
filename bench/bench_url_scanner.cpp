// Address scanning as the chat view does it: one scanner per line, walked
// to the end. Reports time per byte and heap use per scanned text.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "foundation/linkurl.h"
#include "foundation/url.h"

namespace {

// Measures address scanning on ordinary chat lines and on single long, awkward texts. Both
// benchmarks scan through ScanAll and hand their totals to Report. The replaced operator new adds
// to these two counters for the whole process, so each benchmark builds its input first, takes a
// snapshot, and reports only the difference after the loop. The counters are plain variables,
// which suits single-threaded runs.
size_t g_allocs = 0;
size_t g_bytes = 0;

}  // namespace

// Counting replacement of the global allocator. Kept out of line so that the
// compiler does not pair an inlined free() with its built-in new.
__attribute__((noinline)) void* operator new(std::size_t size) {
    ++g_allocs;
    // Counts the size asked for, and deletes subtract nothing, so the figure is total heap traffic
    // rather than live or peak memory.
    g_bytes += size;
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both forms are replaced because memory from malloc must go back through free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::vector<std::string> ChatLines() {
    static const char* const words[] = {"hello", "the",   "meeting", "is",    "at",  "ten", "ok,",  "see",
                                        "you",   "there", "lol",     ":-)",   "a.b", "x:y", "file", "(yes)",
                                        "12:30", "re:",   "thanks!", "ready?"};
    static const char* const addresses[] = {
        "http://www.example.org/docs/page.html?id=42&lang=en", "mailto:ann@mail.example.com",
        "ftp://files.example.net/pub/kit-1.2.tar.gz",          "http://10.0.0.1:8080/",
        "kest://srv.example:3010/join=Main",                   "https://secure.example.com/login",
    };
    // The fixed seed gives the same lines on each call, so both scanners are timed on identical
    // text.
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    for (int n = 0; n < 10000; ++n) {
        // Line lengths run from 80 to 200 characters.
        const size_t target = 80 + rng() % 121;
        // At most two addresses per line; a line can fill up before its quota is used.
        int urls = static_cast<int>(rng() % 3);
        std::string line;
        while (line.size() < target) {
            if (urls > 0 && rng() % 6 == 0) {
                line += addresses[rng() % std::size(addresses)];
                --urls;
            } else {
                line += words[rng() % std::size(words)];
            }
            line += ' ';
        }
        // The last piece can overshoot: at 95 of 100 characters, "hello " makes 101. Cutting back
        // to the target may leave a shortened word or address at the end.
        line.resize(target);
        lines.push_back(line);
    }
    return lines;
}

// Counts the matches in one text. A negative position ends the walk, and the scanner is built here
// so that its construction is part of the cost.
template <typename Scanner>
int ScanAll(const std::string& text) {
    Scanner scanner(text);
    int found = 0;
    for (auto s = scanner.Find(); s >= 0; s = scanner.FindNext()) {
        benchmark::DoNotOptimize(scanner.GetMatchEnd());
        ++found;
    }
    return found;
}

// The allocation figures are totals over the whole loop, so they are divided by iterations and by
// texts: 400,000 allocations in 20 iterations over 10,000 lines give 2 per text.
void Report(benchmark::State& state, size_t bytesPerIteration, size_t textsPerIteration, size_t allocs,
            size_t allocBytes) {
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    // Printed as seconds per byte, e.g. "2.1ns".
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(bytesPerIteration),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.counters["allocs_per_text"] = static_cast<double>(allocs) / iterations / static_cast<double>(textsPerIteration);
    state.counters["heap_bytes_per_text"] =
        static_cast<double>(allocBytes) / iterations / static_cast<double>(textsPerIteration);
}

template <typename Scanner>
void BM_TypicalChatLines(benchmark::State& state) {
    const std::vector<std::string> lines = ChatLines();
    size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size();
    // Taken after the lines are built, so their own allocations stay out of the result.
    const size_t allocs0 = g_allocs, bytes0 = g_bytes;
    for (auto _ : state) {
        int found = 0;
        for (const std::string& l : lines) found += ScanAll<Scanner>(l);
        benchmark::DoNotOptimize(found);
    }
    Report(state, bytes, lines.size(), g_allocs - allocs0, g_bytes - bytes0);
}
BENCHMARK_TEMPLATE(BM_TypicalChatLines, UrlScanner);
BENCHMARK_TEMPLATE(BM_TypicalChatLines, LinkUrlScanner);

std::string WorstCase(int which) {
    switch (which) {
        case 0:  // one long host-and-path run
            return "http://" + std::string(64 * 1024, 'a');
        case 1: {  // every URL character class, many short attempts
            // Whole 14-character cycles are added until the text reaches 65543 characters, so it
            // ends at 7 + 4682 * 14 = 65555.
            const std::string cycle = "aZ9$_-.+!*'(),";
            std::string s = "http://";
            while (s.size() < 64 * 1024 + 7) s += cycle;
            return s;
        }
        case 2: {  // 10k labels
            std::string s = "http://";
            for (int i = 0; i < 10000; ++i) s += "1.";
            return s + "1";
        }
        case 3: {  // 10k labels whose last one is not a top label
            std::string s = "http://";
            for (int i = 0; i < 10000; ++i) s += "a.";
            return s + "1/";
        }
        default: {  // thousands of schemes without "//"
            std::string s;
            for (int i = 0; i < 10000; ++i) s += "http:";
            return s;
        }
    }
}

// The cases differ in length, from about 20,000 to 65,555 characters, so time per byte is the
// figure to compare. Cost that grows faster than the text shows up there.
void BM_WorstCase(benchmark::State& state) {
    const std::string text = WorstCase(static_cast<int>(state.range(0)));
    const size_t allocs0 = g_allocs, bytes0 = g_bytes;
    for (auto _ : state) benchmark::DoNotOptimize(ScanAll<UrlScanner>(text));
    Report(state, text.size(), 1, g_allocs - allocs0, g_bytes - bytes0);
}
BENCHMARK(BM_WorstCase)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->ArgName("case");

}  // namespace

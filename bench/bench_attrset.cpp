// Attribute store: import, export and copy of 1,000 user
// records, as a member list (ACK_JOIN, SERVER) brings them. The "allocs"
// counter is heap allocations per record; short strings stay inline
// (std::string's small buffer), so a record costs its two node vectors plus
// the strings longer than 15 bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "foundation/pattrset.h"

namespace {
std::atomic<uint64_t> g_allocs{0};
}  // namespace

// GCC takes the replaced operators for a mismatch once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kRecords = 1000;

std::vector<pUserAttrs> MakeUsers() {
    std::vector<pUserAttrs> users(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        pUserAttrs& u = users[static_cast<size_t>(i)];
        const std::string n = std::to_string(i);
        u.SetNick("user" + n);
        u.SetRealName("Real Name " + n);
        u.SetEmail("user" + n + "@example.org");                 // > 15 bytes: on the heap
        u.SetStringAttr("host-" + n + ".dialup.example.net");   // > 15 bytes
        u.SetClientTypeText("Kestrova");
        u.SetVersion(12);
        u.SetReceiveGraphics(true);
        u.SetReceiveText(true);
        u.SetReceiveCursor(i % 3 == 0);
        u.SetPrivileged(i % 50 == 0);
        u.SetClientType(1);
    }
    return users;
}

std::vector<uint8_t> ExportAll(const std::vector<pUserAttrs>& users, int version) {
    size_t size = 0;
    for (const pUserAttrs& u : users) size += u.GetExportSize(version);
    std::vector<uint8_t> buf(size);
    ByteWriter w(buf.data(), buf.size());
    for (const pUserAttrs& u : users) u.Export(w, version);
    if (!w.ok()) std::abort();
    return buf;
}

void Report(benchmark::State& state, uint64_t allocs, size_t bytes) {
    const double iters = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["allocs"] = static_cast<double>(allocs) / iters / kRecords;
}

void BM_Export(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const std::vector<pUserAttrs> users = MakeUsers();
    size_t size = 0;
    for (const pUserAttrs& u : users) size += u.GetExportSize(version);
    std::vector<uint8_t> buf(size);
    const uint64_t before = g_allocs.load();
    for (auto _ : state) {
        ByteWriter w(buf.data(), buf.size());
        for (const pUserAttrs& u : users) {
            // As a packet writer does: size first, then write.
            benchmark::DoNotOptimize(u.GetExportSize(version));
            u.Export(w, version);
        }
        benchmark::DoNotOptimize(buf.data());
        if (!w.ok()) state.SkipWithError("short buffer");
    }
    Report(state, g_allocs.load() - before, size);
}

// Import into fresh records, as a packet decoder builds its list.
void BM_Import(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const std::vector<uint8_t> buf = ExportAll(MakeUsers(), version);
    std::vector<pUserAttrs> users;
    users.reserve(kRecords);
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        users.clear();
        state.ResumeTiming();
        const uint64_t before = g_allocs.load();
        ByteReader r(buf.data(), buf.size());
        for (int i = 0; i < kRecords; ++i) users.emplace_back(r, version);
        allocs += g_allocs.load() - before;
        if (!r.ok() || r.Remaining() != 0) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(users.data());
    }
    Report(state, allocs, buf.size());
}

// Import into the same records again (their node vectors are reused).
void BM_ImportReuse(benchmark::State& state) {
    const int version = static_cast<int>(state.range(0));
    const std::vector<uint8_t> buf = ExportAll(MakeUsers(), version);
    std::vector<pUserAttrs> users(kRecords);
    const uint64_t before = g_allocs.load();
    for (auto _ : state) {
        ByteReader r(buf.data(), buf.size());
        for (pUserAttrs& u : users) u.Import(r, version);
        if (!r.ok()) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(users.data());
    }
    Report(state, g_allocs.load() - before, buf.size());
}

// Copies into fresh records, as pUser takes its member's record.
void BM_Copy(benchmark::State& state) {
    const std::vector<pUserAttrs> users = MakeUsers();
    std::vector<pUserAttrs> copies;
    copies.reserve(kRecords);
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        copies.clear();
        state.ResumeTiming();
        const uint64_t before = g_allocs.load();
        for (const pUserAttrs& u : users) copies.emplace_back(u);
        allocs += g_allocs.load() - before;
        benchmark::DoNotOptimize(copies.data());
    }
    Report(state, allocs, 0);
}

void BM_Dump(benchmark::State& state) {
    const std::vector<pUserAttrs> users = MakeUsers();
    for (auto _ : state)
        for (const pUserAttrs& u : users) benchmark::DoNotOptimize(u.Dump());
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// LogDump with no sink on Dbg, as every packet dump runs in the program.
void BM_LogDumpNoSink(benchmark::State& state) {
    const std::vector<pUserAttrs> users = MakeUsers();
    const uint64_t before = g_allocs.load();
    for (auto _ : state)
        for (const pUserAttrs& u : users) u.LogDump();
    Report(state, g_allocs.load() - before, 0);
}

}  // namespace

BENCHMARK(BM_Export)->Arg(12)->Arg(10);
BENCHMARK(BM_Import)->Arg(12)->Arg(10);
BENCHMARK(BM_ImportReuse)->Arg(12)->Arg(10);
BENCHMARK(BM_Copy);
BENCHMARK(BM_Dump);
BENCHMARK(BM_LogDumpNoSink);

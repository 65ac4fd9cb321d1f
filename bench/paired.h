// Paired timing for benchmarks that compare our code with a baseline on a
// busy machine: the two run in turn, in short blocks, so both see the same
// load; the figure is the median over rounds of ours ÷ baseline thread CPU
// time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace paired {

inline double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <class F>
double Block(F& f, int calls) {
    const double start = ThreadSeconds();
    for (int i = 0; i < calls; ++i) f();
    return ThreadSeconds() - start;
}

// One benchmark iteration is one round: `calls` of ours, then `calls` of the
// baseline (the order swaps every round). Reports "ratio" (the median of
// the rounds), "ours_ns" and "base_ns" (medians per call).
template <class Ours, class Base>
void Run(benchmark::State& state, Ours ours, Base base, int calls = 2000) {
    // Warm both paths before the first round counts.
    Block(ours, calls);
    Block(base, calls);
    std::vector<double> ratios, oursNs, baseNs;
    bool oursFirst = true;
    for (auto _ : state) {
        double a, b;
        if (oursFirst) {
            a = Block(ours, calls);
            b = Block(base, calls);
        } else {
            b = Block(base, calls);
            a = Block(ours, calls);
        }
        oursFirst = !oursFirst;
        ratios.push_back(a / b);
        oursNs.push_back(a * 1e9 / calls);
        baseNs.push_back(b * 1e9 / calls);
    }
    auto median = [](std::vector<double>& v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["ours_ns"] = median(oursNs);
    state.counters["base_ns"] = median(baseNs);
}

}  // namespace paired

// The transfer unit: one BIG_PACKET with a 2048-byte chunk (2062 bytes on
// the wire), encoded and decoded, beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/paired.h"
#include "protocol/packets/ptransfer.h"

namespace {

constexpr size_t kChunk = 2048;

std::vector<uint8_t> ChunkBytes() {
    std::vector<uint8_t> bytes(kChunk);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

std::vector<uint8_t> EncodedFrame() {
    const std::vector<uint8_t> chunk = ChunkBytes();
    pBigPacket p(0x1234, static_cast<uint16_t>(chunk.size()), chunk.data());
    std::vector<uint8_t> frame(kMaxPacketSize);
    frame.resize(static_cast<size_t>(p.Write(frame.data(), frame.size(), 12)));
    return frame;
}

void BM_BigPacketEncode(benchmark::State& state) {
    const std::vector<uint8_t> chunk = ChunkBytes();
    const pBigPacket p(0x1234, static_cast<uint16_t>(chunk.size()), chunk.data());
    std::vector<uint8_t> out(kMaxPacketSize);
    int n = 0;
    for (auto _ : state) {
        n = p.GetSize(12);
        n = p.Write(out.data(), out.size(), 12);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}
BENCHMARK(BM_BigPacketEncode);

void BM_BigPacketDecode(benchmark::State& state) {
    const std::vector<uint8_t> frame = EncodedFrame();
    for (auto _ : state) {
        auto p = CreateBigPacket(frame.data(), frame.size(), 12);
        benchmark::DoNotOptimize(p.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_BigPacketDecode);

// The floor for both: a copy of the frame's bytes into a buffer that exists.
void BM_MemcpyFrame(benchmark::State& state) {
    const std::vector<uint8_t> frame = EncodedFrame();
    std::vector<uint8_t> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_MemcpyFrame);

// The floor of a decode that must own its chunk: one allocation and a copy.
void BM_AllocateAndCopyChunk(benchmark::State& state) {
    const std::vector<uint8_t> frame = EncodedFrame();
    for (auto _ : state) {
        std::vector<uint8_t> chunk(frame.begin() + 14, frame.end());
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_AllocateAndCopyChunk);

// The decode and its floor in turn; the ratio of their times.
void BM_BigPacketDecode_Paired(benchmark::State& state) {
    const std::vector<uint8_t> frame = EncodedFrame();
    paired::Run(
        state,
        [&] {
            auto p = CreateBigPacket(frame.data(), frame.size(), 12);
            benchmark::DoNotOptimize(p.get());
        },
        [&] {
            std::vector<uint8_t> chunk(frame.begin() + 14, frame.end());
            benchmark::DoNotOptimize(chunk.data());
        },
        500);
}
BENCHMARK(BM_BigPacketDecode_Paired)->Iterations(301);

// Eight chunks held at once, as a handler that keeps them would: the spare
// block serves one of them, the heap the rest; against eight allocations
// and copies.
void BM_BigPacketDecodeHeld_Paired(benchmark::State& state) {
    const std::vector<uint8_t> frame = EncodedFrame();
    constexpr int kHeld = 8;
    paired::Run(
        state,
        [&] {
            std::unique_ptr<pPacket> held[kHeld];
            for (auto& p : held) {
                p = CreateBigPacket(frame.data(), frame.size(), 12);
                benchmark::DoNotOptimize(p.get());
            }
        },
        [&] {
            std::vector<uint8_t> held[kHeld];
            for (auto& chunk : held) {
                chunk.assign(frame.begin() + 14, frame.end());
                benchmark::DoNotOptimize(chunk.data());
            }
        },
        100);
}
BENCHMARK(BM_BigPacketDecodeHeld_Paired)->Iterations(301);

}  // namespace

// A finished primitive to its packets and their bytes, and a received
// drawing packet back to a primitive: the two ends of every stroke.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QGuiApplication>

#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"
#include "protocol/packets/pdraw.h"

namespace {

constexpr int kVersion = 12;

// The drawing state builds fonts, which want the application object.
void NeedGui() {
    static int argc = 1;
    static char name[] = "bench_prim";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    gConfig::Instance();
}

// A wandering freehand stroke of the largest size.
void Stroke(gPrim& prim, int n) {
    for (int i = 0; i < n; ++i) prim.AddPoint(QPoint(100 + (i * 7) % 1700, 100 + (i * 13) % 900));
}

void BM_PencilToPackets(benchmark::State& state) {
    NeedGui();
    gPrPencil pencil;
    Stroke(pencil, gPrPencil::kCapacity);
    for (auto _ : state) {
        int packets = 0;
        for (int i = 0; i < pencil.GetPacketCount(); ++i) packets += pencil.CreatePacket(i) != nullptr;
        benchmark::DoNotOptimize(packets);
    }
    state.SetItemsProcessed(state.iterations() * gPrPencil::kCapacity);
}
BENCHMARK(BM_PencilToPackets);

// As the send queue does it: each packet written into the one block.
void BM_PencilToBytes(benchmark::State& state) {
    NeedGui();
    gPrPencil pencil;
    Stroke(pencil, gPrPencil::kCapacity);
    std::vector<uint8_t> block(kMaxPacketSize);
    for (auto _ : state) {
        size_t bytes = 0;
        for (int i = 0; i < pencil.GetPacketCount(); ++i)
            if (std::unique_ptr<pPacket> p = pencil.CreatePacket(i))
                bytes += size_t(p->Write(block.data(), block.size(), kVersion));
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * gPrPencil::kCapacity);
}
BENCHMARK(BM_PencilToBytes);

void BM_PrimFromPolylinePacket(benchmark::State& state) {
    NeedGui();
    std::vector<WirePoint> points(1024);
    for (size_t i = 0; i < points.size(); ++i) points[i] = WirePoint(int(i * 7 % 1700), int(i * 13 % 900));
    const pPolylinePacket packet(4, 3, 0, uint32_t(points.size()), points.data());
    for (auto _ : state) {
        std::unique_ptr<gPrim> prim = PrimFromPacket(packet, 10, 20);
        benchmark::DoNotOptimize(prim.get());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_PrimFromPolylinePacket);

}  // namespace

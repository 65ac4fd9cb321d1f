// From a finished primitive to its bytes on the loopback socket: the
// client's SendPackets, then idle passes (one queue entry written per pass)
// until the receiving end holds every byte. Reported per primitive: the
// idle passes it took and the microseconds.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QPoint>
#include <QTcpServer>
#include <QTcpSocket>

#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench_prim_to_socket";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: the benchmark library's exit path runs after main.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// A client joined to a channel where it may draw; no events are wanted.
class DrawingClient : public pClient {
public:
    DrawingClient() : pClient(nullptr) {}
    void Enter() {
        pChannelDesc desc;
        desc.Graph = 1;
        channels.push_back(std::make_unique<pChannel>(desc));
        currentChannel = channels.back().get();
        state.Set(pClientState::kConnected | pClientState::kJoined);
    }
};

struct Loopback {
    Loopback() {
        server.listen(QHostAddress::LocalHost, 0);
        client.Connect("127.0.0.1", server.serverPort(), 2000);
        while (!server.hasPendingConnections()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        peer.reset(server.nextPendingConnection());
        client.Enter();
    }
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    DrawingClient client;
};

// Bytes the primitive's packets take on the wire.
long WireBytes(const gPrim& prim) {
    long n = 0;
    for (int i = 0; i < prim.GetPacketCount(); ++i)
        if (auto p = prim.CreatePacket(i)) n += p->GetSize(pClient::kOwnProtocolVersion);
    return n;
}

void Run(benchmark::State& state, gPrim& prim) {
    EnsureApp();
    Loopback loop;
    const long bytes = WireBytes(prim);
    long passes = 0;
    double micros = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        loop.client.SendPackets(prim);
        long got = 0;
        while (got < bytes) {
            passes += loop.client.Pump();
            QCoreApplication::processEvents();
            got += loop.peer->readAll().size();
        }
        const double us = static_cast<double>(clock.nsecsElapsed()) / 1000.0;
        micros += us;
        state.SetIterationTime(us / 1e6);
    }
    state.counters["passes"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
    state.counters["us"] = benchmark::Counter(micros, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_LineToSocket(benchmark::State& state) {
    EnsureApp();
    gPrLine line(QPoint(10, 10), QPoint(200, 120));
    Run(state, line);
}
BENCHMARK(BM_LineToSocket)->UseManualTime();

// A full pencil-length polyline: eight packets of up to 1023 segments.
void BM_LongPolylineToSocket(benchmark::State& state) {
    EnsureApp();
    std::vector<QPoint> points;
    for (int i = 0; i < gPrPolyline::kCapacity; ++i) points.emplace_back(i % 1000, i / 10);
    gPrPolyline polyline(static_cast<int>(points.size()), points.data());
    Run(state, polyline);
}
BENCHMARK(BM_LongPolylineToSocket)->UseManualTime();

}  // namespace

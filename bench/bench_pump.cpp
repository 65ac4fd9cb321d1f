// The client's receive path over loopback: packets per second through the
// idle driver (one packet per pass), the pump alone on bytes already
// buffered, and the receive buffer on a burst. Baselines: a bare QTcpSocket
// reading the same bytes, and a plain copy of the burst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "bench/paired.h"
#include "protocol/client/pclient.h"
#include "protocol/client/ppumpdriver.h"
#include "protocol/packets/pdraw.h"
#include "tests/support/client/nullsink.h"

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench_pump";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the benchmark library's exit path runs after main.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Counts pointer packets and ends the waiting loop at the target.
class CountingClient : public pClient {
public:
    using pClient::pClient;
    int HandleMovePacket(pPacket&, int, int) override {
        if (++moves == target && loop) loop->quit();
        return 1;
    }
    long moves = 0;
    long target = 0;
    QEventLoop* loop = nullptr;
};

// `n` pointer packets back to back, 14 bytes each.
std::vector<uint8_t> MoveBurst(long n) {
    std::vector<uint8_t> bytes;
    uint8_t block[64];
    for (long i = 0; i < n; ++i) {
        const int len = pMovePacket(static_cast<int>(i % 1000), 7).Write(block, sizeof block, 12);
        bytes.insert(bytes.end(), block, block + len);
    }
    return bytes;
}

// The sending side: a listener and the one connection it accepted.
struct Peer {
    Peer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] { socket = server.nextPendingConnection(); });
    }
    void WaitAccepted() {
        while (!socket) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void Write(const std::vector<uint8_t>& bytes) {
        socket->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    QTcpServer server;
    QTcpSocket* socket = nullptr;
};

constexpr long kBurst = 10000;

// A client connected to a peer that sends it bursts.
struct Loopback {
    Loopback() : client(&sink) {
        client.Connect("127.0.0.1", peer.server.serverPort(), 2000);
        peer.WaitAccepted();
    }
    // Sends one burst and runs the event loop until the client has had it.
    void RunBurst() {
        QEventLoop loop;
        client.moves = 0;
        client.target = kBurst;
        client.loop = &loop;
        peer.Write(burst);
        loop.exec();
        client.loop = nullptr;
    }
    Peer peer;
    NullSink sink;
    CountingClient client;
    const std::vector<uint8_t> burst = MoveBurst(kBurst);
};

// The same for a bare socket that reads whatever arrives.
struct BareLoopback {
    BareLoopback() {
        socket.connectToHost(QHostAddress::LocalHost, peer.server.serverPort());
        peer.WaitAccepted();
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            got += static_cast<size_t>(socket.readAll().size());
            if (got >= burst.size() && loop) loop->quit();
        });
    }
    void RunBurst() {
        QEventLoop l;
        got = 0;
        loop = &l;
        peer.Write(burst);
        l.exec();
        loop = nullptr;
    }
    Peer peer;
    QTcpSocket socket;
    const std::vector<uint8_t> burst = MoveBurst(kBurst);
    size_t got = 0;
    QEventLoop* loop = nullptr;
};

void BM_PumpDriverLoopback(benchmark::State& state) {
    EnsureApp();
    Loopback lb;
    pPumpDriver driver(lb.client);
    for (auto _ : state) lb.RunBurst();
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(lb.burst.size()));
    state.counters["passes/packet"] =
        static_cast<double>(driver.GetPassCount()) / static_cast<double>(state.iterations() * kBurst);
}
BENCHMARK(BM_PumpDriverLoopback)->Unit(benchmark::kMillisecond);

void BM_BareSocketLoopback(benchmark::State& state) {
    EnsureApp();
    BareLoopback bare;
    for (auto _ : state) bare.RunBurst();
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bare.burst.size()));
}
BENCHMARK(BM_BareSocketLoopback)->Unit(benchmark::kMillisecond);

// The two above in turn on connections open side by side, so both see the
// same load. "ratio" is our rate ÷ the bare socket's (median of rounds,
// thread CPU time; "wall_ratio" the same by the wall clock).
void BM_PumpDriverVsBareSocket_Paired(benchmark::State& state) {
    EnsureApp();
    Loopback lb;
    pPumpDriver driver(lb.client);
    BareLoopback bareLb;
    auto ours = [&] { lb.RunBurst(); };
    auto bare = [&] { bareLb.RunBurst(); };
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    std::vector<double> ratios, wallRatios, oursMs, bareMs;
    bool oursFirst = true;
    for (auto _ : state) {
        double cpu[2], wall[2];
        for (int k = 0; k < 2; ++k) {
            const bool runOurs = (k == 0) == oursFirst;
            const double c0 = paired::ThreadSeconds();
            const auto w0 = Clock::now();
            if (runOurs)
                ours();
            else
                bare();
            cpu[runOurs ? 0 : 1] = paired::ThreadSeconds() - c0;
            wall[runOurs ? 0 : 1] = seconds(w0, Clock::now());
        }
        oursFirst = !oursFirst;
        ratios.push_back(cpu[1] / cpu[0]);
        wallRatios.push_back(wall[1] / wall[0]);
        oursMs.push_back(cpu[0] * 1e3);
        bareMs.push_back(cpu[1] * 1e3);
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["ratio"] = median(ratios);
    state.counters["wall_ratio"] = median(wallRatios);
    state.counters["ours_ms"] = median(oursMs);
    state.counters["bare_ms"] = median(bareMs);
}
BENCHMARK(BM_PumpDriverVsBareSocket_Paired)->Iterations(201)->Unit(benchmark::kMillisecond);

// The pump alone: every byte of the burst is in the client's buffer before
// the clock runs.
void BM_PumpBuffered(benchmark::State& state) {
    EnsureApp();
    Loopback lb;
    auto& [peer, sink, client, burst] = lb;
    for (auto _ : state) {
        state.PauseTiming();
        peer.Write(burst);
        uint8_t none;
        while (client.GetBufferedCount() < burst.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            client.Read(&none, 0, pConnection::kReadPeek);  // pulls in what the socket holds
        }
        client.moves = 0;
        state.ResumeTiming();
        while (client.Pump()) {
        }
        benchmark::DoNotOptimize(client.moves);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PumpBuffered)->Unit(benchmark::kMillisecond);

// A burst moves into the buffer in receive-sized pieces and is framed out
// one packet at a time, as the pump does.
template <class Reader>
void FrameBurst(Reader& r, const std::vector<uint8_t>& burst) {
    for (size_t at = 0; at < burst.size(); at += pConnection::kReceiveChunk) {
        const size_t n = std::min(pConnection::kReceiveChunk, burst.size() - at);
        r.Append(burst.data() + at, n);
    }
    uint8_t frame[64];
    while (r.GetCount() >= 2) {
        uint8_t head[2];
        r.Peek(head, 2);
        const size_t len = static_cast<size_t>(SignMagnitudeWord().FromBytes(head[0], head[1]).ToUnsigned());
        r.Take(frame, len);
        benchmark::DoNotOptimize(frame[2]);
    }
}

void BM_ReaderBurst(benchmark::State& state) {
    const auto burst = MoveBurst(state.range(0));
    for (auto _ : state) {
        BufferedSocketReader r(pConnection::kReaderCapacity);
        FrameBurst(r, burst);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(burst.size()));
}
BENCHMARK(BM_ReaderBurst)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// For scale: the buffer as first written, moving the rest to the front on
// every take. Quadratic in the burst.
class MoveToFrontReader {
public:
    void Append(const uint8_t* b, size_t n) { data_.insert(data_.end(), b, b + n); }
    size_t GetCount() const { return data_.size(); }
    size_t Peek(uint8_t* out, size_t n) const {
        n = std::min(n, data_.size());
        std::memcpy(out, data_.data(), n);
        return n;
    }
    size_t Take(uint8_t* out, size_t n) {
        n = Peek(out, n);
        std::memmove(data_.data(), data_.data() + n, data_.size() - n);
        data_.resize(data_.size() - n);
        return n;
    }

private:
    std::vector<uint8_t> data_;
};

void BM_ReaderBurstMoveToFront(benchmark::State& state) {
    const auto burst = MoveBurst(state.range(0));
    for (auto _ : state) {
        MoveToFrontReader r;
        FrameBurst(r, burst);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(burst.size()));
}
BENCHMARK(BM_ReaderBurstMoveToFront)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_CopyBurst(benchmark::State& state) {
    const auto burst = MoveBurst(state.range(0));
    std::vector<uint8_t> copy(burst.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), burst.data(), burst.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(burst.size()));
}
BENCHMARK(BM_CopyBurst)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

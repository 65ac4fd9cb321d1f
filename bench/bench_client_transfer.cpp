// The client's transfers and record handling: a 50 MB file up to the
// loopback server and down to another member, against a bare QTcpSocket
// moving the same bytes; applying a join reply with a full packet of member
// records; received drawing packets from the socket to primitives drawn.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"
#include "protocol/client/ppumpdriver.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/ptransfer.h"
#include "tests/support/client/loopserver.h"
#include "tests/support/client/nullsink.h"
#include "tests/support/client/recordingsink.h"

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "bench_client_transfer";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

constexpr size_t kFileBytes = 50u << 20;

long MaxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The clients pump from the idle driver, as in the application.
bool PumpAll(std::initializer_list<pClient*> clients, const std::function<bool()>& done, int ms) {
    std::vector<std::unique_ptr<pPumpDriver>> drivers;
    for (pClient* c : clients) drivers.push_back(std::make_unique<pPumpDriver>(*c));
    return RunUntil(done, ms);
}

std::unique_ptr<pClient> Joined(LoopServer& server, const char* nick, ClientEventSink& sink,
                                std::initializer_list<pClient*> others) {
    auto c = std::make_unique<pClient>(&sink);
    c->SetNick(nick);
    c->Connect(pServerAttr("127.0.0.1", server.Port()), nullptr, "lobby", nullptr);
    pClient* raw = c.get();
    RunUntil(
        [&] {
            raw->Pump();
            for (pClient* o : others) o->Pump();
            return raw->CopyState().IsJoined();
        },
        5000);
    return c;
}

// Answers the save question and counts what the legs wait for. A recording
// sink would keep a line per chunk and be searched on every poll, so the
// run would time the recorder.
class TransferSink : public NullSink {
public:
    int AskSaveFile(pUser*, long, std::string& path, int&) override {
        path = savePath;
        return 1;
    }
    void OnTransferDone(pFile*) override { ++done; }
    std::string savePath;
    int done = 0;
};

// The file up from alice and down to bob, each leg timed.
void BM_FileUpAndDown(benchmark::State& state) {
    EnsureApp();
    QTemporaryDir dir;
    const std::string source = dir.filePath("up.bin").toStdString();
    const std::string target = dir.filePath("down.bin").toStdString();
    {
        std::vector<char> bytes(kFileBytes);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + (i >> 11));
        std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (auto _ : state) {
        LoopServer server;
        pChannelDesc lobby;
        lobby.Name = StringItem("lobby");
        lobby.Txt = lobby.Graph = lobby.Cursors = 1;
        server.channels.push_back(lobby);
        TransferSink aliceSink, bobSink;
        bobSink.savePath = target;
        server.keepReceived = false;
        auto alice = Joined(server, "alice", aliceSink, {});
        auto bob = Joined(server, "bob", bobSink, {alice.get()});
        const long rssBefore = MaxRssKb();

        QElapsedTimer clock;
        clock.start();
        alice->SendFile(source.c_str(), "", "");
        PumpAll({alice.get(), bob.get()}, [&] { return bob->GetFiles().GetCount() == 1; }, 600000);
        const double up = static_cast<double>(clock.nsecsElapsed()) / 1e9;

        bobSink.done = 0;
        clock.restart();
        bob->DownloadFile(bob->GetFiles().GetAt(0)->GetId(), 0);
        PumpAll({alice.get(), bob.get()}, [&] { return bobSink.done == 1; }, 600000);
        const double down = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(up + down);
        state.counters["up_MBps"] = static_cast<double>(kFileBytes) / up / 1e6;
        state.counters["down_MBps"] = static_cast<double>(kFileBytes) / down / 1e6;
        // The server holds the whole file itself; the clients stream it.
        state.counters["rss_growth_MB"] = static_cast<double>(MaxRssKb() - rssBefore) / 1024.0;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * kFileBytes));
}
BENCHMARK(BM_FileUpAndDown)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Two bare sockets connected over loopback.
struct BarePair {
    BarePair() {
        listener.listen(QHostAddress::LocalHost, 0);
        near.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        RunUntil([&] { return listener.hasPendingConnections(); }, 5000);
        far = listener.nextPendingConnection();
        clock.start();
    }
    // Counts in `got` what reaches the far end, until disconnected.
    QMetaObject::Connection CountArrivals(size_t& got) {
        return QObject::connect(far, &QTcpSocket::readyRead, [this, &got] { got += static_cast<size_t>(far->readAll().size()); });
    }
    double Seconds() const { return static_cast<double>(clock.nsecsElapsed()) / 1e9; }
    QTcpServer listener;
    QTcpSocket near;
    QTcpSocket* far = nullptr;
    QElapsedTimer clock;
};

// The same bytes twice over a bare loopback connection, in 64 KiB writes.
void BM_BareSocketSameBytes(benchmark::State& state) {
    EnsureApp();
    std::vector<char> block(64 * 1024, 'x');
    for (auto _ : state) {
        BarePair pair;
        QTcpSocket& sender = pair.near;
        size_t got = 0, sent = 0;
        pair.CountArrivals(got);
        while (got < 2 * kFileBytes) {
            if (sent < 2 * kFileBytes && sender.bytesToWrite() < 1 << 20) {
                sender.write(block.data(), static_cast<qint64>(block.size()));
                sent += block.size();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        state.SetIterationTime(pair.Seconds());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * kFileBytes));
}
BENCHMARK(BM_BareSocketSameBytes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same bytes in the protocol's own pattern over a bare loopback
// connection: up, one flushed write per chunk frame; down, each chunk frame
// sent only when the receiver's acknowledgement of the one before has
// arrived. What no client speaking this protocol can go below.
void BM_BareSocketSameChunks(benchmark::State& state) {
    EnsureApp();
    uint8_t probe[kMaxPacketSize];
    const size_t kFrame = static_cast<size_t>(pBigPacket(1, 2048, probe).Write(probe, sizeof probe, 12));
    const size_t kAck = static_cast<size_t>(pAckPacket(1).Write(probe, sizeof probe, 12));
    const size_t frames = (kFileBytes + 2047) / 2048;
    std::vector<char> frame(kFrame, 'x'), ack(kAck, 'a');
    for (auto _ : state) {
        BarePair pair;
        QTcpSocket& client = pair.near;
        QTcpSocket* server = pair.far;
        size_t got = 0;
        auto up = pair.CountArrivals(got);
        for (size_t i = 0; i < frames; ++i) {
            client.write(frame.data(), static_cast<qint64>(kFrame));
            client.flush();
            // The receiver reads only when the kernel will not take more.
            while (client.bytesToWrite() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        while (got < frames * kFrame) QCoreApplication::processEvents(QEventLoop::AllEvents);
        QObject::disconnect(up);
        const double upSeconds = pair.Seconds();
        size_t sent = 1, acks = 0, held = 0, ackBytes = 0;
        server->write(frame.data(), static_cast<qint64>(kFrame));
        QObject::connect(&client, &QTcpSocket::readyRead, [&] {
            held += static_cast<size_t>(client.readAll().size());
            for (; held >= kFrame; held -= kFrame) {
                client.write(ack.data(), static_cast<qint64>(kAck));
                client.flush();
            }
        });
        QObject::connect(server, &QTcpSocket::readyRead, [&] {
            ackBytes += static_cast<size_t>(server->readAll().size());
            for (; ackBytes >= kAck; ackBytes -= kAck, ++acks)
                if (sent < frames) {
                    server->write(frame.data(), static_cast<qint64>(kFrame));
                    ++sent;
                }
        });
        while (acks < frames) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double seconds = pair.Seconds();
        state.SetIterationTime(seconds);
        state.counters["up_MBps"] = static_cast<double>(kFileBytes) / upSeconds / 1e6;
        state.counters["down_MBps"] = static_cast<double>(kFileBytes) / (seconds - upSeconds) / 1e6;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(2 * kFileBytes));
}
BENCHMARK(BM_BareSocketSameChunks)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reaches the join reply and the own leave without a server.
class JoinClient : public pClient {
public:
    using pClient::pClient;
    void Prepare() {
        state.Set(pClientState::kConnected);
        pChannelDesc lobby;
        lobby.Name = StringItem("lobby");
        channels.push_back(std::make_unique<pChannel>(lobby));
    }
    using pClient::OnJoined;
};

void BM_ApplyJoinReply(benchmark::State& state) {
    EnsureApp();
    std::vector<pUserAttrs> members;
    for (int i = 0;; ++i) {
        pUserAttrs u;
        u.SetNick("member" + std::to_string(i) + "_nick_");
        u.SetRealName("Real Name Of Member " + std::to_string(i));
        u.SetEmail("member" + std::to_string(i) + "@example.org");
        u.SetClientTypeText("client 12.0");
        u.SetReceiveGraphics(true);
        u.SetVersion(12);
        members.push_back(u);
        if (static_cast<size_t>(pAckJoinPacket(1, members, {}).GetSize(12)) > pClient::kWriteBlockSize - 200) {
            members.pop_back();
            break;
        }
    }
    const pAckJoinPacket reply(1, members, {});
    RecordingSink sink;
    JoinClient client(nullptr);
    client.SetNick("alice");
    client.Prepare();
    for (auto _ : state) {
        client.OnJoined("lobby", reply);
        state.PauseTiming();
        client.OnUserLeft("alice");
        state.ResumeTiming();
    }
    state.counters["members"] = static_cast<double>(members.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(members.size()));
}
BENCHMARK(BM_ApplyJoinReply)->Unit(benchmark::kMicrosecond);

// Draws every primitive it is given on a board.
class DrawingSink : public RecordingSink {
public:
    DrawingSink() : board(800, 600, QImage::Format_RGB32) { board.fill(Qt::white); }
    void OnRemotePrimitive(pUser*, gPrim* prim, int) override {
        QPainter painter(&board);
        prim->Draw(painter, false);
        ++drawn;
    }
    QImage board;
    long drawn = 0;
};

void BM_ReceivedDrawingToPrimitivesDrawn(benchmark::State& state) {
    EnsureApp();
    constexpr long kPackets = 10000;
    LoopServer server;
    pChannelDesc lobby;
    lobby.Name = StringItem("lobby");
    lobby.Txt = lobby.Graph = lobby.Cursors = 1;
    server.channels.push_back(lobby);
    DrawingSink sink;
    RecordingSink otherSink;
    auto alice = Joined(server, "alice", sink, {});
    auto bob = Joined(server, "bob", otherSink, {alice.get()});
    // bob's lines as the server relays them to alice.
    std::vector<uint8_t> burst;
    for (long i = 0; i < kPackets; ++i) {
        pLinePacket line(static_cast<uint8_t>(i % 16), 1, 0, WirePoint(static_cast<int>(i % 800), 10),
                         WirePoint(static_cast<int>((i * 7) % 800), 590));
        line.SetFrom("bob");
        uint8_t block[128];
        const int n = line.Write(block, sizeof block, 12);
        burst.insert(burst.end(), block, block + n);
    }
    LoopServer::Session* toAlice = nullptr;
    for (size_t i = 0; i < server.SessionCount(); ++i)
        if (server.SessionAt(i)->Nick() == "alice") toAlice = server.SessionAt(i);
    for (auto _ : state) {
        sink.drawn = 0;
        toAlice->SendRaw(burst);
        PumpAll({alice.get()}, [&] { return sink.drawn == kPackets; }, 60000);
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_ReceivedDrawingToPrimitivesDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

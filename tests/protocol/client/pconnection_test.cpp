/*
 * Tests the receive buffer by itself, then the connection against a plain TCP peer on the loopback
 * address. Client and peer live in one thread, so the peer can act only while an event loop runs.
 * Connecting, sending and a blocking read run such a loop as they wait, and the tests use timers
 * to write, close or reconnect from inside it. A recording subclass notes when blocking begins and
 * ends and when the peer closes, and most tests compare that order. The fixture has connected and
 * emptied this record before a test body starts.
 */
#include "protocol/client/pconnection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/client/loopserver.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// ---------------------------------------------------------------------------
// The receive buffer

TEST(BufferedSocketReader, CapacityIsAtLeastTheMinimum) {
    // 10 is raised to the minimum of 512 bytes, while a larger request is kept as it is.
    EXPECT_EQ(BufferedSocketReader(10).GetCapacity(), 512u);
    EXPECT_EQ(BufferedSocketReader(0x7000).GetCapacity(), 0x7000u);
}

TEST(BufferedSocketReader, PeekLeavesTheBytesAndTakeRemovesThem) {
    BufferedSocketReader r(512);
    // The vector from Bytes lives only until the end of this statement, so the buffer has to keep
    // its own copy of the five bytes.
    r.Append(Bytes("abcde").data(), 5);
    uint8_t out[16] = {};
    EXPECT_EQ(r.Peek(out, 16), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 5), "abcde");
    EXPECT_EQ(r.GetCount(), 5u);
    // Cleared so that the next comparison cannot succeed on bytes left behind by the peek.
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(r.Take(out, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "ab");
    // Asking for more than is held gives what is there: after "ab" was taken, 3 of the 16.
    EXPECT_EQ(r.Take(out, 16), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "cde");
    EXPECT_EQ(r.GetCount(), 0u);
    EXPECT_EQ(r.Take(out, 16), 0u);
}

TEST(BufferedSocketReader, GrowsToExactlyWhatIsHeldPlusTheFillAndNeverShrinks) {
    BufferedSocketReader r(512);
    std::vector<uint8_t> block(500, 'x');
    r.Append(block.data(), block.size());
    EXPECT_EQ(r.GetCapacity(), 512u);
    // 500 held and 100 new bytes need 600, more than 512, and the capacity becomes exactly 600.
    r.Append(block.data(), 100);
    EXPECT_EQ(r.GetCapacity(), 600u);
    uint8_t sink[600];
    r.Take(sink, 600);
    // The buffer was emptied before this, and ten bytes would fit the first capacity easily. It
    // stays at 600 nevertheless.
    r.Append(block.data(), 10);
    EXPECT_EQ(r.GetCapacity(), 600u);
}

TEST(BufferedSocketReader, PastTheGrowthStepAWholeBurstGrowsGeometricallyAndKeepsItsOrder) {
    // A burst appended whole in receive-sized pieces: the capacity at least
    // doubles on each growth, so there are only a handful of copies.
    BufferedSocketReader r(pConnection::kReaderCapacity);
    std::vector<uint8_t> in;
    size_t growths = 0, last = r.GetCapacity();
    for (int piece = 0; piece < 64; ++piece) {
        std::vector<uint8_t> chunk(pConnection::kReceiveChunk);
        // Each piece starts its pattern one value higher, so pieces that were swapped or repeated
        // would not compare equal at the end.
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 3 + piece);
        r.Append(chunk.data(), chunk.size());
        in.insert(in.end(), chunk.begin(), chunk.end());
        if (r.GetCapacity() != last) {
            // Checked at every growth: at least twice the capacity before it. Six such steps
            // already multiply the first capacity by 64, which bounds the number of copies.
            EXPECT_GE(r.GetCapacity(), 2 * last);
            last = r.GetCapacity();
            ++growths;
        }
    }
    EXPECT_LE(growths, 6u);
    std::vector<uint8_t> out(r.GetCount());
    EXPECT_EQ(r.Take(out.data(), out.size()), in.size());
    EXPECT_EQ(out, in);
}

TEST(BufferedSocketReader, KeepsArrivalOrderWhileTakingAndFillingInTurn) {
    // Takes and fills that wrap past the capacity many times over: the
    // bytes must come out exactly as they went in.
    BufferedSocketReader r(512);
    std::vector<uint8_t> in, out;
    uint8_t next = 0;
    size_t mostNeeded = 0;
    for (int round = 0; round < 200; ++round) {
        // Fills are 37 to 126 bytes and takes 25 to 124, so the 128-byte array below is large
        // enough. Over the first 90 rounds each fill is 12 bytes larger than its take, which
        // leaves 1,080 bytes held and forces the buffer to grow as well as wrap.
        std::vector<uint8_t> chunk(37 + round % 90);
        for (auto& b : chunk) b = next++;
        // Measured before the fill, when the new bytes come on top of all that is still held. The
        // peak comes in round 179, with 2,038 held and 126 new: 2,164 bytes.
        mostNeeded = std::max(mostNeeded, r.GetCount() + chunk.size());
        r.Append(chunk.data(), chunk.size());
        in.insert(in.end(), chunk.begin(), chunk.end());
        uint8_t buf[128];
        const size_t got = r.Take(buf, 25 + round % 100);
        out.insert(out.end(), buf, buf + got);
    }
    std::vector<uint8_t> rest(r.GetCount());
    r.Take(rest.data(), rest.size());
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, in);
    // At these sizes the buffer grows to the exact need and no further, so its final capacity
    // equals the peak.
    EXPECT_EQ(r.GetCapacity(), std::max<size_t>(512, mostNeeded));
}

// ---------------------------------------------------------------------------
// The connection against a bare peer

// Records the notifications in order.
class RecordingConnection : public pConnection {
public:
    std::vector<std::string> events;
    // Lets a test act at the moment a blocking call starts, before it waits for anything.
    std::function<void()> onBlockingBegin;
    void OnBlockingBegin() override {
        // Recorded before the hook runs, so the entry stands first even if the hook closes the
        // connection.
        events.push_back("begin");
        if (onBlockingBegin) onBlockingBegin();
    }
    void OnBlockingEnd() override { events.push_back("end"); }
    void OnClose() override {
        // A close delivered in the middle of a blocking call gets a name of its own. No test
        // expects that name, so a close handled too early breaks the comparison.
        events.push_back(IsBlocking() ? "close-while-blocking" : "close");
        pConnection::OnClose();
    }
};

class BarePeer {
public:
    BarePeer() {
        // Port 0 lets the system choose a free port, which Port() then returns. Test runs cannot
        // collide on a fixed number.
        server.listen(QHostAddress::LocalHost, 0);
        // The lambda keeps `this`, so the object must stay where it was built. A further
        // connection replaces the pointer with the newer socket.
        QObject::connect(&server, &QTcpServer::newConnection, [this] { socket = server.nextPendingConnection(); });
    }
    uint16_t Port() const { return server.serverPort(); }
    bool WaitAccepted() { return RunUntil([&] { return socket != nullptr; }); }
    void Write(const std::string& s) {
        socket->write(s.data(), static_cast<qint64>(s.size()));
        // Hands the bytes to the system at once, without waiting for the next turn of the event
        // loop.
        socket->flush();
    }

    QTcpServer server;
    // Belongs to the server, which deletes it as its child. It is null until the first connection
    // has been accepted.
    QTcpSocket* socket = nullptr;
};

class ConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(connection.Connect("127.0.0.1", peer.Port(), 500), 1);
        // Connect can succeed before the peer's newConnection signal has been delivered, and tests
        // use the peer's socket directly.
        ASSERT_TRUE(peer.WaitAccepted());
        // Drops the begin and end of the connect itself, so that each test sees only its own
        // events.
        connection.events.clear();
    }
    bool WaitBuffered(size_t n) {
        return RunUntil([&] { return connection.GetBufferedCount() >= n; });
    }

    // Declared before the connection, so that the connection is destroyed first and the peer is
    // still there at that moment.
    BarePeer peer;
    RecordingConnection connection;
};

TEST_F(ConnectionTest, OpenUntilClosedAndEmptyAfterwards) {
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_TRUE(connection.IsReadable());
    EXPECT_EQ(connection.GetWaitPeriod(), 500);
    peer.Write("abc");
    ASSERT_TRUE(WaitBuffered(3));
    // Closing also discards the three bytes that had arrived but were not read.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.IsReadable());
    EXPECT_EQ(connection.GetBufferedCount(), 0u);
    uint8_t out[8];
    // Each of the three read modes must return 0 at once. The blocking one may not wait for bytes
    // that can no longer come.
    for (int mode : {0, 1, 2}) EXPECT_EQ(connection.Read(out, 3, mode), 0u) << mode;
    EXPECT_EQ(connection.Send("x", 1), 0);
}

TEST_F(ConnectionTest, PeekLargerThanHeldDeliversWhatIsThereAndTakeEmpties) {
    peer.Write("hello");
    ASSERT_TRUE(WaitBuffered(5));
    char out[16] = {};
    EXPECT_EQ(connection.Read(out, 16, pConnection::kReadPeek), 5u);
    EXPECT_EQ(connection.GetBufferedCount(), 5u);
    // The arrays start as zeros, so what was read ends in a zero and can be compared as a string.
    char again[16] = {};
    EXPECT_EQ(connection.Read(again, 16, pConnection::kReadTake), 5u);
    EXPECT_STREQ(again, "hello");
    EXPECT_STREQ(out, again);
    EXPECT_EQ(connection.GetBufferedCount(), 0u);
}

TEST_F(ConnectionTest, BytesOfTwoNotificationsQueueInArrivalOrder) {
    peer.Write("ab");
    // Waiting here makes sure that the two writes arrive as separate notifications and are not
    // merged into one.
    ASSERT_TRUE(WaitBuffered(2));
    peer.Write("cde");
    ASSERT_TRUE(WaitBuffered(5));
    char out[8] = {};
    EXPECT_EQ(connection.Read(out, 8, pConnection::kReadTake), 5u);
    EXPECT_STREQ(out, "abcde");
    // Every move into the buffer is announced as a blocking call.
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "end", "begin", "end"}));
}

TEST_F(ConnectionTest, BlockingTakeWaitsForTheRestWhileTimersRun) {
    peer.Write("abc");
    ASSERT_TRUE(WaitBuffered(3));
    // The arrival of the first three bytes was announced too. Clearing leaves only the events of
    // the blocking read.
    connection.events.clear();
    bool fired = false;
    QTimer::singleShot(30, [&] {
        fired = true;
        connection.events.push_back("timer");
        peer.Write("de");
    });
    char out[8] = {};
    // Three bytes are held and five are wanted, so the read waits for two more. The timer that
    // writes them can fire only if the wait keeps the event loop running.
    EXPECT_EQ(connection.Read(out, 5, pConnection::kReadTakeAndBlock), 5u);
    EXPECT_TRUE(fired);
    EXPECT_STREQ(out, "abcde");
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "timer", "end"}));
}

TEST_F(ConnectionTest, ThePeerClosingDuringABlockingCallIsHandledWhenItReturns) {
    QTimer::singleShot(30, [&] {
        peer.Write("ab");
        peer.socket->disconnectFromHost();
    });
    char out[8] = {};
    // Starts as true, so the check below fails if the hook was never called.
    bool readableInside = true;
    // While a blocking call runs, the connection counts as neither readable nor open, which keeps
    // others from starting a second operation on it.
    connection.onBlockingBegin = [&] { readableInside = connection.IsReadable() || connection.IsOpen(); };
    // Five bytes are wanted, but the peer closes after two. The read returns those two instead of
    // waiting on.
    EXPECT_EQ(connection.Read(out, 5, pConnection::kReadTakeAndBlock), 2u);
    EXPECT_FALSE(readableInside);
    // The close is still pending when the read returns and is handled by the event loop
    // afterwards. That is why the record ends in a plain "close" after "end".
    ASSERT_TRUE(RunUntil([&] { return !connection.IsOpen(); }, 1000));
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "end", "close"}));
}

TEST_F(ConnectionTest, ASendReturnsOnlyOnceThePeerHasTakenTheBytes) {
    // The peer does not read at first: the send must wait, keep timers
    // running, and finish once the peer reads.
    peer.socket->setReadBufferSize(4096);
    std::vector<uint8_t> big(32 << 20, 0x5A);
    size_t peerGot = 0;
    bool timerInside = false;
    QTimer::singleShot(50, [&] {
        timerInside = connection.IsBlocking();
        // 0 removes the limit, so the peer's socket may take in everything again.
        peer.socket->setReadBufferSize(0);
        QObject::connect(peer.socket, &QTcpSocket::readyRead, [&] { peerGot += peer.socket->readAll().size(); });
        // What is already in the buffer may not raise another readyRead, so it is read once by
        // hand. Without this the flow might never start again.
        peerGot += peer.socket->readAll().size();
    });
    EXPECT_EQ(connection.Send(big.data(), big.size()), 1);
    EXPECT_TRUE(timerInside);
    EXPECT_TRUE(RunUntil([&] { return peerGot == big.size(); }));
}

TEST_F(ConnectionTest, OurOwnCloseIsNeverTakenForThePeers) {
    // Closed from a timer while a send waits, and once more afterwards.
    peer.socket->setReadBufferSize(4096);
    std::vector<uint8_t> big(32 << 20, 1);
    QTimer::singleShot(30, [&] { connection.Close(); });
    // The close from the timer ends the wait, and the send reports failure because the data did
    // not all go out.
    EXPECT_EQ(connection.Send(big.data(), big.size()), 0);
    peer.socket->setReadBufferSize(0);
    // The peer must read away what had reached it before its socket gets to see the end of the
    // connection, hence the read on every turn.
    EXPECT_TRUE(RunUntil([&] {
        peer.socket->readAll();
        return peer.socket->state() == QAbstractSocket::UnconnectedState;
    }));
    RunFor(30);
    // Our own close is not notified, either during the send or in the 30 ms after it.
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(ConnectionTest, AnOwnerThatClosesAsABlockingCallBeginsEndsTheCall) {
    connection.onBlockingBegin = [&] { connection.Close(); };
    // The hook closes the connection before a byte is sent. The call must notice this after the
    // notification and give up.
    EXPECT_EQ(connection.Send("abc", 3), 0);
    // The same hook also ends a new connect attempt, which returns 0 and has to reset the shared
    // in-progress flag.
    EXPECT_EQ(connection.Connect("127.0.0.1", peer.Port(), 500), 0);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(pConnection::IsConnectInProgress());
    connection.onBlockingBegin = nullptr;
    // The same object can connect again once the hook is gone, so the aborted attempts left
    // nothing behind that blocks it.
    EXPECT_EQ(connection.Connect("127.0.0.1", peer.Port(), 500), 1);
}

TEST(Connection, AConnectThatFailsLeavesEverythingClosed) {
    quint16 port;
    {
        // The probe is given a free port and releases it at the end of the block, so the connect
        // below finds nobody listening there.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    RecordingConnection connection;
    EXPECT_EQ(connection.Connect("127.0.0.1", port, 500), 0);
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_FALSE(connection.IsReadable());
    EXPECT_FALSE(pConnection::IsConnectInProgress());
    // The 500 that was passed is not kept after a failure. The wait period is back at 0.
    EXPECT_EQ(connection.GetWaitPeriod(), 0);
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "end"}));
}

TEST(Connection, TimersFireDuringABlockingConnectAndACloseEndsIt) {
    StalledListener stalled;
    RecordingConnection connection;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Only the first tick is recorded, so the expected list does not depend on how many ticks
        // follow.
        if (++ticks == 1) connection.events.push_back("tick");
        // The fifth tick comes after about 50 ms, long before the limit of 2000, so it is the
        // close and not the timeout that ends the connect.
        if (ticks == 5) connection.Close();
    });
    bool flagInside = false;
    connection.onBlockingBegin = [&] {
        // Started from the hook, so every tick counted falls within the blocking connect.
        tick.start();
        flagInside = pConnection::IsConnectInProgress();
    };
    EXPECT_EQ(connection.Connect("127.0.0.1", stalled.Port(), 2000), 0);
    EXPECT_TRUE(flagInside);
    EXPECT_GE(ticks, 5);
    EXPECT_FALSE(pConnection::IsConnectInProgress());
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(connection.events, (std::vector<std::string>{"begin", "tick", "end"}));
}

TEST(Connection, AConnectSupersededByAnotherDuringItsWaitLeavesTheNewOneOpen) {
    StalledListener stalled;
    BarePeer peer;
    RecordingConnection connection;
    // -1 tells an inner connect that never ran from one that ran and returned 0.
    int inner = -1;
    // Runs inside the wait of the outer connect and uses the same object. The outer call then has
    // to return 0 without closing the connection the inner one has made.
    QTimer::singleShot(20, [&] { inner = connection.Connect("127.0.0.1", peer.Port(), 500); });
    EXPECT_EQ(connection.Connect("127.0.0.1", stalled.Port(), 2000), 0);
    EXPECT_EQ(inner, 1);
    EXPECT_TRUE(connection.IsOpen());
    ASSERT_TRUE(peer.WaitAccepted());
    // Sends through the surviving connection to show that it really works and does not merely
    // claim to be open.
    connection.Send("ok", 2);
    EXPECT_TRUE(RunUntil([&] { return peer.socket->bytesAvailable() == 2; }));
}

TEST(ConnectionDeathTest, DestroyedInsideItsOwnBlockingConnectEndsTheProcessQuietly) {
    // In this style the child process runs the test binary afresh instead of going on from a fork
    // in the middle of the run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Deleting the object from a timer while its connect waits must end the process with code 0.
    // Code 3 is reached only if the connect returns to its caller, and then the test fails.
    EXPECT_EXIT(
        {
            StalledListener stalled;
            auto* connection = new RecordingConnection;
            QTimer::singleShot(20, [&] { delete connection; });
            connection->Connect("127.0.0.1", stalled.Port(), 2000);
            std::_Exit(3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace

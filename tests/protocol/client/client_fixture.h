// A client whose family handlers record what reached them, with the state
// a test needs to set, and a fixture that connects it to the loopback
// server.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include "protocol/client/pclient.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pcontrol.h"
#include "tests/support/client/loopserver.h"
#include "tests/support/client/recordingsink.h"

// A queue entry of a given level and sequencer that takes the replies
// naming its sequencer. Replies are counted in `*replies`, which outlives
// the entry; OnReply answers `done`.
class ReplyEntry : public pPacketHandleBase {
public:
    ReplyEntry(int level, uint32_t seq = 0, int* replies = nullptr, int done = 1)
        : level_(level), seq_(seq), replies_(replies), done_(done) {}
    int GetFamily() const override { return 0; }
    int GetType() const override { return 0; }
    uint32_t GetSequencer() const override { return seq_; }
    int GetLevel() const override { return level_; }
    int MatchesReply(const pPacket& reply) const override {
        auto* r = dynamic_cast<const pReplyPacket*>(&reply);
        return r && r->GetAckSequencer() == seq_;
    }
    int OnReply(pPacket&) override {
        if (replies_) ++*replies_;
        if (onReply) onReply();
        return done_;
    }
    std::function<void()> onReply;

private:
    int level_;
    uint32_t seq_;
    int* replies_;
    int done_;
};

class TestClient : public pClient {
public:
    struct Handled {
        int family;
        int type;
        uint32_t receivedSequencer;
        int dx;
        int dy;
    };

    using pClient::pClient;

    std::vector<Handled> handled;
    // Runs inside the handler, after the packet was recorded.
    std::function<void(pPacket&)> onHandle;

    void SetState(uint32_t flags) {
        state.ClearAll();
        state.Set(flags);
    }
    void SetPeerVersion(int version) { peerVersion = version; }
    void SetServerInfoFlag1(bool on) { serverInfo.SetFlag1(on); }
    // Privilege only ever comes from the server.
    void SetPrivileged(bool on) { ownAttrs.SetPrivileged(on); }
    // Joins a channel of the given description.
    void EnterChannel(const pChannelDesc& desc) {
        channels.push_back(std::make_unique<pChannel>(desc));
        currentChannel = channels.back().get();
    }
    int ConnectTo(uint16_t port) { return Connect("127.0.0.1", port, 500); }

    int HandleControlPacket(pPacket& p) override { return Record(p); }
    int HandleChatPacket(pPacket& p) override { return Record(p); }
    int HandleDrawPacket(pPacket& p, int dx, int dy) override { return Record(p, dx, dy); }
    int HandleMovePacket(pPacket& p, int dx, int dy) override { return Record(p, dx, dy); }
    int HandleBigPacket(pPacket& p) override { return Record(p); }
    int HandleUrlPacket(pPacket& p) override { return Record(p); }
    int HandleMacroPacket(pPacket& p, int dx, int dy) override { return Record(p, dx, dy); }

private:
    int Record(pPacket& p, int dx = 0, int dy = 0) {
        handled.push_back({p.GetFamily(), p.GetType(), p.GetRSequencer(), dx, dy});
        if (onHandle) onHandle(p);
        return 1;
    }
};

// A client connected to a fresh loopback server, with the server's session
// at hand.
class LoopClientTest : public testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<TestClient>(&sink);
        ASSERT_EQ(client->ConnectTo(server.Port()), 1);
        session = server.WaitForSession(0);
        ASSERT_NE(session, nullptr);
        sink.Clear();
    }
    void TearDown() override {
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Waits until `n` bytes sit in the client's buffer.
    bool WaitBuffered(size_t n, int ms = 3000) {
        return RunUntil([&] { return client->GetBufferedCount() >= n; }, ms);
    }
    // Pumps from the test's loop until `done` holds.
    bool PumpUntil(const std::function<bool()>& done, int ms = 3000) {
        return RunUntil(
            [&] {
                client->Pump();
                return done();
            },
            ms);
    }

    LoopServer server;
    RecordingSink sink;
    std::unique_ptr<TestClient> client;
    LoopServer::Session* session = nullptr;
};

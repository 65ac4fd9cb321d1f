// Two clients, alice and bob, logged in to the loopback server and joined
// to its channel "lobby", talking through it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"
#include "tests/protocol/client/login_fixture.h"

// The client with its protected state at hand.
class OpenClient : public pClient {
public:
    using pClient::pClient;
    using pClient::channels;
    using pClient::currentChannel;
    using pClient::files;
    using pClient::replyWaits;
    using pClient::sendQueue;
    using pClient::state;
};

// Keeps the points of every primitive it was shown.
class CapturingSink : public RecordingSink {
public:
    // One entry per call, in order of arrival. A null primitive adds an empty entry, so the size
    // still counts calls.
    std::vector<std::vector<QPoint>> prims;
    void OnRemotePrimitive(pUser* sender, gPrim* prim, int frame) override {
        // The points are copied, so a test can compare them after the primitive is gone.
        std::vector<QPoint> points;
        for (int i = 0; prim && i < prim->GetCount(); ++i) points.push_back(prim->GetPoint(i));
        prims.push_back(std::move(points));
        RecordingSink::OnRemotePrimitive(sender, prim, frame);
    }
};

class ChannelTest : public testing::Test {
protected:
    void SetUp() override {
        server.channels.push_back(ChannelNamed("lobby"));
        alice = Join("alice", aliceSink);
        bob = Join("bob", bobSink);
        ASSERT_TRUE(alice && bob);
        // alice hears of bob's arrival.
        ASSERT_TRUE(PumpBoth([&] { return alice->GetCurrentChannel()->FindUser("bob") != nullptr; }));
        // Drops what logging in and joining recorded, so a test sees only the calls it causes
        // itself.
        aliceSink.Clear();
        bobSink.Clear();
    }
    void TearDown() override {
        // The clients go first, while the server still exists. The deferred deletions they may
        // have posted are then carried out here, as no event loop is left to do it.
        alice.reset();
        bob.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Returns null if connecting fails or the channel is not joined within 5 s; the client is then
    // destroyed.
    std::unique_ptr<OpenClient> Join(const char* nick, RecordingSink& sink) {
        auto c = std::make_unique<OpenClient>(&sink);
        c->SetNick(nick);
        if (!c->Connect(pServerAttr("127.0.0.1", server.Port()), nullptr, "lobby", nullptr)) return nullptr;
        OpenClient* raw = c.get();
        const bool joined = RunUntil(
            [&] {
                // The new client is not yet in alice or bob, so it is listed by itself. Whoever
                // joined earlier is pumped too, and a null member is skipped.
                for (pClient* other : {static_cast<pClient*>(raw), static_cast<pClient*>(alice.get()),
                                       static_cast<pClient*>(bob.get())})
                    if (other) other->Pump();
                return raw->CopyState().IsJoined();
            },
            5000);
        return joined ? std::move(c) : nullptr;
    }
    // The pointers are taken once at the start, so done must not reset a client. The cap of 1000
    // rounds ensures that done is still asked when a client never runs out of work.
    bool PumpBoth(const std::function<bool()>& done, int ms = 5000) {
        std::vector<pClient*> all{alice.get(), bob.get()};
        return RunUntil(
            [&] {
                // Each client works off what it holds before the next poll.
                for (pClient* c : all)
                    for (int i = 0; c && i < 1000 && c->Pump(); ++i) {
                    }
                return done();
            },
            ms);
    }
    // Lets both pump until neither has anything left to do for a moment.
    void Settle(int ms = 100) {
        // The condition never holds, so this takes the whole of ms, and the result is of no
        // interest.
        PumpBoth([] { return false; }, ms);
    }
    // Throws for an unknown nick, so callers get a valid reference. The session stays the
    // server's.
    LoopServer::Session& SessionOf(const std::string& nick) {
        for (size_t i = 0; i < server.SessionCount(); ++i)
            if (server.SessionAt(i)->Nick() == nick) return *server.SessionAt(i);
        throw std::runtime_error("no session " + nick);
    }
    static std::vector<std::string> Calls(const RecordingSink& sink) {
        std::vector<std::string> out;
        for (const auto& c : sink.calls)
            if (c.name != "OnBlockingBegin" && c.name != "OnBlockingEnd") out.push_back(c.ToString());
        return out;
    }

    // Members are destroyed in reverse order, so the clients go before the sinks they point to,
    // and the server goes last.
    LoopServer server;
    CapturingSink aliceSink, bobSink;
    std::unique_ptr<OpenClient> alice, bob;
};

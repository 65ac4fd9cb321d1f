// The loopback server itself: later client tests lean on its handshake
// replies and its relay, so they are pinned here.
#include "tests/support/client/loopserver.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/packets/pchat.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/plogin.h"
#include "tests/protocol/client/client_fixture.h"

namespace {

// One reply as the client handled it. The ack is the sequencer of the request being answered, and
// the reason is empty unless the reply is an ERR.
struct Reply {
    int type;
    uint32_t ack;
    std::string reason;
};

// Records the replies a client gets, with the request they name.
void RecordReplies(TestClient& client, std::vector<Reply>& out) {
    // The list is held by reference, so it has to outlive the pumping that fills it. Packets that
    // are not replies fail the first cast and are left out.
    client.onHandle = [&out](pPacket& p) {
        auto* r = dynamic_cast<pReplyPacket*>(&p);
        if (!r) return;
        auto* err = dynamic_cast<pErrPacket*>(&p);
        out.push_back({p.GetType(), r->GetAckSequencer(), err ? err->GetReason() : ""});
    };
}

using LoopServerTest = LoopClientTest;

TEST_F(LoopServerTest, AnswersTheHandshakeNamingEachRequest) {
    std::vector<Reply> replies;
    RecordReplies(*client, replies);
    pUserAttrs me;
    me.SetNick("alice");
    auto version = std::make_unique<pVersionPacket>(12);
    auto query = std::make_unique<pServerInfoQueryPacket>();
    auto user = std::make_unique<pUserPacket>(me, nullptr);
    // The sequencers are noted now because the packets are moved into the queue below, and the
    // pointers are null after that.
    const std::vector<uint32_t> asked = {version->GetSequencer(), query->GetSequencer(), user->GetSequencer()};
    client->QueuePacket(std::move(version));
    client->QueuePacket(std::move(query));
    client->QueuePacket(std::move(user));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(replies[0].type, ACK_VERSION);
    EXPECT_EQ(replies[1].type, ACK_SERVERINFO);
    EXPECT_EQ(replies[2].type, ACK_USER);
    // Each reply must carry the sequencer of its own request, in the order the requests were
    // queued.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(replies[i].ack, asked[i]) << i;
    EXPECT_EQ(session->Version(), 12);
    EXPECT_TRUE(session->LoggedIn());
    EXPECT_EQ(session->Nick(), "alice");
}

// All three attempts go over one session: a refused USER leaves the connection usable, so the
// right password can still follow two wrong tries.
TEST_F(LoopServerTest, ChecksTheAccessPasswordWhenOneIsRequired) {
    server.passwordRequired = true;
    server.password = "sesame";
    const struct {
        const char* given;  // null: none
        int reply;
    } cases[] = {{nullptr, ERR}, {"wrong", ERR}, {"sesame", ACK_USER}};
    std::vector<Reply> replies;
    RecordReplies(*client, replies);
    // VERSION is answered before the loop starts, so that its reply is not mistaken for the first
    // USER's.
    client->QueuePacket(std::make_unique<pVersionPacket>(12));
    ASSERT_TRUE(PumpUntil([&] { return replies.size() == 1; }));
    for (const auto& c : cases) {
        // Emptied before each USER, so the single reply awaited belongs to this row.
        replies.clear();
        client->QueuePacket(std::make_unique<pUserPacket>(pUserAttrs(), c.given));
        ASSERT_TRUE(PumpUntil([&] { return replies.size() == 1; })) << (c.given ? c.given : "none");
        EXPECT_EQ(replies[0].type, c.reply);
        if (c.reply == ERR) {
            EXPECT_EQ(replies[0].reason, "Wrong password");
        }
    }
    EXPECT_TRUE(session->LoggedIn());
}

// Nick and channel are set straight on the sessions, so the relay is tested without any login.
TEST(LoopServerRelay, KeepsTheSendersHeaderAndNamesTheSender) {
    LoopServer server;
    RecordingSink sink;
    std::vector<std::unique_ptr<TestClient>> clients;
    const char* nicks[] = {"alice", "bob", "carol"};
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(&sink));
        ASSERT_EQ(clients.back()->ConnectTo(server.Port()), 1);
        // Waiting for each session before the next client connects keeps session i and client i
        // the same member.
        auto* s = server.WaitForSession(static_cast<size_t>(i));
        ASSERT_NE(s, nullptr);
        s->SetNick(nicks[i]);
        s->SetChannel("lobby");
    }
    std::vector<std::vector<std::string>> froms(3);
    for (int i = 0; i < 3; ++i)
        clients[static_cast<size_t>(i)]->onHandle = [&froms, i](pPacket& p) {
            // The index is captured by value, since the loop variable changes and is gone by the
            // time packets arrive.
            froms[static_cast<size_t>(i)].push_back(p.GetFrom());
        };
    // The numbers are totals since the start and not new arrivals: after (1, 1), the later (1, 2)
    // waits for one more packet at carol.
    auto pumpAll = [&](size_t bob, size_t carol) {
        return RunUntil([&] {
            for (auto& c : clients) c->Pump();
            return clients[1]->handled.size() >= bob && clients[2]->handled.size() >= carol;
        });
    };

    auto line = std::make_unique<pTextPacket>("hello");
    // Read before the move; the relayed copies must show this same sequencer and not one given by
    // the server.
    const uint32_t seq = line->GetSequencer();
    clients[0]->QueuePacket(std::move(line));
    ASSERT_TRUE(pumpAll(1, 1));
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(clients[i]->handled[0].family, FAMILY_CHAT);
        EXPECT_EQ(clients[i]->handled[0].receivedSequencer, seq);
        EXPECT_EQ(froms[i][0], "alice");
    }
    // The sender gets no copy of its own line.
    EXPECT_TRUE(clients[0]->handled.empty());

    // A private line reaches its recipient alone.
    auto whisper = std::make_unique<pTextPacket>("psst");
    whisper->SetCategory(DIRECT_PACKET);
    whisper->SetTo("carol");
    clients[0]->QueuePacket(std::move(whisper));
    ASSERT_TRUE(pumpAll(1, 2));
    // Carol's copy alone ends the wait above, so a stray one to bob gets another 20 ms and a last
    // pump to show itself.
    RunFor(20);
    for (auto& c : clients) c->Pump();
    EXPECT_EQ(clients[1]->handled.size(), 1u);
    EXPECT_EQ(clients[2]->handled.size(), 2u);
}

}  // namespace

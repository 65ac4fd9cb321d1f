/*
 * Checks login, keep-alive and server exchange packets against exact body bytes and dump lines,
 * then against what the receiving side reads back. Small builders make the records and their
 * expected bytes; LoginCases combines them into table cases, run by the shared parameterized
 * suite. The separate tests encode a packet, pass the frame to CreateControlPacket and cast the
 * result to the type the frame must have produced. Peer version, record version and the server's
 * own version can differ, and much of the table exists to pin down which one decides the layout.
 */
#include "protocol/packets/plogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/packets/pcontrol.h"
#include "tests/protocol/packets/control_cases.h"
#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;
using namespace controlcases;

namespace {

// nick "al" and a version: 11 bytes in either form.
pUserAttrs Al(int recordVersion) {
    pUserAttrs u;
    u.SetNick("al");
    u.SetVersion(recordVersion);
    return u;
}
// The version word is 0C 00 for 12 and 0A 00 for 10. The generic form puts it ahead of the nick,
// 61 6C 00; the legacy form starts with the nick and has the version behind it.
const char* kAlGeneric12 = "02 00 02 80 0C 00 00 00 61 6C 00";
const char* kAlLegacy12 = "61 6C 00 00 00 00 00 00 0C 00 00";
const char* kAlLegacy10 = "61 6C 00 00 00 00 00 00 0A 00 00";

// Expected lines come from the record's own Dump, so the packet cases check that a packet prints
// its record's line, not how that line is worded.
std::string DumpOf(const pAttrSet& record) { return record.Dump(); }

// The server's channel as the exchange packets carry it: a record with both
// passwords and two members.
pChannelDesc Lobby() {
    // AdminPassword is left unset so that one password is filled and one empty. The statuses 1 and
    // -1 cover both signs of the one-byte member status.
    pChannelDesc c;
    c.Name = "lobby";
    c.AccessPassword = "sec";
    c.URL = "http://l/";
    c.PlainText = "Lobby";
    c.Txt = 1;
    c.Graph = 1;
    c.Width = 640;
    c.Height = 480;
    c.Members.push_back({"ann", 1});
    c.Members.push_back({"bob", -1});
    return c;
}

// Expected bytes of Lobby() for record version r. URL and PlainText are in the entry only from 10
// on, so a version 9 entry goes from the name block straight to the flags. Txt and Graph together
// give flags 03, 640 is 80 02, 480 is E0 01, and bob's status -1 is FF.
Bytes LobbyEntry(int r) {
    return Cat({Text("lobby"), Hex("03 00"), r >= 10 ? Cat({Text("http://l/"), Text("Lobby")}) : Bytes{},
                Hex("03 80 02 E0 01 00 00 02 00"),  // flags, 640, 480, idle 0, two members
                Text("sec"), Text(""), Text("ann"), Hex("01"), Text("bob"), Hex("FF")});
}

// The dump is made from the sender's own object, so the URL shows even in version 9 cases, where
// it is not sent. Neither password has a place in these lines.
std::vector<std::string> LobbyDump() {
    return {"Name: <lobby>, URL: <http://l/>, PlainText: <Lobby>, Size: 640x480, MaxIdle=0, ClientNumber=0(2)",
            "Txt:Yes, Graph:Yes, Cursors:No, ReadOnly:No, Exp2IRC:No, Demo:No, Moderated:No,"};
}

const char* kIdentity = "srv";

// SERVER or ACK_SERVER from the same fields, for a peer version and the
// server's own version.
VersionedCase ServerCase(bool ack, int version, int ownVersion) {
    const std::vector<pUserAttrs> users = {SampleUser("ann"), SampleUser("bob", 10)};
    // The layout of nested records follows the peer, except that a server announcing 10 forces 10.
    // Peer 12 with own version 12 gives r = 12; peer 12 with own version 10 gives r = 10.
    const int r = ownVersion == 10 ? 10 : version;
    // ACK_SERVER starts with the sequencer, 258 as 02 01 00 00, and ends its head at the version
    // word. SERVER has no sequencer but adds a fifth string after the version. The heads are
    // therefore 29 and 30 bytes long.
    const Bytes head = Cat({ack ? Hex("02 01 00 00") : Bytes{}, Text(kIdentity), Text("Server"), Text("s@x"),
                            Text("1.2.3.4"), Hex(ownVersion == 10 ? "0A 00" : "0C 00"),
                            ack ? Bytes{} : Text("five")});
    // On the wire the users come before the channels, each list behind its own count word. The
    // constructors and the dump take them the other way round, channels first.
    const Bytes userList = Cat({Hex("02 00"), Export(users[0], r), Export(users[1], r)});
    const Bytes body = Cat({head, userList, Hex("01 00"), LobbyEntry(r)});
    // The member count is the record's last word; behind it the two
    // passwords and two members take 15 bytes.
    const size_t clientNumber = body.size() - 15 - 2;

    // The dump line shows ownVersion, not the peer version, because the packet announces what the
    // server itself speaks.
    std::vector<std::string> dump = {std::string(ack ? "Sequncer:258, " : "") +
                                     "Nick:<srv>, Name:<Server>, Email:<s@x>, Address:<1.2.3.4>, Ver: " +
                                     std::to_string(ownVersion)};
    for (const std::string& l : LobbyDump()) dump.push_back(l);
    for (const pUserAttrs& u : users) dump.push_back(DumpOf(u));

    // The suffix keeps the two version 12 cases, own version 12 and own version 10, apart by name.
    // The factory captures by value because it runs after this function's locals are gone. The
    // closing list holds the body offsets of the user count, the channel count and the member
    // count; for SERVER the first is 30.
    VersionedCase c{std::string(ack ? "ACK_SERVER" : "SERVER") + "_v" + std::to_string(version) +
                        (ownVersion == 10 ? "_own10" : ""),
                    [=]() -> std::unique_ptr<pPacket> {
                        // Both branches get the same fields; only the sequencer and the fifth
                        // string differ, just as in head.
                        if (ack)
                            return std::make_unique<pAckServerPacket>(258, kIdentity, "Server", "s@x", "1.2.3.4",
                                                                      ownVersion, std::vector{Lobby()}, users);
                        return std::make_unique<pServerPacket>(kIdentity, "Server", "s@x", "1.2.3.4", ownVersion,
                                                               "five", std::vector{Lobby()}, users);
                    },
                    version,
                    ack ? ACK_SERVER : SERVER,
                    0x74,
                    body,
                    dump,
                    {head.size(), head.size() + userList.size(), clientNumber}};
    return c;
}

pServerInfoAttrs Info() {
    pServerInfoAttrs info;
    info.SetString2("srv");
    info.SetString3("host");
    info.SetVersion(12);
    info.SetFlag0(true);
    return info;
}

VersionedCase ServerInfoCase(int version) {
    // Above 10 the record is generic. The legacy form writes "srv" twice and "host" twice, then
    // the version word 0C 00 and a flag byte, 01 for flag 0 alone.
    const char* record = version > 10 ? "05 00 02 80 0C 00 03 40 01 04 40 01 00 00 73 72 76 00 01 00 68 6F 73 74 00"
                                       : "73 72 76 00 73 72 76 00 68 6F 73 74 00 68 6F 73 74 00 0C 00 01";
    return {"ACK_SERVERINFO_v" + std::to_string(version),
            [] {
                // info is gone once the lambda returns, and the packet is used after that, so the
                // packet must not depend on this pointer beyond its constructor.
                const pServerInfoAttrs info = Info();
                return std::make_unique<pAckServerInfoPacket>(258, &info);
            },
            version,
            ACK_SERVERINFO,
            0x74,
            Cat({Hex("02 01 00 00"), Hex(record)}),
            {"Sequncer:258", DumpOf(Info())},
            version > 10 ? std::vector<size_t>{4} : std::vector<size_t>{}};
}

std::vector<VersionedCase> LoginCases() {
    // In the password cases the final 11 is the record's length, and so the offset where the
    // password begins. A null ERR reason is sent as a lone zero byte, and ERR's sequencer is
    // dumped as signed, so 0xFFFFFFFF prints as -1.
    std::vector<VersionedCase> cases = {
        {"USER_v12_password", [] { return std::make_unique<pUserPacket>(Al(12), "pw"); }, 12, USER, 0x71,
         Cat({Hex(kAlGeneric12), Text("pw")}), {DumpOf(Al(12))}, {}, 11},
        {"USER_v12", [] { return std::make_unique<pUserPacket>(Al(12)); }, 12, USER, 0x71, Hex(kAlGeneric12),
         {DumpOf(Al(12))}},
        {"USER_v10_password", [] { return std::make_unique<pUserPacket>(Al(10), "pw"); }, 10, USER, 0x71,
         Cat({Hex(kAlLegacy10), Text("pw")}), {DumpOf(Al(10))}, {}, 11},
        {"USER_v10", [] { return std::make_unique<pUserPacket>(Al(12)); }, 10, USER, 0x71, Hex(kAlLegacy12),
         {DumpOf(Al(12))}},
        // Below 10 the password is never written.
        {"USER_v9_password", [] { return std::make_unique<pUserPacket>(Al(12), "pw"); }, 9, USER, 0x71,
         Hex(kAlLegacy12), {DumpOf(Al(12))}},
        {"QUIT", [] { return std::make_unique<pQuitPacket>(); }, 12, QUIT, 0x71, {}, {}},
        {"PING", [] { return std::make_unique<pPingPacket>(); }, 12, PING, 0x74, {}, {}},
        {"SERVERINFO_QUERY", [] { return std::make_unique<pServerInfoQueryPacket>(); }, 12, SERVERINFO_QUERY, 0x74,
         {}, {}},
        {"ACK", [] { return std::make_unique<pAckPacket>(258); }, 12, ACK, 0x74, Hex("02 01 00 00"),
         {"Sequncer:258"}},
        {"ERR", [] { return std::make_unique<pErrPacket>(0xFFFFFFFF, "Bad password"); }, 12, ERR, 0x74,
         Cat({Hex("FF FF FF FF"), Text("Bad password")}), {"Sequncer : -1, Reason: Bad password"}},
        {"ERR_empty", [] { return std::make_unique<pErrPacket>(258, nullptr); }, 12, ERR, 0x74,
         Hex("02 01 00 00 00"), {"Sequncer : 258, Reason: "}},
        {"VERSION", [] { return std::make_unique<pVersionPacket>(12); }, 12, VERSION, 0x74, Hex("0C 00"),
         {"Version:12"}},
        {"VERSION_negative", [] { return std::make_unique<pVersionPacket>(-300); }, 12, VERSION, 0x74, Hex("2C 81"),
         {"Version:-300"}},
        {"ACK_VERSION", [] { return std::make_unique<pAckVersionPacket>(258, 12); }, 12, ACK_VERSION, 0x74,
         Hex("02 01 00 00 0C 00"), {"Sequncer:258; Version:12"}},
        {"ACK_USER",
         [] {
             // An ad is three 32-bit numbers, a type byte and the URL text. 0x0101 goes out as 01
             // 01 00 00 and dumps as 257; the null URL becomes one zero byte. The ad count sits at
             // offset 4, right behind the sequencer.
             return std::make_unique<pAckUserPacket>(
                 258, std::vector{KTAdvInfo(1, 2, 3, 4, "http://ad/"), KTAdvInfo(0x0101, 9, 30, 1, nullptr)});
         },
         12, ACK_USER, 0x74,
         Cat({Hex("02 01 00 00 02 00"), Hex("01 00 00 00 02 00 00 00 03 00 00 00 04"), Text("http://ad/"),
              Hex("01 01 00 00 09 00 00 00 1E 00 00 00 01 00")}),
         {"Sequencer: 258", "Ads:", "ID: 1, Size: 2, Delay=3, AdvType:4, URL=http://ad/",
          "ID: 257, Size: 9, Delay=30, AdvType:1, URL="},
         {4}},
        {"ACK_USER_none", [] { return std::make_unique<pAckUserPacket>(258, std::vector<KTAdvInfo>{}); }, 12,
         ACK_USER, 0x74, Hex("02 01 00 00 00 00"), {"Sequencer: 258", "Ads:"}},
    };
    // Each version stands for one layout: 9 is legacy without channel URLs, 10 is legacy with
    // them, and 12 is generic.
    for (int v : {9, 10, 12}) {
        cases.push_back(ServerCase(false, v, 12));
        cases.push_back(ServerCase(true, v, 12));
        cases.push_back(ServerInfoCase(v));
    }
    // Records nested in a server that says version 10 are legacy whatever
    // the peer.
    cases.push_back(ServerCase(false, 12, 10));
    cases.push_back(ServerCase(true, 12, 10));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Login, VersionedCaseTest, ::testing::ValuesIn(LoginCases()), VersionedCaseName);

pUserPacket DecodeUser(const Bytes& frame, int version) {
    auto p = CreateControlPacket(frame.data(), frame.size(), version);
    EXPECT_NE(p, nullptr);
    // The result is a copy, as p frees the packet on return. A refused frame gives a default
    // packet after the failure is recorded, since a fatal ASSERT cannot be used in a function that
    // returns a value.
    return p ? static_cast<pUserPacket&>(*p) : pUserPacket();
}

}  // namespace

TEST(UserPacket, PasswordIsReadWhereTheVersionsSayItIsThere) {
    // Writer, reader and record each have a say. A writer below 10 drops the password. A reader
    // above 10 looks for it, and so does an older reader when the record itself announces 10,
    // which is why 10/10/9 finds it and 12/10/10 does not.
    const struct {
        int recordVersion;
        int writeVersion;
        int readVersion;
        bool hasPassword;
    } cases[] = {
        {12, 12, 12, true},
        {12, 12, 11, true},
        {10, 10, 10, true},   // the fallback login's record announces 10
        {12, 10, 10, false},  // written, but a version-10 reader does not look for it
        {10, 10, 9, true},
        {12, 9, 9, false},
        {10, 9, 9, false},  // nothing behind the record
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.recordVersion) + "/" + std::to_string(c.writeVersion) + "/" +
                     std::to_string(c.readVersion));
        const pUserPacket sent(Al(c.recordVersion), "open sesame");
        const pUserPacket got = DecodeUser(Encode(sent, c.writeVersion), c.readVersion);
        EXPECT_EQ(got.HasPassword(), c.hasPassword);
        // Without a password the getter returns empty text, so only HasPassword tells a missing
        // password from an empty one.
        EXPECT_EQ(got.GetPassword(), c.hasPassword ? "open sesame" : "");
        EXPECT_EQ(got.GetUser().GetNick(), "al");
    }
}

TEST(UserPacket, RecordThatEndsThePacketMeansNoPassword) {
    // The reader looks for a password in both rounds, at 12 because of its own version and at 10
    // because the record says 10. Reaching the end of the packet there is a valid result, not an
    // error.
    for (int version : {10, 12}) {
        const pUserPacket got = DecodeUser(Encode(pUserPacket(Al(10)), version), version);
        EXPECT_FALSE(got.HasPassword());
        EXPECT_EQ(got.GetPassword(), "");
    }
}

TEST(UserPacket, PasswordWithoutItsEndIsRefused) {
    Bytes frame = Encode(pUserPacket(Al(12), "pw"));
    // With no sender or recipient name behind the body, the last byte is the password's
    // terminating zero. Overwriting it leaves text that runs off the packet, and the whole frame
    // must be refused instead of passing as a login without a password.
    frame.back() = '!';
    EXPECT_EQ(CreateControlPacket(frame.data(), frame.size(), 12), nullptr);
}

TEST(UserPacket, EmptyPasswordIsStillAPassword) {
    // The two-argument constructor with null still sends a password, as a single zero byte. The
    // one-argument form used above sends nothing.
    const pUserPacket got = DecodeUser(Encode(pUserPacket(Al(12), nullptr)), 12);
    EXPECT_TRUE(got.HasPassword());
    EXPECT_EQ(got.GetPassword(), "");
}

TEST(UserPacket, CopyKeepsTheRecordAndPassword) {
    pUserPacket p(SampleUser("ann"), "pw");
    auto q = p.Clone();
    const auto& copy = static_cast<const pUserPacket&>(*q);
    EXPECT_EQ(copy.GetUser().GetEmail(), "ann@example.org");
    EXPECT_TRUE(copy.HasPassword());
    EXPECT_EQ(copy.GetPassword(), "pw");
    EXPECT_EQ(copy.GetCategory(), BROADCASTED_TO_SERVERS);
}

TEST(ServerExchange, ReceivedEntriesKeepThePasswordsAndMembers) {
    // Two equal channels are sent so that the second can be checked: it reads correctly only if
    // the first entry was consumed to its exact end, whatever the version's layout.
    const pAckServerPacket sent(258, "srv", "Server", "s@x", "1.2.3.4", 12, std::vector{Lobby(), Lobby()},
                                std::vector{SampleUser("ann")});
    for (int version : {9, 10, 12}) {
        const Bytes frame = Encode(sent, version);
        auto p = CreateControlPacket(frame.data(), frame.size(), version);
        ASSERT_NE(p, nullptr);
        const auto& got = static_cast<const pAckServerPacket&>(*p);
        EXPECT_EQ(got.GetAckSequencer(), 258u);
        EXPECT_EQ(got.GetVersion(), 12);
        ASSERT_EQ(got.GetChannels().size(), 2u);
        const pChannelDesc& c = got.GetChannels()[1];
        EXPECT_EQ(c.Name.GetString(), "lobby");
        EXPECT_EQ(c.AccessPassword, "sec") << "the entry's own text, not the record's mark";
        EXPECT_EQ(c.AdminPassword, "");
        // A version 9 entry has no URL, so the receiver is left with an empty one.
        EXPECT_EQ(c.URL, version >= 10 ? "http://l/" : "");
        // Lobby() sets no client number and dumps 0(2), but the entry carries the number of
        // members, so the received channel reports 2.
        EXPECT_EQ(c.GetClientNumber(), 2);
        ASSERT_EQ(c.Members.size(), 2u);
        EXPECT_EQ(c.Members[1].Name.GetString(), "bob");
        EXPECT_EQ(c.Members[1].Status, -1);
        ASSERT_EQ(got.GetUsers().size(), 1u);
        EXPECT_EQ(got.GetUsers()[0].GetEmail(), "ann@example.org");
    }
}

TEST(ServerExchange, FifthStringAndIdentityComeBack) {
    // The server announces 10 while the frame is encoded and read at 12. GetVersion must return
    // the announced 10. Both lists are empty, so the test rests on the head strings alone.
    const pServerPacket sent("srv", "Server", "s@x", "1.2.3.4", 10, "five", {}, {});
    const Bytes frame = Encode(sent, 12);
    auto p = CreateControlPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(p, nullptr);
    const auto& got = static_cast<const pServerPacket&>(*p);
    EXPECT_EQ(got.GetNick(), "srv");
    EXPECT_EQ(got.GetFullName(), "Server");
    EXPECT_EQ(got.GetEmail(), "s@x");
    EXPECT_EQ(got.GetAddress(), "1.2.3.4");
    EXPECT_EQ(got.GetVersion(), 10);
    EXPECT_EQ(got.GetFifthString(), "five");
}

TEST(ServerExchange, NoDumpShowsAChannelPassword) {
    pChannelDesc c = Lobby();
    c.AccessPassword = "letmein";
    c.AdminPassword = "rootpw";
    const pServerPacket server("srv", "Server", "s@x", "1.2.3.4", 12, "five", std::vector{c}, {});
    const pAckServerPacket ack(1, "srv", "Server", "s@x", "1.2.3.4", 12, std::vector{c}, {});
    const pUserPacket user(Al(12), "letmein");
    // The list type is spelled out because the three addresses have different pointer types, from
    // which no common element type can be deduced.
    for (const pPacket* p : std::initializer_list<const pPacket*>{&server, &ack, &user}) {
        LogRecorder& rec = RecordDbg();
        p->Dump();
        // Without this check a dump that printed nothing would pass the search below.
        ASSERT_FALSE(rec.lines.empty());
        for (const std::string& line : rec.lines) {
            EXPECT_EQ(line.find("letmein"), std::string::npos) << line;
            EXPECT_EQ(line.find("rootpw"), std::string::npos) << line;
        }
    }
}

TEST(ServerInfo, NullRecordIsSentEmpty) {
    // An empty generic record is one zero word. The legacy form has no way to leave fields out:
    // four empty strings, a version word and a flag byte make seven zero bytes.
    const pAckServerInfoPacket p(258, nullptr);
    EXPECT_EQ(BodyOf(Encode(p, 12)), Hex("02 01 00 00 00 00"));
    EXPECT_EQ(BodyOf(Encode(p, 10)), Hex("02 01 00 00 00 00 00 00 00 00 00"));
}

TEST(ServerInfo, ReceivedRecordHoldsTheFlags) {
    // The body is written by hand, so reading is checked without relying on the encoder. Value 3
    // sets bits 0 and 1, hence both flags.
    const Bytes body = Hex("07 00 00 00 02 00 03 40 03 00 00 6E 00");  // flags 3, name "n"
    const Bytes received = Frame(FAMILY_CONTROL, ACK_SERVERINFO, 0x74, body);
    auto p = CreateControlPacket(received.data(), received.size(), 12);
    ASSERT_NE(p, nullptr);
    const auto& got = static_cast<const pAckServerInfoPacket&>(*p);
    EXPECT_EQ(got.GetAckSequencer(), 7u);
    EXPECT_TRUE(got.GetInfo().TestFlag0());
    EXPECT_TRUE(got.GetInfo().TestFlag1());
    EXPECT_EQ(got.GetInfo().GetString2(), "n");
}

TEST(VersionPacket, WordsBeyondTheRangeAreHeldAtItsEnds) {
    // A word holds a sign bit and a 15-bit magnitude, so -300 is 2C 81 and the range is -32767 to
    // 32767. 40000 becomes 32767, FF 7F. Even -32768 is out of range and goes out as -32767, FF
    // FF.
    EXPECT_EQ(BodyOf(Encode(pVersionPacket(40000))), Hex("FF 7F"));
    EXPECT_EQ(BodyOf(Encode(pVersionPacket(-40000))), Hex("FF FF"));
    EXPECT_EQ(BodyOf(Encode(pAckVersionPacket(1, -32768))), Hex("01 00 00 00 FF FF"));
}

TEST(PingPacket, PingToOneMemberIsDirectAndNamesThem) {
    pPingPacket p;
    p.SetCategory(DIRECT_PACKET);
    p.SetTo("bob");
    const Bytes frame = Encode(p);
    // The frame is the 10-byte header plus "bob" and its zero, 14 bytes or 0E. Bytes 6 to 9 are
    // copied from the frame itself because the test does not choose the sequencer.
    EXPECT_EQ(frame, Cat({Hex("0E 00 00 0B 75 02"), Bytes(frame.begin() + 6, frame.begin() + 10), Text("bob")}));
    auto q = CreateControlPacket(frame.data(), frame.size(), 12);
    ASSERT_NE(q, nullptr);
    // An ACK built from the received sequencer must carry the same four bytes, which is how a
    // sender can match the answer to its ping.
    const pAckPacket answer(q->GetRSequencer());
    EXPECT_EQ(BodyOf(Encode(answer)), Bytes(frame.begin() + 6, frame.begin() + 10));
}

/*
 * Checks the IRC side of the packets in both directions. Writing appends a packet's text form to a
 * string, each packet's reader parses one line into itself, and the converters turn one line into
 * a list of packets. A last group classifies CTCP requests inside PRIVMSG and NOTICE lines. Tables
 * of cases drive parameterised suites, and Describe reduces a packet to one line of text, so that
 * whole results can be compared as strings. Log recorders catch the debug and error lines, because
 * which log a refusal goes to is part of what is expected.
 */
#include "protocol/packets/pirc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "tests/support/log_recorder.h"

namespace {

using Lines = std::vector<std::string>;

// The IRC form, checking that the count returned is what was appended.
std::string Irc(const pPacket& p) {
    // The string starts empty, so its final size is exactly what this call appended. A wrong count
    // is reported without stopping the test, and the text is still returned for comparison.
    std::string out;
    const size_t n = p.WriteIrc(out);
    EXPECT_EQ(n, out.size());
    return out;
}

// The fields the IRC forms carry, in one line per packet.
std::string Describe(const pPacket& p) {
    // The tables compare this text literally, so the order and spelling of the keys must stay in
    // step with them. A name is listed when the packet has one, even if it is empty: the PING read
    // in kReadCases shows "from=" with nothing behind it.
    std::string s = p.GetName();
    auto add = [&](const char* key, const std::string& value) { s += std::string(" ") + key + "=" + value; };
    add("cat", std::to_string(p.GetCategory()));
    if (p.HasFrom()) add("from", p.GetFrom());
    if (p.HasTo()) add("to", p.GetTo());
    if (p.HasChannelName()) add("channel", p.GetChannelName());
    // The first matching type wins. Kick and unchop packets have no branch of their own and get
    // their "user" from the pChopPacket one, so they must remain derived from it. Types without a
    // branch, such as QUIT, end with the common fields.
    if (auto* user = dynamic_cast<const pUserPacket*>(&p)) {
        add("nick", user->GetUser().GetNick());
        if (!user->GetUser().GetEmail().empty()) add("email", user->GetUser().GetEmail());
        if (!user->GetUser().GetRealName().empty()) add("real", user->GetUser().GetRealName());
        // Having a password at all, even an empty one, is what makes a user packet a nick change,
        // so a bare mark is printed and not the password itself.
        if (user->HasPassword()) s += " nick-change";
    } else if (auto* server = dynamic_cast<const pServerPacket*>(&p)) {
        add("nick", server->GetNick());
        add("name", server->GetFullName());
    } else if (auto* join = dynamic_cast<const pJoinPacket*>(&p)) {
        add("join", join->GetChannel());
        add("key", join->GetAccessPassword());
    } else if (auto* leave = dynamic_cast<const pLeavePacket*>(&p)) {
        add("part", leave->GetChannel());
    } else if (auto* chop = dynamic_cast<const pChopPacket*>(&p)) {
        add("user", chop->GetUserName());
    } else if (auto* text = dynamic_cast<const pTextPacket*>(&p)) {
        add("text", text->Text);
    }
    return s;
}

Lines DescribeAll(const IrcPacketList& list) {
    Lines out;
    for (const auto& p : list) out.push_back(Describe(*p));
    return out;
}

// Returns the same concrete type it was given, so callers can go on to set fields of that type. A
// null name is left unset, which is different from setting an empty one: PING without names is
// written in another form.
template <class T>
std::unique_ptr<T> Named(std::unique_ptr<T> p, const char* from, const char* to = nullptr) {
    if (from) p->SetFrom(from);
    if (to) p->SetTo(to);
    return p;
}

pUserAttrs AnnLee(const char* email = "al@host.example") {
    pUserAttrs user;
    user.SetNick("ann");
    user.SetRealName("Ann Lee");
    if (email) user.SetEmail(email);
    user.SetStringAttr("host.example");
    return user;
}

// ---------------------------------------------------------------- writing

struct WriteCase {
    const char* name;
    // A factory rather than a ready packet, because gtest copies its parameters and a unique_ptr
    // cannot be copied.
    std::function<std::unique_ptr<pPacket>()> make;
    // The whole text expected, line feeds included. Empty means that nothing is appended.
    std::string lines;
};

// The %s in these lines is expected literally in the output and is not filled in by the test. JOIN
// and PART show a real channel because those packets carry its name themselves.
const WriteCase kWriteCases[] = {
    {"Quit", [] { return Named(std::make_unique<pQuitPacket>(), "ann"); }, ":ann QUIT\n"},
    {"JoinWithoutPassword", [] { return Named(std::make_unique<pJoinPacket>("lobby", nullptr, nullptr), "ann"); },
     ":ann JOIN #lobby\n"},
    {"JoinWithPassword", [] { return Named(std::make_unique<pJoinPacket>("lobby", "pw", nullptr), "ann"); },
     ":ann JOIN #lobby pw\n"},
    {"Leave", [] { return Named(std::make_unique<pLeavePacket>("lobby"), "ann"); }, ":ann PART #lobby\n"},
    {"AckWithoutSender", [] { return Named(std::make_unique<pAckPacket>(7u), nullptr, "bob"); }, ""},
    {"Ack", [] { return Named(std::make_unique<pAckPacket>(7u), "ann", "bob"); }, ":ann NOTICE bob :\x01PING\x01\n"},
    {"PingToMember", [] { return Named(std::make_unique<pPingPacket>(), "ann", "bob"); },
     ":ann PRIVMSG bob :\x01PING\x01\n"},
    {"PingWithoutNames", [] { return std::make_unique<pPingPacket>(); }, "PING %s\n"},
    {"PingToOnly", [] { return Named(std::make_unique<pPingPacket>(), nullptr, "bob"); }, "PING bob\n"},
    {"Chop", [] { return Named(std::make_unique<pChopPacket>("bob", "pw"), "ann"); }, ":ann MODE #%s +o bob\n"},
    {"ChopWithoutUserNamesTheSender", [] { return Named(std::make_unique<pChopPacket>(), "ann"); },
     ":ann MODE #%s +o ann\n"},
    {"ReadOnlyWritesChop", [] { return Named(std::make_unique<pReadOnlyPacket>("bob"), "ann"); },
     ":ann MODE #%s +o bob\n"},
    {"ReadWriteWritesChop", [] { return Named(std::make_unique<pReadWritePacket>("bob"), "ann"); },
     ":ann MODE #%s +o bob\n"},
    {"Unchop", [] { return Named(std::make_unique<pUnchopPacket>("bob"), "ann"); }, ":ann MODE #%s -o bob\n"},
    {"UnchopWithoutUserNamesTheSender", [] { return Named(std::make_unique<pUnchopPacket>(), "ann"); },
     ":ann MODE #%s -o ann\n"},
    {"Kick", [] { return Named(std::make_unique<pKickPacket>("bob", "pw"), "ann"); }, ":ann KICK #%s bob\n"},
    {"ChannelText", [] { return Named(std::make_unique<pTextPacket>("hello"), "ann"); },
     ":ann PRIVMSG #%s :hello\n"},
    {"ChannelNotice",
     [] {
         // IsNotice is set after construction, so this case needs a body of several statements.
         // Named returning a pTextPacket is what makes the field reachable.
         auto p = Named(std::make_unique<pTextPacket>("hello"), "ann");
         p->IsNotice = true;
         return p;
     },
     ":ann NOTICE #%s :hello\n"},
    {"PrivateText", [] { return Named(std::make_unique<pTextPacket>("hi"), "ann", "bob"); }, ":ann PRIVMSG bob :hi\n"},
    // A text can't smuggle in a command of its own.
    {"TextEndsAtItsFirstLineBreak", [] { return Named(std::make_unique<pTextPacket>("hi\r\nQUIT"), "ann"); },
     ":ann PRIVMSG #%s :hi\n"},
    {"NickEndsAtItsFirstLineBreak", [] { return Named(std::make_unique<pQuitPacket>(), "ann\nKILL bob"); },
     ":ann QUIT\n"},
    {"UserRecord", [] { return std::make_unique<pUserPacket>(AnnLee()); },
     "NICK ann :1\n:ann USER al host.example %s :Ann Lee\n"},
    {"UserRecordWithoutEmail", [] { return std::make_unique<pUserPacket>(AnnLee(nullptr)); },
     "NICK ann :1\n:ann USER nobody host.example %s :Ann Lee\n"},
    {"UserRecordWithoutAtSign", [] { return std::make_unique<pUserPacket>(AnnLee("ann")); },
     "NICK ann :1\n:ann USER nobody host.example %s :Ann Lee\n"},
    {"UserWithPasswordIsANickChange", [] { return Named(std::make_unique<pUserPacket>(AnnLee(), "pw"), "old"); },
     ":old NICK ann\n"},
    {"ListHasNoIrcForm", [] { return Named(std::make_unique<pListPacket>(".*"), "ann"); }, ""},
    {"UrlHasNoIrcForm", [] { return Named(std::make_unique<pUrlPacket>("http://a.b/"), "ann"); }, ""},
};

// gtest finds this by argument type and prints the name in failures, where it would otherwise dump
// the bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class IrcWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IrcWriteTest, WritesTheForm) { EXPECT_EQ(Irc(*GetParam().make()), GetParam().lines); }

// Works for any case type with a name member. gtest accepts only letters, digits and underscores
// in such names, and they must be unique within a table.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& tc) {
    return tc.param.name;
}

INSTANTIATE_TEST_SUITE_P(Irc, IrcWriteTest, ::testing::ValuesIn(kWriteCases), CaseName<WriteCase>);

// The count covers only what was added: ":ann QUIT" and its line feed make 10, and the "x" already
// there is neither counted nor overwritten.
TEST(IrcWriteTest, AppendsBehindWhatTheBufferHolds) {
    std::string out = "x";
    EXPECT_EQ(Named(std::make_unique<pQuitPacket>(), "ann")->WriteIrc(out), 10u);
    EXPECT_EQ(out, "x:ann QUIT\n");
}

// A server with one channel and one user. Ann is a member with value 2 and gets a "+o" line, while
// bob has 1 and gets none. Bob also has no user record, so he appears in a JOIN line without NICK
// and USER lines before it.
pServerPacket Server(const char* fifthString) {
    pChannelDesc room;
    room.Name = "room";
    room.AccessPassword = "key";
    room.Members = {pChannelMember{"ann", 2}, pChannelMember{"bob", 1}};
    pUserAttrs user;
    user.SetNick("ann");
    user.SetEmail("ann@h");
    user.SetStringAttr("h");
    user.SetRealName("Ann");
    return pServerPacket("srv", "Name", "admin@srv", "addr", 12, fifthString, {room}, {user});
}

// The order matters to whoever reads the lines: the server introduces itself, then its users, and
// the channel members follow once the nicks are known. With an empty fifth string PASS has no word
// and the channel key "key" is left out of the JOIN lines.
TEST(IrcWriteTest, ServerWritesItselfItsUsersAndEveryMember) {
    EXPECT_EQ(Irc(Server("")),
              "PASS \n"
              "NICK srv\n"
              "SERVER admin@srv 1 :Name\n"
              "NICK ann :1\n"
              ":ann USER ann h %s :Ann\n"
              ":ann JOIN #room\n"
              ":srv MODE #room +o ann\n"
              ":bob JOIN #room\n");
}

// A non-empty fifth string has two effects: it becomes the word behind PASS, and each JOIN now
// carries the channel's own key. The two are different strings, so "secret" must not turn up in a
// JOIN.
TEST(IrcWriteTest, ServerWithAFifthStringJoinsWithTheChannelPassword) {
    EXPECT_EQ(Irc(Server("secret")),
              "PASS secret\n"
              "NICK srv\n"
              "SERVER admin@srv 1 :Name\n"
              "NICK ann :1\n"
              ":ann USER ann h %s :Ann\n"
              ":ann JOIN #room key\n"
              ":srv MODE #room +o ann\n"
              ":bob JOIN #room key\n");
}

// ---------------------------------------------------------------- readers

struct ReadOutcome {
    // 0 for a line that was read, 1 for one that was refused.
    int result;
    // Filled in after a refusal as well, since the tests look at the sequence number the reader
    // left behind.
    std::unique_ptr<pPacket> packet;
};

// Gives every reader the same signature, so that plain function pointers in the tables can stand
// for packet types. Each call starts from a default-constructed packet, and nothing carries over
// between lines.
template <class T>
ReadOutcome ReadAs(const std::string& line) {
    auto p = std::make_unique<T>();
    const int result = p->ReadIrc(line);
    return {result, std::move(p)};
}

using Reader = ReadOutcome (*)(const std::string&);

struct ReadCase {
    const char* name;
    Reader read;
    std::string line;
    std::string packet;  // Describe() after success; empty for a refusal
    // Compared after refusals too, where the readers differ: a USER line that is too short leaves
    // 1, a QUIT without a source leaves 0.
    uint32_t rsequencer;
    // Refused USER, NICK, SERVER and PRIVMSG lines are reported here, and refused QUIT, JOIN,
    // PART, KICK and PING lines in err. The text quotes the line without its line feed.
    Lines dbg;
    Lines err;
};

const ReadCase kReadCases[] = {
    {"User", ReadAs<pUserPacket>, ":ann USER al host.example srv :Ann Lee\n",
     "USER cat=1 from=ann nick=ann email=al@host.example real=Ann Lee", 0, {}, {}},
    {"UserNickChange", ReadAs<pUserPacket>, ":old NICK :ann\n", "USER cat=1 from=old nick=ann nick-change", 0, {}, {}},
    {"UserTooShort", ReadAs<pUserPacket>, ":ann USER al\n", "", 1,
     {"Error format for IRC command(NICK/USER): (1)':ann USER al'"}, {}},
    {"UserWithoutSource", ReadAs<pUserPacket>, "NICK ann :1\n", "", 1,
     {"Error format for IRC command(NICK/USER): (0)'NICK ann :1'"}, {}},
    {"Server", ReadAs<pServerPacket>, "SERVER irc.example 1 :Example\n",
     "SERVER cat=4 nick=irc.example name=Example", 0, {}, {}},
    {"ServerWithoutNumber", ReadAs<pServerPacket>, "SERVER irc.example x :Example\n", "", 1,
     {"Error format for IRC command(SERVER): 'SERVER irc.example x :Example'"}, {}},
    {"Quit", ReadAs<pQuitPacket>, ":ann QUIT :gone\n", "QUIT cat=1 from=ann", 0, {}, {}},
    {"QuitWithoutSource", ReadAs<pQuitPacket>, "QUIT\n", "", 0, {}, {"Error format for IRC command(QUIT): 'QUIT'"}},
    {"Join", ReadAs<pJoinPacket>, ":ann JOIN #lobby\n", "JOIN cat=3 from=ann join=lobby key=", 0, {}, {}},
    {"JoinTakesTheFirstChannelAndTheKey", ReadAs<pJoinPacket>, ":ann JOIN #a,#b key\n",
     "JOIN cat=3 from=ann join=a key=key", 0, {}, {}},
    {"JoinWithColon", ReadAs<pJoinPacket>, ":ann JOIN :#lobby\n", "JOIN cat=3 from=ann join=lobby key=", 0, {}, {}},
    {"JoinWithoutHash", ReadAs<pJoinPacket>, ":ann JOIN lobby\n", "", 0, {},
     {"Error format for IRC command(JOIN): ':ann JOIN lobby'"}},
    {"Leave", ReadAs<pLeavePacket>, ":ann PART #lobby :bye\n", "LEAVE cat=3 from=ann part=lobby", 0, {}, {}},
    {"LeaveWithoutHash", ReadAs<pLeavePacket>, ":ann PART lobby\n", "", 0, {},
     {"Error format for IRC command(PART): ':ann PART lobby'"}},
    {"Kick", ReadAs<pKickPacket>, ":op KICK #room bob :flood\n", "KICK cat=3 from=op user=bob", 0, {}, {}},
    {"KickWithoutReason", ReadAs<pKickPacket>, ":op KICK #room bob\n", "KICK cat=3 from=op user=bob", 0, {}, {}},
    // Without a source the first word is taken, as the form says.
    {"KickWithoutSource", ReadAs<pKickPacket>, "KICK #room bob :flood\n", "KICK cat=3 user=#room", 0, {}, {}},
    {"KickWithoutSourceOrReason", ReadAs<pKickPacket>, "KICK #room bob\n", "KICK cat=3 user=#room", 0, {}, {}},
    {"KickWithoutTarget", ReadAs<pKickPacket>, ":op KICK #room\n", "", 1, {},
     {"Error format for IRC command(KICK): ':op KICK #room'"}},
    {"Ping", ReadAs<pPingPacket>, "PING irc.example\n", "PING cat=4 from=", 0, {}, {}},
    {"PingWithoutWord", ReadAs<pPingPacket>, "PING\n", "", 1, {}, {"Error format for IRC command(PING): 'PING'"}},
    {"ChannelText", ReadAs<pTextPacket>, ":ann PRIVMSG #room :hello there\n",
     "TEXT cat=3 from=ann channel=room text=hello there", 0, {}, {}},
    {"PrivateText", ReadAs<pTextPacket>, ":ann PRIVMSG bob :hi\n", "TEXT cat=5 from=ann to=bob text=hi", 0, {}, {}},
    {"TextWithoutMessage", ReadAs<pTextPacket>, ":ann PRIVMSG #room\n", "", 1,
     {"Error format for IRC command(PRIVMSG): ':ann PRIVMSG #room'"}, {}},
};

// PrintToString quotes the line and escapes control characters, so line feeds and bells are
// visible in a failure message.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class IrcReadTest : public ::testing::TestWithParam<ReadCase> {};

// Recording has to begin before the read, as the lists of log lines are compared in full. For the
// accepted lines in the table both lists are empty, so an unexpected message fails the test as
// well.
TEST_P(IrcReadTest, ReadsTheLine) {
    const ReadCase& c = GetParam();
    LogRecorder& dbg = RecordDbg();
    LogRecorder& err = RecordErr();
    const ReadOutcome r = c.read(c.line);
    // An empty packet text marks a refusal, so one field tells both the expected result and
    // whether there is anything to describe.
    EXPECT_EQ(r.result, c.packet.empty() ? 1 : 0);
    if (!c.packet.empty()) {
        EXPECT_EQ(Describe(*r.packet), c.packet);
    }
    EXPECT_EQ(r.packet->GetRSequencer(), c.rsequencer);
    EXPECT_EQ(dbg.lines, c.dbg);
    EXPECT_EQ(err.lines, c.err);
}

INSTANTIATE_TEST_SUITE_P(Irc, IrcReadTest, ::testing::ValuesIn(kReadCases), CaseName<ReadCase>);

// One accepted line per reader.
const std::pair<Reader, std::string> kGoodLines[] = {
    {ReadAs<pUserPacket>, ":ann USER al host srv :Ann"},
    {ReadAs<pServerPacket>, "SERVER irc 1 :x"},
    {ReadAs<pQuitPacket>, ":ann QUIT"},
    {ReadAs<pJoinPacket>, ":ann JOIN #a"},
    {ReadAs<pLeavePacket>, ":ann PART #a"},
    {ReadAs<pKickPacket>, ":op KICK #a bob"},
    {ReadAs<pPingPacket>, "PING irc"},
    {ReadAs<pTextPacket>, ":ann PRIVMSG bob :hi"},
};

// Each line is tried three ways: with a line feed, without one, and with a NUL before it. The
// first call shows that the line itself is good, so the later refusals can only come from its end.
// They must be silent, unlike refusals for a wrong format.
TEST(IrcReadTest, EveryReaderRefusesALineWithoutLineFeedSilently) {
    for (const auto& [read, line] : kGoodLines) {
        SCOPED_TRACE(line);
        LogRecorder& dbg = RecordDbg();
        LogRecorder& err = RecordErr();
        EXPECT_EQ(read(line + "\n").result, 0);
        EXPECT_EQ(read(line).result, 1);
        // A NUL ends the line as it ends a C string.
        EXPECT_EQ(read(line + std::string(1, '\0') + "\n").result, 1);
        EXPECT_TRUE(dbg.lines.empty());
        EXPECT_TRUE(err.lines.empty());
    }
}

// The limit does not include the line feed. "PING irc" has 8 characters, so 502 more fill it to
// 510 and are accepted, and a single further one is refused.
TEST(IrcReadTest, EveryReaderRefusesALineLongerThan510Characters) {
    for (const auto& [read, line] : kGoodLines) {
        SCOPED_TRACE(line);
        // The longest line still ends in a word the forms accept.
        const std::string fits = line + std::string(kMaxIrcLine - line.size(), 'x');
        EXPECT_EQ(read(fits + "\n").result, 0);
        EXPECT_EQ(read(fits + "x\n").result, 1);
    }
}

// An IRC user has no record of its own on the wire, so the reader has to fill in the settings:
// client type 3, text received, graphics and cursor not, and no special rights.
TEST(IrcReadTest, UserLineMakesAnIrcClientRecord) {
    pUserPacket p;
    ASSERT_EQ(p.ReadIrc(":ann USER al host.example srv :Ann Lee\n"), 0);
    const pUserAttrs& user = p.GetUser();
    EXPECT_EQ(user.GetClientTypeText(), "IRC");
    EXPECT_EQ(user.GetClientType(), 3);
    EXPECT_TRUE(user.GetReceiveText());
    EXPECT_FALSE(user.GetReceiveGraphics());
    EXPECT_FALSE(user.GetReceiveCursor());
    EXPECT_FALSE(user.IsPrivileged());
    EXPECT_FALSE(user.IsReadOnly());
    EXPECT_FALSE(user.TestFlag7());
    // No password means the long USER form, so the packet is written back as NICK and USER lines.
    EXPECT_FALSE(p.HasPassword());
    // The host goes into the e-mail address only, so the record writes an
    // empty host back.
    EXPECT_EQ(Irc(p), "NICK ann :1\n:ann USER al  %s :Ann Lee\n");
}

// The packet starts with a full record and a password to show that both are replaced. The real
// name is gone, and the password is present but empty, which marks the nick change without keeping
// "pw".
TEST(IrcReadTest, NickLineStartsFromANewRecord) {
    pUserPacket p(AnnLee(), "pw");
    ASSERT_EQ(p.ReadIrc(":old NICK new\n"), 0);
    EXPECT_EQ(p.GetUser().GetNick(), "new");
    EXPECT_EQ(p.GetUser().GetRealName(), "");
    EXPECT_EQ(p.GetUser().GetClientType(), 3);
    EXPECT_TRUE(p.HasPassword());
    EXPECT_EQ(p.GetPassword(), "");
    EXPECT_EQ(Irc(p), ":old NICK new\n");
}

// A nick line sets the password mark and a USER line has to clear it again. If the mark stayed,
// the packet would be written as a nick change and the real name and address would be lost.
TEST(IrcReadTest, AUserLineIntoAReusedPacketWritesTheUserForm) {
    // Taken by value because the list elements are const and ReadIrc changes the packet. One start
    // has a password and the other has none, and both must end the same.
    for (pUserPacket p : {pUserPacket(AnnLee(), "pw"), pUserPacket()}) {
        ASSERT_EQ(p.ReadIrc(":old NICK new\n"), 0);
        ASSERT_EQ(p.ReadIrc(":ann USER al host.example srv :Ann Lee\n"), 0);
        EXPECT_FALSE(p.HasPassword());
        EXPECT_EQ(Irc(p), "NICK ann :1\n:ann USER al  %s :Ann Lee\n");
    }
}

// What a packet writes, its own reader takes back.
const std::function<std::unique_ptr<pPacket>()> kRoundTrips[] = {
    [] { return Named(std::make_unique<pQuitPacket>(), "ann"); },
    [] { return Named(std::make_unique<pJoinPacket>("lobby", "pw", nullptr), "ann"); },
    [] { return Named(std::make_unique<pLeavePacket>("lobby"), "ann"); },
    [] { return Named(std::make_unique<pKickPacket>("bob"), "ann"); },
    [] {
        // A text sent to a nick is read back with category 5, as the PrivateText row shows, and
        // Describe prints the category. The original must therefore be given it before the two can
        // match.
        auto p = Named(std::make_unique<pTextPacket>("hi there"), "ann", "bob");
        p->SetCategory(DIRECT_PACKET);
        return p;
    },
    [] {
        // Only the nick is set, since a NICK line carries nothing else and any other field would
        // be missing after the trip. The empty password selects that form.
        pUserAttrs user;
        user.SetNick("ann");
        return Named(std::make_unique<pUserPacket>(user, ""), "old");
    },
};

// Chooses the reader by the packet's real type. Whatever is not listed is read as a user packet,
// so a new type in kRoundTrips needs a line here too.
ReadOutcome ReadLike(const pPacket& p, const std::string& line) {
    if (dynamic_cast<const pQuitPacket*>(&p)) return ReadAs<pQuitPacket>(line);
    if (dynamic_cast<const pJoinPacket*>(&p)) return ReadAs<pJoinPacket>(line);
    if (dynamic_cast<const pLeavePacket*>(&p)) return ReadAs<pLeavePacket>(line);
    if (dynamic_cast<const pKickPacket*>(&p)) return ReadAs<pKickPacket>(line);
    if (dynamic_cast<const pTextPacket*>(&p)) return ReadAs<pTextPacket>(line);
    return ReadAs<pUserPacket>(line);
}

// Comparing descriptions rather than packets leaves out what a line cannot carry, such as the
// kick's channel, which is written as a literal %s.
TEST(IrcReadTest, WrittenFormsReadBack) {
    for (const auto& make : kRoundTrips) {
        const auto original = make();
        const std::string line = Irc(*original);
        SCOPED_TRACE(line);
        const ReadOutcome back = ReadLike(*original, line);
        // Stops at a refusal, because the description of an unread packet would only add a
        // confusing second failure.
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(Describe(*back.packet), Describe(*original));
    }
}

// ---------------------------------------------------------------- converters

struct ConvertCase {
    // May lack its line feed or hold a NUL: the converters accept what the single readers refuse.
    std::string line;
    // Descriptions in the order the packets are returned. Empty covers unknown commands, refused
    // lines and known commands that give no packet.
    Lines packets;
};

// Keys go to channels by position, so "#a,#b #k1" gives a the key k1 and b an empty one. The joins
// also get the channel as their channel name, which the plain reader does not set. In "QU", bell,
// "xIT" the bell takes the x with it and QUIT remains. The row with a NUL passes its length of 14,
// because a string built from the bare literal would end at the NUL.
const ConvertCase kConvertCases[] = {
    {":ann JOIN #a,#b #k1\n", {"JOIN cat=3 from=ann channel=a join=a key=k1", "JOIN cat=3 from=ann channel=b join=b key="}},
    {":ann MODE #room +o-o bob carl\n",
     {"CHOP cat=3 from=ann channel=room user=bob", "UNCHOP cat=3 from=ann channel=room user=carl"}},
    {":ann USER al host srv :Ann Lee\n", {"USER cat=1 from=ann nick=ann email=al@host real=Ann Lee"}},
    {":old NICK :ann\n", {"USER cat=1 from=old nick=ann nick-change"}},
    {"SERVER irc.example 1 :Example\n", {"SERVER cat=4 nick=irc.example name=Example"}},
    {":ann QUIT\n", {"QUIT cat=1 from=ann"}},
    {":ann PART #room :bye\n", {"LEAVE cat=3 from=ann part=room"}},
    {":op KICK #room bob :flood\n", {"KICK cat=3 from=op user=bob"}},
    // Known commands without a packet.
    {"PASS secret\n", {}},
    {"PING irc.example\n", {}},
    {":ann PRIVMSG #room :hi\n", {}},
    {":ann NOTICE bob :hi\n", {}},
    {":ann NAMES #room\n", {}},
    {"LIST\n", {}},
    // A line its reader refuses is dropped.
    {":op KICK #room\n", {}},
    {"QUIT\n", {}},
    // Unknown commands.
    {":ann WHOIS bob\n", {}},
    {"__LAST__ x\n", {}},
    {"\n", {}},
    {"", {}},
    // A bell goes with the byte behind it, never with the line's end.
    {":ann QU\x07" "xIT\n", {"QUIT cat=1 from=ann"}},
    {":ann QUIT\x07\n", {"QUIT cat=1 from=ann"}},
    {":ann QUIT\x07", {"QUIT cat=1 from=ann"}},
    // Only the first line counts; a line feed is not needed.
    {":ann QUIT\n:bob QUIT\n", {"QUIT cat=1 from=ann"}},
    {":ann PART #room", {"LEAVE cat=3 from=ann part=room"}},
    {std::string(":ann QUIT\0:bob", 14), {"QUIT cat=1 from=ann"}},
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class IrcConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(IrcConvertTest, ConvertsTheLine) { EXPECT_EQ(DescribeAll(IrcToPackets(GetParam().line)), GetParam().packets); }

// Without a naming function gtest numbers the cases, so a row is recognised by the line that
// PrintTo shows.
INSTANTIATE_TEST_SUITE_P(Irc, IrcConvertTest, ::testing::ValuesIn(kConvertCases));

// The command is matched without regard to case. The trace names it as PING but quotes the line as
// it came in.
TEST(IrcConvertTest, TracesSupportedAndUnsupportedLines) {
    LogRecorder& dbg = RecordDbg();
    IrcToPackets("ping irc\n");
    EXPECT_EQ(dbg.lines, (Lines{"Received IRC string: ping irc", "Received _SUPPORTED_ (PING) IRC string: ping irc"}));
    // The recorder goes on collecting, so the first two entries are removed before the next
    // comparison.
    dbg.Clear();
    IrcToPackets(":ann WHOIS bob\n");
    EXPECT_EQ(dbg.lines, (Lines{"Received IRC string: :ann WHOIS bob",
                                "Received _UNSUPPORTED!!!_ IRC string: :ann WHOIS bob"}));
}

TEST(IrcConvertTest, RefusesALineLongerThan510Characters) {
    // The head has 10 characters, which leaves 500 for the filler. Both accepted calls show that
    // the limit is the same with and without a line feed.
    const std::string head = ":ann QUIT ";
    const std::string fits = head + std::string(kMaxIrcLine - head.size(), 'x');
    EXPECT_EQ(IrcToPackets(fits + "\n").size(), 1u);
    EXPECT_EQ(IrcToPackets(fits).size(), 1u);
    // Requested after the accepted lines, which leave a trace. Lines that are too long must be
    // dropped before anything is logged, so this recorder stays empty.
    LogRecorder& dbg = RecordDbg();
    EXPECT_TRUE(IrcToPackets(fits + "x\n").empty());
    EXPECT_TRUE(IrcToPackets(fits + "x").empty());
    // The join and mode converters can be called directly, and so have to apply the limit
    // themselves.
    EXPECT_TRUE(IrcJoinToPackets(":ann JOIN #a " + std::string(kMaxIrcLine, 'x')).empty());
    EXPECT_TRUE(IrcModeToPackets(":ann MODE #a +o " + std::string(kMaxIrcLine, 'x')).empty());
    EXPECT_TRUE(dbg.lines.empty());
}

// The lines put the secret in each place a password can have: behind PASS in either case and with
// a source, and as a key with and without "#", also as the second of two keys.
TEST(IrcConvertTest, NoLogLineShowsAPassword) {
    const char* lines[] = {
        "PASS secret\n",
        "pass secret\n",
        ":srv PASS secret\n",
        ":ann JOIN #room #secret\n",
        ":ann JOIN #a,#b #k,#secret\n",
        ":ann JOIN :#room secret\n",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        LogRecorder& dbg = RecordDbg();
        LogRecorder& err = RecordErr();
        IrcToPackets(line);
        pJoinPacket join;
        // The result is ignored, as the PASS lines are no joins. What counts is that the reader's
        // error text, which quotes the line, hides the secret too.
        join.ReadIrc(line);
        IrcJoinToPackets(line);
        // Without this check the test would also pass if nothing had been recorded at all.
        ASSERT_FALSE(dbg.lines.empty());
        for (const Lines* recorded : {&dbg.lines, &err.lines})
            for (const std::string& l : *recorded) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
    }
    // The channel lacks its "#", so the line is refused and quoted. The channel stays readable for
    // diagnosis while the key is replaced by asterisks.
    LogRecorder& err = RecordErr();
    pJoinPacket join;
    EXPECT_EQ(join.ReadIrc(":ann JOIN room secret\n"), 1);
    EXPECT_EQ(err.lines, Lines{"Error format for IRC command(JOIN): ':ann JOIN room ********'"});
}

// Direct input for IrcJoinToPackets, which returns a list and reports wrong lines in the error
// log.
struct JoinCase {
    std::string line;
    Lines packets;
    Lines err;
};

// Here a key counts only with a "#", whereas pJoinPacket's own reader takes a plain word as key. A
// JOIN without a channel yields nothing and stays silent, but a missing source or another command
// is reported as an error.
const JoinCase kJoinCases[] = {
    {":ann JOIN #a,#b #k1\n",
     {"JOIN cat=3 from=ann channel=a join=a key=k1", "JOIN cat=3 from=ann channel=b join=b key="},
     {}},
    // Keys count only with a "#"; keys beyond the channels are ignored.
    {":ann JOIN #a,#b k1,k2\n",
     {"JOIN cat=3 from=ann channel=a join=a key=", "JOIN cat=3 from=ann channel=b join=b key="},
     {}},
    {":ann JOIN #a #k1,#k2\n", {"JOIN cat=3 from=ann channel=a join=a key=k1"}, {}},
    {":ann JOIN :#a\n", {"JOIN cat=3 from=ann channel=a join=a key="}, {}},
    {":ann JOIN #a", {"JOIN cat=3 from=ann channel=a join=a key="}, {}},
    {":ann JOIN\n", {}, {}},
    {"JOIN #a\n", {}, {"Error format for IRC command(JOIN): 'JOIN #a'"}},
    {":ann PART #a\n", {}, {"Error format for IRC command(JOIN): ':ann PART #a'"}},
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class IrcJoinTest : public ::testing::TestWithParam<JoinCase> {};

// Only the error log is recorded; debug output would go unnoticed here.
TEST_P(IrcJoinTest, OneJoinPerChannel) {
    LogRecorder& err = RecordErr();
    EXPECT_EQ(DescribeAll(IrcJoinToPackets(GetParam().line)), GetParam().packets);
    EXPECT_EQ(err.lines, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(Irc, IrcJoinTest, ::testing::ValuesIn(kJoinCases));

// Both logs are compared because the outcome decides which one is used: unsupported modes and a
// wrong format go to debug, an operator change without any nick goes to error.
struct ModeCase {
    std::string line;
    Lines packets;
    Lines dbg;
    Lines err;
};

// A sign holds until the next one, and each "o" takes the next nick: "+o-o bob carl" makes bob an
// operator and removes carl, and "-oO" removes both. A "v" is skipped without using up a nick, so
// in "+vo bob" the "o" still gets bob. In "+ov bob" the nicks run out after the "o", so the "v" is
// not reached and not reported.
const ModeCase kModeCases[] = {
    {":ann MODE #room +o-o bob carl\n",
     {"CHOP cat=3 from=ann channel=room user=bob", "UNCHOP cat=3 from=ann channel=room user=carl"},
     {},
     {}},
    {":ann MODE #room -oO bob carl\n",
     {"UNCHOP cat=3 from=ann channel=room user=bob", "UNCHOP cat=3 from=ann channel=room user=carl"},
     {},
     {}},
    // No sign, no packet; the nick is used up all the same.
    {":ann MODE #room o+o bob carl\n", {"CHOP cat=3 from=ann channel=room user=carl"}, {}, {}},
    {":ann MODE #room +vo bob\n", {"CHOP cat=3 from=ann channel=room user=bob"}, {"Unsupported mode 'v'. Skipping..."}, {}},
    // The walk ends with the nicks.
    {":ann MODE #room +ov bob\n", {"CHOP cat=3 from=ann channel=room user=bob"}, {}, {}},
    {":ann MODE #room +o\n", {}, {}, {"Error parsing MODE packet: :ann MODE #room +o"}},
    {":ann MODE ann :+i\n", {}, {"Unsupported mode (:ann MODE ann :+i). Skipping..."}, {}},
    {"MODE #room +o bob\n", {}, {"Error format for IRC command(MODE): 'MODE #room +o bob'"}, {}},
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class IrcModeTest : public ::testing::TestWithParam<ModeCase> {};

// Packets and both logs are checked together, since a mode string can give a packet and a message
// at once, as "+vo bob" does.
TEST_P(IrcModeTest, OnePacketPerOperatorChange) {
    LogRecorder& dbg = RecordDbg();
    LogRecorder& err = RecordErr();
    EXPECT_EQ(DescribeAll(IrcModeToPackets(GetParam().line)), GetParam().packets);
    EXPECT_EQ(dbg.lines, GetParam().dbg);
    EXPECT_EQ(err.lines, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(Irc, IrcModeTest, ::testing::ValuesIn(kModeCases));

// IRC_LAST means not found. The table's end marker must not count as a command, so its name gives
// the same answer as an unknown or an empty word.
TEST(IrcTablesTest, CommandsAreFoundIgnoringCase) {
    EXPECT_EQ(FindIrcCommand("PASS"), IRC_PASS);
    EXPECT_EQ(FindIrcCommand("privmsg"), IRC_PRIVMSG);
    EXPECT_EQ(FindIrcCommand("Notice"), IRC_NOTICE);
    EXPECT_EQ(FindIrcCommand("__LAST__"), IRC_LAST);
    EXPECT_EQ(FindIrcCommand("WHOIS"), IRC_LAST);
    EXPECT_EQ(FindIrcCommand(""), IRC_LAST);
}

// ---------------------------------------------------------------- CTCP

struct CtcpCase {
    // The request sits between \x01 characters behind the colon. The closing one may be missing,
    // as the second ACTION row shows.
    std::string line;
    // One of the CTCP values, or -1 if the line is no CTCP message or is too long.
    int result;
    // A channel target loses its "#". The request is normally the command word alone, "PING" for
    // "PING 12345", but for ACTION it is the text behind the word. A PING inside a NOTICE is an
    // answer, classed as CTCP_PONG with an empty request.
    std::string source, target, request;
};

// Hex escapes end at the first non-hex letter, hence the split literals.
const CtcpCase kCtcpCases[] = {
    {":ann PRIVMSG bob :\x01VERSION\x01\n", CTCP_VERSION, "ann", "bob", "VERSION"},
    {":ann PRIVMSG bob :\x01version\x01\n", CTCP_VERSION, "ann", "bob", "version"},
    {":ann PRIVMSG bob :\x01" "CLIENTINFO\x01\n", CTCP_CLIENTINFO, "ann", "bob", "CLIENTINFO"},
    {":ann PRIVMSG bob :\x01" "FINGER\x01\n", CTCP_FINGER, "ann", "bob", "FINGER"},
    {":ann PRIVMSG bob :\x01USERINFO\x01\n", CTCP_USERINFO, "ann", "bob", "USERINFO"},
    {":ann PRIVMSG #room :\x01PING 12345\x01\n", CTCP_PING, "ann", "room", "PING"},
    {":ann PRIVMSG #room :\x01" "ACTION waves hello\x01\n", CTCP_ACTION, "ann", "room", "waves hello"},
    {":ann PRIVMSG #room :\x01" "ACTION waves\n", CTCP_ACTION, "ann", "room", "waves"},
    {":ann PRIVMSG bob :\x01" "action\x01\n", CTCP_ACTION, "ann", "bob", ""},
    {":ann PRIVMSG bob :\x01TIME\x01\n", CTCP_UNKNOWN, "ann", "bob", "TIME"},
    {":bob NOTICE ann :\x01PING 12345\x01\n", CTCP_PONG, "bob", "ann", ""},
    {":ann PRIVMSG bob :hello\n", -1, "", "", ""},
    {":bob NOTICE ann hello\n", -1, "", "", ""},
    {"PING irc\n", -1, "", "", ""},
    {":ann PRIVMSG bob :\x01VERSION\x01" + std::string(kMaxIrcLine, ' ') + "\n", -1, "", "", ""},
};

void PrintTo(const CtcpCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class CtcpTest : public ::testing::TestWithParam<CtcpCase> {};

TEST_P(CtcpTest, ClassifiesTheRequest) {
    const CtcpCase& c = GetParam();
    // Filled with a leftover value so that an output the function does not write is noticed. On -1
    // all three must come back empty as well.
    std::string source = "stale", target = "stale", request = "stale";
    EXPECT_EQ(ClassifyCtcp(c.line, source, target, request), c.result);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(target, c.target);
    EXPECT_EQ(request, c.request);
}

INSTANTIATE_TEST_SUITE_P(Irc, CtcpTest, ::testing::ValuesIn(kCtcpCases));

}  // namespace

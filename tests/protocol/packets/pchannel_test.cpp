/*
 * Checks the channel packets (create, delete, join, leave, list and the two list replies) and the
 * pChannelDesc record that the channel list carries. Sample builders such as LobbyRequest,
 * ListedChannels, Members and Files feed both the table of versioned cases, whose expected bytes
 * are put together beside them, and the single tests further down. Those mostly take one rule at a
 * time: encode a packet or record, look at the bytes, decode them and compare fields. Versions 9,
 * 10 and 12 recur because the URL and the plain text are on the wire from version 10 on.
 */
#include "protocol/packets/pchannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "protocol/packets/pcontrol.h"
#include "tests/protocol/packets/control_cases.h"
#include "tests/protocol/packets/frame_bytes.h"

using namespace framebytes;
using namespace controlcases;

namespace {

// The eight flags follow the five strings and make the attribute byte 0x01 + 0x02 + 0x04 + 0x80 =
// 0x87. Behind them come width, height and idle limit.
std::unique_ptr<pNewChannelPacket> LobbyRequest() {
    // Txt, Graph, Demo and Moderated on.
    return std::make_unique<pNewChannelPacket>("lobby", "sec", "adm", "http://l/", "Lobby", 1, 1, 0, 0, 0, 0, 1, 1,
                                               300, 200, 60);
}

pChannelDesc Channel(const char* name, const char* access, const char* admin, const char* url, const char* text) {
    pChannelDesc c;
    c.Name = name;
    c.AccessPassword = access;
    c.AdminPassword = admin;
    c.URL = url;
    c.PlainText = text;
    return c;
}

// Passwords of eight characters read back as the eight-asterisk mark, so
// these records survive a round trip.
std::vector<pChannelDesc> ListedChannels() {
    pChannelDesc lobby = Channel("lobby", "opensesa", "", "http://l/", "Lobby");
    lobby.Txt = lobby.Graph = lobby.Cursors = 1;
    lobby.Width = 640;
    lobby.Height = 480;
    lobby.MaxIdle = 600;
    // Both sizes lie above 32767, so this record would not survive if the words of a list were
    // held to the signed range.
    pChannelDesc art = Channel("art", "", "12345678", "", "");
    art.Moderated = art.ReadOnly = art.Export2IRC = 1;
    art.Width = 40000;
    art.Height = 0xFFFF;
    return {lobby, art, pChannelDesc()};
}

// A record is the name, one length byte per password, from version 10 the URL and the text, then
// the attribute byte and four words: width, height, idle limit and client count. For lobby, 08 00
// are the password lengths, 0B is Txt, Graph and Cursors, and 80 02 is 640.
Bytes ListedChannelBytes(int v) {
    auto strings = [v](const char* url, const char* text) { return v >= 10 ? Cat({Text(url), Text(text)}) : Bytes{}; };
    return Cat({Text("lobby"), Hex("08 00"), strings("http://l/", "Lobby"), Hex("0B 80 02 E0 01 58 02 00 00"),
                Text("art"), Hex("00 08"), strings("", ""), Hex("64 40 9C FF FF 00 00 00 00"),  //
                Text(""), Hex("00 00"), strings("", ""), Hex("00 00 00 00 00 00 00 00 00")});
}

// Rows for versions 9, 10 and 12 share these lines, although a version 9 body has neither URL nor
// text.
const std::vector<std::string> kListedChannelDump = {
    "Name: <lobby>, URL: <http://l/>, PlainText: <Lobby>, Size: 640x480, MaxIdle=600, ClientNumber=0(0)",
    "Txt:Yes, Graph:Yes, Cursors:Yes, ReadOnly:No, Exp2IRC:No, Demo:No, Moderated:No,",
    "Name: <art>, URL: <>, PlainText: <>, Size: 40000x65535, MaxIdle=0, ClientNumber=0(0)",
    "Txt:No, Graph:No, Cursors:No, ReadOnly:Yes, Exp2IRC:Yes, Demo:No, Moderated:Yes,",
    "Name: <>, URL: <>, PlainText: <>, Size: 0x0, MaxIdle=0, ClientNumber=0(0)",
    "Txt:No, Graph:No, Cursors:No, ReadOnly:No, Exp2IRC:No, Demo:No, Moderated:No,",
};

std::vector<pUserAttrs> Members() { return {SampleUser("ann"), SampleUser("bob", 10), SampleUser("cy")}; }

std::vector<KTFileInfo> Files() {
    return {KTFileInfo(10, 256, 1000000000, "a.txt", "ann", "text", "plain"),
            KTFileInfo(11, 0xFFFFFFFF, 0, nullptr, nullptr, nullptr, nullptr)};
}

// 1000000000 is 0x3B9ACA00, hence 00 CA 9A 3B. The second record ends in four bare terminators for
// its null strings.
const char* kFileBytes =
    "0A 00 00 00 00 01 00 00 00 CA 9A 3B 61 2E 74 78 74 00 61 6E 6E 00 74 65 78 74 00 70 6C 61 69 6E 00 "
    "0B 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00";

VersionedCase AckJoinCase(int v) {
    const std::vector<pUserAttrs> users = Members();
    // The member bytes come from the records' own Export, so this case checks their order and
    // count, not their inner layout.
    const Bytes userList = Cat({Hex("03 00"), Export(users[0], v), Export(users[1], v), Export(users[2], v)});
    std::vector<std::string> dump = {"Sequencer: 258", "Clients:"};
    for (const pUserAttrs& u : users) dump.push_back(u.Dump());
    dump.push_back("Files:");
    dump.push_back("ID: 10, Name: <a.txt>, Size: 256, Date=1000000000, Author: <ann>, Type: <text>, SubType: <plain>");
    dump.push_back("ID: 11, Name: <>, Size: -1, Date=0, Author: <>, Type: <>, SubType: <>");
    // The last field locates the two entry counts: users at 4, behind the four-byte number 258,
    // and files behind the user list, whose size already includes its own two count bytes.
    return {"ACK_JOIN_v" + std::to_string(v),
            [] { return std::make_unique<pAckJoinPacket>(258, Members(), Files()); },
            v,
            ACK_JOIN,
            0x74,
            Cat({Hex("02 01 00 00"), userList, Hex("02 00"), Hex(kFileBytes)}),
            dump,
            {4, 4 + userList.size()}};
}

std::vector<VersionedCase> ChannelCases() {
    // The rows written out here use version 12 only. Without members the user list is just its
    // count 00 00, so the file count of ACK_JOIN_none sits at offset 6.
    std::vector<VersionedCase> cases = {
        {"DCHANNEL", [] { return std::make_unique<pDelChannelPacket>("lobby", "adm"); }, 12, DCHANNEL, 0x73,
         Cat({Text("lobby"), Text("adm")}), {"Name: lobby"}},
        {"DCHANNEL_empty", [] { return std::make_unique<pDelChannelPacket>(nullptr, nullptr); }, 12, DCHANNEL, 0x73,
         Hex("00 00"), {"Name: "}},
        {"LIST", [] { return std::make_unique<pListPacket>(ExactMatchPattern("a.b").c_str()); }, 12, LIST, 0x74,
         Text("^a\\.b$"), {"Mask: <^a\\.b$>"}},
        {"LEAVE", [] { return std::make_unique<pLeavePacket>("lobby"); }, 12, LEAVE, 0x73, Text("lobby"),
         {"Name: lobby"}},
        {"JOIN", [] { return std::make_unique<pJoinPacket>("lobby", "sec", nullptr); }, 12, JOIN, 0x73,
         Cat({Text("lobby"), Text("sec")}), {"Name: lobby"}},
        {"ACK_LIST_none", [] { return std::make_unique<pAckListPacket>(258, std::vector<pChannelDesc>{}); }, 12,
         ACK_LIST, 0x74, Hex("02 01 00 00 00 00"), {"Sequncer: 258", "Channels:"}},
        {"ACK_JOIN_none", [] { return std::make_unique<pAckJoinPacket>(258, std::vector<pUserAttrs>{}, Files()); }, 12,
         ACK_JOIN, 0x74, Cat({Hex("02 01 00 00 00 00 02 00"), Hex(kFileBytes)}),
         {"Sequencer: 258", "Clients:", "Files:",
          "ID: 10, Name: <a.txt>, Size: 256, Date=1000000000, Author: <ann>, Type: <text>, SubType: <plain>",
          "ID: 11, Name: <>, Size: -1, Date=0, Author: <>, Type: <>, SubType: <>"},
         {4, 6}},
    };
    for (int v : {9, 10, 12}) {
        // Unlike a listed record, the request spells out both passwords. Behind the attribute byte
        // 87 come 300, 200 and 60 as words.
        cases.push_back({"NCHANNEL_v" + std::to_string(v),
                         [] { return LobbyRequest(); },
                         v,
                         NCHANNEL,
                         0x71,
                         Cat({Text("lobby"), Text("sec"), Text("adm"),
                              v >= 10 ? Cat({Text("http://l/"), Text("Lobby")}) : Bytes{}, Hex("87 2C 01 C8 00 3C 00")}),
                         {"Name: <lobby>, Size: 300x200, MaxIdle=60",
                          "Txt:Yes, Graph:Yes, Cursors:No, ReadOnly:No, Export2IRC:No, Demo:Yes, Moderated:Yes,"}});
        std::vector<std::string> listDump = {"Sequncer: 258", "Channels:"};
        listDump.insert(listDump.end(), kListedChannelDump.begin(), kListedChannelDump.end());
        cases.push_back({"ACK_LIST_v" + std::to_string(v),
                         [] { return std::make_unique<pAckListPacket>(258, ListedChannels()); },
                         v,
                         ACK_LIST,
                         0x74,
                         Cat({Hex("02 01 00 00 03 00"), ListedChannelBytes(v)}),
                         listDump,
                         {4}});
        cases.push_back(AckJoinCase(v));
    }
    return cases;
}

// googletest wants unique test names of letters, digits and underscores, so a new row needs a name
// of its own, as the version suffix in NCHANNEL_v9 gives.
INSTANTIATE_TEST_SUITE_P(Channel, VersionedCaseTest, ::testing::ValuesIn(ChannelCases()), VersionedCaseName);

// The buffer is exactly GetSize(version) long, so GetSize and Write have to agree on what a
// version carries.
Bytes WriteRecord(const pChannelDesc& c, int version) {
    Bytes out(c.GetSize(version));
    ByteWriter w(out.data(), out.size());
    EXPECT_EQ(c.Write(w, version), static_cast<int>(out.size()));
    return out;
}

pChannelDesc ReadRecord(const Bytes& bytes, int version, int expectConsumed) {
    pChannelDesc c;
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(c.Read(r, version), expectConsumed);
    return c;
}

// T must be the class that the frame's type byte selects, because the cast down from pPacket is
// not checked at run time. A refused frame gives null, which callers test first.
template <class T>
std::unique_ptr<T> DecodeAs(const Bytes& frame, int version = 12) {
    auto p = CreateControlPacket(frame.data(), frame.size(), version);
    if (!p) return nullptr;
    return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

}  // namespace

// ---------------------------------------------------------------- record

TEST(ChannelDesc, StringsTravelFromVersionTen) {
    const pChannelDesc c = Channel("ab", "", "", "http://x/", "desc");
    // At version 9, two letters, a terminator, two password bytes, the attribute byte and four
    // words make 2 + 12 = 14. Version 10 adds the 9 and 4 characters of URL and text with a
    // terminator each, 29 in total.
    EXPECT_EQ(c.GetSize(9), 2u + 12);
    EXPECT_EQ(c.GetSize(10), 2u + 9 + 4 + 14);
    EXPECT_EQ(WriteRecord(c, 9), Hex("61 62 00 00 00 00 00 00 00 00 00 00 00 00"));
    for (int v : {9, 10, 12}) {
        const pChannelDesc back = ReadRecord(WriteRecord(c, v), v, static_cast<int>(c.GetSize(v)));
        EXPECT_EQ(back.Name.GetString(), "ab");
        EXPECT_EQ(back.URL, v >= 10 ? "http://x/" : "");
        EXPECT_EQ(back.PlainText, v >= 10 ? "desc" : "");
    }
}

TEST(ChannelDesc, OnlyWhetherAPasswordIsSetTravels) {
    // The byte sent is the low eight bits of the length: 259 goes out as 3, and 256 as 0, which
    // reads back as empty. Any other value reads back as eight asterisks, so neither the password
    // nor its length is recovered.
    const struct {
        size_t length;
        uint8_t wire;
        const char* readBack;
    } cases[] = {{0, 0, ""}, {3, 3, "********"}, {255, 255, "********"}, {256, 0, ""}, {259, 3, "********"}};
    for (const auto& c : cases) {
        const pChannelDesc d = Channel("c", std::string(c.length, 'p').c_str(), std::string(c.length, 'q').c_str(), "", "");
        const Bytes bytes = WriteRecord(d, 12);
        // The name and its terminator take bytes 0 and 1, so the access byte is at 2 and the admin
        // byte at 3.
        EXPECT_EQ(bytes[2], c.wire) << c.length;
        EXPECT_EQ(bytes[3], c.wire) << c.length;
        const pChannelDesc back = ReadRecord(bytes, 12, static_cast<int>(bytes.size()));
        EXPECT_EQ(back.AccessPassword, c.readBack);
        EXPECT_EQ(back.AdminPassword, c.readBack);
        EXPECT_EQ(back.HasAdminPassword(), *c.readBack != 0);
    }
}

TEST(ChannelDesc, ClientNumberIsTheMembersHeldWhenWritten) {
    // The last two bytes are the count. Read keeps it as a number without making members, whereas
    // Write counts Members and stores the result, so GetClientNumber() gives 2 after two members
    // are written.
    pChannelDesc c = ReadRecord(Hex("63 00 00 00 00 00 00 00 00 00 00 00 00 05 00"), 12, 15);
    EXPECT_EQ(c.GetClientNumber(), 5) << "as read";
    EXPECT_TRUE(c.Members.empty());
    EXPECT_EQ(WriteRecord(c, 12).back(), 0x00);
    c.Members = {{"ann", 0}, {"bob", 0}};
    const Bytes bytes = WriteRecord(c, 12);
    EXPECT_EQ(Bytes(bytes.end() - 2, bytes.end()), Hex("02 00"));
    EXPECT_EQ(c.GetClientNumber(), 2);
    // Read leaves the members alone and takes the count signed.
    const pChannelDesc back = ReadRecord(Hex("63 00 00 00 00 00 00 00 00 00 00 00 00 01 80"), 12, 15);
    EXPECT_EQ(back.GetClientNumber(), -1);
}

TEST(ChannelDesc, SizesAreUnsignedLengthWords) {
    // Negative sizes go out as 0 and large ones stop at 65535. Inside the range, 0x8000 is sent as
    // 0 while its neighbour 0x8001 passes unchanged.
    const struct {
        int32_t value;
        const char* wire;
        int32_t readBack;
    } cases[] = {{300, "2C 01", 300},    {0x7FFF, "FF 7F", 0x7FFF}, {0x8000, "00 00", 0}, {0x8001, "01 80", 0x8001},
                 {0xFFFF, "FF FF", 0xFFFF}, {-5, "00 00", 0},        {70000, "FF FF", 0xFFFF}};
    for (const auto& c : cases) {
        pChannelDesc d;
        d.Width = d.Height = d.MaxIdle = c.value;
        const Bytes bytes = WriteRecord(d, 9);
        const Bytes w = Hex(c.wire);
        // At version 9 with an empty name, the terminator, two password bytes and the attribute
        // byte fill 0 to 3, so width starts at 4 and the idle limit at 8.
        EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 6), w) << c.value;
        EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 10), w) << c.value;
        const pChannelDesc back = ReadRecord(bytes, 9, 12);
        EXPECT_EQ(back.Width, c.readBack);
        EXPECT_EQ(back.MaxIdle, c.readBack);
    }
}

TEST(ChannelDesc, RecordRunningPastTheEndIsRefused) {
    const Bytes full = WriteRecord(Channel("lobby", "", "", "u", "t"), 12);
    // The last cut lacks only one byte of the client count, and that must be noticed as well as a
    // missing name.
    for (size_t n = 0; n < full.size(); ++n) {
        pChannelDesc c;
        // Exactly n bytes on the heap, so that a read past them is caught.
        const std::unique_ptr<uint8_t[]> cut(new uint8_t[n]);
        std::copy(full.begin(), full.begin() + static_cast<long>(n), cut.get());
        ByteReader r(cut.get(), n);
        EXPECT_EQ(c.Read(r, 12), -1) << n;
        EXPECT_FALSE(r.ok());
    }
}

TEST(ChannelDesc, FromARequestAndCopies) {
    // The request is a temporary destroyed at the end of this statement, so the checks below also
    // need the record to hold its own strings. The passwords stay readable because no wire form is
    // involved.
    const pChannelDesc fromRequest(*LobbyRequest());
    EXPECT_EQ(fromRequest.Name.GetString(), "lobby");
    EXPECT_EQ(fromRequest.AccessPassword, "sec");
    EXPECT_EQ(fromRequest.AdminPassword, "adm");
    EXPECT_EQ(fromRequest.URL, "http://l/");
    EXPECT_EQ(fromRequest.PlainText, "Lobby");
    EXPECT_EQ(fromRequest.AttributeByte(), 0x87);
    EXPECT_EQ(fromRequest.Width, 300);
    EXPECT_EQ(fromRequest.MaxIdle, 60);
    EXPECT_TRUE(fromRequest.Members.empty());
    EXPECT_EQ(fromRequest.GetClientNumber(), 0);

    pChannelDesc withMembers = fromRequest;
    withMembers.Members = {{"ann", 3}};
    // Writing stores the count 1 in the record. The copy made next takes over that number and the
    // member list, and clearing the source must not reach it.
    WriteRecord(withMembers, 12);
    const pChannelDesc copy(withMembers);
    withMembers.Members.clear();
    ASSERT_EQ(copy.Members.size(), 1u);
    EXPECT_EQ(copy.Members[0].Name.GetString(), "ann");
    EXPECT_EQ(copy.GetClientNumber(), 1);
}

TEST(ChannelDesc, NameComparesWithoutCase) {
    pChannelDesc c;
    c.Name = "Lobby";
    EXPECT_TRUE(c.Name.EqualsNoCase("LOBBY"));
}

TEST(ChannelMember, NameAndStatusByte) {
    // The status is a plain signed byte, -2 as FE, unlike the sign-magnitude client count. Four
    // bytes hold only the name and its terminator, so the short read gives -1.
    const pChannelMember m{"ann", -2};
    Bytes out(m.GetSize());
    ByteWriter w(out.data(), out.size());
    EXPECT_EQ(m.Write(w), 5);
    EXPECT_EQ(out, Hex("61 6E 6E 00 FE"));
    pChannelMember back;
    ByteReader r(out.data(), out.size());
    EXPECT_EQ(back.Read(r), 5);
    EXPECT_EQ(back.Status, -2);
    ByteReader shortReader(out.data(), 4);
    EXPECT_EQ(back.Read(shortReader), -1);
}

TEST(ExactMatchPattern, EscapesTheNineSpecialCharacters) {
    // Parentheses and the bar pass unchanged. An empty text still gets its anchors, ^$, while a
    // null one gives an empty pattern.
    const struct {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"a.b", "^a\\.b$"},  {"c++", "^c\\+\\+$"}, {"", "^$"},       {"x*?[]^$\\y", "^x\\*\\?\\[\\]\\^\\$\\\\y$"},
        {"(a|b)", "^(a|b)$"}, {"#lobby", "^#lobby$"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExactMatchPattern(c.text), c.pattern) << c.text;
    EXPECT_EQ(ExactMatchPattern(nullptr), "");
}

// ---------------------------------------------------------------- NCHANNEL

TEST(NewChannelPacket, EachFlagHasItsBit) {
    // Bits do not follow argument order: the eighth flag has 0x04 and the third 0x08. At version 9
    // the name and two empty passwords fill four bytes, which puts the attribute byte at index 4.
    const struct {
        int flag;  // argument position among the eight flags
        uint8_t bit;
    } cases[] = {{0, 0x01}, {1, 0x02}, {2, 0x08}, {3, 0x10}, {4, 0x20}, {5, 0x40}, {6, 0x80}, {7, 0x04}};
    for (const auto& c : cases) {
        int f[8] = {};
        f[c.flag] = 7;  // any value other than 0
        const pNewChannelPacket p("c", "", "", "", "", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], 0, 0, 0);
        const Bytes body = BodyOf(Encode(p, 9));
        ASSERT_EQ(body.size(), 4u + 7);
        EXPECT_EQ(body[4], c.bit) << c.flag;
        auto back = DecodeAs<pNewChannelPacket>(Encode(p, 9), 9);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetAttributes().AttributeByte(), c.bit);
    }
    const pNewChannelPacket demoModerated("c", "", "", "", "", 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0);
    // Version 12 adds a terminator each for the empty URL and text, so the attribute byte moves to
    // index 6.
    EXPECT_EQ(BodyOf(Encode(demoModerated))[6], 0x84);
}

TEST(NewChannelPacket, WordsAreSignedAndHeldToTheirRange) {
    const pNewChannelPacket p("c", "", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 40000, -5, -40000);
    // A request's words are sign-magnitude, unlike the sizes in a listed record: 40000 is held to
    // 32767 (FF 7F), -5 is 05 80, and -40000 is held to -32767 (FF FF).
    EXPECT_EQ(BodyOf(Encode(p)), Hex("63 00 00 00 00 00 00 FF 7F 05 80 FF FF"));
    auto back = DecodeAs<pNewChannelPacket>(Encode(p));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetAttributes().Width, 32767);
    EXPECT_EQ(back->GetAttributes().Height, -5);
    EXPECT_EQ(back->GetAttributes().MaxIdle, -32767);
}

TEST(NewChannelPacket, ReceivedRequestKeepsEverything) {
    // The passwords of a request come back in full, not as the asterisk mark of a list.
    auto back = DecodeAs<pNewChannelPacket>(Encode(*LobbyRequest(), 10), 10);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetChannel(), "lobby");
    const ChannelAttributes& a = back->GetAttributes();
    EXPECT_EQ(a.AccessPassword, "sec");
    EXPECT_EQ(a.AdminPassword, "adm");
    EXPECT_EQ(a.URL, "http://l/");
    EXPECT_EQ(a.PlainText, "Lobby");
    EXPECT_EQ(a.Demo, 1);
    EXPECT_EQ(a.Moderated, 1);
    EXPECT_EQ(a.Height, 200);
    EXPECT_EQ(back->GetCategory(), BROADCASTED_TO_SERVERS);
}

// ---------------------------------------------------------------- JOIN

TEST(JoinPacket, JoinersRecordIsReadOnlyFromTheServersNotice) {
    const pUserAttrs ann = SampleUser("ann");
    for (int v : {9, 10, 12}) {
        SCOPED_TRACE(v);
        pJoinPacket notice("lobby", "", &ann);
        // The sender's name is what makes a reader take the record. Its 4 bytes put the body at 10
        // + 4 = 14.
        notice.SetFrom("ann");
        const Bytes frame = Encode(notice, v);
        EXPECT_EQ(Bytes(frame.begin() + 14, frame.end()), Cat({Text("lobby"), Text(""), Export(ann, v)}));
        auto got = DecodeAs<pJoinPacket>(frame, v);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(got->GetUser(), nullptr);
        EXPECT_EQ(got->GetUser()->GetNick(), "ann");
        EXPECT_EQ(got->GetUser()->GetEmail(), "ann@example.org");
        EXPECT_EQ(Encode(*got, v).size(), frame.size());

        // The client's own request carries its record, and the bytes are
        // ignored by a reader since the request names no sender.
        const pJoinPacket request("lobby", "sec", &ann);
        auto plain = DecodeAs<pJoinPacket>(Encode(request, v), v);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->GetUser(), nullptr);
        EXPECT_EQ(plain->GetAccessPassword(), "sec");
    }
}

TEST(JoinPacket, NoticeEndingAtThePasswordHasNoRecord) {
    // A sender alone does not require a record: a body that ends right at the password decodes
    // with a null user.
    pJoinPacket notice("lobby", "", nullptr);
    notice.SetFrom("ann");
    auto got = DecodeAs<pJoinPacket>(Encode(notice));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetUser(), nullptr);
}

TEST(JoinPacket, BrokenRecordIsRefused) {
    const pUserAttrs ann = SampleUser("ann");
    pJoinPacket notice("lobby", "", &ann);
    notice.SetFrom("ann");
    const Bytes frame = Encode(notice);
    // The name and the empty password take 6 + 1 = 7 bytes. A cut there is a valid notice without
    // a record, so the loop starts at 8, where the record has its first byte.
    for (size_t n = 14 + 8; n < frame.size(); ++n) {
        const Bytes cut = Truncated(frame, n);
        EXPECT_EQ(CreateControlPacket(cut.data(), cut.size(), 12), nullptr) << n;
    }
}

TEST(JoinPacket, CopyHasItsOwnRecord) {
    const pUserAttrs ann = SampleUser("ann");
    auto p = std::make_unique<pJoinPacket>("lobby", "sec", &ann);
    // The old address only shows that the copy's record lies elsewhere. After the reset the copy
    // must still read its own.
    const pUserAttrs* original = p->GetUser();
    auto q = p->Clone();
    const auto& copy = static_cast<const pJoinPacket&>(*q);
    ASSERT_NE(copy.GetUser(), nullptr);
    EXPECT_NE(copy.GetUser(), original);
    p.reset();
    EXPECT_EQ(copy.GetUser()->GetNick(), "ann");
    EXPECT_EQ(copy.GetChannel(), "lobby");
    EXPECT_EQ(copy.GetAccessPassword(), "sec");
}

TEST(JoinPacket, DumpShowsTheRecordButNoPassword) {
    const pUserAttrs ann = SampleUser("ann");
    const pJoinPacket p("lobby", "letmein", &ann);
    EXPECT_EQ(DumpBodyLines(p), Lines({"Name: lobby", ann.Dump()}));
}

// ---------------------------------------------------------------- lists

TEST(AckJoinPacket, ReceivedListsHoldEveryEntry) {
    for (int v : {9, 10, 12}) {
        auto got = DecodeAs<pAckJoinPacket>(Encode(pAckJoinPacket(77, Members(), Files()), v), v);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->GetAckSequencer(), 77u);
        ASSERT_EQ(got->GetUsers().size(), 3u);
        EXPECT_EQ(got->GetUsers()[1].GetNick(), "bob");
        // This is the version inside bob's record, set by Members(), and it stays 10 whichever
        // version the packet is sent in.
        EXPECT_EQ(got->GetUsers()[1].GetVersion(), 10);
        ASSERT_EQ(got->GetFiles().size(), 2u);
        EXPECT_EQ(got->GetFiles()[0].GetAuthor(), "ann");
        EXPECT_EQ(got->GetFiles()[0].GetType(), "text");
        EXPECT_EQ(got->GetFiles()[1].GetItemSize(), 0xFFFFFFFFu);
    }
}

TEST(AckListPacket, ReceivedRecordsMarkThePasswordsOnly) {
    auto got = DecodeAs<pAckListPacket>(Encode(pAckListPacket(5, ListedChannels()), 10), 10);
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(got->GetChannels().size(), 3u);
    const pChannelDesc& art = got->GetChannels()[1];
    EXPECT_EQ(art.AccessPassword, "");
    EXPECT_EQ(art.AdminPassword, "********");
    EXPECT_TRUE(art.HasAdminPassword());
    EXPECT_EQ(art.Width, 40000);
    EXPECT_EQ(art.Height, 0xFFFF);
    EXPECT_EQ(art.Moderated, 1);
    EXPECT_EQ(got->GetChannels()[0].URL, "http://l/");
}

TEST(ChannelPackets, NoDumpShowsAPassword) {
    const pUserAttrs ann = SampleUser("ann");
    pChannelDesc secret = Channel("lobby", "letmein", "rootpw", "", "");
    const pNewChannelPacket create("lobby", "letmein", "rootpw", "", "", 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
    const pDelChannelPacket del("lobby", "rootpw");
    const pJoinPacket join("lobby", "letmein", &ann);
    const pAckListPacket list(1, std::vector{secret});
    for (const pPacket* p : std::initializer_list<const pPacket*>{&create, &del, &join, &list}) {
        LogRecorder& rec = RecordDbg();
        p->Dump();
        // Without a floor on the line count, a packet that dumped nothing would pass the search
        // below.
        ASSERT_GE(rec.lines.size(), 5u) << p->GetName();
        for (const std::string& line : rec.lines) {
            EXPECT_EQ(line.find("letmein"), std::string::npos) << line;
            EXPECT_EQ(line.find("rootpw"), std::string::npos) << line;
        }
    }
}

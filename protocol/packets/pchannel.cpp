/*
 * Encodes and decodes channel records and the control packets that create, delete, list, join and
 * leave channels, along with the replies to a join and a list. A body's size, write and read
 * methods describe one layout between them and must change together. The version argument selects
 * that layout: from 10 on, a channel's URL and description text travel too. Fields are mostly read
 * without a check in between, and the reader's state is tested at the end.
 */
#include "protocol/packets/pchannel.h"

#include "foundation/log.h"
#include "protocol/packets/pcontrollist.h"

namespace {

const char* YesNo(int32_t flag) { return flag ? "Yes" : "No"; }

// Length words carry 0..0xFFFF; anything else is held to the nearest end.
uint32_t ClampLength(int32_t v) { return v < 0 ? 0u : (v > 0xFFFF ? 0xFFFFu : static_cast<uint32_t>(v)); }

// A read record only knows whether a password is set.
std::string PasswordMark(uint8_t length) { return length ? "********" : ""; }

// These two give -1 whenever the stream has failed, even if that happened before start was taken.
int Written(const ByteWriter& out, size_t start) { return out.ok() ? static_cast<int>(out.Offset() - start) : -1; }
int Consumed(const ByteReader& in, size_t start) { return in.ok() ? static_cast<int>(in.Offset() - start) : -1; }

}  // namespace

// ---------------------------------------------------------------- attributes

uint8_t ChannelAttributes::AttributeByte() const {
    // Any nonzero flag sets its bit, so text and cursors alone give 0x01 + 0x08 = 0x09. The bits
    // do not follow the order of the constructor's parameters; SetAttributeByte has to use the
    // same table.
    return static_cast<uint8_t>((Txt ? 0x01 : 0) | (Graph ? 0x02 : 0) | (Moderated ? 0x04 : 0) | (Cursors ? 0x08 : 0) |
                                (SaveStatus ? 0x10 : 0) | (ReadOnly ? 0x20 : 0) | (Export2IRC ? 0x40 : 0) |
                                (Demo ? 0x80 : 0));
}

// Flags come back as exactly 0 or 1, whatever nonzero value the sender had stored.
void ChannelAttributes::SetAttributeByte(uint8_t bits) {
    Txt = bits & 0x01 ? 1 : 0;
    Graph = bits & 0x02 ? 1 : 0;
    Moderated = bits & 0x04 ? 1 : 0;
    Cursors = bits & 0x08 ? 1 : 0;
    SaveStatus = bits & 0x10 ? 1 : 0;
    ReadOnly = bits & 0x20 ? 1 : 0;
    Export2IRC = bits & 0x40 ? 1 : 0;
    Demo = bits & 0x80 ? 1 : 0;
}

// The label is a parameter because the record and the create packet log the same flag under
// different names.
void ChannelAttributes::DumpFlags(const char* exportLabel) const {
    Dbg->Printf("Txt:%s, Graph:%s, Cursors:%s, ReadOnly:%s, %s:%s, Demo:%s, Moderated:%s,", YesNo(Txt), YesNo(Graph),
                YesNo(Cursors), YesNo(ReadOnly), exportLabel, YesNo(Export2IRC), YesNo(Demo), YesNo(Moderated));
}

// ---------------------------------------------------------------- member

int pChannelMember::Write(ByteWriter& out) const {
    const size_t start = out.Offset();
    out.Text(Name.GetString());
    out.Byte(static_cast<uint8_t>(Status));
    return Written(out, start);
}

int pChannelMember::Read(ByteReader& in) {
    const size_t start = in.Offset();
    Name = StringItem(in.Text());
    // The cast restores the sign: a status of -1 travels as 0xFF and is -1 again here, not 255.
    Status = static_cast<int8_t>(in.Byte());
    return Consumed(in, start);
}

// ---------------------------------------------------------------- record

pChannelDesc::pChannelDesc(const pNewChannelPacket& request)
    : ChannelAttributes(request.GetAttributes()), Name(request.GetChannel()) {}

size_t pChannelDesc::GetSize(int version) const {
    const size_t name = Name.GetString().size();
    // The 12 is the name's terminator, two password bytes, the attribute byte, three length words
    // and the member count: 1 + 2 + 1 + 6 + 2. The two further texts bring a terminator each,
    // which makes 14.
    return version < 10 ? name + 12 : name + URL.size() + PlainText.size() + 14;
}

int pChannelDesc::Write(ByteWriter& out, int version) const {
    const size_t start = out.Offset();
    out.Text(Name.GetString());
    // Only whether a password is set travels here, as its length mod 256.
    out.Byte(AccessPassword.size() & 0xFF);
    out.Byte(AdminPassword.size() & 0xFF);
    if (version >= 10) {
        out.Text(URL);
        out.Text(PlainText);
    }
    out.Byte(AttributeByte());
    // Values outside the range are held, not wrapped: -1 goes out as 0 and 70000 as 65535.
    out.LengthWord(ClampLength(Width));
    out.LengthWord(ClampLength(Height));
    out.LengthWord(ClampLength(MaxIdle));
    // The count is always taken from Members, even though the method is const, so ReadEntry finds
    // as many members as it is told. A record filled by Read has a count but gains no members from
    // it; written again with an empty list, it goes out with 0.
    ClientNumber = static_cast<int32_t>(Members.size());
    out.Word(ClampWord(ClientNumber));
    return Written(out, start);
}

int pChannelDesc::Read(ByteReader& in, int version) {
    const size_t start = in.Offset();
    Name = StringItem(in.Text());
    // The mark is not the password, but it keeps the string non-empty, which is what
    // pClient::JoinChannel tests before it asks the user. Written again, its eight characters
    // still say that a password is set.
    AccessPassword = PasswordMark(in.Byte());
    AdminPassword = PasswordMark(in.Byte());
    if (version >= 10) {
        URL = in.Text();
        PlainText = in.Text();
    } else {
        // An object read into a second time must not keep the texts of its previous record.
        URL.clear();
        PlainText.clear();
    }
    SetAttributeByte(in.Byte());
    Width = static_cast<int32_t>(in.LengthWord());
    Height = static_cast<int32_t>(in.LengthWord());
    MaxIdle = static_cast<int32_t>(in.LengthWord());
    // Only the number is read here. Members is left alone; ReadEntry fills it from the bytes that
    // follow.
    ClientNumber = in.Word();
    return Consumed(in, start);
}

void pChannelDesc::Dump() const {
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Name: <%s>, URL: <%s>, PlainText: <%s>, Size: %dx%d, MaxIdle=%d, ClientNumber=%d(%d)",
                Name.GetString().c_str(), URL.c_str(), PlainText.c_str(), Width, Height, MaxIdle, ClientNumber,
                static_cast<int>(Members.size()));
    DumpFlags("Exp2IRC");
}

size_t pChannelDesc::GetEntrySize(int version) const {
    // An entry holds more than the record that goes out in a list: both passwords in full, each
    // with its terminator, and then the members.
    size_t n = GetSize(version) + AccessPassword.size() + 1 + AdminPassword.size() + 1;
    for (const pChannelMember& m : Members) n += m.GetSize();
    return n;
}

void pChannelDesc::WriteEntry(ByteWriter& out, int version) const {
    // The record goes first, since it carries the member count that ReadEntry needs before it
    // reaches the members.
    Write(out, version);
    out.Text(AccessPassword);
    out.Text(AdminPassword);
    for (const pChannelMember& m : Members) m.Write(out);
}

bool pChannelDesc::ReadEntry(ByteReader& in, int version) {
    if (Read(in, version) < 0) return false;
    // The real passwords replace the marks that Read has just stored.
    AccessPassword = in.Text();
    AdminPassword = in.Text();
    Members.clear();
    // Failing the reader, not just returning false, lets whoever shares it see the error as well.
    if (ClientNumber < 0) in.Fail();
    // A member is at least its name's NUL and the status byte.
    if (!in.CanHold(static_cast<size_t>(ClientNumber < 0 ? 0 : ClientNumber), 2)) return false;
    // The list grows only after the bytes left have been checked, so a count of 30000 needs at
    // least 60000 bytes behind it before any memory is taken for the members.
    Members.resize(static_cast<size_t>(ClientNumber));
    for (pChannelMember& m : Members)
        if (m.Read(in) < 0) return false;
    return in.ok();
}

std::string ExactMatchPattern(const char* text) {
    // A null text gives an empty pattern, while an empty text gives "^$".
    if (!text) return {};
    std::string pattern = "^";
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '+': case '*': case '?': case '.': case '[': case ']': case '^': case '$': case '\\':
            // Only the backslash is added here; the character itself follows after the switch.
            // "a+b" becomes "^a\+b$", and a backslash in the text is doubled.
            pattern += '\\';
            break;
        default: break;
        }
        pattern += *p;
    }
    pattern += '$';
    return pattern;
}

// ---------------------------------------------------------------- NCHANNEL

pNewChannelPacket::pNewChannelPacket() : pControlKind(BROADCASTED_TO_SERVERS) {}

pNewChannelPacket::pNewChannelPacket(const char* name, const char* accessPassword, const char* adminPassword,
                                     const char* url, const char* plainText, int Txt, int Graph, int Cursors,
                                     int SaveStatus, int ReadOnly, int Export2IRC, int Demo, int Moderated, int width,
                                     int height, int maxIdle)
    : pControlKind(BROADCASTED_TO_SERVERS), Channel(name ? name : "") {
    // Null texts become empty ones, because assigning a null pointer to a std::string is
    // undefined.
    ChannelAttributes& a = Attributes;
    a.AccessPassword = accessPassword ? accessPassword : "";
    a.AdminPassword = adminPassword ? adminPassword : "";
    a.URL = url ? url : "";
    a.PlainText = plainText ? plainText : "";
    a.Txt = Txt;
    a.Graph = Graph;
    a.Cursors = Cursors;
    a.SaveStatus = SaveStatus;
    a.ReadOnly = ReadOnly;
    a.Export2IRC = Export2IRC;
    a.Demo = Demo;
    a.Moderated = Moderated;
    a.Width = width;
    a.Height = height;
    a.MaxIdle = maxIdle;
}

size_t pNewChannelPacket::GetBodySize(int version) const {
    const ChannelAttributes& a = Attributes;
    // The 3 is a terminator for each text, the 7 the attribute byte and three 16-bit words. A
    // channel "dev" without passwords takes 3 + 3 + 7 = 13 bytes, or 15 from version 10 on with
    // both further texts empty.
    size_t n = Channel.size() + a.AccessPassword.size() + a.AdminPassword.size() + 3 + 7;
    if (version >= 10) n += a.URL.size() + a.PlainText.size() + 2;
    return n;
}

void pNewChannelPacket::WriteBody(ByteWriter& out, int version) const {
    const ChannelAttributes& a = Attributes;
    out.Text(Channel);
    // The passwords travel in full here, because the receiver has to store them; the channel
    // record sends only a length byte for each.
    out.Text(a.AccessPassword);
    out.Text(a.AdminPassword);
    if (version >= 10) {
        out.Text(a.URL);
        out.Text(a.PlainText);
    }
    out.Byte(a.AttributeByte());
    // These are signed words, while pChannelDesc writes the same three values as length words of 0
    // to 65535, so the two layouts cannot share their code as it stands.
    out.Word(ClampWord(a.Width));
    out.Word(ClampWord(a.Height));
    out.Word(ClampWord(a.MaxIdle));
}

bool pNewChannelPacket::ReadBody(ByteReader& in, int version) {
    ChannelAttributes& a = Attributes;
    Channel = in.Text();
    a.AccessPassword = in.Text();
    a.AdminPassword = in.Text();
    if (version >= 10) {
        a.URL = in.Text();
        a.PlainText = in.Text();
    }
    a.SetAttributeByte(in.Byte());
    // Read as signed words to match WriteBody, so a negative value survives the trip here, where
    // the record would hold it to 0.
    a.Width = in.Word();
    a.Height = in.Word();
    a.MaxIdle = in.Word();
    return in.ok();
}

void pNewChannelPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Name: <%s>, Size: %dx%d, MaxIdle=%d", Channel.c_str(), Attributes.Width, Attributes.Height,
                Attributes.MaxIdle);
    Attributes.DumpFlags("Export2IRC");
}

// ---------------------------------------------------------------- DCHANNEL, LIST, LEAVE

namespace {
void DumpChannelName(const std::string& name) {
    if (Dbg->HasSinks()) Dbg->Printf("Name: %s", name.c_str());
}
}  // namespace

pDelChannelPacket::pDelChannelPacket() : pControlKind(BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS) {}

// Delegating to the default constructor keeps the broadcast kind in one place for packets that are
// built and packets that are read.
pDelChannelPacket::pDelChannelPacket(const char* channelName, const char* adminPassword) : pDelChannelPacket() {
    // The order in Texts matters: the channel name comes first and the password second.
    Texts = {channelName ? channelName : "", adminPassword ? adminPassword : ""};
}

void pDelChannelPacket::Dump() const {
    pControlPacket::Dump();
    DumpChannelName(GetChannel());
}

pListPacket::pListPacket() : pControlKind(NOT_BROADCASTED) {}

pListPacket::pListPacket(const char* mask) : pListPacket() { Texts[0] = mask ? mask : ""; }

void pListPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Mask: <%s>", GetMask().c_str());
}

pLeavePacket::pLeavePacket() : pControlKind(BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS) {}

pLeavePacket::pLeavePacket(const char* channelName) : pLeavePacket() { Texts[0] = channelName ? channelName : ""; }

void pLeavePacket::Dump() const {
    pControlPacket::Dump();
    DumpChannelName(GetChannel());
}

// ---------------------------------------------------------------- JOIN

pJoinPacket::pJoinPacket() : pControlKind(BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS) {}

// The user record is copied, so the caller's may change or go away while the packet waits. A null
// one leaves the packet without a record.
pJoinPacket::pJoinPacket(const char* channelName, const char* accessPassword, const pUserAttrs* user) : pJoinPacket() {
    Texts = {channelName ? channelName : "", accessPassword ? accessPassword : ""};
    if (user) User = std::make_unique<pUserAttrs>(*user);
}

// A unique_ptr cannot be copied, so the record is duplicated by hand and each packet owns its own.
pJoinPacket::pJoinPacket(const pJoinPacket& other)
    : pControlKind(other), User(other.User ? std::make_unique<pUserAttrs>(*other.User) : nullptr) {}

size_t pJoinPacket::GetBodySize(int version) const {
    // The record is counted only when there is one, just as WriteBody writes it.
    return pTextBodyPacket::GetBodySize(version) + (User ? User->GetExportSize(version) : 0);
}

void pJoinPacket::WriteBody(ByteWriter& out, int version) const {
    pTextBodyPacket::WriteBody(out, version);
    if (User) User->Export(out, version);
}

bool pJoinPacket::ReadBody(ByteReader& in, int version) {
    // Cleared before anything can fail, so a reused packet never shows the joiner of an earlier
    // one.
    User.reset();
    if (!pTextBodyPacket::ReadBody(in, version)) return false;
    // Only the server's notice of a member names a sender and carries the
    // joiner's record; a notice that ends at the password has none.
    if (hasFrom && in.Remaining() > 0) {
        User = std::make_unique<pUserAttrs>();
        // On failure User stays set and may be only partly filled; the false result has to be
        // respected.
        if (User->Import(in, version) < 0) return false;
    }
    return in.ok();
}

void pJoinPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    DumpChannelName(GetChannel());
    if (User) User->LogDump();
}

// ---------------------------------------------------------------- ACK_JOIN

namespace {
// ID, Size, Date and four NULs.
constexpr size_t kMinFileRecordSize = 16;
}  // namespace

// The zero takes the place of the sequencer the next constructor passes on; ReadBody puts the
// received one in.
pAckJoinPacket::pAckJoinPacket() : pControlKind(0u) {}

pAckJoinPacket::pAckJoinPacket(uint32_t ackSequencer, std::vector<pUserAttrs> users, std::vector<KTFileInfo> files)
    : pControlKind(ackSequencer), Users(std::move(users)), Files(std::move(files)) {}

size_t pAckJoinPacket::GetBodySize(int version) const {
    // The 4 is the sequencer's 32-bit word; the two lists follow in the order WriteBody uses.
    return 4 + UserListSize(Users, version) + ListSize(Files, [](const KTFileInfo& f) { return f.GetSize(); });
}

void pAckJoinPacket::WriteBody(ByteWriter& out, int version) const {
    out.Dword(AckSequencer);
    WriteUserList(out, Users, version);
    WriteList(out, Files, [&out](const KTFileInfo& f) { f.Write(out); });
}

bool pAckJoinPacket::ReadBody(ByteReader& in, int version) {
    AckSequencer = in.Dword();
    // The files come after the users, so a failed user list ends the reading there and the files
    // are not tried.
    return ReadUserList(in, Users, version) &&
           ReadList(in, kMinFileRecordSize, Files, [&in](KTFileInfo& f) { return f.Read(in) >= 0; });
}

void pAckJoinPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    // Shown as a signed number: 0xFFFFFFFF prints as -1.
    Dbg->Printf("Sequencer: %d", static_cast<int32_t>(AckSequencer));
    Dbg->Printf("Clients:");
    DumpUserList(Users);
    Dbg->Printf("Files:");
    for (const KTFileInfo& f : Files) f.Dump();
}

// ---------------------------------------------------------------- ACK_LIST

pAckListPacket::pAckListPacket() : pControlKind(0u) {}

pAckListPacket::pAckListPacket(uint32_t ackSequencer, std::vector<pChannelDesc> channels)
    : pControlKind(ackSequencer), Channels(std::move(channels)) {}

size_t pAckListPacket::GetBodySize(int version) const {
    // GetSize and not GetEntrySize, because the list carries plain records without members.
    return 4 + ListSize(Channels, [version](const pChannelDesc& c) { return c.GetSize(version); });
}

void pAckListPacket::WriteBody(ByteWriter& out, int version) const {
    out.Dword(AckSequencer);
    // Write is used instead of WriteEntry, so a client learns whether a channel has a password but
    // not what it is.
    WriteList(out, Channels, [&out, version](const pChannelDesc& c) { c.Write(out, version); });
}

bool pAckListPacket::ReadBody(ByteReader& in, int version) {
    AckSequencer = in.Dword();
    // The smallest record depends on the version as the layout does: a channel takes two more
    // terminators from version 10 on.
    return ReadList(in, pChannelDesc::MinSize(version), Channels,
                    [&in, version](pChannelDesc& c) { return c.Read(in, version) >= 0; });
}

void pAckListPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Sequncer: %d", static_cast<int32_t>(AckSequencer));
    Dbg->Printf("Channels:");
    for (const pChannelDesc& c : Channels) c.Dump();
}

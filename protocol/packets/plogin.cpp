/*
 * Builds, sizes, writes, reads and logs the bodies of the login packets: user and server
 * introductions, their acknowledgements, errors, versions and server information. For each packet,
 * WriteBody and ReadBody must use the same field order, and GetBodySize must count exactly what
 * WriteBody puts out for that version. SERVER and ACK_SERVER share their identity and list parts
 * through pServerExchangePacket and add one field of their own. A ReadBody that returns false may
 * leave the packet partly filled.
 */
#include "protocol/packets/plogin.h"

#include "foundation/log.h"
#include "protocol/packets/pcontrollist.h"

namespace {

// A std::string must not be built from a null pointer, so the constructors pass their optional C
// strings through here.
std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// ID, Size, Delay, the type byte and the URL's NUL.
constexpr size_t kMinAdvRecordSize = 14;

}  // namespace

// ---------------------------------------------------------------- USER

pUserPacket::pUserPacket() : pControlKind(BROADCASTED_TO_SERVERS) {}

// hasPassword is set even for a null password, which is then sent as an empty text. It also makes
// pUserPacket::WriteIrc choose the nick change form.
pUserPacket::pUserPacket(const pUserAttrs& user, const char* password)
    : pControlKind(BROADCASTED_TO_SERVERS), User(user), Password(TextOrEmpty(password)), hasPassword(true) {}

pUserPacket::pUserPacket(const pUserAttrs& user) : pControlKind(BROADCASTED_TO_SERVERS), User(user) {}

size_t pUserPacket::GetBodySize(int version) const {
    size_t n = User.GetExportSize(version);
    // The extra byte is the text's NUL. The condition must stay the same as in WriteBody, or the
    // size would not match the bytes written.
    if (version >= 10 && hasPassword) n += Password.size() + 1;
    return n;
}

void pUserPacket::WriteBody(ByteWriter& out, int version) const {
    User.Export(out, version);
    if (version >= 10 && hasPassword) out.Text(Password);
}

bool pUserPacket::ReadBody(ByteReader& in, int version) {
    // Cleared first, so a packet read again does not keep the password of an earlier body.
    Password.clear();
    hasPassword = false;
    if (User.Import(in, version) < 0) return false;
    // A version-10 peer finds the password only when the record announces
    // version 10. Either way it is there only if bytes are left: a record
    // written without one ends the packet.
    if (in.Remaining() > 0 && (version >= 11 || User.GetVersion() == 10)) {
        // With version 10 and a record that announces 9, bytes left over are not taken as a
        // password; from version 11 on, any remaining bytes are.
        Password = in.Text();
        // A password text that could not be read whole does not count as one.
        hasPassword = in.ok();
    }
    return in.ok();
}

void pUserPacket::Dump() const {
    pControlPacket::Dump();
    // Password is not printed by this method.
    User.LogDump();
}

// ---------------------------------------------------------------- server exchange

pServerExchangePacket::pServerExchangePacket(uint8_t type_, const char* nick, const char* name, const char* email,
                                             const char* address, int version, std::vector<pChannelDesc> channels,
                                             std::vector<pUserAttrs> users)
    : pControlPacket(type_, NOT_BROADCASTED),
      Nick(TextOrEmpty(nick)),
      FullName(TextOrEmpty(name)),
      Email(TextOrEmpty(email)),
      Address(TextOrEmpty(address)),
      Version(version),
      Channels(std::move(channels)),
      Users(std::move(users)) {}

// Copies the shared part under another packet type. What the derived classes add, FifthString and
// AckSequencer, is not carried over here.
pServerExchangePacket::pServerExchangePacket(const pServerExchangePacket& other, uint8_t type_)
    : pControlPacket(other, type_),
      Nick(other.Nick),
      FullName(other.FullName),
      Email(other.Email),
      Address(other.Address),
      Version(other.Version),
      Channels(other.Channels),
      Users(other.Users) {}

size_t pServerExchangePacket::IdentitySize() const {
    // Four NULs, one for each text, and two bytes for the version word. The texts "ab", "c", ""
    // and "" take 3 + 4 + 2 = 9 bytes.
    return Nick.size() + FullName.size() + Email.size() + Address.size() + 4 + 2;
}

void pServerExchangePacket::WriteIdentity(ByteWriter& out) const {
    out.Text(Nick);
    out.Text(FullName);
    out.Text(Email);
    out.Text(Address);
    // Version is an int but has only one word in the body, hence the clamping.
    out.Word(ClampWord(Version));
}

bool pServerExchangePacket::ReadIdentity(ByteReader& in) {
    Nick = in.Text();
    FullName = in.Text();
    Email = in.Text();
    Address = in.Text();
    Version = in.Word();
    // Checked once after all five reads, which relies on the reader remembering an earlier
    // failure.
    return in.ok();
}

size_t pServerExchangePacket::ListsSize(int version) const {
    // Sizes, writing and reading must all derive the record version in this same way, since the
    // size of an entry depends on it.
    const int r = RecordVersion(version);
    return UserListSize(Users, r) + ListSize(Channels, [r](const pChannelDesc& c) { return c.GetEntrySize(r); });
}

void pServerExchangePacket::WriteLists(ByteWriter& out, int version) const {
    const int r = RecordVersion(version);
    // Users come before channels; ReadLists expects them in this order.
    WriteUserList(out, Users, r);
    WriteList(out, Channels, [&out, r](const pChannelDesc& c) { c.WriteEntry(out, r); });
}

bool pServerExchangePacket::ReadLists(ByteReader& in, int version) {
    const int r = RecordVersion(version);
    // Channels are not tried when the user list fails, as the read position would then mean
    // nothing.
    return ReadUserList(in, Users, r) && ReadList(in, pChannelDesc::MinEntrySize(r), Channels,
                                                  [&in, r](pChannelDesc& c) { return c.ReadEntry(in, r); });
}

void pServerExchangePacket::DumpLists() const {
    for (const pChannelDesc& c : Channels) c.Dump();
    DumpUserList(Users);
}

// ---------------------------------------------------------------- SERVER

pServerPacket::pServerPacket() : pControlKind(nullptr, nullptr, nullptr, nullptr, 0, std::vector<pChannelDesc>{},
                                              std::vector<pUserAttrs>{}) {}

// The lists are taken by value and moved on, so a caller that moves its vectors in avoids copying
// them.
pServerPacket::pServerPacket(const char* nick, const char* name, const char* email, const char* address, int version,
                             const char* fifthString, std::vector<pChannelDesc> channels,
                             std::vector<pUserAttrs> users)
    : pControlKind(nick, name, email, address, version, std::move(channels), std::move(users)),
      FifthString(TextOrEmpty(fifthString)) {}

size_t pServerPacket::GetBodySize(int version) const {
    // The added 1 is the NUL behind FifthString.
    return IdentitySize() + FifthString.size() + 1 + ListsSize(version);
}

void pServerPacket::WriteBody(ByteWriter& out, int version) const {
    WriteIdentity(out);
    // FifthString sits between the identity and the lists, so it cannot move into either shared
    // part without changing the body's layout.
    out.Text(FifthString);
    WriteLists(out, version);
}

bool pServerPacket::ReadBody(ByteReader& in, int version) {
    if (!ReadIdentity(in)) return false;
    FifthString = in.Text();
    // FifthString has no check of its own; a failed read is left for ReadLists to report.
    return ReadLists(in, version);
}

void pServerPacket::Dump() const {
    pControlPacket::Dump();
    // Leaves early when nobody reads the log, which saves formatting and the walk through both
    // lists. FifthString, which the IRC form sends after PASS, is not printed.
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Nick:<%s>, Name:<%s>, Email:<%s>, Address:<%s>, Ver: %d", Nick.c_str(), FullName.c_str(),
                Email.c_str(), Address.c_str(), Version);
    DumpLists();
}

// ---------------------------------------------------------------- ACK_SERVER

pAckServerPacket::pAckServerPacket()
    : pControlKind(nullptr, nullptr, nullptr, nullptr, 0, std::vector<pChannelDesc>{}, std::vector<pUserAttrs>{}) {}

pAckServerPacket::pAckServerPacket(uint32_t ackSequencer, const char* nick, const char* name, const char* email,
                                   const char* address, int version, std::vector<pChannelDesc> channels,
                                   std::vector<pUserAttrs> users)
    : pControlKind(nick, name, email, address, version, std::move(channels), std::move(users)),
      AckSequencer(ackSequencer) {}

// The 4 is the acknowledged sequencer, which here stands in front of the identity, whereas SERVER
// puts its own field behind it.
size_t pAckServerPacket::GetBodySize(int version) const { return 4 + IdentitySize() + ListsSize(version); }

void pAckServerPacket::WriteBody(ByteWriter& out, int version) const {
    out.Dword(AckSequencer);
    WriteIdentity(out);
    WriteLists(out, version);
}

bool pAckServerPacket::ReadBody(ByteReader& in, int version) {
    AckSequencer = in.Dword();
    // A sequencer that could not be read shows up in ReadIdentity's check of the same reader.
    return ReadIdentity(in) && ReadLists(in, version);
}

void pAckServerPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    // The cast fits the value to %d, so sequencers above 2147483647 appear as negative numbers in
    // the log; 4294967295 shows as -1.
    Dbg->Printf("Sequncer:%d, Nick:<%s>, Name:<%s>, Email:<%s>, Address:<%s>, Ver: %d",
                static_cast<int32_t>(AckSequencer), Nick.c_str(), FullName.c_str(), Email.c_str(), Address.c_str(),
                Version);
    DumpLists();
}

// ---------------------------------------------------------------- ACK, ERR

void pAckPacket::WriteBody(ByteWriter& out, int) const { out.Dword(AckSequencer); }

bool pAckPacket::ReadBody(ByteReader& in, int) {
    AckSequencer = in.Dword();
    return in.ok();
}

void pAckPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Sequncer:%d", static_cast<int32_t>(AckSequencer));
}

pErrPacket::pErrPacket(uint32_t ackSequencer, const char* reason)
    : pControlKind(ackSequencer), Reason(TextOrEmpty(reason)) {}

// The sequencer comes first, as in a plain ACK body, and the reason follows it.
void pErrPacket::WriteBody(ByteWriter& out, int) const {
    out.Dword(AckSequencer);
    out.Text(Reason);
}

bool pErrPacket::ReadBody(ByteReader& in, int) {
    AckSequencer = in.Dword();
    Reason = in.Text();
    return in.ok();
}

void pErrPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Sequncer : %d, Reason: %s", static_cast<int32_t>(AckSequencer), Reason.c_str());
}

// ---------------------------------------------------------------- ACK_USER

pAckUserPacket::pAckUserPacket(uint32_t ackSequencer, std::vector<KTAdvInfo> ads)
    : pControlKind(ackSequencer), Ads(std::move(ads)) {}

size_t pAckUserPacket::GetBodySize(int) const {
    // 4 bytes for the sequencer, then the list. The version is ignored because the records are
    // written alike for all versions.
    return 4 + ListSize(Ads, [](const KTAdvInfo& a) { return a.GetSize(); });
}

void pAckUserPacket::WriteBody(ByteWriter& out, int) const {
    out.Dword(AckSequencer);
    WriteList(out, Ads, [&out](const KTAdvInfo& a) { a.Write(out); });
}

bool pAckUserPacket::ReadBody(ByteReader& in, int) {
    AckSequencer = in.Dword();
    // A negative result from a record's Read fails the whole packet. The least record size goes to
    // ReadList along with the reader.
    return ReadList(in, kMinAdvRecordSize, Ads, [&in](KTAdvInfo& a) { return a.Read(in) >= 0; });
}

void pAckUserPacket::Dump() const {
    pControlPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Sequencer: %d", static_cast<int32_t>(AckSequencer));
    Dbg->Printf("Ads:");
    for (const KTAdvInfo& a : Ads) a.Dump();
}

// ---------------------------------------------------------------- VERSION, ACK_VERSION

void pVersionPacket::WriteBody(ByteWriter& out, int) const { out.Word(ClampWord(Version)); }

bool pVersionPacket::ReadBody(ByteReader& in, int) {
    Version = in.Word();
    return in.ok();
}

void pVersionPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Version:%d", Version);
}

void pAckVersionPacket::WriteBody(ByteWriter& out, int) const {
    out.Dword(AckSequencer);
    // The version is one word behind the four-byte sequencer, clamped as in the VERSION packet.
    out.Word(ClampWord(Version));
}

bool pAckVersionPacket::ReadBody(ByteReader& in, int) {
    AckSequencer = in.Dword();
    Version = in.Word();
    return in.ok();
}

void pAckVersionPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Sequncer:%d; Version:%d", static_cast<int32_t>(AckSequencer), Version);
}

// ---------------------------------------------------------------- ACK_SERVERINFO

pAckServerInfoPacket::pAckServerInfoPacket(uint32_t ackSequencer, const pServerInfoAttrs* info)
    : pControlKind(ackSequencer) {
    // A null pointer is allowed and leaves Info as its default constructor made it.
    if (info) Info = *info;
}

void pAckServerInfoPacket::WriteBody(ByteWriter& out, int version) const {
    out.Dword(AckSequencer);
    Info.Export(out, version);
}

bool pAckServerInfoPacket::ReadBody(ByteReader& in, int version) {
    AckSequencer = in.Dword();
    // Import runs only after the sequencer was read; a negative result from it refuses the packet.
    return in.ok() && Info.Import(in, version) >= 0;
}

void pAckServerInfoPacket::Dump() const {
    pControlPacket::Dump();
    if (Dbg->HasSinks()) Dbg->Printf("Sequncer:%d", static_cast<int32_t>(AckSequencer));
    Info.LogDump();
}

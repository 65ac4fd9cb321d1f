/*
 * Implements the packets for member privileges, user watches and the removal of shared items.
 * Requests made only of texts fill the Texts array of their base and leave the body to it, while
 * the found and file-remove packets write and read their own. Protected constructors taking a type
 * let related kinds reuse the same data and body code, and each Dump does its work only when the
 * log has a sink.
 */
#include "protocol/packets/pmoderation.h"

#include "foundation/log.h"

namespace {
// Lets the constructors accept null, from which a std::string must not be built.
std::string OrEmpty(const char* text) { return text ? text : ""; }
}  // namespace

// ---------------------------------------------------------------------------
// pChopPacket and its kinds

pChopPacket::pChopPacket(const char* user, const char* adminPassword) : pChopPacket(CHOP, user, adminPassword) {}

pChopPacket::pChopPacket(uint8_t type_, const char* user, const char* adminPassword)
    : pTextBodyPacket(type_, BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS) {
    // The order matters: GetUserName reads index 0 and GetAdminPassword index 1.
    Texts = {OrEmpty(user), OrEmpty(adminPassword)};
}

pChopPacket::pChopPacket(const pChopPacket& other) : pChopPacket(other, CHOP) {}

// Nothing is copied here by hand; the texts depend on the base constructor, and only the type is
// replaced.
pChopPacket::pChopPacket(const pChopPacket& other, uint8_t type_)
    : pTextBodyPacket(other, type_) {}

std::unique_ptr<pPacket> pChopPacket::Clone() const { return ClonePacket(*this); }

void pChopPacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    pPacket::Dump();
    Dbg->Printf("Name: %s", GetUserName().c_str());
}

// ---------------------------------------------------------------------------
// pWatchPacket

pWatchPacket::pWatchPacket(const char* loginMask, const char* realNameMask, const char* emailMask)
    : pTextBodyPacket(WATCH, NOT_BROADCASTED) {
    // A mask left null still fills its slot, so the later ones keep their index.
    Texts = {OrEmpty(loginMask), OrEmpty(realNameMask), OrEmpty(emailMask)};
}

pWatchPacket::pWatchPacket(const pWatchPacket& other) : pTextBodyPacket(other, WATCH) {}

std::unique_ptr<pPacket> pWatchPacket::Clone() const { return ClonePacket(*this); }

void pWatchPacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    pPacket::Dump();
    // Empty masks stay visible as empty brackets: with only a login mask "a" the line reads
    // [<a>,<>,<>].
    Dbg->Printf("Mask: [<%s>,<%s>,<%s>]", Texts[0].c_str(), Texts[1].c_str(), Texts[2].c_str());
}

// ---------------------------------------------------------------------------
// pFoundPacket

pFoundPacket::pFoundPacket() : pControlPacket(FOUND, NOT_BROADCASTED) {}

pFoundPacket::pFoundPacket(const pUserAttrs& user) : pControlPacket(FOUND, NOT_BROADCASTED), User(user) {}

// User has to be named here, otherwise the copy would carry an empty record.
pFoundPacket::pFoundPacket(const pFoundPacket& other) : pControlPacket(other, FOUND), User(other.User) {}

std::unique_ptr<pPacket> pFoundPacket::Clone() const { return ClonePacket(*this); }

void pFoundPacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    pPacket::Dump();
    User.LogDump();
}

// The size depends on the version, so it matches WriteBody only when both get the same one.
size_t pFoundPacket::GetBodySize(int version) const { return User.GetExportSize(version); }

void pFoundPacket::WriteBody(ByteWriter& out, int version) const { User.Export(out, version); }

// A negative result from Import means failure; zero counts as success.
bool pFoundPacket::ReadBody(ByteReader& in, int version) { return User.Import(in, version) >= 0; }

// ---------------------------------------------------------------------------
// pClearWatchPacket

pClearWatchPacket::pClearWatchPacket() : pEmptyBodyPacket(CLEAR_WATCH, NOT_BROADCASTED) {}

pClearWatchPacket::pClearWatchPacket(const pClearWatchPacket& other) : pEmptyBodyPacket(other, CLEAR_WATCH) {}

std::unique_ptr<pPacket> pClearWatchPacket::Clone() const { return ClonePacket(*this); }

// ---------------------------------------------------------------------------
// pFileRemovePacket and pAdvRemovePacket

pFileRemovePacket::pFileRemovePacket(uint32_t id, const char* adminPassword)
    : pFileRemovePacket(FILE_REMOVE, BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, id, adminPassword) {}

// The category is a parameter because the derived advertisement removal is NOT_BROADCASTED, while
// a file removal goes to the channel's clients and the servers.
pFileRemovePacket::pFileRemovePacket(uint8_t type_, int category_, uint32_t id, const char* adminPassword)
    : pControlPacket(type_, category_), ID(id), AdminPassword(OrEmpty(adminPassword)) {}

pFileRemovePacket::pFileRemovePacket(const pFileRemovePacket& other) : pFileRemovePacket(other, FILE_REMOVE) {}

pFileRemovePacket::pFileRemovePacket(const pFileRemovePacket& other, uint8_t type_)
    : pControlPacket(other, type_), ID(other.ID), AdminPassword(other.AdminPassword) {}

std::unique_ptr<pPacket> pFileRemovePacket::Clone() const { return ClonePacket(*this); }

void pFileRemovePacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    pPacket::Dump();
    // Printed as signed, so an ID of 4294967295 shows as -1.
    Dbg->Printf("ID:%d", static_cast<int32_t>(ID));
}

// Four bytes of ID, then the password and its end byte: "abc" gives 4 + 3 + 1 = 8, an empty
// password 5.
size_t pFileRemovePacket::GetBodySize(int) const { return 4 + AdminPassword.size() + 1; }

void pFileRemovePacket::WriteBody(ByteWriter& out, int) const {
    out.Dword(ID);
    out.Text(AdminPassword);
}

bool pFileRemovePacket::ReadBody(ByteReader& in, int) {
    // Same order as WriteBody. Both fields are assigned before the single check at the end, so
    // after a false return their contents must not be used.
    ID = in.Dword();
    AdminPassword = in.Text();
    return in.ok();
}

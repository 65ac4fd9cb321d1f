/*
 * Builds, copies, serializes, logs and decodes the macro packets. The start packet owns the name
 * and its wire form; the play and remove packets derive from it and hand their own type down
 * through its protected constructors. GetBodySize must report exactly what WriteBody writes, and
 * ReadBody takes the fields in that same order. On the receiving side CreateMacroPacket picks the
 * class from the family and type of the buffer.
 */
#include "protocol/packets/pmacro.h"

#include "foundation/log.h"
#include "protocol/packets/pdecode.h"

// --- MACRO_START, and the name that PLAY and REMOVE share ---

pMacroStartPacket::pMacroStartPacket() : pMacroStartPacket(MACRO_START, nullptr) {}

pMacroStartPacket::pMacroStartPacket(const char* name) : pMacroStartPacket(MACRO_START, name) {}

// The null check is needed because a std::string must not be built from a null pointer.
pMacroStartPacket::pMacroStartPacket(uint8_t type_, const char* name)
    : pMacroPacket(type_), MacroName(name ? name : "") {}

pMacroStartPacket::pMacroStartPacket(const pMacroStartPacket& other) : pMacroStartPacket(other, MACRO_START) {}

// The type comes from the caller, not from the source packet, so each derived copy constructor
// states its own.
pMacroStartPacket::pMacroStartPacket(const pMacroStartPacket& other, uint8_t type_)
    : pMacroPacket(other, type_), MacroName(other.MacroName) {}

// A derived class needs its own Clone, since this one would slice it to a plain start packet.
std::unique_ptr<pPacket> pMacroStartPacket::Clone() const { return std::make_unique<pMacroStartPacket>(*this); }

// One byte beyond the characters ends the text: "abc" takes 4 bytes, an empty name 1.
size_t pMacroStartPacket::GetBodySize(int) const { return MacroName.size() + 1; }

void pMacroStartPacket::WriteBody(ByteWriter& out, int) const { out.Text(MacroName); }

bool pMacroStartPacket::ReadBody(ByteReader& in, int) {
    // The name is overwritten before the check, so a failed read can leave it changed.
    MacroName = in.Text();
    return in.ok();
}

void pMacroStartPacket::Dump() const {
    pMacroPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("MacroName: %s", MacroName.c_str());
}

// --- MACRO_END ---

pMacroEndPacket::pMacroEndPacket() : pMacroEndPacket(0u) {}

pMacroEndPacket::pMacroEndPacket(uint32_t seq) : pMacroPacket(MACRO_END), Seq(seq) {}

// Seq is copied by hand; a field added to this class must be added here too, or copies lose it.
pMacroEndPacket::pMacroEndPacket(const pMacroEndPacket& other) : pMacroPacket(other, MACRO_END), Seq(other.Seq) {}

std::unique_ptr<pPacket> pMacroEndPacket::Clone() const { return std::make_unique<pMacroEndPacket>(*this); }

size_t pMacroEndPacket::GetBodySize(int) const { return 4; }

void pMacroEndPacket::WriteBody(ByteWriter& out, int) const { out.Dword(Seq); }

bool pMacroEndPacket::ReadBody(ByteReader& in, int) {
    Seq = in.Dword();
    return in.ok();
}

void pMacroEndPacket::Dump() const {
    pMacroPacket::Dump();
    if (!Dbg->HasSinks()) return;
    // The cast prints Seq as signed, so 4294967295 shows as -1.
    Dbg->Printf("Seq: %d", static_cast<int32_t>(Seq));
}

// --- MACRO_PLAY ---

pMacroPlayPacket::pMacroPlayPacket() : pMacroPlayPacket(nullptr, 0, 0) {}

pMacroPlayPacket::pMacroPlayPacket(const char* name, int32_t x, int32_t y)
    : pMacroStartPacket(MACRO_PLAY, name), X(x), Y(y) {}

pMacroPlayPacket::pMacroPlayPacket(const pMacroPlayPacket& other)
    : pMacroStartPacket(other, MACRO_PLAY), X(other.X), Y(other.Y) {}

std::unique_ptr<pPacket> pMacroPlayPacket::Clone() const { return std::make_unique<pMacroPlayPacket>(*this); }

// The two offset words add 4 bytes to the name: "abc" gives 4 + 4 = 8.
size_t pMacroPlayPacket::GetBodySize(int version) const { return pMacroStartPacket::GetBodySize(version) + 4; }

// The offset stands right behind the name, wherever the name ends.
void pMacroPlayPacket::WriteBody(ByteWriter& out, int version) const {
    pMacroStartPacket::WriteBody(out, version);
    // Clamping affects only the bytes sent: an X of 40000 goes out as 32767, while the field keeps
    // 40000.
    out.Word(ClampWord(X));
    out.Word(ClampWord(Y));
}

bool pMacroPlayPacket::ReadBody(ByteReader& in, int version) {
    // The name has to be read first, because its length decides where the offset starts; if that
    // fails, X and Y keep their old values.
    if (!pMacroStartPacket::ReadBody(in, version)) return false;
    X = in.Word();
    Y = in.Word();
    return in.ok();
}

// One line with the name and the offset, not the start packet's line.
void pMacroPlayPacket::Dump() const {
    pMacroPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("MacroName: %s, X=%d, Y=%d", MacroName.c_str(), X, Y);
}

// --- MACRO_REMOVE ---

pMacroRemovePacket::pMacroRemovePacket() : pMacroRemovePacket(nullptr) {}

pMacroRemovePacket::pMacroRemovePacket(const char* name) : pMacroStartPacket(MACRO_REMOVE, name) {}

pMacroRemovePacket::pMacroRemovePacket(const pMacroRemovePacket& other) : pMacroStartPacket(other, MACRO_REMOVE) {}

// Only the type and the copying differ from a start packet; body and dump are inherited.
std::unique_ptr<pPacket> pMacroRemovePacket::Clone() const { return std::make_unique<pMacroRemovePacket>(*this); }

// --- MACRO_CLEAR ---

pMacroClearPacket::pMacroClearPacket() : pMacroPacket(MACRO_CLEAR) {}

pMacroClearPacket::pMacroClearPacket(const pMacroClearPacket& other) : pMacroPacket(other, MACRO_CLEAR) {}

std::unique_ptr<pPacket> pMacroClearPacket::Clone() const { return std::make_unique<pMacroClearPacket>(*this); }

// --- factory ---

std::unique_ptr<pPacket> CreateMacroPacket(const uint8_t* data, size_t size, int version) {
    // Type numbers have meaning only within a family, so this test must come before the switch.
    if (PacketFamilyOfBuffer(data, size) != FAMILY_MACRO) return nullptr;
    switch (PacketTypeOfBuffer(data, size)) {
    case MACRO_START: return DecodePacketAs<pMacroStartPacket>(data, size, version);
    case MACRO_END: return DecodePacketAs<pMacroEndPacket>(data, size, version);
    case MACRO_PLAY: return DecodePacketAs<pMacroPlayPacket>(data, size, version);
    case MACRO_REMOVE: return DecodePacketAs<pMacroRemovePacket>(data, size, version);
    default: return nullptr;
    }
}

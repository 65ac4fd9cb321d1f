/*
 * Turns chat lines, chat clearing and web addresses into wire frames and back. The body methods of
 * each class work as a set: the size announced has to match the bytes written, and reading takes
 * the same text back. The two factories go the other way, picking the class from a frame's family
 * and type before any body is decoded.
 */
#include "protocol/packets/pchat.h"

#include "foundation/log.h"
#include "protocol/packets/pdecode.h"

// --- TEXT ---

pTextPacket::pTextPacket() : pTextPacket(std::string()) {}

pTextPacket::pTextPacket(std::string text) : pChatPacket(TEXT), Text(std::move(text)) {}

// A new member has to be added to this list by hand, or copies and clones would silently lose it.
pTextPacket::pTextPacket(const pTextPacket& other)
    : pChatPacket(other, TEXT), Text(other.Text), IsNotice(other.IsNotice) {}

// Cloning runs the copy constructor, so the clone of a private line comes out with the broadcast
// category.
std::unique_ptr<pPacket> pTextPacket::Clone() const { return std::make_unique<pTextPacket>(*this); }

size_t pTextPacket::GetBodySize(int) const { return Text.size() + 1; }

// Whole or refused: a NUL inside would shift the frame.
void pTextPacket::WriteBody(ByteWriter& out, int) const { out.WholeText(Text); }

bool pTextPacket::ReadBody(ByteReader& in, int) {
    // The old text is replaced before the check, so a false return doesn't restore it.
    Text = in.Text();
    return in.ok();
}

// Flattened: the body and the text copy inline, the writer in registers.
[[gnu::flatten]] int pTextPacket::Write(uint8_t* buffer, size_t capacity, int version) const {
    return WriteInline(*this, buffer, capacity, version);
}

int pTextPacket::GetSize(int version) const { return GetSizeInline(*this, version); }

bool pTextPacket::Decode(const uint8_t* data, size_t size, int version) { return DecodeInline(*this, data, size, version); }

void pTextPacket::Dump() const {
    pChatPacket::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("Text: %s", Text.c_str());
}

// --- CLEAR_CHAT ---

pClearChatPacket::pClearChatPacket() : pChatPacket(CLEAR_CHAT) {}

pClearChatPacket::pClearChatPacket(const pClearChatPacket& other) : pChatPacket(other, CLEAR_CHAT) {}

std::unique_ptr<pPacket> pClearChatPacket::Clone() const { return std::make_unique<pClearChatPacket>(*this); }

// --- URL ---

pUrlPacket::pUrlPacket() : pUrlPacket(std::string()) {}

pUrlPacket::pUrlPacket(std::string address) : pUrlPacketBase(URL), Address(std::move(address)) {}

pUrlPacket::pUrlPacket(const pUrlPacket& other) : pUrlPacketBase(other, URL), Address(other.Address) {}

std::unique_ptr<pPacket> pUrlPacket::Clone() const { return std::make_unique<pUrlPacket>(*this); }

size_t pUrlPacket::GetBodySize(int) const { return Address.size() + 1; }

void pUrlPacket::WriteBody(ByteWriter& out, int) const { out.Text(Address); }

bool pUrlPacket::ReadBody(ByteReader& in, int) {
    Address = in.Text();
    return in.ok();
}

void pUrlPacket::Dump() const {
    pUrlPacketBase::Dump();
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("URL: %s", Address.c_str());
}

// --- factories ---

std::unique_ptr<pPacket> CreateChatPacket(const uint8_t* data, size_t size, int version) {
    // Type numbers repeat between families: 0 is TEXT here but URL in family 5, so the family has
    // to be settled first.
    if (PacketFamilyOfBuffer(data, size) != FAMILY_CHAT) return nullptr;
    switch (PacketTypeOfBuffer(data, size)) {
    case TEXT: return DecodePacketAs<pTextPacket>(data, size, version);
    case CLEAR_CHAT: return DecodePacketAs<pClearChatPacket>(data, size, version);
    default: return nullptr;
    }
}

std::unique_ptr<pPacket> CreateUrlPacket(const uint8_t* data, size_t size, int version) {
    if (PacketFamilyOfBuffer(data, size) != FAMILY_URL || PacketTypeOfBuffer(data, size) != URL) return nullptr;
    return DecodePacketAs<pUrlPacket>(data, size, version);
}

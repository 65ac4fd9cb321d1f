/*
 * Routes a received frame by its family byte to that family's factory, which reads the type,
 * decodes the body and hands back an owned packet or null.
 */
#include "protocol/packets/pfactory.h"

#include "protocol/packets/pchat.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/pmacro.h"
#include "protocol/packets/ptransfer.h"

// Null does not tell an unknown family from a frame its factory refused. A new family needs its
// own case here, or its frames end in the default.
std::unique_ptr<pPacket> CreatePacketFromFrame(const uint8_t* data, size_t size, int version) {
    switch (PacketFamilyOfBuffer(data, size)) {
    case FAMILY_CONTROL: return CreateControlPacket(data, size, version);
    case FAMILY_CHAT: return CreateChatPacket(data, size, version);
    case FAMILY_DRAW: return CreateDrawPacket(data, size, version);
    case FAMILY_MOVE: return CreateMovePacket(data, size, version);
    case FAMILY_BIG: return CreateBigPacket(data, size, version);
    case FAMILY_URL: return CreateUrlPacket(data, size, version);
    case FAMILY_MACRO: return CreateMacroPacket(data, size, version);
    default: return nullptr;
    }
}

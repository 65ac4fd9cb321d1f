/*
 * Builds the header shared by control packets and turns a received family 0 frame into its
 * concrete packet. Constructors fix the family and level and let the concrete class choose its
 * type and category. The factory works from the raw bytes: it checks the family, switches on the
 * type byte, and leaves the body to the chosen class, passing on the peer's version where the
 * layout may depend on it.
 */
#include "protocol/packets/pcontrol.h"

#include "protocol/packets/pchannel.h"
#include "protocol/packets/pdecode.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"

pControlPacket::pControlPacket() : pPacket(FAMILY_CONTROL, CONTROL_BASE_TYPE, NOT_BROADCASTED, kControlLevel) {}

// Replies come through here with NOT_BROADCASTED, while text-body packets pass a category of their
// own.
pControlPacket::pControlPacket(uint8_t type_, int category_) : pPacket(FAMILY_CONTROL, type_, category_, kControlLevel) {}

// Copying a JOIN packet as a plain pControlPacket gives type 36, not 7, and the factory has no
// case for 36. Concrete copy constructors therefore have to use the overload that takes a type.
pControlPacket::pControlPacket(const pControlPacket& other) : pControlPacket(other, CONTROL_BASE_TYPE) {}

pControlPacket::pControlPacket(const pControlPacket& other, uint8_t type_) : pPacket(other) {
    SetFamily(FAMILY_CONTROL);
    SetType(type_);
    SetLevel(kControlLevel);
}

std::unique_ptr<pPacket> CreateControlPacket(const uint8_t* data, size_t size, int version) {
    // The null test comes first, so the header helpers are not called without a buffer.
    if (!data || PacketFamilyOfBuffer(data, size) != FAMILY_CONTROL) return nullptr;
    // A new control type needs a case here as well as its enum value, or its frames come back as
    // null.
    switch (PacketTypeOfBuffer(data, size)) {
    case USER: return DecodePacketAs<pUserPacket>(data, size, version);
    case SERVER: return DecodePacketAs<pServerPacket>(data, size, version);
    case QUIT: return DecodePacketAs<pQuitPacket>(data, size, version);
    case NCHANNEL: return DecodePacketAs<pNewChannelPacket>(data, size, version);
    case DCHANNEL: return DecodePacketAs<pDelChannelPacket>(data, size, version);
    case LIST: return DecodePacketAs<pListPacket>(data, size, version);
    case JOIN: return DecodePacketAs<pJoinPacket>(data, size, version);
    case LEAVE: return DecodePacketAs<pLeavePacket>(data, size, version);
    case ACK: return DecodePacketAs<pAckPacket>(data, size, version);
    case PING: return DecodePacketAs<pPingPacket>(data, size, version);
    case ACK_JOIN: return DecodePacketAs<pAckJoinPacket>(data, size, version);
    // Channel records change with the version: the smallest is 12 bytes below version 10 and 14
    // from 10 on, so the peer's real version matters here.
    case ACK_LIST: return DecodePacketAs<pAckListPacket>(data, size, version);
    case ERR: return DecodePacketAs<pErrPacket>(data, size, version);
    case ACK_SERVER: return DecodePacketAs<pAckServerPacket>(data, size, version);
    case ACK_USER: return DecodePacketAs<pAckUserPacket>(data, size, version);
    case WATCH: return DecodePacketAs<pWatchPacket>(data, size, version);
    case FOUND: return DecodePacketAs<pFoundPacket>(data, size, version);
    case FILE_QUERY: return DecodePacketAs<pFileQueryPacket>(data, size, version);
    case IMAGE_QUERY: return DecodePacketAs<pImageQueryPacket>(data, size, version);
    case ADV_QUERY: return DecodePacketAs<pAdvQueryPacket>(data, size, version);
    case BIG_PACKET_ACK: return DecodePacketAs<pBigPacketAck>(data, size, version);
    case ADV_ACK: return DecodePacketAs<pAdvAckPacket>(data, size, version);
    case CHOP: return DecodePacketAs<pChopPacket>(data, size, version);
    case UNCHOP: return DecodePacketAs<pUnchopPacket>(data, size, version);
    case KICK: return DecodePacketAs<pKickPacket>(data, size, version);
    case FILE_REMOVE: return DecodePacketAs<pFileRemovePacket>(data, size, version);
    case ADV_REMOVE: return DecodePacketAs<pAdvRemovePacket>(data, size, version);
    case READ_ONLY: return DecodePacketAs<pReadOnlyPacket>(data, size, version);
    case READ_WRITE: return DecodePacketAs<pReadWritePacket>(data, size, version);
    case CLEAR_WATCH: return DecodePacketAs<pClearWatchPacket>(data, size, version);
    case ACK_SERVERINFO: return DecodePacketAs<pAckServerInfoPacket>(data, size, version);
    case SERVERINFO_QUERY: return DecodePacketAs<pServerInfoQueryPacket>(data, size, version);
    // These two bodies never depend on the peer.
    case VERSION: return DecodePacketAs<pVersionPacket>(data, size, 0);
    // With a fixed 0, the version exchange decodes the same way whatever version the caller
    // passes, even before the peer's is known.
    case ACK_VERSION: return DecodePacketAs<pAckVersionPacket>(data, size, 0);
    // The caller can't tell an unknown type from a frame that failed to decode, as both give null.
    default: return nullptr;
    }
}

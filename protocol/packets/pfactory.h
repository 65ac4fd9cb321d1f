// Decoding of one received frame: the family byte chooses the factory.
#pragma once

#include <memory>

#include "protocol/packets/ppacket.h"

// Null for an unknown family or type and for a malformed frame.
std::unique_ptr<pPacket> CreatePacketFromFrame(const uint8_t* data, size_t size, int version);

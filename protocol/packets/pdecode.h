// The common step of the family factories: one received frame into a new
// packet of a known class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "protocol/packets/ppacket.h"

// Null when the frame is malformed or runs short, so that the dispatcher
// drops it like an unknown type.
template <class T>
std::unique_ptr<pPacket> DecodePacketAs(const uint8_t* data, size_t size, int version) {
    auto packet = std::make_unique<T>();
    if (!packet->Decode(data, size, version)) return nullptr;
    return packet;
}

// As DecodePacketAs, but into `spare` when one is given (it must be exactly
// a T). Its Renew makes it what T() makes first, so it takes a fresh
// sequence number and time and keeps nothing of its last frame, as a new
// packet would; only the allocation is saved.
template <class T>
std::unique_ptr<T> DecodePacketInto(std::unique_ptr<T> spare, const uint8_t* data, size_t size, int version) {
    if (spare)
        spare->Renew();
    else
        spare = std::make_unique<T>();
    if (!spare->Decode(data, size, version)) return nullptr;
    return spare;
}

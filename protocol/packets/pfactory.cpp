#include "protocol/packets/pfactory.h"

std::unique_ptr<pPacket> CreatePacketFromFrame(const uint8_t* data, size_t size, int version) {
    switch (PacketFamilyOfBuffer(data, size)) {
    default: return nullptr;
    }
}

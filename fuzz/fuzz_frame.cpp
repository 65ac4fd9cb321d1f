// Frames arbitrary bytes as a received stream and decodes every frame with
// each family's factory, at the protocol versions the client speaks.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/packets/pfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t pos = 0;
    size_t length = 0;
    while (pos < size && FramePacket(data + pos, size - pos, length) == FrameStatus::Complete) {
        for (int version : {9, 10, 12}) {
            std::unique_ptr<pPacket> packet = CreatePacketFromFrame(data + pos, length, version);
            if (!packet) continue;
            // Whatever decoded must encode again within its own size.
            std::vector<uint8_t> out(kMaxPacketSize);
            int n = packet->Write(out.data(), out.size(), version);
            if (n != 0 && n != packet->GetSize(version)) __builtin_trap();
            packet->Clone();
        }
        pos += length;
    }
    return 0;
}

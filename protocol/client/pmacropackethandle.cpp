/*
 * Keeps a recording in one heap block that Append fills and NextRecord reads back. Writing and
 * reading have separate positions, so Rewind loses nothing and records added during playback are
 * still reached.
 */
#include "protocol/client/pmacropackethandle.h"

#include <algorithm>
#include <cstring>

#include "foundation/bytecodec.h"

pMacroPacketHandle::pMacroPacketHandle(const pMacroStartPacket& start)
    : pStringPacketHandle(start, start.MacroName), sender_(start.GetFrom()) {
    // The base took the packet's own sequencer; GetId has to report the received one.
    SetSequencer(start.GetRSequencer());
}

void pMacroPacketHandle::Append(const uint8_t* bytes, size_t length) {
    if (!block_) {
        block_ = std::make_unique<uint8_t[]>(kBlockStep);
        blockSize_ = kBlockStep;
        used_ = 0;
    }
    // NextRecord returns 0 at the end, so an empty record would look like the end of playback.
    if (length == 0 || length >= kMaxRecord) return;
    if (used_ + 4 + length > blockSize_) {
        auto bigger = std::make_unique<uint8_t[]>(blockSize_ + kBlockStep);
        std::memcpy(bigger.get(), block_.get(), used_);
        block_ = std::move(bigger);
        blockSize_ += kBlockStep;
    }
    const LittleEndianDword n(static_cast<uint32_t>(length));
    uint8_t* at = block_.get() + used_;
    at[0] = n.Byte0();
    at[1] = n.Byte1();
    at[2] = n.Byte2();
    at[3] = n.Byte3();
    std::memcpy(at + 4, bytes, length);
    used_ += 4 + length;
}

size_t pMacroPacketHandle::NextRecord(uint8_t* out, size_t capacity) {
    if (!block_ || readAt_ + 4 > used_) return 0;
    const uint8_t* at = block_.get() + readAt_;
    const size_t length = LittleEndianDword().FromBytes(at[0], at[1], at[2], at[3]).v;
    // Only Append writes records, so a length never runs past the bytes used.
    const size_t n = std::min({length, capacity, used_ - readAt_ - 4});
    std::memcpy(out, at + 4, n);
    // Steps by the stored length, not n: a 100-byte record read with capacity 40 returns 40 but
    // moves 104, onto the next length.
    readAt_ += 4 + length;
    return n;
}

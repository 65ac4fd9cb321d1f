// `pMacroPacketHandle`: one macro recording: the packets one member sent
// between the server's start and end marks, kept as records of a 4-byte
// little-endian length and the packet as the own protocol version writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/client/ppackethandle.h"
#include "protocol/packets/pmacro.h"

class pMacroPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pMacroPacketHandle, pStringPacketHandle)

    // Blocks grow by this much.
    static constexpr size_t kBlockStep = 0x7000;
    // Records of this many bytes or more are not kept.
    static constexpr size_t kMaxRecord = 28673;

    // `start` is the received MACRO_START; its received sequencer names
    // the recording.
    explicit pMacroPacketHandle(const pMacroStartPacket& start);

    const std::string& GetMacroName() const { return GetString(); }
    const std::string& GetSender() const { return sender_; }
    uint32_t GetId() const { return GetSequencer(); }

    // Appends one encoded packet; packets outside 1..kMaxRecord-1 bytes are
    // dropped.
    void Append(const uint8_t* bytes, size_t length);
    size_t GetUsed() const { return used_; }
    size_t GetBlockSize() const { return blockSize_; }

    // Playback: back to the first record, then one record after the other
    // into `out` (at most `capacity` bytes). 0 at the end.
    void Rewind() { readAt_ = 0; }
    size_t NextRecord(uint8_t* out, size_t capacity);

private:
    std::string sender_;
    std::unique_ptr<uint8_t[]> block_;
    size_t blockSize_ = 0;
    size_t used_ = 0;
    size_t readAt_ = 0;
};

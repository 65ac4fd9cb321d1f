// Refusal of frames whose texts lose their terminating NUL.
#pragma once

#include <gtest/gtest.h>

#include "tests/protocol/packets/frame_bytes.h"

namespace framebytes {

// For frames whose every zero byte behind the fixed header ends a text (the
// tests pick ids and sizes without zero bytes): turning any one of them into
// another byte leaves one text without an end inside the frame.
inline void ExpectEveryTerminatorNeeded(Factory factory, const Bytes& frame, int version = 12) {
    size_t terminators = 0;
    for (size_t i = kPacketHeaderSize; i < frame.size(); ++i) {
        if (frame[i] != 0) continue;
        ++terminators;
        Bytes broken = frame;
        broken[i] = 'x';
        EXPECT_EQ(factory(broken.data(), broken.size(), version), nullptr) << "terminator at " << i;
    }
    EXPECT_GT(terminators, 0u);
}

}  // namespace framebytes

// Byte-level helpers for the packet tests: encoding into a vector, frames
// written by hand, truncation, and the body lines of a dump.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "protocol/packets/ppacket.h"
#include "tests/support/log_recorder.h"

namespace framebytes {

using Bytes = std::vector<uint8_t>;
using Factory = std::unique_ptr<pPacket> (*)(const uint8_t*, size_t, int);

// "2C 81 00" -> {0x2C, 0x81, 0x00}.
inline Bytes Hex(const char* text) {
    Bytes out;
    unsigned v = 0;
    int n = 0;
    while (std::sscanf(text, " %2x%n", &v, &n) == 1) {
        out.push_back(static_cast<uint8_t>(v));
        text += n;
    }
    return out;
}

inline Bytes Encode(const pPacket& p, int version = 12) {
    Bytes out(kMaxPacketSize);
    int n = p.Write(out.data(), out.size(), version);
    out.resize(static_cast<size_t>(n));
    return out;
}

// What follows the header and the names (the packet must have no names).
inline Bytes BodyOf(const Bytes& frame) {
    return frame.size() < kPacketHeaderSize ? Bytes() : Bytes(frame.begin() + kPacketHeaderSize, frame.end());
}

// A received frame: header with no names and sequence number 7, then body.
inline Bytes Frame(uint8_t family, uint8_t type, uint8_t levelCategory, const Bytes& body) {
    const size_t total = kPacketHeaderSize + body.size();
    Bytes f = {static_cast<uint8_t>(total & 0xFF), static_cast<uint8_t>(total >> 8), family, type, levelCategory, 0,
               7, 0, 0, 0};
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// The first n bytes, with the length field saying n: a frame whose body
// runs short inside its own bounds.
inline Bytes Truncated(const Bytes& frame, size_t n) {
    Bytes f(frame.begin(), frame.begin() + static_cast<long>(n));
    f[0] = static_cast<uint8_t>(n & 0xFF);
    f[1] = static_cast<uint8_t>(n >> 8);
    return f;
}

// Every shorter cut of a valid frame is refused, whether the length field
// still announces the whole frame or has been cut with it.
inline void ExpectEveryPrefixRefused(Factory factory, const Bytes& frame) {
    for (size_t n = 0; n < frame.size(); ++n) {
        EXPECT_EQ(factory(frame.data(), n, 12), nullptr) << "prefix " << n << " of " << frame.size();
        if (n >= kPacketHeaderSize) {
            Bytes cut = Truncated(frame, n);
            EXPECT_EQ(factory(cut.data(), cut.size(), 12), nullptr) << "frame cut to " << n;
        }
    }
}

// The lines a dump writes behind the header lines.
inline std::vector<std::string> DumpBodyLines(const pPacket& p) {
    LogRecorder& rec = RecordDbg();
    p.Dump();
    std::vector<std::string> lines = rec.lines;
    size_t i = 0;
    while (i < lines.size() && lines[i].rfind("Sequencer: ", 0) != 0) ++i;
    lines.erase(lines.begin(), lines.begin() + static_cast<long>(i < lines.size() ? i + 1 : i));
    return lines;
}

// The first dump line, which names the packet.
inline std::string DumpTitle(const pPacket& p) {
    LogRecorder& rec = RecordDbg();
    p.Dump();
    return rec.lines.empty() ? std::string() : rec.lines.front();
}

// Which class, if any, a factory builds from a frame of the given family
// and type; a null name means the frame is refused.
struct FactoryCase {
    Factory factory;
    uint8_t family;
    uint8_t type;
    const char* name;
};

// Every frame carries `body`, which must suit every accepted class.
inline void ExpectFactoryChoices(const std::vector<FactoryCase>& cases, const Bytes& body) {
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.family) << "/" << int(c.type));
        const Bytes frame = Frame(c.family, c.type, 0x53, body);
        auto p = c.factory(frame.data(), frame.size(), 12);
        if (!c.name) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->GetName(), c.name);
        EXPECT_EQ(p->GetType(), c.type) << "the received type byte is kept";
    }
}

// One row of a family's table: a packet built for sending and what must
// come of it. The checks that every row goes through are in
// packet_table_test.cpp; each family's test file instantiates its table.
struct PacketCase {
    const char* name;
    std::function<std::unique_ptr<pPacket>()> make;
    Factory factory;
    uint8_t family;
    uint8_t type;
    uint8_t levelCategory;  // header byte 4 as sent
    const char* body;
    std::vector<std::string> dump;  // lines behind the header lines
    int cloneCategory;              // of a copy whose source had category 0
};

inline void PrintTo(const PacketCase& c, std::ostream* os) { *os << c.name; }

class PacketCaseTest : public ::testing::TestWithParam<PacketCase> {};

inline std::string PacketCaseName(const ::testing::TestParamInfo<PacketCase>& tc) { return tc.param.name; }

}  // namespace framebytes

// Control packets whose body follows the peer's version: one row per packet
// and version. The checks every row goes through are in pcontrol_test.cpp;
// the login and channel test files instantiate their tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/pattrset.h"
#include "protocol/packets/pcontrol.h"
#include "tests/protocol/packets/frame_bytes.h"

namespace controlcases {

using framebytes::Bytes;

struct VersionedCase {
    std::string name;  // test name: type and version
    std::function<std::unique_ptr<pPacket>()> make;
    int version;
    uint8_t type;
    uint8_t levelCategory;  // header byte 4 as sent
    Bytes body;
    std::vector<std::string> dump;  // lines behind the header lines
    // Body offsets of 16-bit entry counts; each is patched to huge values.
    std::vector<size_t> counts = {};
    // A frame cut behind this many body bytes may still decode (an optional
    // tail: the USER password, the JOIN record); shorter cuts must not.
    // 0: only the whole body decodes.
    size_t shortestBody = 0;
};

inline void PrintTo(const VersionedCase& c, std::ostream* os) { *os << c.name; }

class VersionedCaseTest : public ::testing::TestWithParam<VersionedCase> {};

inline std::string VersionedCaseName(const ::testing::TestParamInfo<VersionedCase>& tc) { return tc.param.name; }

// Pieces of a body, concatenated.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Text(const std::string& s) {
    Bytes out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

// A record's own wire form, as the store writes it.
inline Bytes Export(const pAttrSet& record, int version) {
    Bytes out(record.GetExportSize(version));
    ByteWriter w(out.data(), out.size());
    EXPECT_EQ(record.Export(w, version), static_cast<int>(out.size()));
    return out;
}

// A member's record as the server reports it.
inline pUserAttrs SampleUser(const char* nick, int recordVersion = 12) {
    pUserAttrs u;
    u.SetNick(nick);
    u.SetRealName("Ann Lee");
    u.SetEmail("ann@example.org");
    u.SetVersion(recordVersion);
    u.SetReceiveText(true);
    u.SetClientType(1);
    return u;
}

inline std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

}  // namespace controlcases

/*
 * Feeds small hand-made frames to CreatePacketFromFrame and checks which packet, if any, comes
 * out. The family byte picks the factory, and that factory then judges the type and body.
 */
#include "protocol/packets/pfactory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Fills in the low length byte only, so header and body together must stay below 256 bytes.
std::vector<uint8_t> Frame(uint8_t family, uint8_t type, std::vector<uint8_t> body) {
    std::vector<uint8_t> f = {0, 0, family, type, 0x74, 0, 1, 0, 0, 0};
    f.insert(f.end(), body.begin(), body.end());
    f[0] = static_cast<uint8_t>(f.size());
    return f;
}

TEST(PacketFromFrame, TheFamilyByteChoosesTheFactory) {
    const struct {
        uint8_t family, type;
        std::vector<uint8_t> body;
        const char* name;  // null: no packet
    } cases[] = {
        {0, 11, {}, "PING"},
        {0, 0, {}, nullptr},
        {1, 0, {'h', 'i', 0}, "TEXT"},
        {1, 9, {}, nullptr},
        {3, 0, {1, 0, 2, 0}, "MOVE"},
        {3, 77, {1, 0, 2, 0}, "MOVE"},  // the pointer family takes any type
        {4, 0, {7, 0, 0, 0, 'x'}, "BIG_PACKET"},
        {5, 0, {'u', 0}, "URL"},
        {6, 4, {}, nullptr},  // MACRO_CLEAR is never built from bytes
        {7, 0, {}, nullptr},
        {0xFF, 0, {}, nullptr},
    };
    for (const auto& c : cases) {
        auto frame = Frame(c.family, c.type, c.body);
        auto packet = CreatePacketFromFrame(frame.data(), frame.size(), 12);
        if (!c.name) {
            // The casts make the bytes print as numbers; as uint8_t they would appear as
            // characters.
            EXPECT_EQ(packet, nullptr) << int(c.family) << "/" << int(c.type);
            continue;
        }
        ASSERT_NE(packet, nullptr) << int(c.family) << "/" << int(c.type);
        EXPECT_STREQ(packet->GetName(), c.name);
        EXPECT_EQ(packet->GetFamily(), c.family);
    }
}

TEST(PacketFromFrame, ShortFramesGiveNothing) {
    // Three bytes are fewer than the ten of a header, and the second call passes a length of zero.
    const uint8_t bytes[] = {5, 0, 0};
    EXPECT_EQ(CreatePacketFromFrame(bytes, sizeof bytes, 12), nullptr);
    EXPECT_EQ(CreatePacketFromFrame(bytes, 0, 12), nullptr);
}

}  // namespace

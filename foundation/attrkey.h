// Attribute keys: an unsigned 16-bit value, bits 0-13 the id,
// bits 14-15 the value kind (0 string, 1 8-bit, 2 16-bit, 3 32-bit integer).
#pragma once

#include <cstdint>

using AttrKey = uint16_t;

// The two masks share no bit and together cover all 16, so a key splits into kind and id without
// loss: 0x8002 & 0xC000 gives 0x8000, a word, and 0x8002 & 0x3FFF gives id 2.
constexpr uint16_t kAttrKindMask = 0xC000;
constexpr uint16_t kAttrIdMask = 0x3FFF;
constexpr uint16_t kAttrKindString = 0x0000;
constexpr uint16_t kAttrKindByte = 0x4000;
constexpr uint16_t kAttrKindWord = 0x8000;
constexpr uint16_t kAttrKindDword = 0xC000;

// An id above 0x3FFF is cut to its low 14 bits, not refused: 0x4001 yields the same key as 1.
constexpr AttrKey MakeStringKey(uint32_t id) { return static_cast<AttrKey>(id & kAttrIdMask); }
constexpr AttrKey MakeByteKey(uint32_t id) { return static_cast<AttrKey>((id & kAttrIdMask) | kAttrKindByte); }
constexpr AttrKey MakeWordKey(uint32_t id) { return static_cast<AttrKey>((id & kAttrIdMask) | kAttrKindWord); }

// Exactly one of the four tests holds for a key, because they compare the same two bits with the
// four values those can take.
constexpr bool IsStringKey(AttrKey key) { return (key & kAttrKindMask) == kAttrKindString; }
constexpr bool IsByteKey(AttrKey key) { return (key & kAttrKindMask) == kAttrKindByte; }
constexpr bool IsWordKey(AttrKey key) { return (key & kAttrKindMask) == kAttrKindWord; }
constexpr bool IsDwordKey(AttrKey key) { return (key & kAttrKindMask) == kAttrKindDword; }

// The program's keys.
constexpr AttrKey AttrKeyNick = MakeStringKey(0);            // 0x0000
constexpr AttrKey AttrKeyHostName = MakeStringKey(1);        // 0x0001
// The kind is part of the key's identity: id 2 as a byte would be 0x4002, a different key.
constexpr AttrKey AttrKeyVersion = MakeWordKey(2);           // 0x8002
constexpr AttrKey AttrKeyFlags = MakeByteKey(3);             // 0x4003
constexpr AttrKey AttrKeyFlagsValid = MakeByteKey(4);        // 0x4004
constexpr AttrKey AttrKeyRealName = MakeStringKey(5);        // 0x0005
constexpr AttrKey AttrKeyEmail = MakeStringKey(6);           // 0x0006
constexpr AttrKey AttrKeyClientTypeText = MakeStringKey(7);  // 0x0007
constexpr AttrKey AttrKeyString8 = MakeStringKey(8);         // 0x0008
constexpr AttrKey AttrKeyString9 = MakeStringKey(9);         // 0x0009

static_assert(AttrKeyVersion == 0x8002 && AttrKeyFlags == 0x4003 && AttrKeyFlagsValid == 0x4004);

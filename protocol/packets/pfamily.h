// What the family bases of pointer, drawing, chat, address and macro
// packets have in common: the header values their constructors set and the
// copy rule.
#pragma once

#include <cstdint>

#include "protocol/packets/ppacket.h"

// A family base sets family, its own type, category and level; concrete
// classes pass their type. A copy takes the whole header and the sequence
// number, then family, type and level go back to the class's values, and
// the category too where the family says so.
template <uint8_t kFamily, uint8_t kBaseType, int kCategory, int kLevel, bool kCopyResetsCategory>
class pFamilyPacket : public pPacket {
public:
    pFamilyPacket() : pFamilyPacket(kBaseType) {}
    pFamilyPacket(const pFamilyPacket& other) : pFamilyPacket(other, kBaseType) {}
    ~pFamilyPacket() override = default;

protected:
    explicit pFamilyPacket(uint8_t type_) : pPacket(kFamily, type_, kCategory, kLevel) {}
    pFamilyPacket(const pFamilyPacket& other, uint8_t type_) : pPacket(other) {
        SetFamily(kFamily);
        SetType(type_);
        SetLevel(kLevel);
        if constexpr (kCopyResetsCategory) SetCategory(kCategory);
    }
    void RenewAs(uint8_t type_) { RenewHeader(kFamily, type_, kCategory, kLevel); }
};

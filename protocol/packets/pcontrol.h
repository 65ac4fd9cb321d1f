// Family 0: control traffic (login, channels, moderation, transfers' offers
// and every reply). The base every control class stands on, the type
// numbers, and the factory that turns a received frame into a packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/packets/ppacket.h"

// Type byte of family 0. 9 is unused; 36 is the base's own and never sent.
enum ControlPacketType : uint8_t {
    USER = 1,
    SERVER = 2,
    QUIT = 3,
    NCHANNEL = 4,
    DCHANNEL = 5,
    LIST = 6,
    JOIN = 7,
    LEAVE = 8,
    ACK = 10,
    PING = 11,
    ACK_JOIN = 12,
    ACK_LIST = 13,
    ERR = 14,
    ACK_SERVER = 15,
    ACK_USER = 16,
    WATCH = 17,
    FOUND = 18,
    FILE_QUERY = 19,
    IMAGE_QUERY = 20,
    ADV_QUERY = 21,
    BIG_PACKET_ACK = 22,
    ADV_ACK = 23,
    CHOP = 24,
    UNCHOP = 25,
    KICK = 26,
    FILE_REMOVE = 27,
    ADV_REMOVE = 28,
    READ_ONLY = 29,
    READ_WRITE = 30,
    CLEAR_WATCH = 31,
    ACK_SERVERINFO = 32,
    SERVERINFO_QUERY = 33,
    VERSION = 34,
    ACK_VERSION = 35,
    CONTROL_BASE_TYPE = 36,
};

constexpr int kControlLevel = 7;

class pControlPacket : public pPacket {
public:
    // Family 0, type 36, NOT_BROADCASTED, level 7; takes the next sequence
    // number.
    pControlPacket();
    // The whole header is copied, then family, type and level go back to the
    // base's; the category and the sequence number are kept.
    pControlPacket(const pControlPacket& other);
    ~pControlPacket() override = default;

protected:
    // For concrete classes: their type and sending category.
    pControlPacket(uint8_t type, int category);
    // For concrete copy constructors: the base's copy rule, then `type`.
    pControlPacket(const pControlPacket& other, uint8_t type);
};

// A control body made of N texts, written and read in this order. Many
// requests are nothing more (a name and a password, a mask); N = 0 is the
// empty body.
template <size_t N>
class pTextBodyPacket : public pControlPacket {
protected:
    pTextBodyPacket(uint8_t packetType, int sendCategory) : pControlPacket(packetType, sendCategory) {}
    pTextBodyPacket(const pTextBodyPacket& other, uint8_t packetType)
        : pControlPacket(other, packetType), Texts(other.Texts) {}
    // A copy must name its type.
    pTextBodyPacket(const pTextBodyPacket&) = delete;

    size_t GetBodySize(int) const override {
        size_t n = 0;
        for (const std::string& t : Texts) n += t.size() + 1;
        return n;
    }
    void WriteBody(ByteWriter& out, int) const override {
        for (const std::string& t : Texts) out.Text(t);
    }
    bool ReadBody(ByteReader& in, int) override {
        for (std::string& t : Texts) t = in.Text();
        return in.ok();
    }

    std::array<std::string, N> Texts;
};

using pEmptyBodyPacket = pTextBodyPacket<0>;

// A reply: its body starts with the Sequencer of the request it answers.
class pReplyPacket : public pControlPacket {
public:
    uint32_t GetAckSequencer() const { return AckSequencer; }

protected:
    pReplyPacket(uint8_t packetType, uint32_t ackSequencer)
        : pControlPacket(packetType, NOT_BROADCASTED), AckSequencer(ackSequencer) {}
    pReplyPacket(const pReplyPacket& other, uint8_t packetType)
        : pControlPacket(other, packetType), AckSequencer(other.AckSequencer) {}
    // A copy must name its type.
    pReplyPacket(const pReplyPacket&) = delete;

    uint32_t AckSequencer;
};

// A new copy through the class's own copy constructor: the body of every
// concrete Clone().
template <class T>
std::unique_ptr<pPacket> ClonePacket(const T& packet) {
    return std::make_unique<T>(packet);
}

// Builds the control packet that one received frame holds. Null when the
// family is not 0, the type is 0, 9 or above 35, or the frame is malformed or
// runs short. `version` is the peer's protocol version.
std::unique_ptr<pPacket> CreateControlPacket(const uint8_t* data, size_t size, int version);

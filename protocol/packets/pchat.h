// Family 1: chat lines and clearing the chat; family 5: a web address sent
// to the channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "protocol/packets/pfamily.h"
#include "protocol/packets/ppacket.h"

// Type byte of family 1. 2 is the base's own and never sent.
enum ChatPacketType : uint8_t {
    TEXT = 0,
    CLEAR_CHAT = 1,
    CHAT_BASE_TYPE = 2,
};

// Type byte of family 5. 1 is the base's own and never sent.
enum UrlPacketType : uint8_t {
    URL = 0,
    URL_BASE_TYPE = 1,
};

constexpr int kChatLevel = 6;

// Family 1, type 2, category 3, level 6. A copy goes back to all four: a
// copy of a private line (category DIRECT_PACKET with the recipient as
// to-name, both set by the sender) is no longer private, though it keeps
// its to-name. The sequence number is kept.
class pChatPacket : public pFamilyPacket<FAMILY_CHAT, CHAT_BASE_TYPE,
                                         BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, kChatLevel, true> {
protected:
    using pFamilyPacket::pFamilyPacket;
};

class pTextPacket : public pChatPacket {
public:
    pTextPacket();
    // A null text is sent as empty.
    explicit pTextPacket(const char* text) : pTextPacket(std::string(text ? text : "")) {}
    explicit pTextPacket(std::string text);
    pTextPacket(const pTextPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "TEXT"; }
    // Chat lines come in floods: as pMovePacket's.
    int Write(uint8_t* buffer, size_t capacity, int version) const override;
    int GetSize(int version) const override;
    bool Decode(const uint8_t* data, size_t size, int version);
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& line);

    std::string Text;
    // Only the IRC form uses it; it never travels on the wire.
    bool IsNotice = false;

protected:
    friend class pPacket;
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// No body.
class pClearChatPacket : public pChatPacket {
public:
    pClearChatPacket();
    pClearChatPacket(const pClearChatPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "CLEAR_CHAT"; }

protected:
    size_t GetBodySize(int) const override { return 0; }
    void WriteBody(ByteWriter&, int) const override {}
    bool ReadBody(ByteReader&, int) override { return true; }
};

// Family 5, type 1, category 3, level 6, with the chat base's copy rule.
class pUrlPacketBase : public pFamilyPacket<FAMILY_URL, URL_BASE_TYPE,
                                            BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, kChatLevel, true> {
protected:
    using pFamilyPacket::pFamilyPacket;
};

class pUrlPacket : public pUrlPacketBase {
public:
    pUrlPacket();
    // A null address is sent as empty.
    explicit pUrlPacket(const char* address) : pUrlPacket(std::string(address ? address : "")) {}
    explicit pUrlPacket(std::string address);
    pUrlPacket(const pUrlPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "URL"; }

    std::string Address;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// The chat packet one received frame holds: TEXT or CLEAR_CHAT. Null for
// any other family or type, or when the frame is malformed or runs short.
std::unique_ptr<pPacket> CreateChatPacket(const uint8_t* data, size_t size, int version);

// The URL packet of a received frame: family 5, type 0 only; null otherwise
// or when the frame is malformed or runs short.
std::unique_ptr<pPacket> CreateUrlPacket(const uint8_t* data, size_t size, int version);

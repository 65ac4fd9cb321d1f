// Root of every wire packet: the 10-byte header, the optional names, the
// process-wide sequence counter, framing of the byte stream and the dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "foundation/bytecodec.h"

constexpr size_t kPacketHeaderSize = 10;
// The writer's block and the largest packet either side sends.
constexpr size_t kMaxPacketSize = 0x7000;

enum PacketFamily : uint8_t {
    FAMILY_CONTROL = 0,
    FAMILY_CHAT = 1,
    FAMILY_DRAW = 2,
    FAMILY_MOVE = 3,
    FAMILY_BIG = 4,
    FAMILY_URL = 5,
    FAMILY_MACRO = 6,
};

enum PacketCategory : int {
    BROADCASTED_TO_ALL_CLIENTS = 0,
    BROADCASTED_TO_SERVERS = 1,
    BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL = 2,
    BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS = 3,
    NOT_BROADCASTED = 4,
    DIRECT_PACKET = 5,
};

// Name of a routing category as the dump shows it; "UNKNOWN" outside 0..5.
const char* PacketCategoryName(int category);

// The process-wide sequence counter: the value the next packet will take.
uint32_t PacketSequenceCounter();
void SetPacketSequenceCounter(uint32_t value);

class pPacketRoot {
public:
    virtual ~pPacketRoot() = default;
    virtual int GetLevel() const = 0;
};

class pPacket : public pPacketRoot {
public:
    // Takes the next sequence number.
    pPacket(uint8_t family, uint8_t type, int category, int level);
    // Keeps the sequence number and leaves the counter alone.
    pPacket(const pPacket& other);
    pPacket& operator=(const pPacket&) = delete;
    ~pPacket() override = default;

    int GetLevel() const override { return Level; }

    // Writes the whole packet into `buffer` of `capacity` bytes and returns its
    // length. A packet larger than the buffer or than kMaxPacketSize is
    // refused with 0 and nothing is written.
    virtual int Write(uint8_t* buffer, size_t capacity, int version) const;
    // Bytes that Write produces for that peer version.
    virtual int GetSize(int version) const;
    // The packet's IRC command line, appended to `out`; 0 when it has none.
    virtual size_t WriteIrc(std::string& out) const { return 0; }
    virtual std::unique_ptr<pPacket> Clone() const = 0;
    virtual void Dump() const;
    virtual const char* GetName() const { return "KT_PACKET"; }

    int GetLength() const { return length; }
    uint8_t GetFamily() const { return family; }
    uint8_t GetType() const { return type; }
    uint32_t GetSequencer() const { return Sequencer; }
    uint32_t GetRSequencer() const { return RSequencer; }
    int GetCategory() const { return category; }
    std::string GetTo() const { return to; }
    std::string GetFrom() const { return from; }
    std::string GetChannelName() const { return channel; }
    bool HasFrom() const { return hasFrom; }
    bool HasTo() const { return hasTo; }
    bool HasChannelName() const { return hasChannel; }
    std::time_t GetTime() const { return time; }

    int SetCategory(int c);
    void SetFrom(const char* text);
    void SetFrom(const std::string& text) { SetFrom(text.c_str()); }
    void SetTo(const char* text);
    void SetTo(const std::string& text) { SetTo(text.c_str()); }
    void SetChannelName(const char* text);
    void SetChannelName(const std::string& text) { SetChannelName(text.c_str()); }
    std::string TakeTo();
    std::string TakeChannelName();

    // Decodes one received frame into this packet: header, names, then the
    // body. False when the frame is malformed or runs short; bytes behind the
    // body are allowed.
    bool Decode(const uint8_t* data, size_t size, int version);

protected:
    // The body of the family and type.
    virtual size_t GetBodySize(int version) const = 0;
    virtual void WriteBody(ByteWriter& out, int version) const = 0;
    virtual bool ReadBody(ByteReader& in, int version) = 0;

    // Fills bytes 0-9 from the fields; does not store the length.
    size_t WriteHeader(uint8_t* buffer, size_t totalLength) const;
    size_t GetNamesSize() const;
    // Reads the header and the names present; the reader is left at the body.
    bool ReadHeader(ByteReader& in);

    void SetType(uint8_t t) { type = t; }
    void SetFamily(uint8_t f) { family = f; }
    void SetLevel(int l) { Level = l; }

    bool hasFrom = false;
    bool hasTo = false;
    bool hasChannel = false;
    std::time_t time;
    int length = 0;
    uint8_t family;
    uint8_t type;
    int category;
    uint32_t Sequencer;
    uint32_t RSequencer = 0;
    int Level;
    std::string from;
    std::string to;
    std::string channel;
};

// Byte 2 and byte 3 of a raw packet; 0xFF when the buffer is too short.
int PacketFamilyOfBuffer(const uint8_t* data, size_t size);
int PacketTypeOfBuffer(const uint8_t* data, size_t size);

enum class FrameStatus {
    Complete,  // a whole packet of `length` bytes is at the front
    NeedMore,  // not all of it has arrived; nothing is consumed
    Error,     // the length field is below the header size
};

// Looks at the front of a received byte stream for one framed packet.
FrameStatus FramePacket(const uint8_t* data, size_t size, size_t& length);

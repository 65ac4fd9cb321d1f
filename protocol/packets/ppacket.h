// Root of every wire packet: the 10-byte header, the optional names, the
// process-wide sequence counter, framing of the byte stream and the dump.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace packet_detail {
// Unsigned so that it wraps instead of overflowing. Here so that a
// recycled packet renews inline.
inline uint32_t sequence = 0;
}  // namespace packet_detail

class pPacketRoot {
public:
    virtual ~pPacketRoot() = default;
    virtual int GetLevel() const = 0;
};

class pPacket : public pPacketRoot {
public:
    // Takes the next sequence number. Inline: every received packet is made
    // here.
    pPacket(uint8_t family_, uint8_t type_, int category_, int level_)
        : time(std::time(nullptr)),
          family(family_),
          type(type_),
          category(category_),
          Sequencer(packet_detail::sequence++),
          Level(level_) {}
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
    bool Decode(const uint8_t* data, size_t size, int version) {
        return DecodeWith(data, size, [this, version](ByteReader& in) { return ReadBody(in, version); });
    }

protected:
    // Bytes 0-7 and 8-9 of a header, the first byte lowest.
    struct HeaderBytes {
        uint64_t first;
        uint16_t last;
    };
    // The body of the family and type.
    virtual size_t GetBodySize(int version) const = 0;
    virtual void WriteBody(ByteWriter& out, int version) const = 0;
    virtual bool ReadBody(ByteReader& in, int version) = 0;

    // Write and Decode with the body written or read by `body`. The classes
    // that come in floods pass their own body calls, which then inline; the
    // refusals are Write's and Decode's.
    // `kNamesApart` puts the names' path out of line, where a body written
    // inline then needs no saved registers: for the classes that come in
    // floods, which seldom carry a name.
    template <bool kNamesApart = false, class BodyWriter>
    int WriteWith(uint8_t* buffer, size_t capacity, size_t bodySize, BodyWriter&& body) const {
        if (hasFrom || hasTo || hasChannel) {
            if constexpr (kNamesApart) return WriteNamedApart(buffer, capacity, bodySize, body);
            return WriteNamed(buffer, capacity, bodySize, body);
        }
        const size_t size = kPacketHeaderSize + bodySize;
        // Refused before anything is written.
        if (size > capacity || size > kMaxPacketSize) return 0;
        return WriteBodyAndHeader<false>(buffer, size, buffer + kPacketHeaderSize, bodySize, body);
    }
    template <class BodyWriter>
    int WriteNamed(uint8_t* buffer, size_t capacity, size_t bodySize, BodyWriter& body) const {
        const size_t size = kPacketHeaderSize + GetNamesSize() + bodySize;
        if (size > capacity || size > kMaxPacketSize) return 0;
        return WriteBodyAndHeader<true>(buffer, size, CopyNames(buffer + kPacketHeaderSize), bodySize, body);
    }
    // The body by value, so that the call is the writer's last step.
    template <class BodyWriter>
    [[gnu::noinline]] int WriteNamedApart(uint8_t* buffer, size_t capacity, size_t bodySize, BodyWriter body) const {
        return WriteNamed(buffer, capacity, bodySize, body);
    }
    // The header is made from the fields once the body is stored: nothing
    // is held across the body, which then needs no saved registers (or
    // spills around a virtual one).
    template <bool kNamed, class BodyWriter>
    int WriteBodyAndHeader(uint8_t* buffer, size_t size, uint8_t* at, size_t bodySize, BodyWriter& body) const {
        ByteWriter out(at, bodySize);
        body(out);
        // A body that wrote other than it sized is a fault of its class (or a
        // text cut at a NUL inside it); refuse rather than send a frame whose
        // length lies.
        if (!out.ok() || out.Offset() != bodySize) return 0;
        StoreHeader(buffer, MakeHeader(size, kNamed ? NameFlags() : 0));
        return static_cast<int>(size);
    }
    template <class BodyReader>
    bool DecodeWith(const uint8_t* data, size_t size, BodyReader&& body);
    // Write, GetSize and Decode of a class T with its own body calls, which
    // inline here; T befriends pPacket for them.
    template <class T>
    static int WriteInline(const T& p, uint8_t* buffer, size_t capacity, int version) {
        return p.template WriteWith<true>(buffer, capacity, p.T::GetBodySize(version),
                                          [&p, version](ByteWriter& out) { p.T::WriteBody(out, version); });
    }
    template <class T>
    static int GetSizeInline(const T& p, int version) {
        return static_cast<int>(kPacketHeaderSize + p.GetNamesSize() + p.T::GetBodySize(version));
    }
    template <class T>
    static bool DecodeInline(T& p, const uint8_t* data, size_t size, int version) {
        return p.DecodeWith(data, size, [&p, version](ByteReader& in) { return p.T::ReadBody(in, version); });
    }

    // Fills bytes 0-9 from the fields, `totalLength` the length field.
    void WriteHeader(uint8_t* buffer, size_t totalLength) const {
        StoreHeader(buffer, MakeHeader(totalLength, NameFlags()));
    }
    HeaderBytes MakeHeader(size_t totalLength, uint8_t nameFlags) const;
    // Two stores where the machine is little-endian.
    static void StoreHeader(uint8_t* buffer, const HeaderBytes& h) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(buffer, &h.first, 8);
            std::memcpy(buffer + 8, &h.last, 2);
        } else {
            for (int i = 0; i < 8; ++i) buffer[i] = static_cast<uint8_t>(h.first >> (8 * i));
            buffer[8] = static_cast<uint8_t>(h.last);
            buffer[9] = static_cast<uint8_t>(h.last >> 8);
        }
    }
    // Byte 5: which names follow the header.
    uint8_t NameFlags() const {
        return static_cast<uint8_t>((hasFrom ? 1 : 0) | (hasTo ? 2 : 0) | (hasChannel ? 4 : 0));
    }
    size_t GetNamesSize() const {
        size_t n = 0;
        if (hasFrom) n += from.size() + 1;
        if (hasTo) n += to.size() + 1;
        if (hasChannel) n += channel.size() + 1;
        return n;
    }
    // Names never hold a NUL (every setter and the reader stop at one), so
    // each goes with its terminator in one copy. Returns the end.
    uint8_t* CopyNames(uint8_t* at) const {
        if (hasFrom) at = CopyName(at, from);
        if (hasTo) at = CopyName(at, to);
        if (hasChannel) at = CopyName(at, channel);
        return at;
    }
    // Back to what a new packet with that header holds: no names, the next
    // sequence number and the current time. For a recycled object.
    void RenewHeader(uint8_t family, uint8_t type, int category, int level);

    // The header fields from bytes 0-9; the names are not read.
    void ReadHeaderBytes(const uint8_t* h);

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

private:
    static uint8_t* CopyName(uint8_t* at, const std::string& name) {
        CopySmall(at, name.c_str(), name.size() + 1);
        return at + name.size() + 1;
    }
    void ReadNames(ByteReader& in);
};

// Byte 2 and byte 3 of a raw packet; 0xFF when the buffer is too short.
inline int PacketFamilyOfBuffer(const uint8_t* data, size_t size) { return size > 2 ? data[2] : 0xFF; }
inline int PacketTypeOfBuffer(const uint8_t* data, size_t size) { return size > 3 ? data[3] : 0xFF; }

enum class FrameStatus {
    Complete,  // a whole packet of `length` bytes is at the front
    NeedMore,  // not all of it has arrived; nothing is consumed
    Error,     // the length field is below the header size
};

// Looks at the front of a received byte stream for one framed packet.
inline FrameStatus FramePacket(const uint8_t* data, size_t size, size_t& length) {
    length = 0;
    if (size < 2) return FrameStatus::NeedMore;
    SignMagnitudeWord len;
    len.FromBytes(data[0], data[1]);
    const size_t announced = static_cast<size_t>(len.ToUnsigned());
    if (announced < kPacketHeaderSize) return FrameStatus::Error;
    if (size < announced) return FrameStatus::NeedMore;
    length = announced;
    return FrameStatus::Complete;
}

// Inline: every received packet passes through here.

inline pPacket::HeaderBytes pPacket::MakeHeader(size_t totalLength, uint8_t nameFlags) const {
    // A length a writer has let through is below the sign bit, and its
    // word is the number itself.
    const SignMagnitudeWord len = EncodeSignMagnitude(static_cast<uint32_t>(totalLength));
    const uint64_t lengthWord = totalLength <= 0x7FFF ? totalLength : len.LoByte() | len.HighByte() << 8;
    const uint8_t levelCategory = static_cast<uint8_t>((category & 15) | ((Level & 15) << 4));
    // The sequence number goes least significant byte first: its low half
    // ends the first eight bytes, its high half is the last two.
    const uint64_t familyType = uint64_t{family} | uint64_t{type} << 8;
    const uint64_t first = lengthWord | familyType << 16 | uint64_t{levelCategory} << 32 |
                           uint64_t{nameFlags} << 40 | uint64_t{Sequencer} << 48;
    return {first, static_cast<uint16_t>(Sequencer >> 16)};
}

inline void pPacket::ReadHeaderBytes(const uint8_t* h) {
    SignMagnitudeWord len;
    len.FromBytes(h[0], h[1]);
    length = len.ToUnsigned();
    family = h[2];
    type = h[3];
    category = h[4] & 15;
    Level = (h[4] >> 4) & 15;
    hasFrom = (h[5] & 1) != 0;
    hasTo = (h[5] & 2) != 0;
    hasChannel = (h[5] & 4) != 0;
    RSequencer = LittleEndianDword().FromBytes(h[6], h[7], h[8], h[9]).v;
}

inline void pPacket::RenewHeader(uint8_t family_, uint8_t type_, int category_, int level_) {
    hasFrom = hasTo = hasChannel = false;
    from.clear();
    to.clear();
    channel.clear();
    time = std::time(nullptr);
    length = 0;
    family = family_;
    type = type_;
    category = category_;
    Sequencer = packet_detail::sequence++;
    RSequencer = 0;
    Level = level_;
}

template <class BodyReader>
bool pPacket::DecodeWith(const uint8_t* data, size_t size, BodyReader&& body) {
    size_t frame = 0;
    if (FramePacket(data, size, frame) != FrameStatus::Complete) return false;
    // Framing leaves at least the header. Everything is read inside the
    // frame the length field announces.
    ReadHeaderBytes(data);
    ByteReader in(data + kPacketHeaderSize, frame - kPacketHeaderSize);
    if (data[5] & 7) {
        ReadNames(in);
        if (!in.ok()) return false;
    }
    return body(in) && in.ok();
}

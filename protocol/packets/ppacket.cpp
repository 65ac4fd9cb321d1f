#include "protocol/packets/ppacket.h"

#include <cstring>

#include "foundation/log.h"

namespace {
// Unsigned so that it wraps instead of overflowing.
uint32_t g_sequence = 0;
}  // namespace

uint32_t PacketSequenceCounter() { return g_sequence; }
void SetPacketSequenceCounter(uint32_t value) { g_sequence = value; }

const char* PacketCategoryName(int category) {
    switch (category) {
    case BROADCASTED_TO_ALL_CLIENTS: return "BROADCASTED_TO_ALL_CLIENTS";
    case BROADCASTED_TO_SERVERS: return "BROADCASTED_TO_SERVERS";
    case BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL: return "BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL";
    case BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS:
        return "BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS";
    case NOT_BROADCASTED: return "NOT_BROADCASTED";
    case DIRECT_PACKET: return "DIRECT_PACKET";
    default: return "UNKNOWN";
    }
}

pPacket::pPacket(uint8_t family_, uint8_t type_, int category_, int level_)
    : time(std::time(nullptr)),
      family(family_),
      type(type_),
      category(category_),
      Sequencer(g_sequence++),
      Level(level_) {}

pPacket::pPacket(const pPacket& other)
    : pPacketRoot(other),
      hasFrom(other.hasFrom),
      hasTo(other.hasTo),
      hasChannel(other.hasChannel),
      time(other.time),
      length(other.length),
      family(other.family),
      type(other.type),
      category(other.category),
      Sequencer(other.Sequencer),
      RSequencer(other.RSequencer),
      Level(other.Level),
      from(other.from),
      to(other.to),
      channel(other.channel) {}

int pPacket::SetCategory(int c) {
    int previous = category;
    category = c;
    return previous;
}

void pPacket::SetFrom(const char* text) {
    hasFrom = true;
    from = text ? text : "";
}

void pPacket::SetTo(const char* text) {
    hasTo = true;
    to = text ? text : "";
}

void pPacket::SetChannelName(const char* text) {
    hasChannel = true;
    channel = text ? text : "";
}

std::string pPacket::TakeTo() {
    std::string name;
    name.swap(to);
    hasTo = false;
    return name;
}

std::string pPacket::TakeChannelName() {
    std::string name;
    name.swap(channel);
    hasChannel = false;
    return name;
}

size_t pPacket::GetNamesSize() const {
    size_t n = 0;
    if (hasFrom) n += from.size() + 1;
    if (hasTo) n += to.size() + 1;
    if (hasChannel) n += channel.size() + 1;
    return n;
}

int pPacket::GetSize(int version) const {
    return static_cast<int>(kPacketHeaderSize + GetNamesSize() + GetBodySize(version));
}

size_t pPacket::WriteHeader(uint8_t* buffer, size_t totalLength) const {
    SignMagnitudeWord len = EncodeSignMagnitude(static_cast<uint32_t>(totalLength));
    LittleEndianDword seq(Sequencer);
    buffer[0] = len.LoByte();
    buffer[1] = len.HighByte();
    buffer[2] = family;
    buffer[3] = type;
    buffer[4] = static_cast<uint8_t>((category & 15) | ((Level & 15) << 4));
    buffer[5] = static_cast<uint8_t>((hasFrom ? 1 : 0) | (hasTo ? 2 : 0) | (hasChannel ? 4 : 0));
    buffer[6] = seq.Byte0();
    buffer[7] = seq.Byte1();
    buffer[8] = seq.Byte2();
    buffer[9] = seq.Byte3();
    return totalLength;
}

int pPacket::Write(uint8_t* buffer, size_t capacity, int version) const {
    // The body is sized first only so that a packet too large is refused
    // before anything is written.
    const size_t names = GetNamesSize();
    const size_t size = kPacketHeaderSize + names + GetBodySize(version);
    if (size > capacity || size > kMaxPacketSize) return 0;
    // Names never hold a NUL (every setter and the reader stop at one), so
    // each goes with its terminator in one copy.
    uint8_t* at = buffer + kPacketHeaderSize;
    auto copyName = [&at](const std::string& name) {
        std::memcpy(at, name.c_str(), name.size() + 1);
        at += name.size() + 1;
    };
    if (hasFrom) copyName(from);
    if (hasTo) copyName(to);
    if (hasChannel) copyName(channel);
    ByteWriter out(at, size - kPacketHeaderSize - names);
    WriteBody(out, version);
    // A body that wrote other than it sized is a fault of its class; refuse
    // rather than send a frame whose length lies.
    if (!out.ok() || kPacketHeaderSize + names + out.Offset() != size) return 0;
    return static_cast<int>(WriteHeader(buffer, size));
}

bool pPacket::ReadHeader(ByteReader& in) {
    const uint8_t* h = in.Bytes(kPacketHeaderSize);
    if (!h) return false;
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
    if (hasFrom) from = in.Text();
    if (hasTo) to = in.Text();
    if (hasChannel) channel = in.Text();
    return in.ok();
}

bool pPacket::Decode(const uint8_t* data, size_t size, int version) {
    size_t frame = 0;
    if (FramePacket(data, size, frame) != FrameStatus::Complete) return false;
    // Everything is read inside the frame the length field announces.
    ByteReader in(data, frame);
    if (!ReadHeader(in)) return false;
    return ReadBody(in, version) && in.ok();
}

void pPacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    char when[64];
    std::tm tm{};
    localtime_r(&time, &tm);
    size_t n = std::strftime(when, sizeof when, "%x %X", &tm);
    when[n] = 0;
    Dbg->Printf(">>>>>>>>>PACKET (%s)", GetName());
    Dbg->Printf("from <%s> received at %s (FromServer:%d, HaveTo:%d, HaveChannelName: %d)", from.c_str(), when,
                hasFrom ? 1 : 0, hasTo ? 1 : 0, hasChannel ? 1 : 0);
    if (hasTo) Dbg->Printf("To: <%s>", to.c_str());
    if (hasChannel) Dbg->Printf("ChannelName: <%s>", channel.c_str());
    Dbg->Printf("Category: %s", PacketCategoryName(category));
    Dbg->Printf("Sequencer: %d, RSequencer: %d", static_cast<int32_t>(Sequencer), static_cast<int32_t>(RSequencer));
}

int PacketFamilyOfBuffer(const uint8_t* data, size_t size) { return size > 2 ? data[2] : 0xFF; }
int PacketTypeOfBuffer(const uint8_t* data, size_t size) { return size > 3 ? data[3] : 0xFF; }

FrameStatus FramePacket(const uint8_t* data, size_t size, size_t& length) {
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

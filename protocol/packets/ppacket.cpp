/*
 * Implements the shared parts of a packet: copying its header fields, setting and taking its
 * optional names, sizing, writing and dumping. Each name travels with a presence flag, and the two
 * change together, because sizing, writing and reading look at the flags and not at whether the
 * string is empty. Write goes through the header's WriteWith template, which calls back into the
 * subclass's WriteBody.
 */
#include "protocol/packets/ppacket.h"

#include <cstring>

#include "foundation/log.h"

uint32_t PacketSequenceCounter() { return packet_detail::sequence; }
void SetPacketSequenceCounter(uint32_t value) { packet_detail::sequence = value; }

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

// A null text still sets the flag, so the packet carries an empty name that takes one byte, its
// terminator, on the wire.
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

// Moves the name out by swapping and clears the flag, so a later Write neither counts nor sends
// it.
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

int pPacket::GetSize(int version) const {
    return static_cast<int>(kPacketHeaderSize + GetNamesSize() + GetBodySize(version));
}

int pPacket::Write(uint8_t* buffer, size_t capacity, int version) const {
    return WriteWith(buffer, capacity, GetBodySize(version),
                     [this, version](ByteWriter& out) { WriteBody(out, version); });
}

// The flags must already come from the header bytes. The order from, to, channel is the one
// CopyNames writes.
void pPacket::ReadNames(ByteReader& in) {
    if (hasFrom) from = in.Text();
    if (hasTo) to = in.Text();
    if (hasChannel) channel = in.Text();
}

void pPacket::Dump() const {
    if (!Dbg->HasSinks()) return;
    char when[64];
    std::tm tm{};
    localtime_r(&time, &tm);
    size_t n = std::strftime(when, sizeof when, "%x %X", &tm);
    // strftime returns 0 when the text does not fit, which makes this an empty string.
    when[n] = 0;
    Dbg->Printf(">>>>>>>>>PACKET (%s)", GetName());
    Dbg->Printf("from <%s> received at %s (FromServer:%d, HaveTo:%d, HaveChannelName: %d)", from.c_str(), when,
                hasFrom ? 1 : 0, hasTo ? 1 : 0, hasChannel ? 1 : 0);
    if (hasTo) Dbg->Printf("To: <%s>", to.c_str());
    if (hasChannel) Dbg->Printf("ChannelName: <%s>", channel.c_str());
    Dbg->Printf("Category: %s", PacketCategoryName(category));
    // Printed as signed, so a sequence number of 0xFFFFFFFF shows as -1.
    Dbg->Printf("Sequencer: %d, RSequencer: %d", static_cast<int32_t>(Sequencer), static_cast<int32_t>(RSequencer));
}

// Arbitrary bytes as an IRC line, through the converters and every reader.
// Whatever converts must write itself again, as IRC lines and on the wire.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pirc.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"

namespace {

// T needs a default constructor and a ReadIrc that returns 0 when it accepts the line; a packet
// that refuses it is dropped here.
template <class T>
void ReadInto(const std::string& line, IrcPacketList& packets) {
    auto packet = std::make_unique<T>();
    if (packet->ReadIrc(line) == 0) packets.push_back(std::move(packet));
}

// Takes its list by value, so the packets can be moved out of the temporary the converters return.
void Append(IrcPacketList from, IrcPacketList& to) {
    for (auto& p : from) to.push_back(std::move(p));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    IrcPacketList packets = IrcToPackets(line);
    Append(IrcJoinToPackets(line), packets);
    Append(IrcModeToPackets(line), packets);
    // Each reader gets the same line whatever its command is, so one input can leave several
    // packets in the list.
    ReadInto<pUserPacket>(line, packets);
    ReadInto<pServerPacket>(line, packets);
    ReadInto<pQuitPacket>(line, packets);
    ReadInto<pJoinPacket>(line, packets);
    ReadInto<pLeavePacket>(line, packets);
    ReadInto<pKickPacket>(line, packets);
    ReadInto<pPingPacket>(line, packets);
    ReadInto<pTextPacket>(line, packets);
    std::string source, target, request;
    ClassifyCtcp(line, source, target, request);

    std::vector<uint8_t> wire(kMaxPacketSize);
    for (const auto& packet : packets) {
        std::string out;
        // out starts empty, so the count returned must equal the whole length of the text.
        if (packet->WriteIrc(out) != out.size()) __builtin_trap();
        IrcToPackets(out);
        const int n = packet->Write(wire.data(), wire.size(), 12);
        // A return of 0 is accepted as a refusal to encode; any other count must match the size
        // announced for version 12.
        if (n != 0 && n != packet->GetSize(12)) __builtin_trap();
        packet->Clone();
    }
    return 0;
}

// The largest control replies: ACK_JOIN with 50 member records and 20 shared
// files, and ACK_LIST with 200 channel records, encoded and decoded beside a
// plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "protocol/packets/pchannel.h"
#include "protocol/packets/pcontrol.h"

namespace {

// Measures how fast two large control packets are written and parsed. AckJoin and AckList build
// the packets and reach the benchmark bodies as plain function pointers, so one set of three
// bodies serves both. Encode builds its packet once and writes it over and over into one buffer;
// Decode and Memcpy start from Frame, which writes a packet and keeps just the bytes produced, so
// both work on the same data. Writing and parsing use the same kVersion.
constexpr int kVersion = 12;

std::unique_ptr<pPacket> AckJoin() {
    std::vector<pUserAttrs> users(50);
    for (size_t i = 0; i < users.size(); ++i) {
        const std::string n = std::to_string(i);
        pUserAttrs& u = users[i];
        u.SetNick("member" + n);
        u.SetRealName("Member Number " + n);
        u.SetEmail("member" + n + "@example.org");
        u.SetStringAttr("host-" + n + ".example.net");
        u.SetClientTypeText("Kestrova");
        u.SetVersion(kVersion);
        u.SetReceiveGraphics(true);
        u.SetReceiveText(true);
        u.SetClientType(1);
    }
    std::vector<KTFileInfo> files;
    // The first argument starts at 1 while the name counts from 0, so the last entry pairs 20 with
    // shared-document-19.pdf.
    for (uint32_t i = 0; i < 20; ++i) {
        const std::string name = "shared-document-" + std::to_string(i) + ".pdf";
        files.emplace_back(i + 1, 100000 + i, 1700000000 + i, name.c_str(), "member3", "application", "pdf");
    }
    return std::make_unique<pAckJoinPacket>(1234, std::move(users), std::move(files));
}

std::unique_ptr<pPacket> AckList() {
    std::vector<pChannelDesc> channels(200);
    for (size_t i = 0; i < channels.size(); ++i) {
        const std::string n = std::to_string(i);
        pChannelDesc& c = channels[i];
        c.Name = "channel-" + n;
        // i % 4 is zero for 0, 4, 8 and so on, so 50 of the 200 channels get the non-empty string
        // and 150 the empty one.
        c.AccessPassword = i % 4 ? "" : "********";
        c.URL = "http://example.org/c/" + n;
        c.PlainText = "Channel number " + n + " for drawing";
        c.Txt = c.Graph = c.Cursors = 1;
        c.Width = 800;
        c.Height = 600;
        c.MaxIdle = 900;
    }
    return std::make_unique<pAckListPacket>(1234, std::move(channels));
}

using Make = std::unique_ptr<pPacket> (*)();

std::vector<uint8_t> Frame(Make make) {
    std::vector<uint8_t> frame(kMaxPacketSize);
    // The cut to Write's return value matters: Decode passes frame.size() as the input length, and
    // the byte rates are computed from it.
    frame.resize(static_cast<size_t>(make()->Write(frame.data(), frame.size(), kVersion)));
    return frame;
}

void Encode(benchmark::State& state, Make make) {
    const std::unique_ptr<pPacket> p = make();
    std::vector<uint8_t> out(kMaxPacketSize);
    int n = 0;
    for (auto _ : state) {
        // This result is overwritten by the next statement; n leaves the loop as Write's return
        // value, which the byte rate below uses.
        n = p->GetSize(kVersion);
        n = p->Write(out.data(), out.size(), kVersion);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    if (n == 0) state.SkipWithError("refused");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * n);
}

void Decode(benchmark::State& state, Make make) {
    const std::vector<uint8_t> frame = Frame(make);
    for (auto _ : state) {
        // The packet is destroyed at the end of each round, so the time covers freeing it as well
        // as building it.
        auto p = CreateControlPacket(frame.data(), frame.size(), kVersion);
        benchmark::DoNotOptimize(p.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

// The floor for both: a copy of the frame's bytes into a buffer that exists.
void Memcpy(benchmark::State& state, Make make) {
    const std::vector<uint8_t> frame = Frame(make);
    std::vector<uint8_t> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}

BENCHMARK_CAPTURE(Encode, AckJoin50x20, AckJoin);
BENCHMARK_CAPTURE(Decode, AckJoin50x20, AckJoin);
BENCHMARK_CAPTURE(Memcpy, AckJoin50x20, AckJoin);
BENCHMARK_CAPTURE(Encode, AckList200, AckList);
BENCHMARK_CAPTURE(Decode, AckList200, AckList);
BENCHMARK_CAPTURE(Memcpy, AckList200, AckList);

}  // namespace

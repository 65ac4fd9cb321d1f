// Header encode/decode and stream framing, against a hand-written
// fixed-layout coder of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/paired.h"
#include "protocol/packets/ppacket.h"

namespace {

// Carries an opaque body, so only the header and names cost anything.
class RawPacket : public pPacket {
public:
    RawPacket() : pPacket(FAMILY_CHAT, 0, BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, 6) {}
    std::unique_ptr<pPacket> Clone() const override { return std::make_unique<RawPacket>(*this); }
    std::vector<uint8_t> body;

protected:
    size_t GetBodySize(int) const override { return body.size(); }
    void WriteBody(ByteWriter& out, int) const override { out.Bytes(body.data(), body.size()); }
    bool ReadBody(ByteReader& in, int) override {
        const size_t n = in.Remaining();
        const uint8_t* p = in.Bytes(n);
        if (p) body.assign(p, p + n);
        return in.ok();
    }
};

// The same, writing its body inline as the classes that come in floods do
// (pointer, line, chat text); RawPacket takes the path of every other class.
class RawInlinePacket : public RawPacket {
public:
    int Write(uint8_t* buffer, size_t capacity, int version) const override {
        return WriteWith(buffer, capacity, body.size(), [this](ByteWriter& out) { out.Bytes(body.data(), body.size()); });
    }
};

struct FixedHeader {
    uint16_t length;
    uint8_t family, type, catLevel, flags;
    uint32_t seq;
};

size_t BaselineEncode(uint8_t* out, const FixedHeader& h, const char* from, size_t fromLen, const uint8_t* body,
                      size_t bodyLen) {
    size_t n = 10;
    std::memcpy(out + n, from, fromLen + 1);
    n += fromLen + 1;
    std::memcpy(out + n, body, bodyLen);
    n += bodyLen;
    out[0] = static_cast<uint8_t>(n);
    out[1] = static_cast<uint8_t>(n >> 8);
    out[2] = h.family;
    out[3] = h.type;
    out[4] = h.catLevel;
    out[5] = h.flags;
    std::memcpy(out + 6, &h.seq, 4);
    return n;
}

void BM_HeaderEncode(benchmark::State& state) {
    RawPacket p;
    p.SetFrom("alice");
    p.body.assign(32, 0x55);
    std::vector<uint8_t> buffer(kMaxPacketSize);
    for (auto _ : state) {
        int n = p.Write(buffer.data(), buffer.size(), 12);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeaderEncode);

void BM_HeaderEncodeBaseline(benchmark::State& state) {
    FixedHeader h{0, 1, 0, 0x63, 1, 42};
    std::vector<uint8_t> body(32, 0x55);
    std::vector<uint8_t> buffer(kMaxPacketSize);
    for (auto _ : state) {
        size_t n = BaselineEncode(buffer.data(), h, "alice", 5, body.data(), body.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeaderEncodeBaseline);

// The baseline above folds to constants: the name and its length, the
// header bytes. This one takes them at run time as our writer must, and
// refuses a packet the buffer cannot hold before writing anything.
struct HeaderInput {
    FixedHeader h;
    const std::string* from;
    const std::vector<uint8_t>* body;
    size_t capacity;
};

size_t FairBaselineEncode(uint8_t* out, const HeaderInput& in) {
    const size_t fromLen = in.from->size();
    const size_t n = 10 + fromLen + 1 + in.body->size();
    if (n > in.capacity || n > kMaxPacketSize) return 0;
    std::memcpy(out + 10, in.from->c_str(), fromLen + 1);
    std::memcpy(out + 11 + fromLen, in.body->data(), in.body->size());
    out[0] = static_cast<uint8_t>(n);
    out[1] = static_cast<uint8_t>(n >> 8);
    out[2] = in.h.family;
    out[3] = in.h.type;
    out[4] = in.h.catLevel;
    out[5] = in.h.flags;
    std::memcpy(out + 6, &in.h.seq, 4);
    return n;
}

// Our side of the paired runs: "alice" and 32 body bytes, written by the
// generic path or inline.
struct OurHeaderPacket {
    explicit OurHeaderPacket(bool inlineBody) : p(inlineBody ? static_cast<RawPacket&>(inlined) : generic) {
        p.SetFrom("alice");
        p.body.assign(32, 0x55);
    }
    void Write() {
        int n = p.Write(out.data(), out.size(), 12);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    RawPacket generic;
    RawInlinePacket inlined;
    RawPacket& p;
    std::vector<uint8_t> out = std::vector<uint8_t>(kMaxPacketSize);
};

// Ours and a baseline in turn. fair:1 takes the run-time baseline; inline:1
// the packet that writes its body inline.
void BM_HeaderEncode_Paired(benchmark::State& state) {
    OurHeaderPacket ours(state.range(1) != 0);
    const std::string from = "alice";
    std::vector<uint8_t> body(32, 0x55);
    std::vector<uint8_t> base(kMaxPacketSize);
    const bool fair = state.range(0) != 0;
    HeaderInput in{{0, 1, 0, 0x63, 1, 42}, &from, &body, base.size()};
    paired::Run(
        state, [&] { ours.Write(); },
        [&] {
            size_t n;
            if (fair) {
                benchmark::DoNotOptimize(in);
                n = FairBaselineEncode(base.data(), in);
            } else {
                n = BaselineEncode(base.data(), in.h, "alice", 5, body.data(), body.size());
            }
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_HeaderEncode_Paired)->ArgNames({"fair", "inline"})->ArgsProduct({{0, 1}, {0, 1}})->Iterations(301);

// The original baseline with only its inputs hidden from the optimiser:
// the header, the name and the body are read at run time, but it still
// checks nothing and never refuses.
void BM_HeaderEncode_PairedHidden(benchmark::State& state) {
    OurHeaderPacket ours(state.range(0) != 0);
    std::vector<uint8_t> body(32, 0x55);
    std::vector<uint8_t> base(kMaxPacketSize);
    FixedHeader h{0, 1, 0, 0x63, 1, 42};
    const char* from = "alice";
    size_t fromLen = 5;
    const uint8_t* bodyData = body.data();
    size_t bodyLen = body.size();
    paired::Run(
        state, [&] { ours.Write(); },
        [&] {
            benchmark::DoNotOptimize(h);
            benchmark::DoNotOptimize(from);
            benchmark::DoNotOptimize(fromLen);
            benchmark::DoNotOptimize(bodyData);
            benchmark::DoNotOptimize(bodyLen);
            size_t n = BaselineEncode(base.data(), h, from, fromLen, bodyData, bodyLen);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_HeaderEncode_PairedHidden)->ArgName("inline")->Arg(0)->Arg(1)->Iterations(301);

// `p` written at `at` by the generic path, against the original coder as it
// stands, in turn.
void PairedWithOriginal(benchmark::State& state, const pPacket& p, uint8_t* at) {
    std::vector<uint8_t> body(32, 0x55);
    std::vector<uint8_t> base(kMaxPacketSize);
    const FixedHeader h{0, 1, 0, 0x63, 1, 42};
    paired::Run(
        state,
        [&] {
            int n = p.Write(at, kMaxPacketSize, 12);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        },
        [&] {
            size_t n = BaselineEncode(base.data(), h, "alice", 5, body.data(), body.size());
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        });
}

// The packet at each offset into its buffer: where the bytes land relative
// to the packet, its body and the stack should not move the ratio.
void BM_HeaderEncode_PairedOffset(benchmark::State& state) {
    OurHeaderPacket ours(false);
    const size_t offset = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> out(offset + kMaxPacketSize);
    PairedWithOriginal(state, ours.p, out.data() + offset);
}
BENCHMARK(BM_HeaderEncode_PairedOffset)->ArgName("offset")->DenseRange(0, 4096, 256)->Iterations(301);

// Nothing to copy, no name and no body, against the whole original coder:
// what the two virtual body calls, the writer they share and the header
// cost alone.
void BM_HeaderEncode_PairedBare(benchmark::State& state) {
    RawPacket bare;
    std::vector<uint8_t> out(kMaxPacketSize);
    PairedWithOriginal(state, bare, out.data());
}
BENCHMARK(BM_HeaderEncode_PairedBare)->Iterations(301);

std::vector<uint8_t> OnePacket() {
    RawPacket p;
    p.SetFrom("alice");
    p.body.assign(32, 0x55);
    std::vector<uint8_t> buffer(kMaxPacketSize);
    buffer.resize(static_cast<size_t>(p.Write(buffer.data(), buffer.size(), 12)));
    return buffer;
}

void BM_HeaderDecode(benchmark::State& state) {
    auto bytes = OnePacket();
    for (auto _ : state) {
        RawPacket p;
        bool ok = p.Decode(bytes.data(), bytes.size(), 12);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_HeaderDecode);

void BM_HeaderDecodeBaseline(benchmark::State& state) {
    auto bytes = OnePacket();
    for (auto _ : state) {
        FixedHeader h;
        h.length = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        h.family = bytes[2];
        h.type = bytes[3];
        h.catLevel = bytes[4];
        h.flags = bytes[5];
        std::memcpy(&h.seq, bytes.data() + 6, 4);
        std::string from(reinterpret_cast<const char*>(bytes.data() + 10));
        std::vector<uint8_t> body(bytes.begin() + 10 + static_cast<long>(from.size()) + 1, bytes.end());
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(body.data());
    }
}
BENCHMARK(BM_HeaderDecodeBaseline);

// About 1 MiB of packets of mixed sizes, as a busy channel sends them.
std::vector<uint8_t> MixedStream() {
    std::mt19937 rng(7);
    std::vector<uint8_t> stream;
    std::vector<uint8_t> buffer(kMaxPacketSize);
    while (stream.size() < (1u << 20)) {
        RawPacket p;
        if (rng() % 2) p.SetFrom("member");
        if (rng() % 8 == 0) p.SetTo("other");
        const size_t sizes[] = {4, 12, 40, 200, 2052};
        p.body.assign(sizes[rng() % 5], static_cast<uint8_t>(rng()));
        int n = p.Write(buffer.data(), buffer.size(), 12);
        stream.insert(stream.end(), buffer.begin(), buffer.begin() + n);
    }
    return stream;
}

void BM_FrameStream(benchmark::State& state) {
    auto stream = MixedStream();
    for (auto _ : state) {
        size_t pos = 0, frames = 0, len = 0;
        while (FramePacket(stream.data() + pos, stream.size() - pos, len) == FrameStatus::Complete) {
            RawPacket p;
            benchmark::DoNotOptimize(p.Decode(stream.data() + pos, len, 12));
            pos += len;
            ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FrameStream);

void BM_FrameStreamBaseline(benchmark::State& state) {
    auto stream = MixedStream();
    for (auto _ : state) {
        size_t pos = 0, frames = 0;
        while (stream.size() - pos >= 10) {
            size_t len = static_cast<size_t>(stream[pos] | (stream[pos + 1] << 8));
            if (len < 10 || len > stream.size() - pos) break;
            const uint8_t* h = stream.data() + pos;
            FixedHeader fh{static_cast<uint16_t>(len), h[2], h[3], h[4], h[5], 0};
            std::memcpy(&fh.seq, h + 6, 4);
            size_t q = 10;
            std::string from, to;
            if (fh.flags & 1) {
                from.assign(reinterpret_cast<const char*>(h + q));
                q += from.size() + 1;
            }
            if (fh.flags & 2) {
                to.assign(reinterpret_cast<const char*>(h + q));
                q += to.size() + 1;
            }
            std::vector<uint8_t> body(h + q, h + len);
            benchmark::DoNotOptimize(body.data());
            pos += len;
            ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_FrameStreamBaseline);

}  // namespace

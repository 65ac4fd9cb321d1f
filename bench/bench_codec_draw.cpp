// Encode and decode of the busiest drawing, pointer and chat packets, each
// beside a hand-written fixed-layout codec of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/paired.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"

namespace {

// Measures the packet classes against small hand-written encoders and decoders for the same move,
// line, text and polyline layouts. The plain benchmarks time one side each: EncodeClass and
// DecodeClass drive the packet classes, EncodeRaw and DecodeRaw the baselines. The paired ones
// hand both sides to paired::Run as two callables. Decode input comes from Frame, which lets the
// packet class write the bytes, so both decoders parse the same frame. The Fair and Hidden
// variants change only how much the baseline encoder must read or check at run time.
constexpr int kVersion = 12;

// --- the hand-written baseline: byte stores into a fixed layout ---

inline void PutWord(uint8_t* p, int32_t v) {
    // Clamping comes before the split into sign and magnitude because the magnitude has only 15
    // bits; a sixteenth would land on the sign bit. For -300 the magnitude is 0x012C, stored as
    // 0x2C, then 0x01 | 0x80 = 0x81.
    v = ClampWord(v);
    const uint32_t m = v < 0 ? static_cast<uint32_t>(-v) : static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(m & 0xFF);
    p[1] = static_cast<uint8_t>((m >> 8) | (v < 0 ? 0x80 : 0));
}

inline int32_t GetWord(const uint8_t* p) {
    // Undoes PutWord: 0x2C, 0x81 gives 1 * 256 + 44 = 300, and the set top bit makes it -300. A
    // zero magnitude with the sign bit set still reads as 0.
    const int32_t m = (p[1] & 0x7F) * 256 + p[0];
    return (p[1] & 0x80) ? -m : m;
}

// Fills the ten bytes that start each frame: length low byte first, family, type, category, a zero
// byte, then the sequence number in the machine's own byte order. GetHeader reads only 15 bits of
// the length, so total has to stay below 32768.
inline void PutHeader(uint8_t* p, size_t total, uint8_t family, uint8_t type, uint8_t levelCategory, uint32_t seq) {
    p[0] = static_cast<uint8_t>(total & 0xFF);
    p[1] = static_cast<uint8_t>(total >> 8);
    p[2] = family;
    p[3] = type;
    p[4] = levelCategory;
    p[5] = 0;
    std::memcpy(p + 6, &seq, 4);
}

struct RawHeader {
    size_t length;
    uint8_t family, type;
    uint32_t seq;
};

// The size test precedes the first read. On success h.length lies between 10 and size, so a
// decoder that keeps its offsets below h.length stays inside the buffer.
inline bool GetHeader(const uint8_t* p, size_t size, RawHeader& h) {
    if (size < 10) return false;
    h.length = static_cast<size_t>(p[0]) | (static_cast<size_t>(p[1] & 0x7F) << 8);
    if (h.length < 10 || h.length > size) return false;
    h.family = p[2];
    h.type = p[3];
    std::memcpy(&h.seq, p + 6, 4);
    // The byte PutHeader sets to zero must still be zero. It is tested last, so h is already
    // filled when the frame is rejected; callers use it only after a true result.
    return p[5] == 0;
}

struct RawMove {
    RawHeader h;
    int32_t x, y;
};
struct RawLine {
    RawHeader h;
    uint8_t colour, thick, style;
    int32_t x1, y1, x2, y2;
};
struct RawText {
    RawHeader h;
    std::string text;
};
struct RawPolyline {
    RawHeader h;
    uint8_t colour, thick, style;
    std::vector<WirePoint> points;
};

// The 14 bytes are the ten-byte header and two 2-byte coordinates. The default category and
// sequence number are constants the optimiser can fold into the stores when a caller leaves them
// out.
size_t RawEncodeMove(uint8_t* p, int32_t x, int32_t y, uint8_t levelCategory = 0x53, uint32_t seq = 1) {
    PutHeader(p, 14, FAMILY_MOVE, MOVE, levelCategory, seq);
    PutWord(p + 10, x);
    PutWord(p + 12, y);
    return 14;
}

bool RawDecodeMove(const uint8_t* p, size_t size, RawMove& m) {
    // Only a length below 14 is refused; a longer frame is accepted and its extra bytes are
    // ignored.
    if (!GetHeader(p, size, m.h) || m.h.length < 14) return false;
    m.x = GetWord(p + 10);
    m.y = GetWord(p + 12);
    return true;
}

size_t RawEncodeLine(uint8_t* p, const RawLine& l, uint8_t levelCategory = 0x53, uint32_t seq = 1) {
    // The 21 bytes are the header, three single-byte attributes and four 2-byte coordinates, which
    // is why the words start at the odd offset 13.
    PutHeader(p, 21, FAMILY_DRAW, LINE, levelCategory, seq);
    p[10] = l.colour;
    p[11] = l.thick;
    p[12] = l.style;
    PutWord(p + 13, l.x1);
    PutWord(p + 15, l.y1);
    PutWord(p + 17, l.x2);
    PutWord(p + 19, l.y2);
    return 21;
}

bool RawDecodeLine(const uint8_t* p, size_t size, RawLine& l) {
    if (!GetHeader(p, size, l.h) || l.h.length < 21) return false;
    l.colour = p[10];
    l.thick = p[11];
    l.style = p[12];
    l.x1 = GetWord(p + 13);
    l.y1 = GetWord(p + 15);
    l.x2 = GetWord(p + 17);
    l.y2 = GetWord(p + 19);
    return true;
}

size_t RawEncodeTextAs(uint8_t* p, const std::string& text, uint8_t levelCategory, uint32_t seq) {
    // The 11 stands for the header and the closing NUL, so 80 characters make a 91-byte frame.
    const size_t total = 11 + text.size();
    PutHeader(p, total, FAMILY_CHAT, TEXT, levelCategory, seq);
    std::memcpy(p + 10, text.data(), text.size());
    p[10 + text.size()] = 0;
    return total;
}

// Gives the text encoder the two-argument shape that EncodeRaw and PairedEncode call, and fixes
// the category at 0x63, where the other baselines default to 0x53.
size_t RawEncodeText(uint8_t* p, const std::string& text) { return RawEncodeTextAs(p, text, 0x63, 1); }

bool RawDecodeText(const uint8_t* p, size_t size, RawText& t) {
    if (!GetHeader(p, size, t.h)) return false;
    // GetHeader has ensured a length of at least 10, so the subtraction cannot wrap. The search
    // stays inside the declared frame; a bare header leaves nothing to search and is refused, as
    // is a text with no NUL.
    const void* nul = std::memchr(p + 10, 0, t.h.length - 10);
    if (!nul) return false;
    t.text.assign(reinterpret_cast<const char*>(p + 10), static_cast<const uint8_t*>(nul) - (p + 10));
    return true;
}

size_t RawEncodePolyline(uint8_t* p, const std::vector<WirePoint>& pts) {
    // Header, three attribute bytes and a 2-byte count make 15, then four bytes follow per point.
    // The 1024 points of Stroke give 4111 bytes, with the count stored as 0x00, 0x04.
    const size_t total = 15 + 4 * pts.size();
    PutHeader(p, total, FAMILY_DRAW, POLYLINE, 0x53, 1);
    p[10] = 2;
    p[11] = 1;
    p[12] = 0;
    p[13] = static_cast<uint8_t>(pts.size() & 0xFF);
    p[14] = static_cast<uint8_t>(pts.size() >> 8);
    uint8_t* q = p + 15;
    for (const WirePoint& pt : pts) {
        PutWord(q, pt.x);
        PutWord(q + 2, pt.y);
        q += 4;
    }
    return total;
}

bool RawDecodePolyline(const uint8_t* p, size_t size, RawPolyline& l) {
    if (!GetHeader(p, size, l.h) || l.h.length < 15) return false;
    l.colour = p[10];
    l.thick = p[11];
    l.style = p[12];
    const size_t count = p[13] | (static_cast<size_t>(p[14]) << 8);
    // The count comes from the frame, so it is checked against the bytes present before it sizes
    // the vector or drives the loop. For a length of 4111, (4111 - 15) / 4 = 1024 is the largest
    // count accepted.
    if (count > (l.h.length - 15) / 4) return false;
    l.points.resize(count);
    const uint8_t* q = p + 15;
    for (WirePoint& pt : l.points) {
        pt.x = GetWord(q);
        pt.y = GetWord(q + 2);
        q += 4;
    }
    return true;
}

// --- the packets under test ---

std::string EightyCharacters() { return std::string(80, 'w'); }

std::vector<WirePoint> Stroke() {
    std::vector<WirePoint> pts(1024);
    // x runs from -1500 to 1569 and y from 700 down to -323, so both signs occur and no two
    // neighbouring points are equal.
    for (int i = 0; i < 1024; ++i) pts[i] = WirePoint(i * 3 - 1500, 700 - i);
    return pts;
}

// One item is one packet, so the item rate is packets per second. bytes is the size of a single
// frame.
void Finish(benchmark::State& state, size_t bytes) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void EncodeClass(benchmark::State& state, const pPacket& p) {
    uint8_t buffer[kMaxPacketSize];
    int n = 0;
    for (auto _ : state) {
        // The size is not used for the write, but passing it to DoNotOptimize keeps the call, so
        // the time covers sizing and writing together.
        const int size = p.GetSize(kVersion);
        benchmark::DoNotOptimize(size);
        n = p.Write(buffer, sizeof buffer, kVersion);
        benchmark::ClobberMemory();
    }
    Finish(state, static_cast<size_t>(n));
}

std::vector<uint8_t> Frame(const pPacket& p) {
    std::vector<uint8_t> f(kMaxPacketSize);
    f.resize(static_cast<size_t>(p.Write(f.data(), f.size(), kVersion)));
    return f;
}

void DecodeClass(benchmark::State& state, const pPacket& p,
                 std::unique_ptr<pPacket> (*factory)(const uint8_t*, size_t, int)) {
    const std::vector<uint8_t> f = Frame(p);
    for (auto _ : state) {
        // q goes out of scope in each round, so allocation and release of the packet object both
        // fall inside the timing.
        auto q = factory(f.data(), f.size(), kVersion);
        if (!q) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(q.get());
    }
    Finish(state, f.size());
}

// Input and output are laundered every round so that the stores can be
// neither hoisted out of the loop nor dropped.
template <class Input, class Encoder>
void EncodeRaw(benchmark::State& state, Input input, Encoder encode) {
    uint8_t buffer[kMaxPacketSize];
    size_t n = 0;
    for (auto _ : state) {
        uint8_t* out = buffer;
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(input);
        // n carries the encoder's return value out of the loop; Finish takes it as the frame size,
        // so an encoder must return the bytes it wrote.
        n = encode(out, input);
        benchmark::ClobberMemory();
    }
    Finish(state, n);
}

// `OnHeap` gives the result one allocation, as the factories must: it
// shows what the codec itself costs beside the owned packet object.
template <class Raw, bool OnHeap = false, class Decoder>
void DecodeRaw(benchmark::State& state, const pPacket& p, Decoder decode) {
    // The frame is written by the packet class and not by the matching raw encoder, so a baseline
    // decoder that disagrees with the class about the layout can fail here.
    std::vector<uint8_t> f = Frame(p);
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.data());
        if constexpr (OnHeap) {
            auto r = std::make_unique<Raw>();
            if (!decode(f.data(), f.size(), *r)) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(r.get());
        } else {
            // Raw is built anew in every round. RawMove and RawLine then need no heap, while the
            // string or vector in RawText and RawPolyline has to grow from empty each time.
            Raw r;
            if (!decode(f.data(), f.size(), r)) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(r);
        }
    }
    Finish(state, f.size());
}

// --- MOVE ---

struct MoveInput {
    int32_t x, y;
};

void BM_Move_Encode(benchmark::State& state) { EncodeClass(state, pMovePacket(-300, 451)); }
void BM_Move_Encode_Raw(benchmark::State& state) {
    // The lambda is needed because default arguments are not part of a function's type: passed
    // directly, RawEncodeMove would have to be called with all five arguments.
    EncodeRaw(state, MoveInput{-300, 451}, [](uint8_t* b, const MoveInput& m) { return RawEncodeMove(b, m.x, m.y); });
}
void BM_Move_Decode(benchmark::State& state) { DecodeClass(state, pMovePacket(-300, 451), CreateMovePacket); }
void BM_Move_Decode_Raw(benchmark::State& state) {
    DecodeRaw<RawMove>(state, pMovePacket(-300, 451), RawDecodeMove);
}
void BM_Move_Decode_RawHeap(benchmark::State& state) {
    DecodeRaw<RawMove, true>(state, pMovePacket(-300, 451), RawDecodeMove);
}

// --- LINE ---

const pLinePacket kLine(3, 2, 0, WirePoint(12, -40), WirePoint(900, 610));

void BM_Line_Encode(benchmark::State& state) { EncodeClass(state, kLine); }
void BM_Line_Encode_Raw(benchmark::State& state) {
    // The empty braces stand for the RawHeader member. RawEncodeLine never reads it; it builds the
    // header from its own arguments.
    EncodeRaw(state, RawLine{{}, 3, 2, 0, 12, -40, 900, 610},
              [](uint8_t* b, const RawLine& l) { return RawEncodeLine(b, l); });
}
void BM_Line_Decode(benchmark::State& state) { DecodeClass(state, kLine, CreateDrawPacket); }
void BM_Line_Decode_Raw(benchmark::State& state) { DecodeRaw<RawLine>(state, kLine, RawDecodeLine); }
void BM_Line_Decode_RawHeap(benchmark::State& state) { DecodeRaw<RawLine, true>(state, kLine, RawDecodeLine); }

// --- TEXT, 80 characters ---

void BM_Text80_Encode(benchmark::State& state) { EncodeClass(state, pTextPacket(EightyCharacters())); }
void BM_Text80_Encode_Raw(benchmark::State& state) { EncodeRaw(state, EightyCharacters(), RawEncodeText); }
void BM_Text80_Decode(benchmark::State& state) {
    DecodeClass(state, pTextPacket(EightyCharacters()), CreateChatPacket);
}
void BM_Text80_Decode_Raw(benchmark::State& state) {
    DecodeRaw<RawText>(state, pTextPacket(EightyCharacters()), RawDecodeText);
}
void BM_Text80_Decode_RawHeap(benchmark::State& state) {
    DecodeRaw<RawText, true>(state, pTextPacket(EightyCharacters()), RawDecodeText);
}

// --- POLYLINE, 1024 points ---

pPolylinePacket StrokePacket() {
    const std::vector<WirePoint> pts = Stroke();
    // The attributes 2, 1, 0 match the constants RawEncodePolyline stores, and both sides take
    // their points from Stroke, so they describe the same line.
    return pPolylinePacket(2, 1, 0, static_cast<uint32_t>(pts.size()), pts.data());
}

void BM_Polyline1024_Encode(benchmark::State& state) { EncodeClass(state, StrokePacket()); }
void BM_Polyline1024_Encode_Raw(benchmark::State& state) { EncodeRaw(state, Stroke(), RawEncodePolyline); }
void BM_Polyline1024_Decode(benchmark::State& state) { DecodeClass(state, StrokePacket(), CreateDrawPacket); }
void BM_Polyline1024_Decode_Raw(benchmark::State& state) {
    DecodeRaw<RawPolyline>(state, StrokePacket(), RawDecodePolyline);
}
void BM_Polyline1024_Decode_RawHeap(benchmark::State& state) {
    DecodeRaw<RawPolyline, true>(state, StrokePacket(), RawDecodePolyline);
}

// --- paired: ours and the baseline in turn, the ratio of their times ---

// As EncodeClass and EncodeRaw; `withSize` asks GetSize first, as
// EncodeClass does (the client's send path only writes).
template <class Input, class Encoder>
void PairedEncode(benchmark::State& state, const pPacket& p, bool withSize, Input input, Encoder encode) {
    // Static storage keeps two full-size packet buffers off the stack. There is one pair per
    // template instantiation, so two threads running the same one would write to the same memory.
    static uint8_t ours[kMaxPacketSize], base[kMaxPacketSize];
    paired::Run(
        state,
        [&] {
            if (withSize) {
                const int size = p.GetSize(kVersion);
                benchmark::DoNotOptimize(size);
            }
            int n = p.Write(ours, sizeof ours, kVersion);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        },
        [&] {
            uint8_t* out = base;
            benchmark::DoNotOptimize(out);
            // input is the lambda's captured object, and the optimiser must assume it changed
            // here. Whatever a caller packs into it, header fields and capacity included, is
            // therefore read again in each call.
            benchmark::DoNotOptimize(input);
            size_t n = encode(out, input);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        });
}

// As DecodeClass and DecodeRaw<Raw, true>.
template <class Raw, class Decoder>
void PairedDecode(benchmark::State& state, const pPacket& p,
                  std::unique_ptr<pPacket> (*factory)(const uint8_t*, size_t, int), Decoder decode) {
    std::vector<uint8_t> f = Frame(p);
    paired::Run(
        state,
        [&] {
            auto q = factory(f.data(), f.size(), kVersion);
            benchmark::DoNotOptimize(q.get());
        },
        [&] {
            benchmark::DoNotOptimize(f.data());
            // The baseline pays for one heap object per call, to stand beside the packet that the
            // factory returns by pointer.
            auto r = std::make_unique<Raw>();
            bool ok = decode(f.data(), f.size(), *r);
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(r.get());
        });
}

// The baselines above write constant header bytes and never refuse. These
// do what our writer must: the sequence number and category byte come from
// the input, a buffer too small is refused before anything is written, and
// a text with a NUL inside is refused.
struct Fair {
    uint32_t seq;
    uint8_t levelCategory;
    // Held at run time like the other two fields, so the size comparison in the encoders cannot be
    // folded away.
    size_t capacity;
};

size_t FairEncodeMove(uint8_t* p, const Fair& f, const MoveInput& m) {
    // Returning 0 is the refusal signal of the three Fair encoders, and it comes before the first
    // store.
    if (f.capacity < 14) return 0;
    PutHeader(p, 14, FAMILY_MOVE, MOVE, f.levelCategory, f.seq);
    PutWord(p + 10, m.x);
    PutWord(p + 12, m.y);
    return 14;
}

size_t FairEncodeLine(uint8_t* p, const Fair& f, const RawLine& l) {
    return f.capacity < 21 ? 0 : RawEncodeLine(p, l, f.levelCategory, f.seq);
}

size_t FairEncodeText(uint8_t* p, const Fair& f, const std::string& text) {
    const size_t total = 11 + text.size();
    // Both limits are tested before the text is scanned or copied. With 80 characters total is 91,
    // so the timed path passes the tests and pays for them.
    if (total > f.capacity || total > kMaxPacketSize) return 0;
    // The NUL marks the end of the text, so one inside would make RawDecodeText stop early and
    // return a shortened string.
    if (std::memchr(text.data(), 0, text.size())) return 0;
    std::memcpy(p + 10, text.data(), text.size());
    p[10 + text.size()] = 0;
    PutHeader(p, total, FAMILY_CHAT, TEXT, f.levelCategory, f.seq);
    return total;
}

template <class Input, class Encoder>
void PairedFairEncode(benchmark::State& state, const pPacket& p, Input input, Encoder encode) {
    // The sequence number is taken from the packet being timed, and the capacity equals the size
    // of the buffers in PairedEncode.
    Fair fair{p.GetSequencer(), 0x53, kMaxPacketSize};
    // Header values and body travel as one pair because PairedEncode launders a single input
    // object; the lambda takes the pair apart again for the encoder.
    PairedEncode(state, p, false, std::make_pair(fair, input),
                 [encode](uint8_t* b, const std::pair<Fair, Input>& in) { return encode(b, in.first, in.second); });
}

void BM_Move_Encode_PairedFair(benchmark::State& state) {
    const pMovePacket p(-300, 451);
    PairedFairEncode(state, p, MoveInput{-300, 451}, FairEncodeMove);
}
void BM_Line_Encode_PairedFair(benchmark::State& state) {
    PairedFairEncode(state, kLine, RawLine{{}, 3, 2, 0, 12, -40, 900, 610}, FairEncodeLine);
}
void BM_Text80_Encode_PairedFair(benchmark::State& state) {
    const pTextPacket p(EightyCharacters());
    PairedFairEncode(state, p, EightyCharacters(), FairEncodeText);
}

// The original baselines with only their inputs hidden from the optimiser:
// the sequence number and category byte as well as the body are read at run
// time, and still nothing is checked or refused.
struct HiddenHeader {
    uint8_t levelCategory;
    uint32_t seq;
};

template <class Input, class Encoder>
void PairedHiddenEncode(benchmark::State& state, const pPacket& p, HiddenHeader header, Input input, Encoder encode) {
    PairedEncode(state, p, false, std::make_pair(header, input),
                 [encode](uint8_t* b, const std::pair<HiddenHeader, Input>& in) { return encode(b, in.first, in.second); });
}

void BM_Move_Encode_PairedHidden(benchmark::State& state) {
    const pMovePacket p(-300, 451);
    // 0x53 and 1 are the defaults of RawEncodeMove, so the bytes equal those of the plain baseline
    // and only the optimiser's knowledge of them differs.
    PairedHiddenEncode(state, p, HiddenHeader{0x53, 1}, MoveInput{-300, 451},
                       [](uint8_t* b, const HiddenHeader& h, const MoveInput& m) {
                           return RawEncodeMove(b, m.x, m.y, h.levelCategory, h.seq);
                       });
}
void BM_Line_Encode_PairedHidden(benchmark::State& state) {
    PairedHiddenEncode(state, kLine, HiddenHeader{0x53, 1}, RawLine{{}, 3, 2, 0, 12, -40, 900, 610},
                       [](uint8_t* b, const HiddenHeader& h, const RawLine& l) {
                           return RawEncodeLine(b, l, h.levelCategory, h.seq);
                       });
}
void BM_Text80_Encode_PairedHidden(benchmark::State& state) {
    const pTextPacket p(EightyCharacters());
    // The category is 0x63 here because that is the value RawEncodeText passes.
    PairedHiddenEncode(state, p, HiddenHeader{0x63, 1}, EightyCharacters(),
                       [](uint8_t* b, const HiddenHeader& h, const std::string& t) {
                           return RawEncodeTextAs(b, t, h.levelCategory, h.seq);
                       });
}

void BM_Move_Encode_Paired(benchmark::State& state) {
    const pMovePacket p(-300, 451);
    // range(0) is the "size" argument given at registration: 0 times Write alone, 1 puts GetSize
    // before it. A registration without an argument could not run this body.
    PairedEncode(state, p, state.range(0) != 0, MoveInput{-300, 451},
                 [](uint8_t* b, const MoveInput& m) { return RawEncodeMove(b, m.x, m.y); });
}
void BM_Line_Encode_Paired(benchmark::State& state) {
    PairedEncode(state, kLine, state.range(0) != 0, RawLine{{}, 3, 2, 0, 12, -40, 900, 610},
                 [](uint8_t* b, const RawLine& l) { return RawEncodeLine(b, l); });
}
void BM_Text80_Encode_Paired(benchmark::State& state) {
    const pTextPacket p(EightyCharacters());
    PairedEncode(state, p, state.range(0) != 0, EightyCharacters(), RawEncodeText);
}
void BM_Move_Decode_Paired(benchmark::State& state) {
    // RawMove must be named because it appears only in the function body; the decoder type is
    // deduced.
    PairedDecode<RawMove>(state, pMovePacket(-300, 451), CreateMovePacket, RawDecodeMove);
}
void BM_Line_Decode_Paired(benchmark::State& state) {
    PairedDecode<RawLine>(state, kLine, CreateDrawPacket, RawDecodeLine);
}
void BM_Text80_Decode_Paired(benchmark::State& state) {
    PairedDecode<RawText>(state, pTextPacket(EightyCharacters()), CreateChatPacket, RawDecodeText);
}

}  // namespace

// Argument 1: GetSize before each Write.
BENCHMARK(BM_Move_Encode_Paired)->ArgName("size")->Arg(0)->Arg(1)->Iterations(301);
BENCHMARK(BM_Line_Encode_Paired)->ArgName("size")->Arg(0)->Arg(1)->Iterations(301);
BENCHMARK(BM_Text80_Encode_Paired)->ArgName("size")->Arg(0)->Arg(1)->Iterations(301);
// No argument is registered from here on: PairedFairEncode and PairedHiddenEncode pass false for
// withSize and never read state.range.
BENCHMARK(BM_Move_Encode_PairedFair)->Iterations(301);
BENCHMARK(BM_Line_Encode_PairedFair)->Iterations(301);
BENCHMARK(BM_Text80_Encode_PairedFair)->Iterations(301);
BENCHMARK(BM_Move_Encode_PairedHidden)->Iterations(301);
BENCHMARK(BM_Line_Encode_PairedHidden)->Iterations(301);
BENCHMARK(BM_Text80_Encode_PairedHidden)->Iterations(301);
BENCHMARK(BM_Move_Decode_Paired)->Iterations(301);
BENCHMARK(BM_Line_Decode_Paired)->Iterations(301);
BENCHMARK(BM_Text80_Decode_Paired)->Iterations(301);
// With no fixed iteration count, the library chooses one for each of these single-sided
// benchmarks.
BENCHMARK(BM_Move_Encode);
BENCHMARK(BM_Move_Encode_Raw);
BENCHMARK(BM_Move_Decode);
BENCHMARK(BM_Move_Decode_Raw);
BENCHMARK(BM_Move_Decode_RawHeap);
BENCHMARK(BM_Line_Encode);
BENCHMARK(BM_Line_Encode_Raw);
BENCHMARK(BM_Line_Decode);
BENCHMARK(BM_Line_Decode_Raw);
BENCHMARK(BM_Line_Decode_RawHeap);
BENCHMARK(BM_Text80_Encode);
BENCHMARK(BM_Text80_Encode_Raw);
BENCHMARK(BM_Text80_Decode);
BENCHMARK(BM_Text80_Decode_Raw);
BENCHMARK(BM_Text80_Decode_RawHeap);
BENCHMARK(BM_Polyline1024_Encode);
BENCHMARK(BM_Polyline1024_Encode_Raw);
BENCHMARK(BM_Polyline1024_Decode);
BENCHMARK(BM_Polyline1024_Decode_Raw);
BENCHMARK(BM_Polyline1024_Decode_RawHeap);

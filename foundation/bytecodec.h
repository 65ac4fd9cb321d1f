// Byte forms of every integer on the wire, and the bounded reader and
// writer that all decoders and encoders go through.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A 16-bit word in sign-magnitude form, low byte first.
struct SignMagnitudeWord {
    int32_t v = 0;

    constexpr SignMagnitudeWord() = default;
    constexpr SignMagnitudeWord(int value) : v(value) {}

    constexpr SignMagnitudeWord& FromBytes(uint8_t lo, uint8_t hi) {
        if (hi & 0x80)
            v = -(((hi & 0x7F) * 256) + lo);
        else
            v = hi * 256 + lo;
        return *this;
    }
    constexpr int32_t ToUnsigned() const { return v < 0 ? 0x8000 - v : v; }
    constexpr uint8_t LoByte() const { return static_cast<uint8_t>(Magnitude() % 256u); }
    constexpr uint8_t HighByte() const {
        // The mask keeps an out-of-range value from spilling into the sign bit
        // silently; callers clamp before they get here.
        return static_cast<uint8_t>(((Magnitude() / 256u) & 0x7Fu) + (v < 0 ? 0x80u : 0u));
    }

private:
    constexpr uint32_t Magnitude() const { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }
};

// Prepares an unsigned 16-bit quantity for the sign-magnitude writer.
constexpr SignMagnitudeWord EncodeSignMagnitude(uint32_t u) {
    return SignMagnitudeWord(u > 0x7FFF ? 0x8000 - static_cast<int32_t>(u) : static_cast<int32_t>(u));
}

// A 32-bit value, least significant byte first.
struct LittleEndianDword {
    uint32_t v = 0;

    constexpr LittleEndianDword() = default;
    constexpr LittleEndianDword(int value) : v(static_cast<uint32_t>(value)) {}
    constexpr LittleEndianDword(uint32_t value) : v(value) {}

    constexpr LittleEndianDword& FromBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        v = uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24);
        return *this;
    }
    constexpr uint8_t Byte0() const { return static_cast<uint8_t>(v); }
    constexpr uint8_t Byte1() const { return static_cast<uint8_t>(v >> 8); }
    constexpr uint8_t Byte2() const { return static_cast<uint8_t>(v >> 16); }
    constexpr uint8_t Byte3() const { return static_cast<uint8_t>(v >> 24); }
    constexpr int32_t Signed() const { return static_cast<int32_t>(v); }
};

// The range a signed word can carry; writers clamp to it.
constexpr int32_t kWordMin = -32767;
constexpr int32_t kWordMax = 32767;
constexpr int32_t ClampWord(int32_t v) { return v < kWordMin ? kWordMin : (v > kWordMax ? kWordMax : v); }

// The n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), as two moves of a
// Word that may overlap.
template <class Word>
inline void CopyAsTwoWords(uint8_t* dst, const uint8_t* src, size_t n) {
    Word first, last;
    std::memcpy(&first, src, sizeof(Word));
    std::memcpy(&last, src + n - sizeof(Word), sizeof(Word));
    std::memcpy(dst, &first, sizeof(Word));
    std::memcpy(dst + n - sizeof(Word), &last, sizeof(Word));
}

// Sixteen bytes, moved as one.
struct Bytes16 {
    uint64_t lo, hi;
};

// memcpy of n bytes, inline where n is 32 or less (a name, a short field or
// body) instead of a call.
inline void CopySmall(uint8_t* dst, const void* from, size_t n) {
    const auto* src = static_cast<const uint8_t*>(from);
    if (n > 32) {
        std::memcpy(dst, src, n);
    } else if (n >= 16) {
        CopyAsTwoWords<Bytes16>(dst, src, n);
    } else if (n >= 8) {
        CopyAsTwoWords<uint64_t>(dst, src, n);
    } else if (n >= 4) {
        CopyAsTwoWords<uint32_t>(dst, src, n);
    } else if (n > 0) {
        dst[0] = src[0];
        dst[n / 2] = src[n / 2];
        dst[n - 1] = src[n - 1];
    }
}

// Bounded reader over received bytes. Every read checks what is left; the
// first failure sticks, later reads fail too and yield zero or empty values,
// so a decoder can read a whole body and test ok() once.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : begin_(data), pos_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    size_t Remaining() const { return ok_ ? static_cast<size_t>(end_ - pos_) : 0; }
    size_t Offset() const { return static_cast<size_t>(pos_ - begin_); }
    const uint8_t* Position() const { return pos_; }

    uint8_t Byte() {
        if (!Need(1)) return 0;
        return *pos_++;
    }
    // Signed value: sign-magnitude word.
    int32_t Word() {
        if (!Need(2)) return 0;
        SignMagnitudeWord w;
        w.FromBytes(pos_[0], pos_[1]);
        pos_ += 2;
        return w.v;
    }
    // Unsigned 16-bit quantity (length, count, key).
    uint32_t LengthWord() { return static_cast<uint32_t>(SignMagnitudeWord(Word()).ToUnsigned()); }
    uint32_t Dword() {
        if (!Need(4)) return 0;
        LittleEndianDword d;
        d.FromBytes(pos_[0], pos_[1], pos_[2], pos_[3]);
        pos_ += 4;
        return d.v;
    }
    // Text up to its terminating NUL, which must lie inside the input.
    std::string Text() {
        if (!ok_ || pos_ == end_) {
            ok_ = false;
            return {};
        }
        const void* nul = std::memchr(pos_, 0, static_cast<size_t>(end_ - pos_));
        if (!nul) {
            ok_ = false;
            return {};
        }
        const uint8_t* z = static_cast<const uint8_t*>(nul);
        std::string s(reinterpret_cast<const char*>(pos_), static_cast<size_t>(z - pos_));
        pos_ = z + 1;
        return s;
    }
    // Raw bytes; fails when fewer than n remain.
    const uint8_t* Bytes(size_t n) {
        if (!Need(n)) return nullptr;
        const uint8_t* p = pos_;
        pos_ += n;
        return p;
    }
    // True when `count` items of at least `minSize` bytes each can still be
    // there; checked before anything is allocated for them.
    bool CanHold(size_t count, size_t minSize) {
        if (!ok_) return false;
        if (minSize != 0 && count > Remaining() / minSize) {
            ok_ = false;
            return false;
        }
        return true;
    }

private:
    bool Need(size_t n) {
        if (!ok_ || static_cast<size_t>(end_ - pos_) < n) {
            ok_ = false;
            return false;
        }
        return true;
    }

    const uint8_t* begin_;
    const uint8_t* pos_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Bounded writer into a buffer of known capacity. Running out of room sticks
// like a read failure; callers size first and refuse before writing.
class ByteWriter {
public:
    ByteWriter(uint8_t* data, size_t capacity) : begin_(data), pos_(data), end_(data + capacity) {}

    bool ok() const { return ok_; }
    size_t Offset() const { return static_cast<size_t>(pos_ - begin_); }
    uint8_t* Position() { return pos_; }

    void Byte(uint32_t b) {
        if (Need(1)) *pos_++ = static_cast<uint8_t>(b);
    }
    // Signed value; clamped to what the word can carry.
    void Word(int32_t v) {
        SignMagnitudeWord w(ClampWord(v));
        if (Need(2)) Put2(w.LoByte(), w.HighByte());
    }
    // Unsigned 16-bit quantity (length, count, key).
    void LengthWord(uint32_t u) {
        assert(u <= 0xFFFF);
        SignMagnitudeWord w = EncodeSignMagnitude(u & 0xFFFF);
        if (Need(2)) Put2(w.LoByte(), w.HighByte());
    }
    void Dword(uint32_t v) {
        LittleEndianDword d(v);
        if (Need(4)) {
            // Through a local: a byte store may alias pos_ itself, which
            // would otherwise be reloaded after every byte.
            uint8_t* p = pos_;
            p[0] = d.Byte0();
            p[1] = d.Byte1();
            p[2] = d.Byte2();
            p[3] = d.Byte3();
            pos_ = p + 4;
        }
    }
    // The bytes of the text and one NUL. A text with a NUL inside is cut
    // there, as the reader would cut it; the packet writer then sees that the
    // bytes fall short of the size and refuses the packet.
    // Inline where called: the packets that come in floods write a text.
    [[gnu::always_inline]] void Text(const std::string& s) {
        const size_t n = s.size();
        if (ok_ && static_cast<size_t>(end_ - pos_) > n) {
            if (CopyTerminated(pos_, s.c_str(), n)) {
                pos_ += n + 1;
                return;
            }
            // A NUL inside a longer text: nothing at or behind it is stored
            // yet, and the cut copies up to it.
            if (kBlocksFrom <= n) return TextCut(s.data(), n);
            pos_ += CopyToNul(pos_, s.data(), n);
            *pos_++ = 0;
            return;
        }
        TextCut(s.data(), n);
    }
    // The bytes of the text and one NUL, for a writer that refuses a text
    // with a NUL inside: such a text, or one with no room, fails the writer
    // instead of being cut. It calls nothing, so a packet that writes one
    // inline stays in registers.
    [[gnu::always_inline]] void WholeText(const std::string& s) {
        const size_t n = s.size();
        if (!Need(n + 1)) return;
        if (!CopyWithoutNul(pos_, s.data(), n)) {
            ok_ = false;
            return;
        }
        pos_[n] = 0;
        pos_ += n + 1;
    }
    void Bytes(const void* p, size_t n) {
        if (n == 0 || !Need(n)) return;
        // The copy last, so that a longer one can end the caller as a jump.
        uint8_t* at = pos_;
        pos_ = at + n;
        CopySmall(at, p, n);
    }

private:
    bool Need(size_t n) {
        if (!ok_ || static_cast<size_t>(end_ - pos_) < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    void Put2(uint8_t lo, uint8_t hi) {
        uint8_t* p = pos_;
        p[0] = lo;
        p[1] = hi;
        pos_ = p + 2;
    }
    // Texts from this length on go in whole blocks.
#if defined(__SSE2__)
    static constexpr size_t kBlocksFrom = 15;
#else
    static constexpr size_t kBlocksFrom = SIZE_MAX;
#endif
    // Copies the n bytes at `text` and the NUL behind them (a C string's)
    // when no NUL lies inside; false, with nothing stored, for a text
    // shorter than kBlocksFrom. Each block is stored only once it is known
    // to hold no NUL but the terminator, so on a NUL inside nothing at or
    // behind its block is stored. The last block may overlap the one
    // before; no byte outside the n + 1 is read or stored.
    static bool CopyTerminated(uint8_t* dst, const char* text, size_t n) {
#if defined(__SSE2__)
        if (n < kBlocksFrom) return false;
        const __m128i zero = _mm_setzero_si128();
        auto load = [text](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)); };
        auto store = [dst](size_t at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v); };
        auto nuls = [zero](__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)); };
        size_t i = 0;
        for (; i + 64 <= n; i += 64) {
            const __m128i a = load(i), b = load(i + 16), c = load(i + 32), d = load(i + 48);
            if (nuls(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d))) != 0) return false;
            store(i, a);
            store(i + 16, b);
            store(i + 32, c);
            store(i + 48, d);
        }
        for (; i + 16 <= n; i += 16) {
            const __m128i v = load(i);
            if (nuls(v) != 0) return false;
            store(i, v);
        }
        // The last block ends with the terminator, its only NUL.
        const __m128i v = load(n + 1 - 16);
        if (nuls(v) != 1 << 15) return false;
        store(n + 1 - 16, v);
        return true;
#else
        (void)dst, (void)text, (void)n;
        return false;
#endif
    }
    // Copies the n bytes and tells whether none of them is a NUL; where one
    // is, what it stores inside the n is unspecified, but nothing outside.
    // Each block is stored as soon as it is loaded and one test at the end
    // looks for a NUL in any; blocks may overlap.
    static bool CopyWithoutNul(uint8_t* dst, const char* src, size_t n) {
#if defined(__SSE2__)
        if (n >= 16) {
            __m128i least = _mm_set1_epi8(-1);
            auto block = [dst, src, &least](size_t at) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v);
                least = _mm_min_epu8(least, v);
            };
            size_t i = 0;
            for (; i + 64 <= n; i += 64) {
                block(i);
                block(i + 16);
                block(i + 32);
                block(i + 48);
            }
            // Under 64 bytes left: the last block, then as many more as the
            // rest needs, from either end; no loop, which costs more here.
            const size_t left = n - i;
            if (left > 0) block(n - 16);
            if (left > 16) block(i);
            if (left > 32) block(n - 32);
            if (left > 48) block(i + 16);
            return _mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) == 0;
        }
#endif
        return CopyToNul(dst, src, n) == n;
    }
    // No room, or a NUL inside a longer text: the bytes up to the NUL, then
    // one NUL. Out of line and on the fields' values, so that the writer of
    // the common case stays in registers.
    void TextCut(const char* text, size_t n) {
        const Cut cut = CutText(pos_, end_, ok_, text, n);
        pos_ = cut.pos;
        ok_ = cut.ok;
    }
    struct Cut {
        uint8_t* pos;
        bool ok;
    };
    [[gnu::noinline]] static Cut CutText(uint8_t* pos, uint8_t* end, bool ok, const char* text, size_t n) {
        if (!ok) return {pos, false};
        const void* nul = std::memchr(text, 0, n);
        const size_t k = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : n;
        const size_t room = static_cast<size_t>(end - pos);
        if (room < k) return {pos, false};
        if (k) std::memcpy(pos, text, k);
        pos += k;
        if (pos == end) return {pos, false};
        *pos++ = 0;
        return {pos, true};
    }
    // Copies the n bytes at src up to the first NUL and returns how many
    // that is; nothing behind it is stored. For short texts.
    static size_t CopyToNul(uint8_t* dst, const char* src, size_t n) {
        size_t i = 0;
        for (; i < n && src[i] != 0; ++i) dst[i] = static_cast<uint8_t>(src[i]);
        return i;
    }

    uint8_t* begin_;
    uint8_t* pos_;
    uint8_t* end_;
    bool ok_ = true;
};

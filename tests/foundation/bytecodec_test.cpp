#include "foundation/bytecodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct WordCase {
    int value;
    uint8_t lo, hi;
};

TEST(SignMagnitudeWord, WritesTheWireBytes) {
    const WordCase cases[] = {
        {0, 0x00, 0x00},      {1, 0x01, 0x00},      {255, 0xFF, 0x00},   {256, 0x00, 0x01},
        {-1, 0x01, 0x80},     {-300, 0x2C, 0x81},   {32767, 0xFF, 0x7F}, {-32767, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        SignMagnitudeWord w(c.value);
        EXPECT_EQ(w.LoByte(), c.lo) << c.value;
        EXPECT_EQ(w.HighByte(), c.hi) << c.value;
        SignMagnitudeWord back;
        EXPECT_EQ(back.FromBytes(c.lo, c.hi).v, c.value) << c.value;
    }
}

TEST(SignMagnitudeWord, ReadsEveryPairAsPlainUnsignedExceptNegativeZero) {
    for (int hi = 0; hi < 256; ++hi) {
        for (int lo = 0; lo < 256; ++lo) {
            SignMagnitudeWord w;
            w.FromBytes(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi));
            const int expected = (hi == 0x80 && lo == 0) ? 0 : hi * 256 + lo;
            ASSERT_EQ(w.ToUnsigned(), expected) << hi << " " << lo;
        }
    }
    SignMagnitudeWord ff;
    EXPECT_EQ(ff.FromBytes(0xFF, 0xFF).v, -32767);
    SignMagnitudeWord negZero;
    EXPECT_EQ(negZero.FromBytes(0x00, 0x80).v, 0);
}

TEST(EncodeSignMagnitude, GivesPlainLittleEndianBytesExceptAt0x8000) {
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        SignMagnitudeWord w = EncodeSignMagnitude(u);
        if (u == 0x8000) {
            EXPECT_EQ(w.LoByte(), 0);
            EXPECT_EQ(w.HighByte(), 0);
            continue;
        }
        ASSERT_EQ(w.LoByte(), u & 0xFF) << u;
        ASSERT_EQ(w.HighByte(), u >> 8) << u;
        SignMagnitudeWord back;
        ASSERT_EQ(static_cast<uint32_t>(back.FromBytes(w.LoByte(), w.HighByte()).ToUnsigned()), u);
    }
}

TEST(SignMagnitudeWord, OutOfRangeValuesDoNotTouchTheSignBit) {
    // Never produced by the writers (they clamp), but must stay defined.
    SignMagnitudeWord big(40000);
    EXPECT_EQ(big.HighByte() & 0x80, 0);
    SignMagnitudeWord min(INT32_MIN);
    EXPECT_EQ(min.HighByte() & 0x80, 0x80);
}

TEST(LittleEndianDword, RoundTrips) {
    LittleEndianDword d(0x12345678u);
    EXPECT_EQ(d.Byte0(), 0x78);
    EXPECT_EQ(d.Byte1(), 0x56);
    EXPECT_EQ(d.Byte2(), 0x34);
    EXPECT_EQ(d.Byte3(), 0x12);
    LittleEndianDword back;
    EXPECT_EQ(back.FromBytes(0x78, 0x56, 0x34, 0x12).v, 0x12345678u);
    LittleEndianDword all;
    EXPECT_EQ(all.FromBytes(0xFF, 0xFF, 0xFF, 0xFF).Signed(), -1);
}

TEST(ByteReader, FailureSticksAndNothingIsReadPastTheEnd) {
    const uint8_t bytes[] = {0x05, 0x01, 0x80, 'a', 'b', 0, 'c'};
    ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.Byte(), 5);
    EXPECT_EQ(in.Word(), -1);
    EXPECT_EQ(in.Text(), "ab");
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.Remaining(), 1u);
    EXPECT_EQ(in.Text(), "");  // "c" has no terminator
    EXPECT_FALSE(in.ok());
    EXPECT_EQ(in.Byte(), 0);
    EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ByteReader, ShortReadsFail) {
    const uint8_t bytes[] = {1, 2, 3};
    {
        ByteReader in(bytes, 1);
        in.Word();
        EXPECT_FALSE(in.ok());
    }
    {
        ByteReader in(bytes, 3);
        in.Dword();
        EXPECT_FALSE(in.ok());
    }
    {
        ByteReader in(bytes, 3);
        EXPECT_EQ(in.Bytes(4), nullptr);
        EXPECT_FALSE(in.ok());
    }
}

TEST(ByteReader, CanHoldRefusesCountsTheBytesCannotCarry) {
    std::vector<uint8_t> bytes(10);
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_TRUE(in.CanHold(5, 2));
    EXPECT_TRUE(in.CanHold(0, 3));
    EXPECT_FALSE(in.CanHold(0xFFFF, 3));
    EXPECT_FALSE(in.ok());
}

TEST(ByteReader, LengthWordReadsUnsigned) {
    const uint8_t bytes[] = {0x34, 0x92, 0x00, 0x70, 0x00, 0x80};
    ByteReader in(bytes, sizeof bytes);
    EXPECT_EQ(in.LengthWord(), 0x9234u);
    EXPECT_EQ(in.LengthWord(), 0x7000u);
    EXPECT_EQ(in.LengthWord(), 0u);
}

TEST(ByteWriter, WritesAndRefusesWhatDoesNotFit) {
    std::vector<uint8_t> storage(12);
    uint8_t* buffer = storage.data();
    ByteWriter out(buffer, storage.size());
    out.Byte(7);
    out.Word(-300);
    out.LengthWord(0x9234);
    out.Dword(0x12345678u);
    out.Text("a");
    EXPECT_TRUE(out.ok());
    const uint8_t expected[] = {7, 0x2C, 0x81, 0x34, 0x92, 0x78, 0x56, 0x34, 0x12, 'a', 0};
    EXPECT_EQ(out.Offset(), sizeof expected);
    EXPECT_EQ(0, memcmp(buffer, expected, sizeof expected));
    // The compiler cannot see that the writer refuses this; that is the point.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    out.Dword(1);  // one byte of room left
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.Offset(), sizeof expected);
}

// A text is copied up to its first NUL, wherever that falls among the
// blocks the writer copies at once, and nothing behind it is stored; with
// room for all of it or only for the cut part.
TEST(ByteWriter, TextStopsAtTheFirstNulWhereverItIs) {
    for (size_t length : {1u, 15u, 16u, 17u, 33u, 80u}) {
        for (size_t nul = 0; nul <= length; ++nul) {
            std::string text(length, 'x');
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
            if (nul < length) text[nul] = '\0';
            for (size_t room : {length + 1, nul + 1}) {
                std::vector<uint8_t> buffer(room + 8, 0xAA);
                ByteWriter out(buffer.data(), room);
                out.Text(text);
                SCOPED_TRACE(testing::Message() << "length " << length << ", NUL at " << nul << ", room " << room);
                EXPECT_TRUE(out.ok());
                ASSERT_EQ(out.Offset(), nul + 1);
                EXPECT_EQ(0, memcmp(buffer.data(), text.data(), nul));
                EXPECT_EQ(buffer[nul], 0);
                for (size_t i = nul + 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xAA) << i;
            }
        }
    }
}

// A whole text goes with its NUL or not at all: a NUL inside, or too little
// room, fails the writer, and nothing is stored outside the text's bytes
// and its NUL, wherever the NUL falls among the blocks.
TEST(ByteWriter, WholeTextGoesWithItsNulOrFails) {
    for (size_t length : {0u, 1u, 14u, 15u, 16u, 17u, 31u, 32u, 33u, 40u, 48u, 49u, 63u, 64u, 65u, 80u, 100u, 127u,
                          128u, 200u}) {
        for (size_t nul = 0; nul <= length; ++nul) {
            std::string text(length, 'x');
            for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
            if (nul < length) text[nul] = '\0';
            for (size_t room : {length + 1, length}) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", NUL at " << nul << ", room " << room);
                std::vector<uint8_t> buffer(length + 9, 0xAA);
                ByteWriter out(buffer.data() + 4, room);
                out.WholeText(text);
                const bool whole = nul == length && room > length;
                EXPECT_EQ(out.ok(), whole);
                if (whole) {
                    EXPECT_EQ(out.Offset(), length + 1);
                    EXPECT_EQ(0, memcmp(buffer.data() + 4, text.data(), length));
                    EXPECT_EQ(buffer[4 + length], 0);
                }
                for (size_t i = 0; i < buffer.size(); ++i) {
                    if (i < 4 || i > 4 + length) {
                        ASSERT_EQ(buffer[i], 0xAA) << i;
                    }
                }
            }
        }
    }
}

// Short copies go as moves that overlap; every length stores exactly its
// bytes, whatever lies around them.
TEST(CopySmall, StoresExactlyTheBytesOfEveryLength) {
    for (size_t n = 0; n <= 40; ++n) {
        std::vector<uint8_t> from(n + 16), to(n + 16, 0xAA);
        for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i + 1);
        CopySmall(to.data() + 8, from.data() + 8, n);
        SCOPED_TRACE(n);
        for (size_t i = 0; i < to.size(); ++i) ASSERT_EQ(to[i], i >= 8 && i < 8 + n ? from[i] : 0xAA) << i;
    }
}

TEST(ClampWord, KeepsTheWordRange) {
    EXPECT_EQ(ClampWord(40000), 32767);
    EXPECT_EQ(ClampWord(-32768), -32767);
    EXPECT_EQ(ClampWord(-5), -5);
}

}  // namespace

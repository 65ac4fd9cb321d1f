/*
 * Feeds GIF files to the loader and checks indices, colour table, messages and progress. Raw wraps
 * hand-written LZW blocks for broken or unusual streams, while the giftest builder encodes frames
 * whose indices are known beforehand. Both go through LoadBytes, which writes a temporary file and
 * loads it. A MessageLog is set up before the load whose texts a test compares, since damaged
 * image data still loads with a message whereas a damaged header fails.
 */
#include "gr/image/ggif.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"
#include "tests/support/gif_builder.h"

using namespace imgtest;
using namespace codectest;

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// The file is gone when this returns; tests look only at the picture held by g.
bool LoadBytes(gGIF& g, const Bytes& file) {
    TempDir dir;
    WriteFile(dir.File("a.gif"), file);
    return g.Load(dir.File("a.gif"));
}

// A GIF87a of the given size: no global table, one image descriptor, the
// code-size byte and then the raw image data blocks.
Bytes Raw(int w, int h, uint8_t codeSize, const Bytes& data, uint8_t flags = 0) {
    // Sizes are split into low and high byte and appear twice, for the screen and for the image.
    // The flags go into the image descriptor, where 0x40 means interlaced.
    Bytes v = {'G', 'I', 'F', '8', '7', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0,
               0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), flags, codeSize};
    v.insert(v.end(), data.begin(), data.end());
    v.push_back(0x3B);
    return v;
}

std::vector<uint8_t> Noise(size_t n, int colours, unsigned seed) {
    // This generator's sequence is fixed by the C++ standard, so a seed gives the same picture on
    // each run and a failure can be repeated.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = uint8_t(rng() % unsigned(colours));
    return v;
}

std::vector<int> AsInts(const std::vector<uint8_t>& v) { return std::vector<int>(v.begin(), v.end()); }

TEST(GifLoad, TwoByTwoFromTheDocumentedBytes) {
    // The data bytes 44 02 05 are read from the lowest bit up: 3-bit codes 4 (clear), 0, 1, 1,
    // then 4-bit codes 0 and 5 (end). The width grows once the third pixel code has filled table
    // slot 7.
    const Bytes file = {0x47, 0x49, 0x46, 0x38, 0x37, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00,
                        0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                        0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x44, 0x02, 0x05, 0x00, 0x3B};
    MessageLog log;
    gGIF g;
    ASSERT_TRUE(LoadBytes(g, file));
    EXPECT_EQ(g.GetSize(), QSize(2, 2));
    EXPECT_EQ(Pixels(g.GetDIB(), true), (std::vector<int>{0, 1, 1, 0}));
    std::vector<uint32_t> table = Table(g.GetDIB());
    // The file defines two colours, yet the block keeps 256 entries with the rest black.
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 0x0000FFu) << "red";
    EXPECT_EQ(table[1], 0xFF0000u) << "blue";
    for (size_t i = 2; i < 256; ++i) EXPECT_EQ(table[i], 0u) << i;
    EXPECT_TRUE(log.texts().empty());
}

TEST(GifLoad, BrokenStreamsAreFilledWithZerosAndSayEachTextOnce) {
    // With code size 2, clear is 4, end is 5 and the first free code is 6. In the second case, C4
    // 01 holds 4, 0, 7, and 7 is beyond 6. In the fourth, 74 01 holds 4, 6, 5, and nothing defines
    // 6 right after a clear.
    struct Case {
        const char* what;
        int w;
        Bytes data;
        std::vector<int> row;
        Texts texts;
    } cases[] = {
        {"blocks end after one pixel", 4, {0x01, 0x04, 0x00}, {0, 0, 0, 0},
         {"Ran out of GIF bits", "Premature end of GIF image"}},
        {"code beyond the next free one", 3, {0x02, 0xC4, 0x01, 0x00}, {0, 0, 0}, {"Corrupt data in GIF file"}},
        {"end code early", 3, {0x02, 0x44, 0x01, 0x00}, {0, 0, 0}, {"Premature end of GIF image"}},
        {"first code after a clear above it", 2, {0x02, 0x74, 0x01, 0x00}, {0, 0},
         {"Corrupt data in GIF file", "Premature end of GIF image"}},
        {"no data at all", 2, {0x00}, {0, 0},
         {"Ran out of GIF bits", "Corrupt data in GIF file", "Premature end of GIF image"}},
    };
    for (const Case& c : cases) {
        MessageLog log;
        gGIF g;
        // Damage in the image data does not fail the load; missing pixels become index 0.
        ASSERT_TRUE(LoadBytes(g, Raw(c.w, 1, 2, c.data))) << c.what;
        EXPECT_EQ(Pixels(g.GetDIB(), true), c.row) << c.what;
        EXPECT_EQ(log.texts(), c.texts) << c.what;
    }
}

TEST(GifLoad, LargeBrokenImageStillSaysEachTextOnce) {
    MessageLog log;
    gGIF g;
    // 60000 pixels from a single data byte: a message raised per pixel or row would repeat many
    // times.
    ASSERT_TRUE(LoadBytes(g, Raw(300, 200, 2, {0x01, 0x04, 0x00})));
    EXPECT_EQ(log.texts(), (Texts{"Ran out of GIF bits", "Premature end of GIF image"}));
}

TEST(GifLoad, HeaderErrorsFailWithTheirText) {
    Bytes lsdOnly = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
    Bytes ten = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    Bytes cutTable = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3, 4, 5};
    Bytes cutDescriptor = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0};
    Bytes cutBlock = Raw(8, 8, 2, {0x05, 0x04, 0x00});
    // Removes the trailer and the block terminator, leaving a block that announces five bytes and
    // has one.
    cutBlock.erase(cutBlock.end() - 2, cutBlock.end());
    Bytes cutExtension = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xFE, 0x05, 'a', 'b'};
    struct Case {
        const char* what;
        Bytes file;
        std::string text;
    } cases[] = {
        {"code size 12", Raw(1, 1, 12, {0x00}), "Bogus codesize 12"},
        {"code size 1", Raw(1, 1, 1, {0x00}), "Bogus codesize 1"},
        {"trailer before any image", lsdOnly, "Too few images in GIF file"},
        {"ten bytes", ten, "Premature EOF in GIF file"},
        {"colour table cut", cutTable, "Premature EOF in GIF file"},
        {"descriptor cut", cutDescriptor, "Premature EOF in GIF file"},
        {"extension cut", cutExtension, "Premature EOF in GIF file"},
        {"image data cut inside a block", cutBlock, "Premature EOF in GIF file"},
        {"not a GIF", Bytes{'G', 'I', 'X', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}, "Not a GIF file"},
        {"five bytes", Bytes{'G', 'I', 'F', '8', '9'}, "Not a GIF file"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        gGIF g;
        EXPECT_FALSE(LoadBytes(g, c.file)) << c.what;
        // Exactly one text is expected, so an error must not set off follow-up messages.
        EXPECT_EQ(log.texts(), Texts{c.text}) << c.what;
    }
}

TEST(GifLoad, InterlacedRowsLandInPictureOrder) {
    // File row k holds index k: a 1 x 10 picture's rows read 0,5,3,6,2,7,4,8,1,9.
    const Bytes stream = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    gGIF g;
    MessageLog log;
    ASSERT_TRUE(LoadBytes(g, Raw(1, 10, 4, giftest::LzwData(stream, 4), 0x40)));
    // The four passes cover rows 0 and 8, then 4, then 2 and 6, then the odd rows. File row 1
    // therefore lands in row 8, and file row 5 in row 1.
    EXPECT_EQ(Pixels(g.GetDIB(), true), (std::vector<int>{0, 5, 3, 6, 2, 7, 4, 8, 1, 9}));
    EXPECT_TRUE(log.texts().empty());
}

TEST(GifLoad, EncodedPicturesDecodeExactly) {
    // Noise fills the string table and forces clears; 1-byte blocks make a
    // code span several blocks; interlacing of odd heights; code sizes from
    // 2 to 8; and a transparent colour changes nothing in the indices.
    struct Case {
        const char* what;
        int w, h, colours, codeSize;
        bool interlaced;
        size_t block;
        int transparent;
    } cases[] = {
        {"noise, 256 colours", 257, 203, 256, 8, false, 255, -1},
        {"noise in one-byte blocks", 61, 37, 256, 8, false, 1, -1},
        {"two colours", 33, 9, 2, 2, false, 255, -1},
        {"interlaced, odd height", 40, 13, 16, 4, true, 255, -1},
        {"interlaced, tall", 7, 101, 128, 7, true, 17, -1},
        {"transparent", 20, 20, 4, 2, false, 255, 3},
        {"one pixel", 1, 1, 2, 2, true, 255, -1},
    };
    for (const Case& c : cases) {
        giftest::Frame f;
        f.w = c.w;
        f.h = c.h;
        f.interlaced = c.interlaced;
        f.minCodeSize = c.codeSize;
        f.blockSize = c.block;
        f.transparent = c.transparent;
        // The seed comes from the size, so each case has its own fixed noise: 257 * 31 + 203 =
        // 8170 for the first.
        f.indices = Noise(size_t(c.w) * size_t(c.h), c.colours, unsigned(c.w * 31 + c.h));
        MessageLog log;
        gGIF g;
        // The file names two colours although indices run higher. Only indices are compared, so
        // the colours do not matter.
        ASSERT_TRUE(LoadBytes(g, giftest::Gif(c.w, c.h, {0xFF0000, 0x00FF00}, {f}))) << c.what;
        EXPECT_EQ(Pixels(g.GetDIB(), true), AsInts(f.indices)) << c.what;
        EXPECT_TRUE(log.texts().empty()) << c.what << ": " << (log.texts().empty() ? "" : log.texts()[0]);
    }
}

TEST(GifLoad, ColourTables) {
    giftest::Frame f;
    f.w = 2;
    f.h = 1;
    f.minCodeSize = 2;
    f.indices = {0, 3};
    {
        gGIF g;
        ASSERT_TRUE(LoadBytes(g, giftest::Gif(2, 1, {0x010203, 0x040506, 0x070809, 0x0A0B0C}, {f})));
        std::vector<uint32_t> t = Table(g.GetDIB());
        ASSERT_EQ(t.size(), 256u);
        // Files store red first, while table values carry red in the low byte, so 0x010203 reads
        // back as 0x030201.
        EXPECT_EQ(t[0], 0x030201u);
        EXPECT_EQ(t[3], 0x0C0B0Au);
        for (size_t i = 4; i < 256; ++i) EXPECT_EQ(t[i], 0u) << "entry " << i << " is black";
    }
    // A local table is read over the global one.
    f.localTable = {0xAA0000, 0x00BB00};
    gGIF g;
    ASSERT_TRUE(LoadBytes(g, giftest::Gif(2, 1, {0x010203, 0x040506, 0x070809, 0x0A0B0C}, {f})));
    std::vector<uint32_t> t = Table(g.GetDIB());
    EXPECT_EQ(t[0], 0x0000AAu);
    EXPECT_EQ(t[1], 0x00BB00u);
    EXPECT_EQ(t[3], 0x0C0B0Au) << "entries past the local table keep the global colours";
}

TEST(GifLoad, ExtensionsAndStrayBytesAreSkippedAndOnlyTheFirstImageIsRead) {
    giftest::Frame first, second;
    first.w = second.w = 3;
    first.h = second.h = 2;
    first.minCodeSize = second.minCodeSize = 2;
    first.indices = {1, 2, 3, 3, 2, 1};
    // All zeros, so reading the second image over the first would be visible.
    second.indices = {0, 0, 0, 0, 0, 0};
    Bytes file = giftest::Gif(3, 2, {0, 0xFFFFFF, 0xFF, 0xFF00}, {first, second});
    // A comment, an application extension and a stray byte before the
    // first image.
    const Bytes extra = {0x21, 0xFE, 0x03, 'a', 'b', 'c', 0x00, 0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A',
                         'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00, 0x55};
    // Inserts after the 13 bytes of signature and screen descriptor and the 12 bytes of four
    // colours, which is where the first image would begin.
    file.insert(file.begin() + 13 + 12, extra.begin(), extra.end());
    gGIF g;
    MessageLog log;
    ASSERT_TRUE(LoadBytes(g, file));
    EXPECT_EQ(Pixels(g.GetDIB(), true), AsInts(first.indices));
    EXPECT_TRUE(log.texts().empty());
}

TEST(GifLoad, WideCodesBelowTheClearCodeKeepTheirLowByte) {
    // Code size 9: the clear code is 512, and code 300 is a plain value.
    Bytes codes;
    uint32_t acc = 0;
    int bits = 0;
    // Clear, two values and end, each 10 bits wide, packed from the lowest bit up. At most 7 bits
    // are left over before a code is added, so the accumulator never holds more than 17.
    for (int code : {512, 300, 300, 513}) {
        acc |= uint32_t(code) << bits;
        bits += 10;
        while (bits >= 8) {
            codes.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    // The 40 bits fill five bytes exactly, so this appends a zero sixth byte after the end code.
    codes.push_back(uint8_t(acc));
    Bytes data = {uint8_t(codes.size())};
    data.insert(data.end(), codes.begin(), codes.end());
    data.push_back(0);
    gGIF g;
    ASSERT_TRUE(LoadBytes(g, Raw(2, 1, 9, data)));
    // Block indices are one byte wide, so 300 is kept as 44.
    EXPECT_EQ(Pixels(g.GetDIB(), true), (std::vector<int>{300 & 0xFF, 300 & 0xFF}));
}

TEST(GifLoad, SizesBeyondTheCapsFailBeforeAllocating) {
    MessageLog log;
    gGIF plain, interlaced, empty;
    // 65535 squared is 4294836225 pixels, too many for a signed 32-bit count. The plain picture
    // fails silently; the interlaced one also reports a text, compared letter for letter.
    EXPECT_FALSE(LoadBytes(plain, Raw(65535, 65535, 2, {0x01, 0x04, 0x00})));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_FALSE(LoadBytes(interlaced, Raw(65535, 65535, 2, {0x01, 0x04, 0x00}, 0x40)));
    EXPECT_EQ(log.texts(), Texts{"Not enought memory to load interlaced GIF"});
    EXPECT_FALSE(LoadBytes(empty, Raw(0, 5, 2, {0x01, 0x04, 0x00}))) << "no picture, no success";
}

TEST(GifCodec, SaveIsRefusedAndTheContentTestReadsTheSignature) {
    MessageLog log;
    gGIF g;
    TempDir dir;
    EXPECT_FALSE(g.Save(dir.File("a.gif")));
    EXPECT_EQ(log.texts(), Texts{"Sorry. This function is not implemented yet."});

    // All six signature bytes must be there and match, including case; the version is 87a or 89a.
    struct Case {
        Bytes head;
        bool gif;
    } cases[] = {{{'G', 'I', 'F', '8', '7', 'a'}, true}, {{'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, true},
                 {{'G', 'I', 'F', '8', '8', 'a'}, false}, {{'G', 'I', 'F', '8', '9', 'b'}, false},
                 {{'g', 'I', 'F', '8', '9', 'a'}, false}, {{'G', 'I', 'F', '8', '9'}, false}};
    for (const Case& c : cases) {
        WriteFile(dir.File("t"), c.head);
        EXPECT_EQ(gGIF::IsGIFFile(dir.File("t")), c.gif) << std::string(c.head.begin(), c.head.end());
    }
    EXPECT_FALSE(gGIF::IsGIFFile(dir.File("missing")));
}

TEST(GifProgress, EveryRowThenTheEnd) {
    giftest::Frame f;
    f.w = 2;
    f.h = 4;
    f.minCodeSize = 2;
    f.indices = Bytes(8, 1);
    gGIF g;
    g.SetProgressCallback(&RecordProgress);
    // The reports are shared between tests, so they are emptied before the load.
    ProgressReports().clear();
    ASSERT_TRUE(LoadBytes(g, giftest::Gif(2, 4, {0, 1}, {f})));
    // Each of the four rows adds 25 percent, and a final 100 follows the 100 of the last row.
    EXPECT_EQ(ProgressReports(), (std::vector<int>{25, 50, 75, 100, 100}));
}

}  // namespace

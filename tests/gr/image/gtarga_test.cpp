/*
 * Checks a Targa codec at three levels: single row packets, whole files and the header test.
 * Pixels are ints with red in the lowest byte, while the encoded data stores red, green, blue.
 * Files are built from a valid header plus hand-written packets, so each case can alter one thing.
 * Saving is checked by exact bytes, by reading back, and by a write that fails halfway.
 */
#include "gr/image/gtarga.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"

using namespace imgtest;
using namespace codectest;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 18 header bytes, with width and height in little-endian order at offsets 12 to 15.
// The defaults describe the kind the codec accepts; callers override one argument to get a file it
// must refuse.
Bytes Header(int w, int h, uint8_t type = 10, uint8_t depth = 24, uint8_t descriptor = 0x20) {
    return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), depth,
            descriptor};
}

Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes EncodeRow(const std::vector<int>& row) {
    gTARGA t;
    // Four bytes per pixel is the worst case: a lone pixel with high red takes a packet byte and
    // three colour bytes. The buffer is then cut to the length returned.
    Bytes out(row.size() * 4);
    out.resize(size_t(t.EncodeRow(int(row.size()), row.data(), out.data())));
    return out;
}

// A 24-bit picture with the given rows.
void Fill(gTARGA& t, int w, int h, const std::vector<int>& pixels) {
    ASSERT_TRUE(t.GetDIB().Create(w, h, 24));
    gDIBDevice dev(t.GetDIB());
    for (int y = 0; y < h; ++y) dev.SetRow(0, y, w, pixels.data() + size_t(y) * size_t(w));
}

// A run byte is 0x80 plus the length minus one, so four pixels give 0x83. A literal has no packet
// byte: its first byte is red, told from a run by the clear top bit. Red of 0x80 or more therefore
// needs a run of one. A run of 300 splits into 128 + 128 + 44, that is 0xFF, 0xFF and 0xAB.
TEST(TargaEncodeRow, PacketsOfTheProgramsVariant) {
    const int v = 0x102030;  // red 0x30, green 0x20, blue 0x10
    struct Case {
        const char* what;
        std::vector<int> row;
        Bytes expected;
    } cases[] = {
        {"run of four", {v, v, v, v}, {0x83, 0x30, 0x20, 0x10}},
        {"lone pixel, red >= 0x80", {0x0000FF}, {0x80, 0xFF, 0x00, 0x00}},
        {"lone pixel, red < 0x80", {0x00007F}, {0x7F, 0x00, 0x00}},
        {"two different pixels", {0x01, 0x02}, {0x01, 0, 0, 0x02, 0, 0}},
        {"run then literal", {v, v, 0x000001}, {0x81, 0x30, 0x20, 0x10, 0x01, 0, 0}},
        {"literal with high red gets a packet", {0x000001, 0x0000C0}, {0x01, 0, 0, 0x80, 0xC0, 0, 0}},
        {"run of 300 splits at 128", std::vector<int>(300, v),
         {0xFF, 0x30, 0x20, 0x10, 0xFF, 0x30, 0x20, 0x10, 0xAB, 0x30, 0x20, 0x10}},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeRow(c.row), c.expected) << c.what;
}

// The return value is the number of bytes used and n the number of pixels. Run 0x82 uses 4 bytes
// for 3 pixels; a literal uses 3 bytes for one. Refusal returns 0 and also sets n to 0, so a
// caller cannot go on with an old count.
TEST(TargaDecodePacket, RunsLiteralsAndShortData) {
    gTARGA t;
    int px[gTARGA::kMaxPacket];
    int n = -1;
    const uint8_t run[] = {0x82, 0x11, 0x22, 0x33};
    EXPECT_EQ(t.DecodePacket(n, run, 4, px), 4);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(px[2], 0x332211);
    const uint8_t lit[] = {0x7F, 0x01, 0x02};
    EXPECT_EQ(t.DecodePacket(n, lit, 3, px), 3);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(px[0], 0x02017F);
    // A packet that runs past the data is refused, not read.
    EXPECT_EQ(t.DecodePacket(n, run, 3, px), 0);
    EXPECT_EQ(t.DecodePacket(n, lit, 2, px), 0);
    EXPECT_EQ(n, 0);
}

TEST(TargaSave, RowOfFourEqualPixelsIsTheDocumentedFile) {
    TempDir dir;
    gTARGA t;
    Fill(t, 4, 1, std::vector<int>(4, 0x102030));
    ASSERT_TRUE(t.Save(dir.File("a.tga")));
    // The 18 header bytes give 4 x 1 at 24 bits, and one run packet of 4 bytes follows, 22 in
    // total.
    EXPECT_EQ(ReadFile(dir.File("a.tga")),
              (Bytes{0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00,
                     0x18, 0x20, 0x83, 0x30, 0x20, 0x10}));
    EXPECT_TRUE(gTARGA::IsTARGAFile(dir.File("a.tga")));
}

TEST(TargaSave, RoundTripKeepsEveryPixel) {
    // Runs within rows, lone pixels on both sides of 0x80, a run as long as
    // a row, and a one-pixel-wide picture.
    struct Case {
        int w, h;
        std::vector<int> px;
    } cases[] = {
        {5, 3, {1, 1, 1, 0x80, 0x7F, 0xFFFFFF, 0, 0, 0, 0, 0x123456, 0x123456, 0xABCDEF, 0x00FF00, 0x00FF00}},
        {1, 4, {0x80, 0x7F, 0x7F, 0x000001}},
        {200, 2, std::vector<int>(400, 0x445566)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        gTARGA t;
        Fill(t, c.w, c.h, c.px);
        ASSERT_TRUE(t.Save(dir.File("a.tga")));
        gTARGA back;
        ASSERT_TRUE(back.Load(dir.File("a.tga"))) << c.w << "x" << c.h;
        EXPECT_EQ(back.GetSize(), QSize(c.w, c.h));
        EXPECT_EQ(Pixels(back.GetDIB()), c.px);
    }
}

// A run may cross row ends, so the decoder has to carry its remainder along. 0x83 holds four
// pixels and fills 2 x 2; 0x85 holds six, of which a 2 x 1 picture takes two.
TEST(TargaLoad, LiteralAndRunPixelsAndRunsAcrossRows) {
    struct Case {
        const char* what;
        int w, h;
        Bytes data;
        std::vector<int> px;
    } cases[] = {
        {"literal then run of one", 2, 1, {0x7F, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x00}, {0x7F, 0xFF}},
        {"a run fills the next row too", 2, 2, {0x83, 1, 2, 3}, {0x030201, 0x030201, 0x030201, 0x030201}},
        {"a run spilling past the last row is cut", 2, 1, {0x85, 9, 9, 9}, {0x090909, 0x090909}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("a.tga"), Cat(Header(c.w, c.h), c.data));
        gTARGA t;
        ASSERT_TRUE(t.Load(dir.File("a.tga"))) << c.what;
        EXPECT_EQ(Pixels(t.GetDIB()), c.px) << c.what;
    }
}

// Each file differs from a loadable one in one respect. In the first, the packet fills one row of
// four and the data ends before the second. The zero-size files carry a complete packet, so the
// size alone must stop them.
TEST(TargaLoad, MalformedFilesFail) {
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"data ends before the last row", Cat(Header(4, 4), {0x83, 0x01, 0x02, 0x03})},
        {"header only", Header(2, 2)},
        {"run packet cut short", Cat(Header(2, 1), {0x81, 0x01, 0x02})},
        {"literal cut short", Cat(Header(1, 1), {0x01, 0x02})},
        {"shorter than a header", Bytes{0, 0, 10, 0, 0}},
        {"zero width", Cat(Header(0, 5), {0x80, 1, 2, 3})},
        {"zero height", Cat(Header(5, 0), {0x80, 1, 2, 3})},
        {"uncompressed type 2", Cat(Header(1, 1, 2), {1, 2, 3})},
        {"32 bits", Cat(Header(1, 1, 10, 32), {0x80, 1, 2, 3, 4})},
        {"rows from the bottom", Cat(Header(1, 1, 10, 24, 0), {0x80, 1, 2, 3})},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("a.tga"), c.file);
        gTARGA t;
        EXPECT_FALSE(t.Load(dir.File("a.tga"))) << c.what;
    }
}

TEST(TargaContentTest, ChecksEveryFixedHeaderField) {
    EXPECT_TRUE(gTARGA::IsTARGAHeader(Header(3, 3).data()));
    // Origin and size are not examined.
    Bytes h = Header(0, 0);
    h[8] = h[10] = 7;
    EXPECT_TRUE(gTARGA::IsTARGAHeader(h.data()));
    // Bytes 8 to 15, the origin and size, are left out. Flipping one bit in any other header byte
    // must be enough to refuse it.
    for (size_t field : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 16u, 17u}) {
        Bytes bad = Header(3, 3);
        bad[field] ^= 0x01;
        EXPECT_FALSE(gTARGA::IsTARGAHeader(bad.data())) << "byte " << field;
    }
    TempDir dir;
    Bytes cut = Header(1, 1);
    // Leaves 17 bytes, one short of a header, whose contents are otherwise valid.
    cut.pop_back();
    WriteFile(dir.File("short"), cut);
    EXPECT_FALSE(gTARGA::IsTARGAFile(dir.File("short")));
    EXPECT_FALSE(gTARGA::IsTARGAFile(dir.File("missing")));
}

TEST(TargaProgress, LoadReportsTheDecodeBandAndSaveItsOwn) {
    TempDir dir;
    WriteFile(dir.File("a.tga"), Cat(Header(1, 4), {0x83, 1, 2, 3}));
    gTARGA t;
    t.SetProgressCallback(&RecordProgress);
    ProgressReports().clear();
    ASSERT_TRUE(t.Load(dir.File("a.tga")));
    // The run covers the four one-pixel rows. Decoding goes from 10 to 75, so the first row gives
    // 10 + 65 / 4 = 26 after truncation, and 100 closes the load.
    EXPECT_EQ(ProgressReports(), (std::vector<int>{10, 26, 42, 58, 75, 100}));
    ProgressReports().clear();
    ASSERT_TRUE(t.Save(dir.File("b.tga")));
    // Saving spreads the rows over 0 to 90: 90 / 4 = 22, then 45, 67 and 90, before the final 100.
    EXPECT_EQ(ProgressReports(), (std::vector<int>{22, 45, 67, 90, 100}));
}

TEST(TargaSave, FailedWriteKeepsTheOldFileAndSaysSo) {
    TempDir dir;
    const std::string target = dir.File("a.tga");
    WriteFile(target, {'o', 'l', 'd'});
    gTARGA t;
    // Neighbouring pixels differ, so no runs form and the data takes at least 64 * 64 * 3 = 12288
    // bytes, well past the limit of 1000.
    Fill(t, 64, 64, [] {
        std::vector<int> px(64 * 64);
        for (size_t i = 0; i < px.size(); ++i) px[i] = int(i * 7919u) & 0xFFFFFF;
        return px;
    }());
    MessageLog log;
    {
        FileSizeLimit limit(1000);
        EXPECT_FALSE(t.Save(target));
    }
    // The text is compared letter for letter, so its spelling is part of what callers see.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Error save to TAGRA"});
    EXPECT_EQ(ReadFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no sibling left behind";

    // An empty picture and a missing directory must fail too; t still holds its picture, so there
    // the path is the cause.
    gTARGA empty;
    EXPECT_FALSE(empty.Save(target));
    EXPECT_FALSE(t.Save(dir.File("no/such/dir.tga")));
}

}  // namespace

/*
 * Tests a PNG codec class built on libpng. A helper writes files directly with the library,
 * covering colour types, depths and interlacing, and the tests load them and compare pixels with
 * values computed by a second formula. Damaged variants are made by editing the bytes at known
 * chunk offsets, and the shown messages are compared with the library's texts. Saved files are
 * checked twice, by walking their chunks and by loading them back, which must give identical
 * pixels since the format is lossless.
 */
#include "gr/image/gpng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include <png.h>

#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"

using namespace imgtest;
using namespace codectest;

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// samples(x, y) gives the channel values of a pixel in the file's range.
using Samples = std::function<std::vector<int>(int x, int y)>;

// Called by libpng with each piece of output; the I/O pointer is the byte vector given to
// png_set_write_fn.
void AppendTo(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// A PNG written straight with the library.
Bytes LibraryPng(int w, int h, int depth, int type, bool interlaced, const Samples& samples, int paletteSize = 0) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendTo, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, type,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    // Entry i is (3i, 255 - i, 7i) with each channel wrapped to 8 bits, so entry 1 is (3, 254, 7),
    // the value the load test looks for. None of the entries used is black, which lets unused
    // table entries be told apart.
    for (int i = 0; i < paletteSize; ++i) plte.push_back({uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)});
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (paletteSize) png_set_PLTE(png, info, plte.data(), paletteSize);
    png_write_info(png, info);
    // With packing on, the rows below hold one byte per sample even for depths of 1, 2 and 4 bits,
    // and the library squeezes them together. That is why one byte per sample is enough for the
    // row size.
    if (depth < 8) png_set_packing(png);
    const int channels = png_get_channels(png, info);
    const size_t bytesPerSample = depth == 16 ? 2 : 1;
    // All rows are allocated before pointers to them are taken, and they stay in memory together
    // because png_write_image passes over the picture several times when it is interlaced.
    std::vector<Bytes> rows(size_t(h), Bytes(size_t(w) * size_t(channels) * bytesPerSample));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = rows[size_t(y)].data();
        for (int x = 0; x < w; ++x)
            for (int v : samples(x, y)) {
                // PNG stores 16-bit samples with the high byte first.
                if (depth == 16) *p++ = uint8_t(v >> 8);
                *p++ = uint8_t(v);
            }
        pointers.push_back(rows[size_t(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool LoadBytes(gPNG& p, const Bytes& file) {
    TempDir dir;
    WriteFile(dir.File("a.png"), file);
    return p.Load(dir.File("a.png"));
}

// Builds the 0x00BBGGRR order that the raster's pixels and table use: Rgb(3, 254, 7) is 0x07FE03.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

TEST(PngLoad, EveryColourTypeAndDepthComesOutRight) {
    // Odd widths make sub-byte rows end inside a byte.
    const int w = 11, h = 9;
    // Spreads the values 0 to max over both axes, so rows differ from each other. For 2 bits,
    // (10,8) gives 74 % 4 = 2.
    auto level = [](int x, int y, int max) { return (x * 5 + y * 3) % (max + 1); };
    // Each case pairs the samples written with the colour expected after loading. Shallow grey is
    // stretched to the full range, by 255 / 3 = 85 for 2 bits and 255 / 15 = 17 for 4, and 16-bit
    // samples lose their low byte, so 50008 becomes 195. Alpha is dropped without blending: the
    // RGBA case is fully transparent and still keeps its colours. Palette files are compared by
    // index.
    struct Case {
        const char* what;
        int depth, type;
        bool interlaced;
        Samples samples;
        std::function<uint32_t(int, int)> expected;  // colour, or index for palette files
        int palette;
    } cases[] = {
        {"grey 1 bit", 1, PNG_COLOR_TYPE_GRAY, false, [&](int x, int y) { return std::vector<int>{level(x, y, 1)}; },
         [&](int x, int y) { return level(x, y, 1) * 0xFFFFFFu; }, 0},
        {"grey 2 bits", 2, PNG_COLOR_TYPE_GRAY, false, [&](int x, int y) { return std::vector<int>{level(x, y, 3)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 3) * 85) * 0x010101u; }, 0},
        {"grey 4 bits", 4, PNG_COLOR_TYPE_GRAY, false, [&](int x, int y) { return std::vector<int>{level(x, y, 15)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 15) * 17) * 0x010101u; }, 0},
        {"grey 8 bits", 8, PNG_COLOR_TYPE_GRAY, false, [&](int x, int y) { return std::vector<int>{x * 20 + y}; },
         [&](int x, int y) { return uint32_t(x * 20 + y) * 0x010101u; }, 0},
        {"grey 16 bits", 16, PNG_COLOR_TYPE_GRAY, false, [&](int x, int y) { return std::vector<int>{x * 5000 + y}; },
         [&](int x, int y) { return uint32_t((x * 5000 + y) >> 8) * 0x010101u; }, 0},
        {"grey and alpha", 8, PNG_COLOR_TYPE_GRAY_ALPHA, false,
         [&](int x, int y) { return std::vector<int>{x * 20 + y, 255 - x}; },
         [&](int x, int y) { return uint32_t(x * 20 + y) * 0x010101u; }, 0},
        {"RGB 8 bits", 8, PNG_COLOR_TYPE_RGB, false, [&](int x, int y) { return std::vector<int>{x, y, x + y}; },
         [&](int x, int y) { return Rgb(x, y, x + y); }, 0},
        {"RGB 16 bits", 16, PNG_COLOR_TYPE_RGB, false,
         [&](int x, int y) { return std::vector<int>{x << 8, y << 8, 0xFFFF}; },
         [&](int x, int y) { return Rgb(x, y, 255); }, 0},
        {"RGBA", 8, PNG_COLOR_TYPE_RGB_ALPHA, false, [&](int x, int y) { return std::vector<int>{x, y, 7, 0}; },
         [&](int x, int y) { return Rgb(x, y, 7); }, 0},
        {"palette 1 bit", 1, PNG_COLOR_TYPE_PALETTE, false,
         [&](int x, int y) { return std::vector<int>{level(x, y, 1)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 1)); }, 2},
        {"palette 2 bits", 2, PNG_COLOR_TYPE_PALETTE, false,
         [&](int x, int y) { return std::vector<int>{level(x, y, 3)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 3)); }, 4},
        {"palette 4 bits", 4, PNG_COLOR_TYPE_PALETTE, false,
         [&](int x, int y) { return std::vector<int>{level(x, y, 15)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 15)); }, 16},
        {"palette 8 bits", 8, PNG_COLOR_TYPE_PALETTE, false,
         [&](int x, int y) { return std::vector<int>{level(x, y, 199)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 199)); }, 200},
        {"interlaced RGB", 8, PNG_COLOR_TYPE_RGB, true, [&](int x, int y) { return std::vector<int>{x * 9, y * 9, 1}; },
         [&](int x, int y) { return Rgb(x * 9, y * 9, 1); }, 0},
        {"interlaced palette 4 bits", 4, PNG_COLOR_TYPE_PALETTE, true,
         [&](int x, int y) { return std::vector<int>{level(x, y, 15)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 15)); }, 16},
        {"interlaced grey 2 bits", 2, PNG_COLOR_TYPE_GRAY, true,
         [&](int x, int y) { return std::vector<int>{level(x, y, 3)}; },
         [&](int x, int y) { return uint32_t(level(x, y, 3) * 85) * 0x010101u; }, 0},
    };
    for (const Case& c : cases) {
        MessageLog log;
        gPNG p;
        ASSERT_TRUE(LoadBytes(p, LibraryPng(w, h, c.depth, c.type, c.interlaced, c.samples, c.palette))) << c.what;
        EXPECT_TRUE(log.texts().empty()) << c.what;
        ASSERT_EQ(p.GetSize(), QSize(w, h)) << c.what;
        const bool palette = c.type == PNG_COLOR_TYPE_PALETTE;
        // The second argument asks for indexes instead of colours, which is what the expectations
        // of palette cases hold.
        std::vector<int> px = Pixels(p.GetDIB(), palette);
        ASSERT_EQ(px.size(), size_t(w * h)) << c.what;
        // Mismatches are counted, so a broken case gives one failure line and not up to 11 * 9 =
        // 99 of them.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) wrong += uint32_t(px[size_t(y * w + x)]) != c.expected(x, y);
        EXPECT_EQ(wrong, 0) << c.what;
        if (palette) {
            std::vector<uint32_t> table = Table(p.GetDIB());
            // The table has 256 entries whatever the file's depth, so entry c.palette, the first
            // one the file does not define, can be read in each palette case.
            ASSERT_EQ(table.size(), 256u) << c.what;
            EXPECT_EQ(table[1], Rgb(3, 254, 7)) << c.what;
            EXPECT_EQ(table[size_t(c.palette)], 0u) << "entries past the palette stay black";
        }
    }
}

TEST(PngLoad, FailuresShowTheLibraryText) {
    Bytes good = LibraryPng(40, 40, 8, PNG_COLOR_TYPE_RGB, false,
                            [](int x, int y) { return std::vector<int>{x * y % 256, x, y}; });
    Bytes badCrc = good;
    // The signature takes 8 bytes, then come the length (4), the chunk name (4) and 13 bytes of
    // header data, so the checksum starts at 8 + 4 + 4 + 13 = 29.
    badCrc[29] ^= 0xFF;  // the IHDR checksum
    // A single row keeps the picture small, so it is the width of 20000 that goes past the limit.
    Bytes wide = LibraryPng(20000, 1, 8, PNG_COLOR_TYPE_GRAY, false, [](int, int) { return std::vector<int>{0}; });
    struct Case {
        const char* what;
        Bytes file;
        std::string text;
    } cases[] = {
        {"signature only", Bytes(good.begin(), good.begin() + 8), "Read Error"},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)), "Read Error"},
        {"damaged header checksum", badCrc, "IHDR: CRC error"},
        {"wider than the caps", wide, "Image width exceeds user limit in IHDR\nInvalid IHDR data"},
        {"not a PNG", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Not a PNG file"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        gPNG p;
        EXPECT_FALSE(LoadBytes(p, c.file)) << c.what;
        std::string all;
        // A failing load may show more than one message. They are joined with line breaks, so the
        // case that expects two texts also fixes their order.
        for (const std::string& t : log.texts()) all += (all.empty() ? "" : "\n") + t;
        EXPECT_EQ(all, c.text) << c.what;
    }
}

TEST(PngLoad, WarningsAreShownOnceAndTheLoadGoesOn) {
    Bytes file = LibraryPng(3, 3, 8, PNG_COLOR_TYPE_RGB, false, [](int, int) { return std::vector<int>{1, 2, 3}; });
    // Two text chunks with a wrong checksum after the header chunk.
    Bytes chunk = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0xDE, 0xAD, 0xBE, 0xEF};
    // Offset 33 is just past the header chunk, whose four checksum bytes start at 29. A text chunk
    // is optional to a reader, so its wrong checksum is a warning and not an error.
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    file.insert(file.begin() + 33, chunk.begin(), chunk.end());
    MessageLog log;
    gPNG p;
    EXPECT_TRUE(LoadBytes(p, file));
    // Both damaged chunks cause the same text, but it is shown a single time.
    EXPECT_EQ(log.texts(), Texts{"tEXt: CRC error"});
    // Index 4 is the middle of the 3 x 3 picture, which must have been decoded in spite of the
    // warning.
    EXPECT_EQ(Pixels(p.GetDIB())[4], int(Rgb(1, 2, 3)));
}

// Reads a chunk length. The bytes are widened before shifting so that a high first byte cannot
// spill into a sign bit.
uint32_t BigEndian(const Bytes& v, size_t at) {
    return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 | v[at + 3];
}

// Type, palette length and the first bytes of the image data of a file.
struct Layout {
    int type = -1;
    uint32_t plteBytes = 0;
    uint8_t zlib[2] = {0, 0};
};
// Walks the chunks after the 8-byte signature. Each has a 4-byte length, a 4-byte name, the data
// and a 4-byte checksum, so the next one starts 12 + len further on. The condition makes sure that
// length and name can be read.
Layout Chunks(const Bytes& f) {
    Layout l;
    for (size_t at = 8; at + 12 <= f.size();) {
        uint32_t len = BigEndian(f, at);
        std::string tag(f.begin() + ptrdiff_t(at + 4), f.begin() + ptrdiff_t(at + 8));
        // Width and height take 4 bytes each and the depth one, which puts the colour type at byte
        // 9 of the header data.
        if (tag == "IHDR") l.type = f[at + 8 + 9];
        if (tag == "PLTE") l.plteBytes = len;
        // Takes the first image data chunk only, since later ones merely continue the stream. Zero
        // can mean not seen yet because the low half of a zlib stream's first byte is 8, never 0.
        if (tag == "IDAT" && l.zlib[0] == 0) {
            l.zlib[0] = f[at + 8];
            l.zlib[1] = f[at + 9];
        }
        at += 12 + len;
    }
    return l;
}

TEST(PngSave, PaletteAndRgbFilesRoundTrip) {
    TempDir dir;
    {
        gPNG p;
        // A width of 5 is not a multiple of four, so the raster's rows carry padding that must not
        // end up in the file.
        ASSERT_TRUE(p.GetDIB().Create(5, 3, 8));
        gPalette pal;
        std::vector<uint32_t> colours(256);
        for (uint32_t i = 0; i < 256; ++i) colours[i] = Rgb(int(i), int(255 - i), int(i / 2));
        ASSERT_TRUE(MakePalette(pal, 256, colours.data()));
        ASSERT_TRUE(p.PaletteToImage(pal));
        gDIBDevice dev(p.GetDIB());
        std::vector<int> idx(15);
        // The indexes 0, 17 up to 238 reach over nearly the whole table, so a save that cut values
        // to fewer bits would be caught.
        for (int i = 0; i < 15; ++i) idx[size_t(i)] = i * 17;
        for (int y = 0; y < 3; ++y) dev.SetIndexRow(0, y, 5, idx.data() + y * 5);
        ASSERT_TRUE(p.Save(dir.File("p.png")));
        Layout l = Chunks(ReadFile(dir.File("p.png")));
        EXPECT_EQ(l.type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(l.plteBytes, 256u * 3) << "one entry per colour-table entry";
        // Deflate at the highest level (the library narrows the window
        // itself for small pictures).
        EXPECT_EQ(l.zlib[0] & 0x0F, 8);
        // The top two bits of the second zlib byte record the compression level, 3 being the
        // highest class.
        EXPECT_EQ(l.zlib[1] >> 6, 3);
        gPNG back;
        ASSERT_TRUE(back.Load(dir.File("p.png")));
        // Indexes and table are compared separately, because a file with reordered entries would
        // still show the right colours.
        EXPECT_EQ(Pixels(back.GetDIB(), true), idx);
        EXPECT_EQ(Table(back.GetDIB()), colours);
    }
    {
        gPNG p;
        ASSERT_TRUE(p.GetDIB().Create(4, 2, 24));
        gDIBDevice dev(p.GetDIB());
        // Values such as 0x010203 differ in each channel, so an exchange of red and blue on one
        // side would show.
        std::vector<int> px = {0x010203, 0xFFFFFF, 0, 0x123456, 0x654321, 0x00FF00, 0xFF0000, 0x0000FF};
        for (int y = 0; y < 2; ++y) dev.SetRow(0, y, 4, px.data() + y * 4);
        ASSERT_TRUE(p.Save(dir.File("c.png")));
        Layout l = Chunks(ReadFile(dir.File("c.png")));
        EXPECT_EQ(l.type, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(l.plteBytes, 0u);
        gPNG back;
        ASSERT_TRUE(back.Load(dir.File("c.png")));
        EXPECT_EQ(Pixels(back.GetDIB()), px);
    }
}

TEST(PngSave, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir.File("a.png");
    WriteFile(target, {'o', 'l', 'd'});
    gPNG p;
    ASSERT_TRUE(p.GetDIB().Create(300, 300, 24));
    gDIBDevice dev(p.GetDIB());
    // The pattern has to stay above 2000 bytes even after compression, or the write would succeed
    // and the test would prove nothing.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) dev.SetPixel(x, y, (x * 7919 + y * 104729) & 0xFFFFFF);
    {
        MessageLog log;
        FileSizeLimit limit(2000);
        EXPECT_FALSE(p.Save(target));
    }
    EXPECT_EQ(ReadFile(target), (Bytes{'o', 'l', 'd'}));
    // The default-built iterator marks the end, so this counts the directory's entries: the old
    // file alone, with no remains of the failed write.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    gPNG empty;
    EXPECT_FALSE(empty.Save(target));
}

// The signature by itself is enough, with no chunk behind it. One byte fewer, a changed last byte
// or a missing file each give false.
TEST(PngContentTest, ExactlyTheEightSignatureBytes) {
    TempDir dir;
    const Bytes sig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    WriteFile(dir.File("a"), sig);
    EXPECT_TRUE(gPNG::IsPNGFile(dir.File("a")));
    WriteFile(dir.File("b"), Bytes(sig.begin(), sig.end() - 1));
    EXPECT_FALSE(gPNG::IsPNGFile(dir.File("b")));
    Bytes bad = sig;
    bad[7] = 0;
    WriteFile(dir.File("c"), bad);
    EXPECT_FALSE(gPNG::IsPNGFile(dir.File("c")));
    EXPECT_FALSE(gPNG::IsPNGFile(dir.File("missing")));
}

}  // namespace

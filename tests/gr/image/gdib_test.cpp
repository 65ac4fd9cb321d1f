/*
 * Exercises the bitmap block class and its helpers: creating, loading, saving, pixel access,
 * palettes, surfaces and the clipboard. Most load tests assemble a file in memory with Block and
 * BitmapFile, write it into a temporary directory, read it back through Load and compare raw block
 * bytes or surface pixels. Two colour orders meet here: hand-built table entries and surface
 * pixels are written 0x00RRGGBB, while palettes and the device methods use 0x00BBGGRR. Row order
 * differs as well, since the block stores the bottom row first while devices and surfaces count y
 * from the top.
 */
#include "gr/image/gdib.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>
#include <vector>

#include "gr/image/dibformat.h"
#include "gr/image/gimagefile.h"
#include "tests/gr/image/image_test_env.h"

using namespace imgtest;

namespace {

uint32_t U32At(const std::vector<uint8_t>& v, size_t off) { return dib::U32(v.data() + off); }

// RecordProgress is a plain function with no state of its own, so reports collect in this shared
// vector. A test that checks it must clear it before the call it watches, or values from an
// earlier test remain.
std::vector<int> g_progress;
int RecordProgress(int p) {
    g_progress.push_back(p);
    return 0;
}

// A block: header, table (BGR0 entries), pixel bytes.
std::vector<uint8_t> Block(std::vector<uint8_t> header, const std::vector<uint32_t>& table,
                           const std::vector<uint8_t>& pixels) {
    // The header arrives by value, so entries and pixels are appended to a copy. Nothing is padded
    // here: a caller that wants valid rows supplies them already filled to a multiple of four
    // bytes. For bit-field pictures the table argument carries the three channel masks, which
    // follow the 40-byte header directly.
    for (uint32_t c : table) Put32(header, c);
    header.insert(header.end(), pixels.begin(), pixels.end());
    return header;
}

// Loads a bitmap file through the codec and turns it into a surface.
QImage Decode(const std::vector<uint8_t>& file, bool* loaded = nullptr) {
    // The directory lasts only for this call, so loading and converting both happen before it
    // goes. A file that does not load yields a null image, which callers detect through loaded or
    // the size before they read pixels.
    TempDir dir;
    WriteFile(dir.File("a.bmp"), file);
    gDIB d;
    bool ok = d.Load(dir.File("a.bmp"));
    if (loaded) *loaded = ok;
    QImage bitmap;
    gPalette palette;
    if (ok) {
        EXPECT_TRUE(d.ToBitmap(bitmap, palette));
    }
    return bitmap;
}

// The top byte of a 32-bit surface pixel reads as 0xFF, so it is masked off before comparing.
uint32_t Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

TEST(DIBCreate, RaisesBitCountAndSizesTheBlock) {
    // Requests round up to the next supported depth, and anything above 8 becomes 24, even 32. A
    // depth of up to 8 bits gets a full table of 2, 16 or 256 entries; 24 bits gets none.
    struct Case {
        int asked, bits, colours;
    } cases[] = {{0, 1, 2}, {1, 1, 2}, {2, 4, 16}, {4, 4, 16}, {5, 8, 256}, {8, 8, 256}, {9, 24, 0}, {16, 24, 0}, {32, 24, 0}};
    for (const Case& c : cases) {
        gDIB d;
        ASSERT_TRUE(d.Create(3, 2, c.asked)) << c.asked;
        const auto& b = d.GetHandle();
        // Rows are padded to 32 bits. At 24 bits, 3 pixels take 72 bits, (72 + 31) / 32 = 3 words,
        // so 12 bytes; at 8 bits they take one word. The whole block is then 40 + 0 + 24 = 64
        // bytes, or 40 + 1024 + 8 = 1072.
        uint32_t stride = ((uint32_t(c.bits) * 3 + 31) / 32) * 4;
        EXPECT_EQ(dib::U16(b.data() + 14), uint32_t(c.bits)) << c.asked;
        EXPECT_EQ(U32At(b, 20), stride * 2) << "image size";
        EXPECT_EQ(U32At(b, 32), 0u) << "colours used stays 0";
        EXPECT_EQ(b.size(), 40 + 4u * uint32_t(c.colours) + stride * 2) << c.asked;
        EXPECT_EQ(d.GetSize(), QSize(3, 2));
    }
}

TEST(DIBCreate, RefusesSizesOutsideTheCaps) {
    gDIB d;
    ASSERT_TRUE(d.Create(2, 2, 24));
    // The side limit and the area limit are probed apart: one pixel over the side cap with height
    // 1 is a small picture, whereas 16384 square would need 49152 * 16384 = 805306368 pixel bytes.
    // The first refusal drops the block made above, and the later ones start from an empty object.
    for (QSize s : {QSize(0, 5), QSize(5, 0), QSize(-3, 5), QSize(kMaxImageSide + 1, 1), QSize(16384, 16384)}) {
        EXPECT_FALSE(d.Create(s.width(), s.height(), 24)) << s.width() << "x" << s.height();
        EXPECT_FALSE(d.HasBlock()) << "a failed create leaves no block";
    }
}

TEST(DIBSave, FileLayoutOf24And8BitPictures) {
    TempDir dir;
    gDIB d;
    ASSERT_TRUE(d.Create(3, 1, 24));
    g_progress.clear();
    d.SetProgressCallback(&RecordProgress);
    ASSERT_TRUE(d.Save(dir.File("a.bmp")));
    std::vector<uint8_t> f = ReadFile(dir.File("a.bmp"));
    // The file header gives size 0x42 = 66, which is 14 + 40 + 12, and pixel offset 0x36 = 54. The
    // info header follows with size 40, width 3, height 1, one plane, 24 bits, no compression and
    // an image size of 12.
    const std::vector<uint8_t> head = {0x42, 0x4D, 0x42, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 3, 0,
                                       0,    0,    1,    0, 0, 0, 1, 0, 0x18, 0, 0, 0, 0, 0, 0x0C, 0, 0, 0};
    ASSERT_EQ(f.size(), 66u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 38), head);
    // The first report is the share of the 14-byte file header in the whole file, 14 * 100 / 66 =
    // 21 in integer arithmetic; the second marks the end.
    EXPECT_EQ(g_progress, (std::vector<int>{1400 / 66, 100}));

    ASSERT_TRUE(d.Create(2, 2, 8));
    ASSERT_TRUE(d.Save(dir.File("b.bmp")));
    f = ReadFile(dir.File("b.bmp"));
    // 14 + 40 + 1024 + 8 = 1086 bytes: the full 256-entry table is written although nothing was
    // put in it, so the pixels start at 1078.
    EXPECT_EQ(f.size(), 1086u);
    EXPECT_EQ(U32At(f, 2), 1086u);
    EXPECT_EQ(U32At(f, 10), 1078u);
}

TEST(DIBSave, RoundTripKeepsPixelsAndTable) {
    TempDir dir;
    gDIB d;
    ASSERT_TRUE(d.Create(5, 3, 8));
    gPalette pal;
    // Palette colours carry red in the low byte, so these are red, green and blue. The device
    // returns the same order below.
    uint32_t colours[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};
    ASSERT_TRUE(MakePalette(pal, 3, colours));
    ASSERT_TRUE(d.PaletteToImage(pal));
    {
        gDIBDevice dev(d);
        int row[5] = {0, 1, 2, 1, 0};
        // Row 2 of 3 is the bottom one, stored first in the block. Indices 0 to 2 stay within the
        // three colours that were set.
        EXPECT_EQ(dev.SetIndexRow(0, 2, 5, row), 5);
    }
    ASSERT_TRUE(d.Save(dir.File("r.bmp")));
    gDIB back;
    ASSERT_TRUE(back.Load(dir.File("r.bmp")));
    // Comparing the whole block covers header, all 256 table entries and row padding, not just the
    // pixels read afterwards.
    EXPECT_EQ(back.GetHandle(), d.GetHandle());
    gDIBDevice dev(back);
    EXPECT_EQ(dev.GetPixel(2, 2), 0x00FF0000);
    EXPECT_EQ(dev.GetPixel(1, 2), 0x0000FF00);
}

TEST(DIBSave, RefusedBlockLeavesAnExistingFileAlone) {
    TempDir dir;
    const std::string target = dir.File("keep.bmp");
    WriteFile(target, {1, 2, 3});
    gDIB none;
    EXPECT_FALSE(none.Save(target));
    // A core-header block is never written; the file was not truncated.
    std::vector<uint8_t> core;
    // A 12-byte core header: the size, then width 2, height 1, one plane and 24 bits as 16-bit
    // fields. Its single row takes 48 bits, padded to 8 bytes.
    Put32(core, 12);
    Put16(core, 2);
    Put16(core, 1);
    Put16(core, 1);
    Put16(core, 24);
    core.resize(core.size() + 8, 0x7F);
    WriteFile(dir.File("core.bmp"), BitmapFile(core));
    gDIB d;
    // The load has to succeed, so that the refusal below comes from Save and not from a missing
    // block.
    ASSERT_TRUE(d.Load(dir.File("core.bmp")));
    EXPECT_FALSE(d.Save(target));
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{1, 2, 3}));
    // Two entries are expected, keep.bmp and core.bmp; a third would be a temporary file left
    // behind by the refused save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "no stray sibling";
}

TEST(FileWriter, FailedWriteLeavesTargetAndNoSibling) {
    TempDir dir;
    const std::string target = dir.File("t.bin");
    WriteFile(target, {9, 9});
    {
        gFileWriter w(target);
        ASSERT_TRUE(w.IsOpen());
        // The descriptor goes away under the stream: the flush must fail.
        ::close(::fileno(w.Stream()));
        // 65536 bytes can overflow the stream's buffer, so the error may surface in Write or only
        // at the flush. Write's result is therefore ignored, and Commit has to report the failure
        // in either case.
        std::vector<uint8_t> big(1 << 16, 1);
        w.Write(big.data(), big.size());
        EXPECT_FALSE(w.Commit());
    }
    // Checked after the inner scope, so the writer is already destroyed and has had its chance to
    // clean up. The single directory entry is the target.
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{9, 9}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    {
        gFileWriter w(target);
        uint8_t b[2] = {4, 5};
        ASSERT_TRUE(w.Write(b, 2));
        // The new content is expected under the target name once Commit succeeds, replacing the
        // two old bytes.
        ASSERT_TRUE(w.Commit());
    }
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{4, 5}));
    EXPECT_FALSE(gFileWriter(dir.File("missing/x.bin")).IsOpen());
}

TEST(DIBSave, SavingOverAFileKeepsItsModeAndANewFileGetsTheDefault) {
    TempDir dir;
    const std::string priv = dir.File("private.bmp"), fresh = dir.File("fresh.bmp");
    WriteFile(priv, {1});
    // The mode is narrower than the usual default, so a save that replaced the file without
    // carrying its mode over would show up as a wider one.
    ASSERT_EQ(::chmod(priv.c_str(), 0600), 0);
    gDIB d;
    ASSERT_TRUE(d.Create(2, 2, 24));
    ASSERT_TRUE(d.Save(priv));
    ASSERT_TRUE(d.Save(fresh));
    struct stat st;
    ASSERT_EQ(::stat(priv.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The mask can be read only by setting it, so it is cleared and put back at once. It belongs
    // to the whole process, and a file created between the two calls would get the wrong mode.
    // With a mask of 022 the new file should be 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST(DIBLoad, MalformedFilesFailWithoutABlock) {
    // Correctly padded zero rows: one pixel takes (24 + 31) / 32 = 1 word, so 4 bytes. Cases using
    // it have enough pixel data and must fail for the defect they name.
    auto pixels24 = [](int w, int h) { return std::vector<uint8_t>(size_t(((24 * w + 31) / 32) * 4 * h), 0); };
    // After width, height and depth, InfoHeader takes compression, colours used, image size and
    // planes. The huge colour count is chosen for overflow: 0x40000000 entries of 4 bytes come to
    // 0x100000000, which is 0 in 32 bits, so a check on the wrapped product would pass. The short
    // row case needs 24 pixel bytes and has 12, and the cut table has 100 of 256 entries.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"just BM", {'B', 'M'}},
        {"header only", BitmapFile({})},
        {"not BM", [] { auto f = BitmapFile(Block(InfoHeader(1, 1, 24), {}, {0, 0, 0, 0})); f[1] = 'A'; return f; }()},
        {"1000x1000 with 10 pixel bytes", BitmapFile(Block(InfoHeader(1000, 1000, 24), {}, std::vector<uint8_t>(10)))},
        {"one row short", BitmapFile(Block(InfoHeader(3, 2, 24), {}, std::vector<uint8_t>(12)))},
        {"planes 2", BitmapFile(Block(InfoHeader(1, 1, 24, 0, 0, 0, 2), {}, pixels24(1, 1)))},
        {"7 bits", BitmapFile(Block(InfoHeader(1, 1, 7), {}, std::vector<uint8_t>(4 + 512)))},
        {"RLE8 on 24 bits", BitmapFile(Block(InfoHeader(1, 1, 24, 1, 0, 4), {}, pixels24(1, 1)))},
        {"RLE4 on 8 bits", BitmapFile(Block(InfoHeader(1, 1, 8, 2, 0, 4), std::vector<uint32_t>(256), {0, 1, 0, 0}))},
        {"compression 4", BitmapFile(Block(InfoHeader(1, 1, 24, 4), {}, pixels24(1, 1)))},
        {"17 colours at 4 bits", BitmapFile(Block(InfoHeader(1, 1, 4, 0, 17), std::vector<uint32_t>(17), {0, 0, 0, 0}))},
        {"huge colours used", BitmapFile(Block(InfoHeader(1, 1, 24, 0, 0x40000000), {}, pixels24(1, 1)))},
        {"table cut short", BitmapFile(Block(InfoHeader(1, 1, 8), std::vector<uint32_t>(100), {}))},
        {"top-down", BitmapFile(Block(InfoHeader(1, -1, 24), {}, pixels24(1, 1)))},
        {"zero width", BitmapFile(Block(InfoHeader(0, 1, 24), {}, pixels24(1, 1)))},
        {"over the side cap", BitmapFile(Block(InfoHeader(kMaxImageSide + 1, 1, 1), {0, 0}, std::vector<uint8_t>(4096)))},
        {"header size 20", [] { auto h = InfoHeader(1, 1, 24); h[0] = 20; return BitmapFile(Block(h, {}, {0, 0, 0, 0})); }()},
        {"bit fields without masks", BitmapFile(Block(InfoHeader(1, 1, 32, 3), {}, {}))},
        {"bit fields on 24 bits", BitmapFile(Block(InfoHeader(1, 1, 24, 3), {0xFF, 0xFF00, 0xFF0000}, pixels24(1, 1)))},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("m.bmp"), c.file);
        gDIB d;
        // A block must exist beforehand, otherwise the check that a failed load discards it would
        // prove nothing.
        ASSERT_TRUE(d.Create(1, 1, 24));
        EXPECT_FALSE(d.Load(dir.File("m.bmp"))) << c.what;
        EXPECT_FALSE(d.HasBlock()) << c.what;
        EXPECT_EQ(d.GetSize(), QSize(0, 0)) << c.what;
    }
}

TEST(DIBLoad, MissingFileKeepsTheBlock) {
    gDIB d;
    ASSERT_TRUE(d.Create(2, 2, 24));
    // Unlike a malformed file, one that cannot be opened leaves the current block in place.
    EXPECT_FALSE(d.Load("/nonexistent/dir/x.bmp"));
    EXPECT_TRUE(d.HasBlock());
}

TEST(DIBLoad, ReportsHeaderShareThenDone) {
    TempDir dir;
    std::vector<uint8_t> file = BitmapFile(Block(InfoHeader(2, 2, 24), {}, std::vector<uint8_t>(16, 0x40)));
    WriteFile(dir.File("p.bmp"), file);
    gDIB d;
    g_progress.clear();
    d.SetProgressCallback(&RecordProgress);
    ASSERT_TRUE(d.Load(dir.File("p.bmp")));
    // The file has 14 + 40 + 16 = 70 bytes, so the header's share is 1400 / 70 = 20 percent,
    // followed by 100.
    EXPECT_EQ(g_progress, (std::vector<int>{int(1400 / file.size()), 100}));
}

TEST(DIBDecode, EveryDepthToTheSurface) {
    // Two pixels wide, two rows; the bottom row comes first in the file.
    const std::vector<uint32_t> table2 = {0x00000000, 0x00FFFFFF};
    // Only the entries the pixels name are filled, and they differ, so a wrong or swapped index
    // shows up as black or as the other colour.
    std::vector<uint32_t> table16(16, 0);
    table16[3] = 0x00112233;
    table16[12] = 0x00445566;
    std::vector<uint32_t> table256(256, 0);
    table256[200] = 0x00ABCDEF;
    table256[7] = 0x00010203;
    // Expected colours list the top row first, the reverse of the pixel bytes. At 4 bits, 0x3C is
    // the bottom row with indices 3 and 12, high nibble first. At 5-5-5, 0x7C00 is full red and
    // must widen to 0xFF, not 0xF8. With 32-bit masks, bytes 0, 1, 2, 3 form 0x03020100, which
    // gives red 3, green 2 and blue 1.
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"1 bit", Block(InfoHeader(2, 2, 1), table2, {0x40, 0, 0, 0, 0x80, 0, 0, 0}), 0xFFFFFF, 0, 0, 0xFFFFFF},
        {"4 bits", Block(InfoHeader(2, 2, 4), table16, {0x3C, 0, 0, 0, 0xC3, 0, 0, 0}), 0x445566, 0x112233, 0x112233,
         0x445566},
        {"8 bits", Block(InfoHeader(2, 2, 8), table256, {7, 200, 0, 0, 200, 7, 0, 0}), 0xABCDEF, 0x010203, 0x010203,
         0xABCDEF},
        {"16 bits 5-5-5", Block(InfoHeader(2, 2, 16), {}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}), 0x0000FF,
         0xFFFFFF, 0xFF0000, 0x00FF00},
        {"24 bits", Block(InfoHeader(2, 2, 24), {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}), 0x090807,
         0x0C0B0A, 0x030201, 0x060504},
        {"32 bits", Block(InfoHeader(2, 2, 32), {}, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}), 0x090807,
         0x0C0B0A, 0x030201, 0x060504},
        {"16 bits 5-6-5 fields", Block(InfoHeader(2, 2, 16, 3), {0xF800, 0x07E0, 0x001F},
                                       {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF}),
         0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00},
        {"32 bits fields", Block(InfoHeader(2, 2, 32, 3), {0xFF000000, 0x00FF0000, 0x0000FF00},
                                 {0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12}),
         0x090807, 0x0C0B0A, 0x030201, 0x060504},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        QImage img = Decode(BitmapFile(c.block), &loaded);
        // Stops here on failure, because the pixel reads below need a real 2 by 2 image.
        ASSERT_TRUE(loaded) << c.what;
        ASSERT_EQ(img.size(), QSize(2, 2)) << c.what;
        EXPECT_EQ(img.format(), QImage::Format_RGB32);
        // Surface pixels are 0x00RRGGBB; expectations are written that way.
        EXPECT_EQ(Px(img, 0, 0), c.topLeft) << c.what;
        EXPECT_EQ(Px(img, 1, 0), c.topRight) << c.what;
        EXPECT_EQ(Px(img, 0, 1), c.bottomLeft) << c.what;
        EXPECT_EQ(Px(img, 1, 1), c.bottomRight) << c.what;
    }
}

TEST(DIBDecode, CoreHeaderUsesThreeByteEntries) {
    std::vector<uint8_t> b;
    Put32(b, 12);
    Put16(b, 2);
    Put16(b, 1);
    Put16(b, 1);
    Put16(b, 8);
    // Core tables hold blue, green and red without a reserved byte. Entry 1 starts at byte 3; read
    // with four-byte steps it would start at byte 4 and give 0x001000 instead of 0x100030.
    std::vector<uint8_t> table(256 * 3, 0);
    table[3 * 1 + 0] = 0x30;  // blue
    table[3 * 1 + 2] = 0x10;  // red
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), {1, 0, 0, 0});
    QImage img = Decode(BitmapFile(b));
    ASSERT_EQ(img.size(), QSize(2, 1));
    EXPECT_EQ(Px(img, 0, 0), 0x100030u);
    EXPECT_EQ(Px(img, 1, 0), 0u);
}

TEST(DIBDecode, GapBeforeThePixelsFollowsTheOffset) {
    std::vector<uint8_t> block = Block(InfoHeader(1, 1, 24), {}, {});
    // The offset field says 60, six bytes past the end of the header. A loader that assumed the
    // pixels follow the header would return the 0xEEEEEE filler.
    std::vector<uint8_t> file = BitmapFile(block, 14 + 40 + 6);
    file.insert(file.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x10, 0x20, 0x30, 0});
    QImage img = Decode(file);
    ASSERT_EQ(img.size(), QSize(1, 1));
    EXPECT_EQ(Px(img, 0, 0), 0x302010u);
}

TEST(DIBDecode, RunLengthDataStaysInsideThePicture) {
    std::vector<uint32_t> table(256, 0);
    table[1] = 0x000000FF;
    table[2] = 0x0000FF00;
    table[5] = 0x00FF0000;
    // A count and a value make a run; 0 0 ends a row, 0 1 ends the picture, 0 2 moves right and up
    // by the next two bytes, and 0 with 3 or more starts a literal. The run of 200 fills four
    // pixels and must not spill into the next row, and the literal announcing four indices with
    // only two present draws nothing. In RLE4, 3 0x12 alternates nibbles to give 1, 2, 1.
    struct Case {
        const char* what;
        uint32_t compression;
        std::vector<uint8_t> data;
        std::vector<uint32_t> bottomRow, topRow;  // 4 pixels each, 0x00RRGGBB
    } cases[] = {
        {"RLE8 runs and literal", 1, {2, 1, 1, 2, 1, 5, 0, 0, 0, 4, 2, 2, 2, 2, 0, 1},
         {0x0000FF, 0x0000FF, 0x00FF00, 0xFF0000}, {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00}},
        {"RLE8 run past the edge is cut", 1, {200, 1, 0, 0, 1, 5, 0, 1},
         {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF}, {0xFF0000, 0, 0, 0}},
        {"RLE8 delta leaves gaps", 1, {0, 2, 2, 1, 1, 2, 0, 1}, {0, 0, 0, 0}, {0, 0, 0x00FF00, 0}},
        {"RLE8 delta far away ends it", 1, {0, 2, 200, 200, 4, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"RLE8 literal cut short", 1, {0, 4, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"RLE8 no end marker", 1, {1, 5}, {0xFF0000, 0, 0, 0}, {0, 0, 0, 0}},
        {"RLE4 nibbles", 2, {3, 0x12, 0, 0, 0, 4, 0x52, 0x15, 0, 1},
         {0x0000FF, 0x00FF00, 0x0000FF, 0}, {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000}},
    };
    for (const Case& c : cases) {
        int bits = c.compression == 1 ? 8 : 4;
        std::vector<uint32_t> t(c.compression == 1 ? 256 : 16, 0);
        // RLE4 allows just 16 entries, so the first 16 of the shared table are used; the indices
        // drawn are 1, 2 and 5.
        for (size_t i = 0; i < t.size(); ++i) t[i] = table[i];
        std::vector<uint8_t> file =
            BitmapFile(Block(InfoHeader(4, 2, uint16_t(bits), c.compression, 0, uint32_t(c.data.size())), t, c.data));
        bool loaded = false;
        QImage img = Decode(file, &loaded);
        ASSERT_TRUE(loaded) << c.what;
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Px(img, x, 1), c.bottomRow[size_t(x)]) << c.what << " bottom " << x;
            EXPECT_EQ(Px(img, x, 0), c.topRow[size_t(x)]) << c.what << " top " << x;
        }
    }
}

TEST(DIBDecode, RunLengthImageSizeIsTakenFromTheData) {
    // Image size 0, or larger than the file, becomes the bytes present, so
    // a later save writes only what is there.
    TempDir dir;
    for (uint32_t sizeImage : {0u, 100000u}) {
        std::vector<uint8_t> data = {2, 1, 0, 1};
        std::vector<uint8_t> file = BitmapFile(Block(InfoHeader(2, 1, 8, 1, 2, sizeImage), {0, 0xFF}, data));
        WriteFile(dir.File("r.bmp"), file);
        gDIB d;
        ASSERT_TRUE(d.Load(dir.File("r.bmp"))) << sizeImage;
        EXPECT_EQ(U32At(d.GetHandle(), 20), 4u);
        ASSERT_TRUE(d.Save(dir.File("s.bmp")));
        // Two fields are set to what Save must write: pixel offset 62, after a two-entry table,
        // and image size 4. The rest, table and run data included, has to come back byte for byte.
        std::vector<uint8_t> expected = file;
        dib::PutU32(expected.data() + 10, 14 + 40 + 8);
        dib::PutU32(expected.data() + 14 + 20, 4);
        EXPECT_EQ(ReadFile(dir.File("s.bmp")), expected);
    }
}

TEST(DIBDevice, AccessOnlyToUncompressed8And24Bits) {
    struct Case {
        int bits;
        bool access;
    } cases[] = {{1, false}, {4, false}, {8, true}, {24, true}};
    for (const Case& c : cases) {
        gDIB d;
        ASSERT_TRUE(d.Create(4, 3, c.bits));
        gDIBDevice dev(d);
        EXPECT_EQ(dev.IsValid(), c.access) << c.bits;
        // GetPixel returns -1 without access and a colour of 0 or more with it, so the sign alone
        // tells the cases apart.
        EXPECT_EQ(dev.GetPixel(0, 0) >= 0, c.access) << c.bits;
    }
    gDIB none;
    EXPECT_FALSE(gDIBDevice(none).IsValid());
}

TEST(DIBDevice, RowsFromTheTopCutAtTheRightEdge) {
    gDIB d;
    ASSERT_TRUE(d.Create(4, 3, 24));
    gDIBDevice dev(d);
    int row[6] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    // Six pixels from x = 1 in a picture 4 wide: three fit, and the return value is the number
    // written.
    EXPECT_EQ(dev.SetRow(1, 0, 6, row), 3);
    // y = 0 is the last row stored in the block.
    const auto& b = d.GetHandle();
    // Rows take 12 bytes and the top one is third in storage, so it starts at 40 + 24 = 64, and
    // pixel 1 lies 3 bytes further on.
    const size_t top = 40 + 2 * 12;
    EXPECT_EQ(b[top + 3], 0x01);  // stored blue, green, red
    EXPECT_EQ(b[top + 5], 0x03);
    int out[8] = {};
    EXPECT_EQ(dev.GetRow(2, 0, 8, out), 2);
    EXPECT_EQ(out[0], 0x040506);
    EXPECT_EQ(out[1], 0x070809);
    // SetPixel returns the colour it replaces, here the first one written by SetRow.
    EXPECT_EQ(dev.SetPixel(1, 0, 0x00FFFFFF), 0x010203);
    EXPECT_EQ(dev.GetPixel(1, 0), 0x00FFFFFF);
    // Points outside on each side. A negative x is refused outright, not clipped to the part
    // inside.
    for (QPoint p : {QPoint(-1, 0), QPoint(4, 0), QPoint(0, 3), QPoint(0, -1)}) {
        EXPECT_EQ(dev.GetPixel(p.x(), p.y()), -1);
        EXPECT_EQ(dev.SetPixel(p.x(), p.y(), 1), -1);
        EXPECT_EQ(dev.GetRow(p.x(), p.y(), 2, out), 0);
    }
    // Index operations belong to 8-bit pictures.
    EXPECT_EQ(dev.SetIndex(0, 0, 1), -1);
    // Unlike SetIndex, GetIndex fails with 0, which cannot be told from a real index 0.
    EXPECT_EQ(dev.GetIndex(0, 0), 0);
    EXPECT_EQ(dev.SetIndexRow(0, 0, 1, out), 0);
}

TEST(DIBDevice, IndexedPixelsReadTheTable) {
    gDIB d;
    ASSERT_TRUE(d.Create(3, 2, 8));
    gPalette pal;
    uint32_t colours[2] = {0x00112233, 0x00445566};
    ASSERT_TRUE(MakePalette(pal, 2, colours));
    ASSERT_TRUE(d.PaletteToImage(pal));
    gDIBDevice dev(d);
    // Indices are cut to their low byte, so 0x101 is stored as 1. 255 lies beyond the two palette
    // colours but within the block's 256-entry table.
    int idx[3] = {1, 0x101, 255};
    EXPECT_EQ(dev.SetIndexRow(0, 1, 3, idx), 3);
    int got[3];
    EXPECT_EQ(dev.GetIndexRow(0, 1, 3, got), 3);
    EXPECT_EQ(got[1], 1) << "low byte stored";
    EXPECT_EQ(dev.GetPixel(0, 1), 0x00445566);
    EXPECT_EQ(dev.SetIndex(0, 1, 0), 0x00445566) << "returns the colour it had";
    EXPECT_EQ(dev.GetIndex(0, 1), 0);
    EXPECT_EQ(dev.SetPixel(0, 0, 5), -1) << "24-bit only";
    EXPECT_EQ(dev.SetRow(0, 0, 1, idx), 0);
}

TEST(DIBDevice, IndexBeyondASmallTableReadsBlack) {
    // A loaded 8-bit picture with two table entries whose pixels name 200.
    TempDir dir;
    WriteFile(dir.File("s.bmp"), BitmapFile(Block(InfoHeader(1, 1, 8, 0, 2), {0x00FFFFFF, 0x00FFFFFF}, {200, 0, 0, 0})));
    gDIB d;
    ASSERT_TRUE(d.Load(dir.File("s.bmp")));
    gDIBDevice dev(d);
    // The block has 40 + 8 + 4 = 52 bytes, while entry 200 would start at byte 840, so the index
    // must be checked against the table's real length.
    EXPECT_EQ(dev.GetPixel(0, 0), 0);
    EXPECT_EQ(dev.SetIndex(0, 0, 1), 0);
    EXPECT_EQ(dev.GetPixel(0, 0), 0x00FFFFFF);
}

TEST(DIBDevice, StopsWorkingWhenTheBlockIsReplaced) {
    gDIB d;
    ASSERT_TRUE(d.Create(100, 100, 24));
    gDIBDevice dev(d);
    // The device was built for rows of 300 bytes. Pixel (50, 50) would sit at 40 + 49 * 300 + 150
    // = 14890, far outside the new 44-byte block, so the device has to notice the replacement.
    ASSERT_TRUE(d.Create(1, 1, 24));
    EXPECT_FALSE(dev.IsValid());
    EXPECT_EQ(dev.SetPixel(50, 50, 1), -1);
}

TEST(DIBPalette, TableToPaletteAndBack) {
    gDIB d;
    gPalette pal;
    EXPECT_FALSE(d.PaletteFromImage(pal));
    EXPECT_FALSE(d.PaletteToImage(pal));
    ASSERT_TRUE(d.Create(2, 2, 24));
    uint32_t one = 0x123456;
    ASSERT_TRUE(MakePalette(pal, 1, &one));
    EXPECT_FALSE(d.PaletteFromImage(pal)) << "no table at 24 bits";
    EXPECT_FALSE(IsPaletteValid(pal)) << "the old palette is deleted first";

    ASSERT_TRUE(d.Create(2, 2, 4));
    std::vector<uint32_t> many(20);
    for (size_t i = 0; i < many.size(); ++i) many[i] = uint32_t(i * 0x010101);
    ASSERT_TRUE(MakePalette(pal, 20, many.data()));
    // The palette has 20 colours and the table 16 entries; the surplus is dropped and does not
    // overwrite the pixels behind the table.
    ASSERT_TRUE(d.PaletteToImage(pal)) << "only the 16 entries of the table";
    gPalette back;
    ASSERT_TRUE(d.PaletteFromImage(back));
    ASSERT_EQ(GetPaletteSize(back), 16);
    EXPECT_EQ(back.entries[15].ToColorRef(), 15u * 0x010101u);
    EXPECT_EQ(d.GetHandle()[40 + 4 * 15 + 3], 0) << "reserved byte";
}

TEST(DIBBitmap, SurfaceToBlockAndBack) {
    QImage src(3, 2, QImage::Format_RGB32);
    src.fill(QColor(10, 20, 30));
    src.setPixel(2, 1, qRgb(200, 100, 50));
    gDIB d;
    EXPECT_FALSE(d.FromBitmap(QImage(), nullptr));
    ASSERT_TRUE(d.FromBitmap(src, nullptr));
    EXPECT_EQ(dib::U16(d.GetHandle().data() + 14), 24u);
    gDIBDevice dev(d);
    // Red 200, green 100 and blue 50 are 0xC8, 0x64 and 0x32, and the device puts blue highest.
    EXPECT_EQ(dev.GetPixel(2, 1), 0x003264C8);
    QImage out;
    gPalette pal;
    ASSERT_TRUE(d.ToBitmap(out, pal));
    EXPECT_EQ(out, src);
    gDIB empty;
    // The surface starts out filled, so a null result shows that the failed conversion cleared it.
    out = src;
    EXPECT_FALSE(empty.ToBitmap(out, pal));
    EXPECT_TRUE(out.isNull());
}

TEST(DIBContentTest, OnlyTheFirstTwoBytes) {
    TempDir dir;
    struct Case {
        std::vector<uint8_t> bytes;
        bool dib;
    } cases[] = {{{'B', 'M'}, true}, {{'B'}, false}, {{'M', 'B', 0}, false}, {{}, false}};
    for (const Case& c : cases) {
        WriteFile(dir.File("c"), c.bytes);
        EXPECT_EQ(gDIB::IsDIBFile(dir.File("c")), c.dib) << c.bytes.size();
    }
    EXPECT_FALSE(gDIB::IsDIBFile(dir.File("absent")));
    // A directory has no bytes to read and must count as no bitmap.
    EXPECT_FALSE(gDIB::IsDIBFile(dir.path()));
}

TEST(DIBClipboard, BitmapRoundTripThroughTheClipboard) {
    // The clipboard needs a running QGuiApplication, which the test program has to have created.
    ASSERT_NE(qGuiApp, nullptr);
    gDIB d;
    EXPECT_FALSE(d.PutToClipboard());
    ASSERT_TRUE(d.Create(3, 2, 24));
    {
        gDIBDevice dev(d);
        dev.SetPixel(1, 1, 0x00ABCDEF);
    }
    ASSERT_TRUE(d.PutToClipboard());
    EXPECT_TRUE(gDIB::IsClipboardDIBAvailable());
    gDIB back;
    ASSERT_TRUE(back.GetFromClipboard());
    EXPECT_EQ(back.GetHandle(), d.GetHandle());

    // Only a picture, no bitmap file: converted to a 24-bit block.
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(qRgb(1, 2, 3));
    // Replaces the bitmap put there before, so the next read must take the conversion path.
    QGuiApplication::clipboard()->setImage(img);
    ASSERT_TRUE(gDIB::IsClipboardDIBAvailable());
    ASSERT_TRUE(back.GetFromClipboard());
    EXPECT_EQ(gDIBDevice(back).GetPixel(1, 1), 0x00030201);

    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(gDIB::IsClipboardDIBAvailable());
    EXPECT_FALSE(back.GetFromClipboard());
    EXPECT_TRUE(back.HasBlock()) << "nothing obtained leaves the block";
}

}  // namespace

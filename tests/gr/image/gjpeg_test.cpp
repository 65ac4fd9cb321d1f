/*
 * Tests a JPEG codec class built on libjpeg by saving and loading files in temporary directories.
 * Input comes either from the class's own Save or from a small writer that calls libjpeg directly,
 * which gives colour spaces and flaws that Save does not offer; files are also damaged byte by
 * byte. Loaded pictures are 8-bit with a 256-entry table, so checks look at both table and
 * indexes, with tolerances because the format is lossy. Messages shown during a load are captured
 * and compared, and the busy state is checked after success, failure and nested loads.
 */
#include "gr/image/gjpeg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <jpeglib.h>

#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"

using namespace imgtest;
using namespace codectest;

namespace {

using Bytes = std::vector<uint8_t>;
using Texts = std::vector<std::string>;

// A JPEG written straight with the library: components 1 (grey), 3 (RGB)
// or 4 (CMYK); sample(x, y, c) gives each sample. No JFIF segment for
// CMYK, as the library writes it; the JFIF marker is what the content test
// wants, but Load itself does not look for it.
template <class F>
Bytes LibraryJpeg(int w, int h, int components, F sample) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The standard handler ends the process on a fatal library error, which is acceptable for a
    // fixture that writes valid pictures.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and may replace it as it grows, so the pointer and size are
    // final only after jpeg_finish_compress; the caller then releases it with free.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    // The input colour space must be set before jpeg_set_defaults, which chooses the file's colour
    // space from it.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(w) * size_t(components));
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter and the single row
    // buffer can be reused.
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < components; ++k) row[size_t(x * components + k)] = JSAMPLE(sample(x, int(c.next_scanline), k));
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&c, &rp, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buf, buf + size);
    std::free(buf);
    return out;
}

// A 24-bit picture filled by colour(x, y) -> 0x00BBGGRR.
template <class F>
void Fill(gJPEG& j, int w, int h, F colour) {
    // A failed assertion returns from this helper but not from the calling test, which carries on.
    // The device is opened after Create because it works on the block made there.
    ASSERT_TRUE(j.GetDIB().Create(w, h, 24));
    gDIBDevice dev(j.GetDIB());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) dev.SetPixel(x, y, colour(x, y));
}

// Channel 0 is red, 1 green and 2 blue for a 0x00BBGGRR colour: Channel(0xFF0000, 2) is 255.
int Channel(uint32_t c, int k) { return int((c >> (8 * k)) & 0xFF); }

bool LoadBytes(gJPEG& j, const Bytes& file) {
    TempDir dir;
    WriteFile(dir.File("a.jpg"), file);
    return j.Load(dir.File("a.jpg"));
}

TEST(JpegSave, WritesJfifThatLoadsBackAsAnEightBitPicture) {
    TempDir dir;
    gJPEG j;
    // Two flat halves, red and blue, survive quality 75 and quantisation.
    Fill(j, 8, 8, [](int x, int) { return x < 4 ? 0x0000FF : 0xFF0000; });
    ASSERT_TRUE(j.Save(dir.File("a.jpg")));
    Bytes file = ReadFile(dir.File("a.jpg"));
    // The comparison covers 13 bytes, exactly the length the content test further down needs to
    // accept a file.
    const Bytes start = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01};
    ASSERT_GE(file.size(), start.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + ptrdiff_t(start.size())), start);
    EXPECT_TRUE(gJPEG::IsJPEGFile(dir.File("a.jpg")));

    gJPEG back;
    MessageLog log;
    ASSERT_TRUE(back.Load(dir.File("a.jpg")));
    EXPECT_TRUE(log.texts().empty());
    EXPECT_EQ(back.GetSize(), QSize(8, 8));
    // The block starts with a bitmap info header, where the bit count follows three 4-byte fields
    // and one 2-byte field: 4 + 4 + 4 + 2 = 14.
    EXPECT_EQ(back.GetDIB().GetHandle()[14], 8) << "an 8-bit picture";
    EXPECT_EQ(Table(back.GetDIB()).size(), 256u);
    std::vector<int> px = Pixels(back.GetDIB());
    // Pixels 0 and 7 are the two ends of one row, far from the edge in the middle. The margin of
    // 24 allows for both compression loss and the reduction to a palette.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(Channel(uint32_t(px[0]), k), k == 0 ? 255 : 0, 24) << "left, channel " << k;
        EXPECT_NEAR(Channel(uint32_t(px[7]), k), k == 2 ? 255 : 0, 24) << "right, channel " << k;
    }
}

TEST(JpegLoad, QuantisedColoursAndTheRestOfTheTableBlack) {
    gJPEG j;
    ASSERT_TRUE(LoadBytes(j, LibraryJpeg(16, 16, 3, [](int, int, int k) { return k == 1 ? 200 : 40; })));
    std::vector<uint32_t> table = Table(j.GetDIB());
    ASSERT_EQ(table.size(), 256u);
    // A uniform picture quantises to a single colour.
    EXPECT_NEAR(Channel(table[0], 1), 200, 3);
    for (size_t i = 1; i < 256; ++i) EXPECT_EQ(table[i], 0u) << i;
    // The 256 here is 16 x 16 pixels, not the table size: each of them uses index 0.
    EXPECT_EQ(Pixels(j.GetDIB(), true), std::vector<int>(256, 0));
}

// A grey file is not quantised: index i stands for grey level i, so the index itself can be
// compared with the sample. The ramp runs from 0 to 31 * 8 = 248.
TEST(JpegLoad, GreyFilesGetAGreyRamp) {
    gJPEG j;
    ASSERT_TRUE(LoadBytes(j, LibraryJpeg(32, 4, 1, [](int x, int, int) { return x * 8; })));
    std::vector<uint32_t> table = Table(j.GetDIB());
    ASSERT_EQ(table.size(), 256u);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(table[i], i * 0x010101u) << i;
    std::vector<int> idx = Pixels(j.GetDIB(), true);
    EXPECT_NEAR(idx[0], 0, 6);
    EXPECT_NEAR(idx[31], 248, 6);
}

// Each failing load must show exactly one message. The truncated file and the extra bytes are mere
// warnings to libjpeg, which would go on decoding, but Load treats them as failures.
TEST(JpegLoad, FailuresShowTheLibraryText) {
    TempDir dir;
    gJPEG saver;
    Fill(saver, 8, 8, [](int x, int y) { return (x * 32) | (y * 32) << 8; });
    ASSERT_TRUE(saver.Save(dir.File("a.jpg")));
    Bytes good = ReadFile(dir.File("a.jpg"));
    Bytes cut(good.begin(), good.end() - 20);
    Bytes notJpeg = {0x42, 0x4D, 0x00, 0x00, 0x00, 0x00, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00};
    // Bytes between the entropy data and the end marker.
    Bytes extraneous = good;
    // Inserting two bytes before the end places the new bytes ahead of the two-byte end marker,
    // which itself stays intact.
    extraneous.insert(extraneous.end() - 2, {0x01, 0x02, 0x03, 0x04});
    struct Case {
        const char* what;
        Bytes file;
        std::string text;
    } cases[] = {
        {"cut by 20 bytes", cut, "Premature end of JPEG file"},
        {"bitmap bytes with a JFIF marker", notJpeg, "Not a JPEG file: starts with 0x42 0x4d"},
        {"empty", Bytes{}, "Empty input file"},
        {"four components", LibraryJpeg(8, 8, 4, [](int, int, int k) { return k * 60; }),
         "Unsupported color conversion request"},
        {"a warning ends the load", extraneous, "Corrupt JPEG data: "},
    };
    for (const Case& c : cases) {
        MessageLog log;
        gJPEG j;
        EXPECT_FALSE(LoadBytes(j, c.file)) << c.what;
        ASSERT_EQ(log.texts().size(), 1u) << c.what;
        // The count of extraneous bytes depends on how far the library
        // read ahead, so that text is compared up to it.
        EXPECT_EQ(log.texts()[0].substr(0, c.text.size()), c.text) << c.what;
        // A load that fails part way must release the object, or it would refuse the next one.
        EXPECT_FALSE(j.IsBusy());
    }
}

TEST(JpegLoad, OversizedHeaderIsRefusedBeforeDecoding) {
    // A valid stream whose frame header claims 65000 x 65000.
    Bytes file = LibraryJpeg(8, 8, 3, [](int, int, int) { return 128; });
    // Finds the baseline frame header and overwrites height and width, which follow the marker, a
    // two-byte length and one precision byte, hence offsets 5 to 8. 0xFDE8 is 65000. The bound i +
    // 8 keeps the last write inside the file.
    for (size_t i = 0; i + 8 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = 0xFD;
            file[i + 6] = 0xE8;
            file[i + 7] = 0xFD;
            file[i + 8] = 0xE8;
            break;
        }
    MessageLog log;
    gJPEG j;
    EXPECT_FALSE(LoadBytes(j, file));
    // The refusal must come before the picture's block is allocated, so the object still has none.
    EXPECT_FALSE(j.GetDIB().HasBlock());
}

// The progress callback runs in the middle of a load: a second load of the
// same object is refused, a load of another object works.
gJPEG* g_outer = nullptr;
std::string g_path;
std::vector<int> g_nested;
// A plain function is registered as the callback, so it finds its data in globals. The work is
// done once, while g_nested is empty; later calls, including those during the inner loads, just
// return. The result 0 lets the outer load run on to success.
int NestedLoad(int) {
    if (g_outer && g_nested.empty()) {
        g_nested.push_back(g_outer->Load(g_path) ? 1 : 0);
        gJPEG other;
        g_nested.push_back(other.Load(g_path) ? 1 : 0);
        g_nested.push_back(other.GetSize() == QSize(4, 4) ? 1 : 0);
    }
    return 0;
}

TEST(JpegLoad, BusyObjectRefusesAndOthersNest) {
    TempDir dir;
    gJPEG saver;
    Fill(saver, 4, 4, [](int, int) { return 0x808080; });
    ASSERT_TRUE(saver.Save(dir.File("a.jpg")));
    g_path = dir.File("a.jpg");
    // The callback acts on an empty list, so the list has to be cleared before the load starts.
    g_nested.clear();
    gJPEG j;
    g_outer = &j;
    j.SetProgressCallback(&NestedLoad);
    EXPECT_TRUE(j.Load(g_path));
    // The pointer refers to a local object and must not outlive it. The callback stays registered
    // for the last load below but now does nothing.
    g_outer = nullptr;
    EXPECT_EQ(g_nested, (std::vector<int>{0, 1, 1}));
    EXPECT_FALSE(j.IsBusy());
    EXPECT_TRUE(j.Load(g_path)) << "usable again afterwards";
}

// The version's minor byte is at index 12, so 13 bytes are enough to decide and 12 are not. Major
// 1 with minor 0 to 2 is accepted.
TEST(JpegContentTest, OnlyJfifVersionOneUpToTwo) {
    auto head = [](uint8_t major, uint8_t minor, const char* id = "JFIF") {
        Bytes h = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]),
                   0x00, major, minor, 0x00, 0x00, 0x00};
        return h;
    };
    const Bytes v101 = head(1, 1);
    struct Case {
        const char* what;
        Bytes h;
        bool jpeg;
    } cases[] = {
        {"1.01", head(1, 1), true},
        {"1.02", head(1, 2), true},
        {"1.00", head(1, 0), true},
        {"1.03", head(1, 3), false},
        {"2.01", head(2, 1), false},
        {"Exif first", head(1, 1, "Exif"), false},
        {"13 bytes", Bytes(v101.begin(), v101.begin() + 13), true},
        {"12 bytes", Bytes(v101.begin(), v101.begin() + 12), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteFile(dir.File("t"), c.h);
        EXPECT_EQ(gJPEG::IsJPEGFile(dir.File("t")), c.jpeg) << c.what;
    }
    EXPECT_FALSE(gJPEG::IsJPEGFile(dir.File("missing")));
}

TEST(JpegSave, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir.File("a.jpg");
    WriteFile(target, {'o', 'l', 'd'});
    gJPEG j;
    // The scrambled colours compress badly, so the file outgrows the limit of 2000 bytes and the
    // write fails midway.
    Fill(j, 256, 256, [](int x, int y) { return (x * 7919 + y * 104729) & 0xFFFFFF; });
    {
        MessageLog log;
        FileSizeLimit limit(2000);
        EXPECT_FALSE(j.Save(target));
    }
    // The limit ends with the block above. The old content must still be there, and the directory
    // may hold one entry, so no partly written file is left beside it.
    EXPECT_EQ(ReadFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    gJPEG empty;
    EXPECT_FALSE(empty.Save(target));
    EXPECT_FALSE(j.IsBusy());
}

}  // namespace

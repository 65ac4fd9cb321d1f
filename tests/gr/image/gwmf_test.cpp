/*
 * Checks a metafile codec that loads enhanced and placeable files, plays them into bitmaps and
 * saves the enhanced kind. The inputs are small drawings built record by record, with known
 * colours at known places, so size and picture can be checked by a few pixels. Bitmaps and
 * clipboard data are further ways in, and failed loads must leave the codec without a picture.
 */
#include "gr/image/gwmf.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <filesystem>
#include <vector>

#include "tests/gr/image/codec_fixtures.h"
#include "tests/gr/image/image_test_env.h"
#include "tests/support/metafile_builder.h"

using namespace imgtest;
using namespace codectest;
using mftest::Emf;
using mftest::Wmf;

namespace {

using Bytes = std::vector<uint8_t>;

// 40 x 30 with a red square in its upper left quarter.
Bytes RedSquareEmf() {
    Emf e(0, 0, 40, 30);
    // Creates a red brush, selects it, selects the stock null pen and draws the rectangle. Without
    // the null pen an outline would be drawn around the square.
    e.Rec(39, {1, 0, 0x0000FF, 0}).Rec(37, {1}).Rec(37, {0x80000008}).Rec(43, {0, 0, 20, 15});
    return e.Build();
}

// 2 x 1 inches at 1440 units per inch with a red left half.
Bytes RedHalfWmf() {
    Wmf w(0, 0, 2880, 1440, 1440);
    // Record parameters stand in reverse order, y before x: the window extent is 1440 high and
    // 2880 wide, and the rectangle is given as bottom, right, top, left.
    w.Rec(0x020C, {1440, 2880}).Rec(0x02FC, {0, 0x00FF, 0, 0}).Rec(0x012D, {0}).Rec(0x041B, {1440, 1440, 0, 0});
    return w.Build();
}

// The file is deleted on return, so whatever a test does with m afterwards has to work from
// memory.
bool LoadBytes(gWMF& m, const Bytes& file) {
    TempDir dir;
    WriteFile(dir.File("a.emf"), file);
    return m.Load(dir.File("a.emf"));
}

// Sets alpha to opaque, so the comparisons do not depend on what the bitmap keeps in that byte.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) | 0xFF000000u; }

TEST(WmfCodec, EnhancedMetafileSizeAndPicture) {
    gWMF m;
    m.SetProgressCallback(&RecordProgress);
    ProgressReports().clear();
    ASSERT_TRUE(LoadBytes(m, RedSquareEmf()));
    EXPECT_EQ(ProgressReports(), std::vector<int>{100});
    EXPECT_EQ(m.GetSize(), QSize(40, 30));
    QImage bmp;
    gPalette pal;
    ASSERT_TRUE(m.ToBitmap(bmp, pal));
    EXPECT_EQ(bmp.size(), QSize(40, 30));
    // The square covers 20 x 15, so (5, 5) lies inside it and (30, 25) outside.
    EXPECT_EQ(At(bmp, 5, 5), 0xFFFF0000u);
    EXPECT_EQ(At(bmp, 30, 25), 0xFFFFFFFFu) << "played onto white";
}

TEST(WmfCodec, PlaceableMetafileTakesItsBoxAt96PixelsPerInch) {
    gWMF m;
    ASSERT_TRUE(LoadBytes(m, RedHalfWmf()));
    // 2880 units at 1440 per inch are 2 inches, or 192 pixels at 96 per inch; the height of 1440
    // gives 96. The red half ends at x = 96, between the two points tested below.
    EXPECT_EQ(m.GetSize(), QSize(192, 96));
    QImage bmp;
    gPalette pal;
    ASSERT_TRUE(m.ToBitmap(bmp, pal));
    EXPECT_EQ(At(bmp, 40, 40), 0xFFFF0000u);
    EXPECT_EQ(At(bmp, 150, 40), 0xFFFFFFFFu);
}

TEST(WmfCodec, SaveWritesAnEnhancedMetafileAndKeepsTheOldOneOnFailure) {
    TempDir dir;
    gWMF wmf;
    ASSERT_TRUE(LoadBytes(wmf, RedHalfWmf()));
    ASSERT_TRUE(wmf.Save(dir.File("out.emf")));
    EXPECT_TRUE(gWMF::IsWMFFile(dir.File("out.emf")));
    gWMF back;
    ASSERT_TRUE(back.Load(dir.File("out.emf")));
    // The source was placeable, so saving changes the kind. Size and pixels must come through that
    // change unaltered.
    EXPECT_EQ(back.GetMetafile()->GetKind(), plat::Metafile::Kind::Enhanced);
    EXPECT_EQ(back.GetSize(), QSize(192, 96));
    QImage a, b;
    gPalette pal;
    ASSERT_TRUE(wmf.ToBitmap(a, pal));
    ASSERT_TRUE(back.ToBitmap(b, pal));
    EXPECT_EQ(a, b);

    const std::string target = dir.File("old.emf");
    WriteFile(target, {'o', 'l', 'd'});
    {
        // Held in its own block so that the limit is gone before the old file is read back.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(wmf.Save(target));
    }
    EXPECT_EQ(ReadFile(target), (Bytes{'o', 'l', 'd'}));
    gWMF empty;
    EXPECT_FALSE(empty.Save(target));
}

TEST(WmfCodec, FromBitmapRecordsThePicture) {
    QImage src(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) src.setPixel(x, y, qRgb(x * 40, y * 60, 200));
    gWMF m;
    ASSERT_TRUE(m.FromBitmap(src, nullptr));
    EXPECT_EQ(m.GetSize(), QSize(6, 4));
    QImage back;
    gPalette pal;
    ASSERT_TRUE(m.ToBitmap(back, pal));
    EXPECT_EQ(back, src);
    // A null image fails and also clears what was there; a caller cannot count on the earlier
    // picture after a failure.
    EXPECT_FALSE(m.FromBitmap(QImage(), nullptr));
    EXPECT_EQ(m.GetSize(), QSize(0, 0)) << "the old metafile is gone";
}

TEST(WmfCodec, LoadFailuresAndSizeFallback) {
    Bytes emf = RedSquareEmf();
    // The header still states the full length, now 8 bytes more than the file holds.
    Bytes cut(emf.begin(), emf.end() - 8);  // total size now past the data
    Bytes neither(100, 0);
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {{"total size past the data", cut}, {"neither kind", neither}, {"empty", Bytes{}}};
    for (const Case& c : cases) {
        gWMF m;
        EXPECT_FALSE(LoadBytes(m, c.file)) << c.what;
        EXPECT_EQ(m.GetSize(), QSize(0, 0)) << c.what;
        QImage bmp;
        gPalette pal;
        EXPECT_FALSE(m.ToBitmap(bmp, pal)) << c.what;
    }
    // Bounds that give no picture: the codec's default size.
    gWMF m;
    // Empty bounds do not make the load fail; they only leave the size to the default, unlike the
    // failed loads above.
    ASSERT_TRUE(LoadBytes(m, Emf(0, 0, 0, 0).Build()));
    m.SetDefaultSize(QSize(12, 34));
    EXPECT_EQ(m.GetSize(), QSize(12, 34));
}

TEST(WmfCodec, UnsupportedOperationsAndCopies) {
    gWMF m;
    gPalette pal;
    EXPECT_FALSE(m.PutToClipboard());
    EXPECT_FALSE(m.PaletteToImage(pal));
    EXPECT_FALSE(m.PaletteFromImage(pal));
    std::optional<plat::Metafile> src = plat::Metafile::FromEmf(RedSquareEmf());
    ASSERT_TRUE(src.has_value());
    const plat::Metafile* copy = m.SetMetafile(*src);
    ASSERT_NE(copy, nullptr);
    // The codec keeps its own copy, so the pointer it returns must not be that of the source.
    EXPECT_NE(copy, &*src);
    EXPECT_EQ(m.GetSize(), QSize(40, 30));
}

// The content test wants 100 bytes whichever signature is present. A valid placeable file below
// that is refused, and passes once padded with zeros. An enhanced file cut to 100 bytes passes
// although its records are missing, so acceptance does not promise that a load succeeds.
TEST(WmfContentTest, ExactlyOneHundredBytesAndEitherSignature) {
    TempDir dir;
    Bytes emf = RedSquareEmf();
    Bytes small = RedHalfWmf();
    ASSERT_LT(small.size(), 100u);
    Bytes wmf = small;
    wmf.resize(100, 0);
    struct Case {
        const char* what;
        Bytes file;
        bool accepted;
    } cases[] = {
        {"enhanced", emf, true},
        {"placeable", wmf, true},
        {"placeable, shorter than 100 bytes", small, false},
        {"enhanced, 100 bytes", Bytes(emf.begin(), emf.begin() + 100), true},
        {"enhanced, 99 bytes", Bytes(emf.begin(), emf.begin() + 99), false},
        {"zeros", Bytes(200, 0), false},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("t"), c.file);
        EXPECT_EQ(gWMF::IsWMFFile(dir.File("t")), c.accepted) << c.what;
    }
    EXPECT_FALSE(gWMF::IsWMFFile(dir.File("missing")));
}

TEST(WmfClipboard, TakesAnEnhancedMetafile) {
    QClipboard* cb = QGuiApplication::clipboard();
    ASSERT_NE(cb, nullptr);
    // The clipboard is shared by the process, so it is emptied before the check for absence and
    // again at the end.
    cb->clear();
    EXPECT_FALSE(gWMF::IsClipboardEMFAvailable());
    gWMF m;
    EXPECT_FALSE(m.GetFromClipboard());
    Bytes emf = RedSquareEmf();
    auto* data = new QMimeData;
    data->setData("image/x-emf", QByteArray(reinterpret_cast<const char*>(emf.data()), qsizetype(emf.size())));
    // The clipboard takes ownership of data, which must not be deleted here.
    cb->setMimeData(data);
    if (!gWMF::IsClipboardEMFAvailable()) GTEST_SKIP() << "this platform keeps no clipboard";
    ASSERT_TRUE(m.GetFromClipboard());
    EXPECT_EQ(m.GetSize(), QSize(40, 30));
    cb->clear();
}

}  // namespace

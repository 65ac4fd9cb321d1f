/*
 * Checks the table that maps names to image filters and picks the codec for a file or for the
 * clipboard. Filters are asked in the table's walk order, by hash bucket and then by place in the
 * chain, and the first to accept makes the raster. Probe filters with fixed answers log each
 * question in a shared list, which shows who was asked and when the search stopped. The later
 * tests register the standard filters and offer them small hand-made files. The table is shared by
 * the whole program, so the fixture empties it before and after each test.
 */
#include "gr/image/gfilter.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>
#include <vector>

#include "gr/image/gdib.h"
#include "gr/image/gimage.h"
#include "gr/image/gppt.h"
#include "tests/gr/image/image_test_env.h"
#include "tests/platform/compound_builder.h"

using namespace imgtest;

namespace {

// The names of the probes in the order they were asked, for files and clipboard alike. Tests clear
// it just before the calls they measure.
std::vector<std::string> g_asked;
// Emptying the table destroys probes too, so a test has to zero this before it counts.
int g_destroyed = 0;

// Records every content and clipboard test it is asked.
class ProbeFilter : public gRasterFilter {
public:
    // The name is only what the probe writes to the log and may differ from the one it is
    // registered under. The tag goes into each raster it makes, so a test can tell which filter
    // was chosen.
    ProbeFilter(std::string name, bool acceptsFiles, bool clipboard, uint32_t tag = 0)
        : name_(std::move(name)), accepts_(acceptsFiles), clipboard_(clipboard), tag_(tag) {}
    ~ProbeFilter() override { ++g_destroyed; }
    std::unique_ptr<gRaster> CreateRaster() override { return std::make_unique<StubRaster>(tag_); }
    bool IsFormatFile(const std::string&) override {
        g_asked.push_back(name_);
        return accepts_;
    }
    bool IsClipboardFormatAvailable() override {
        g_asked.push_back(name_);
        return clipboard_;
    }

private:
    std::string name_;
    bool accepts_, clipboard_;
    uint32_t tag_;
};

class FilterTable : public ::testing::Test {
protected:
    // Also emptied at the start, so filters registered earlier by other code can't change the walk
    // order.
    void SetUp() override { Empty(); }
    void TearDown() override { Empty(); }
    static void Empty() {
        std::vector<std::string> names;
        // The names are copied out first, so the table isn't changed while it is being walked.
        GetFilterNames(names);
        for (const auto& n : names) UnregisterFilter(n);
    }
    static void RegisterStandard() { RegisterStandardFilters(); }
    static std::vector<std::string> Names() {
        // The leftover entry shows that GetFilterNames replaces the vector's contents: if it
        // appended, each expected list would fail.
        std::vector<std::string> n{"stale"};
        GetFilterNames(n);
        return n;
    }
};

// The expected values fit a running 32-bit hash, h = h * 33 + byte, taken modulo 17. "GIF" gives
// 71 * 1089 + 73 * 33 + 70 = 79798 = 17 * 4694, so bucket 0. These numbers fix the walk order, and
// with it which filter gets a file first.
TEST(FilterBuckets, HashOfSignedBytesModulo17) {
    struct Case {
        const char* name;
        uint32_t bucket;
    } cases[] = {
        {"GIF", 0}, {"PNG", 5}, {"JPEG", 8}, {"DIB", 10}, {"TARGA", 10}, {"WMF", 12}, {"PPT", 16}, {"", 0},
        // Bytes above 0x7F count as negative: unsigned bytes would give 10, 0 and 8.
        {"\xE9t\xE9", 9}, {"\xFF\xFF\xFF\xFF", 1}, {"\xE9\xE9\xE9\xE9\xE9\xE9\xE9", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(gFilterTable::BucketOf(c.name), c.bucket) << c.name;
}

TEST_F(FilterTable, StandardFiltersAreWalkedInTheFixedOrder) {
    RegisterStandard();
    // The order follows the buckets 0, 5, 8, 10, 10, 12 and 16. TARGA and DIB share bucket 10,
    // where the one registered later stands in front.
    EXPECT_EQ(Names(), (std::vector<std::string>{"GIF", "PNG", "JPEG", "TARGA", "DIB", "WMF", "PPT"}));
    for (const char* n : {"DIB", "WMF", "JPEG", "GIF", "PNG", "TARGA", "PPT"}) EXPECT_TRUE(HasFilter(n)) << n;
    EXPECT_FALSE(HasFilter("png")) << "names are compared exactly";
}

TEST_F(FilterTable, ReRegisteringReplacesInPlaceAndDeletesTheOld) {
    RegisterFilter("DIB", std::make_unique<ProbeFilter>("DIB", false, false));
    RegisterFilter("TARGA", std::make_unique<ProbeFilter>("TARGA", false, false));
    RegisterFilter("PNG", std::make_unique<ProbeFilter>("PNG1", false, false));
    EXPECT_EQ(Names(), (std::vector<std::string>{"PNG", "TARGA", "DIB"})) << "a new name goes to the head of its chain";
    g_destroyed = 0;
    // DIB keeps its place behind TARGA, although a new name would go to the head of the chain.
    // Replacing a filter therefore never changes which one is asked first.
    RegisterFilter("DIB", std::make_unique<ProbeFilter>("DIB2", true, false, 2));
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"PNG", "TARGA", "DIB"}));
    // Tag 2 belongs to the replacement, so the name now leads to the new filter.
    std::unique_ptr<gRaster> r = CreateRasterByName("DIB");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetTag(), 2u);
    // Removing a filter destroys it as well; a second removal finds nothing and returns false.
    EXPECT_TRUE(UnregisterFilter("TARGA"));
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_FALSE(UnregisterFilter("TARGA"));
    EXPECT_FALSE(CreateRasterByName("TARGA"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"PNG", "DIB"}));
}

TEST_F(FilterTable, FirstAcceptingFilterMakesTheCodec) {
    TempDir dir;
    WriteFile(dir.File("f"), {1, 2, 3});
    // Registered in the reverse of the walk order. GIF in bucket 0 is asked first and refuses,
    // JPEG in bucket 8 accepts, and DIB in bucket 10 is never reached although it would accept
    // too.
    RegisterFilter("DIB", std::make_unique<ProbeFilter>("DIB", true, false, 10));
    RegisterFilter("JPEG", std::make_unique<ProbeFilter>("JPEG", true, false, 8));
    RegisterFilter("GIF", std::make_unique<ProbeFilter>("GIF", false, false, 0));
    g_asked.clear();
    std::unique_ptr<gRaster> r = CreateRasterForFile(dir.File("f"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetTag(), 8u);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"GIF", "JPEG"})) << "no later filter is asked";
    g_asked.clear();
    // Asks the same two filters again. The log isn't cleared afterwards, so finding just these two
    // names at the end proves that the directory and the absent file were turned away before any
    // filter was asked.
    EXPECT_TRUE(CanReadFile(dir.File("f")));
    // Only existing regular files are offered to the filters.
    EXPECT_FALSE(CreateRasterForFile(dir.path()));
    EXPECT_FALSE(CreateRasterForFile(dir.File("absent")));
    EXPECT_FALSE(CanReadFile(dir.path()));
    EXPECT_EQ(g_asked, (std::vector<std::string>{"GIF", "JPEG"}));

    Empty();
    RegisterFilter("GIF", std::make_unique<ProbeFilter>("GIF", false, false));
    EXPECT_FALSE(CreateRasterForFile(dir.File("f")));
    EXPECT_FALSE(CanReadFile(dir.File("f")));
}

TEST_F(FilterTable, ClipboardPicksTheFirstFilterInWalkOrder) {
    // WMF is registered first, yet DIB wins: bucket 10 is walked before bucket 12.
    RegisterFilter("WMF", std::make_unique<ProbeFilter>("WMF", false, true, 12));
    RegisterFilter("DIB", std::make_unique<ProbeFilter>("DIB", false, true, 10));
    std::unique_ptr<gRaster> r = CreateRasterFromClipboard();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->GetTag(), 10u);
    EXPECT_TRUE(IsClipboardImageAvailable());
    Empty();
    RegisterFilter("WMF", std::make_unique<ProbeFilter>("WMF", false, false));
    EXPECT_FALSE(IsClipboardImageAvailable());
    EXPECT_FALSE(CreateRasterFromClipboard());
}

TEST_F(FilterTable, BitmapOnTheClipboardGivesTheBitmapCodec) {
    // The Qt clipboard exists only with a running QGuiApplication.
    ASSERT_NE(qGuiApp, nullptr);
    RegisterStandard();
    // Offers a bitmap and a metafile together, so the walk order has to decide. The clipboard
    // takes ownership of the object, so it isn't deleted here.
    auto* data = new QMimeData;
    data->setImageData(QImage(2, 2, QImage::Format_RGB32));
    data->setData("image/x-emf", QByteArray(100, '\0'));
    QGuiApplication::clipboard()->setMimeData(data);
    std::unique_ptr<gRaster> r = CreateRasterFromClipboard();
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gDIB");
    // The clipboard outlives the test, so its contents are removed for the tests that follow.
    QGuiApplication::clipboard()->clear();
}

TEST_F(FilterTable, ContentDecidesNotTheName) {
    RegisterStandard();
    TempDir dir;
    WriteFile(dir.File("picture.png"), BitmapFile(InfoHeader(1, 1, 24)));
    std::unique_ptr<gRaster> r = CreateRasterForFile(dir.File("picture.png"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gDIB");
    // The signature is matched by case: lower-case "bm" is no bitmap, whatever the extension says.
    WriteFile(dir.File("plain.bmp"), {'b', 'm', 0, 0});
    EXPECT_FALSE(CreateRasterForFile(dir.File("plain.bmp")));
}

// Global because the message callback is a plain function and has no object to store the texts in.
std::vector<std::string> g_messages;
void Capture(const std::string& text) { g_messages.push_back(text); }

TEST_F(FilterTable, OrderDecidesBetweenTestsThatAcceptTheSameFile) {
    RegisterStandard();
    TempDir dir;
    // "BM" and a JFIF identifier: the JPEG test is asked before the bitmap's.
    std::vector<uint8_t> both = {0x42, 0x4D, 0, 0, 0, 0, 0x4A, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 0};
    WriteFile(dir.File("a"), both);
    std::unique_ptr<gRaster> r = CreateRasterForFile(dir.File("a"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gJPEG");
    gImageMessageCallback old = SetImageMessageCallback(&Capture);
    g_messages.clear();
    // Recognising a file asks for less than loading it: the JFIF identifier at offset 6 was enough
    // to choose this codec, but the decoder also checks the first two bytes and finds "BM".
    EXPECT_FALSE(r->Load(dir.File("a")));
    SetImageMessageCallback(old);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Not a JPEG file: starts with 0x42 0x4d"});
    both[12] = 3;  // a JFIF minor version the JPEG test refuses
    WriteFile(dir.File("b"), both);
    // With JPEG refusing, the walk goes on from bucket 8 to bucket 10, where "BM" alone is enough
    // for the bitmap test.
    r = CreateRasterForFile(dir.File("b"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gDIB");

    const uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The eight signature bytes are the whole file, so recognition needs no more than those.
    WriteFile(dir.File("photo.bmp"), std::vector<uint8_t>(png, png + 8));
    r = CreateRasterForFile(dir.File("photo.bmp"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gPNG");

    // An uncompressed TARGA file is of no format.
    std::vector<uint8_t> tga(18 + 3, 0);
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    tga[17] = 32;
    WriteFile(dir.File("plain.tga"), tga);
    EXPECT_FALSE(CanReadFile(dir.File("plain.tga")));
    // Type 10 is run-length encoded true colour. Only this byte changes, so it alone decides
    // whether the file is accepted.
    tga[2] = 10;
    WriteFile(dir.File("rle.tga"), tga);
    r = CreateRasterForFile(dir.File("rle.tga"));
    ASSERT_TRUE(r);
    EXPECT_STREQ(r->GetRuntimeClassName(), "gTARGA");
}

TEST_F(FilterTable, PresentationsAreRecognisedByTheirStreams) {
    RegisterStandard();
    TempDir dir;
    using namespace cfbtest;
    for (const char* stream : {"PowerPoint Document", "PP40"}) {
        // A minimal compound file with a root entry and one stream, whose name is all that marks
        // it as a presentation.
        WriteFile(dir.File("deck"), Build({{"Root Entry", kRoot, kNone, kNone, 1}, {stream, kStream}}));
        EXPECT_TRUE(gPPT::IsPPTFile(dir.File("deck"))) << stream;
        EXPECT_TRUE(CanReadFile(dir.File("deck"))) << stream;
        auto r = CreateRasterForFile(dir.File("deck"));
        ASSERT_TRUE(r) << stream;
        EXPECT_STREQ(r->GetRuntimeClassName(), "gPPT");
        // A single picture (a received one, say) never starts the converter.
        EXPECT_FALSE(CreatePictureRasterForFile(dir.File("deck"))) << stream;
        // Loading through gImage refuses the file as well, so a presentation can't get in by that
        // way either.
        gImage image;
        EXPECT_FALSE(image.LoadFile(dir.File("deck"), nullptr)) << stream;
    }
    // The same container with another stream name: being a compound file isn't enough.
    WriteFile(dir.File("doc"), Build({{"Root Entry", kRoot, kNone, kNone, 1}, {"WordDocument", kStream}}));
    EXPECT_FALSE(gPPT::IsPPTFile(dir.File("doc")));
    EXPECT_FALSE(CanReadFile(dir.File("doc")));
}

}  // namespace

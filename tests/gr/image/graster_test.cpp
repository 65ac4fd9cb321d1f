/*
 * Checks the raster base class through a stub, along with the process-wide message callback. Both
 * kinds of callback are plain function pointers without a context argument, so what they receive
 * goes into globals that must be cleared before use.
 */
#include "gr/image/graster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gr/image/image_test_env.h"

using imgtest::StubRaster;

namespace {

std::vector<int> g_reported;
// Returns twice its input, so a test can tell the callback's answer from the percentage that was
// reported.
int Record(int percent) {
    g_reported.push_back(percent);
    return percent * 2;
}

// The first row of ten in the band 10 to 75 gives 10 + 65 / 10 = 16.5, reported as 16. A reversed
// band is swapped: 90 to 10 gives 10 + 80 / 4 = 30. Row -1 or zero rows report the top of the
// band, and limits outside 0 to 100 are clipped.
TEST(RowProgress, PercentOfRowsAndPasses) {
    struct Case {
        int row, rows, pass, passes, low, high, expected;
    } cases[] = {
        {9, 10, 0, 1, 10, 75, 75},  {0, 10, 0, 1, 10, 75, 16}, {5, 5, 0, 1, 0, 100, 100},
        {0, 4, 0, 1, 90, 10, 30},   {-1, 4, 0, 1, 0, 100, 100}, {0, 0, 0, 0, 0, 100, 100},
        {1, 4, 2, 3, -20, 250, 50}, {3, 4, 2, 3, 0, 100, 100},  {0, 10, 0, 1, 50, 50, 50},
        // Rows of a tall picture times a wide band must not overflow.
        {1999999, 2000000, 6, 7, 0, 100, 100},
    };
    for (const Case& c : cases) {
        StubRaster r;
        g_reported.clear();
        r.SetProgressCallback(&Record);
        int back = r.ReportRowProgress(c.row, c.rows, c.pass, c.passes, c.low, c.high);
        ASSERT_EQ(g_reported.size(), 1u);
        EXPECT_EQ(g_reported[0], c.expected) << c.row << "/" << c.rows << " pass " << c.pass << "/" << c.passes;
        EXPECT_EQ(back, c.expected * 2) << "the callback's answer is handed back";
    }
}

TEST(RowProgress, NoCallbackReportsNothing) {
    StubRaster r;
    EXPECT_EQ(r.ReportProgress(40), 0);
    EXPECT_EQ(r.ReportRowProgress(0, 1, 0, 1, 0, 100), 0);
}

TEST(RasterFields, TagDefaultSizeAndPage) {
    StubRaster r;
    EXPECT_EQ(r.GetTag(), 0u);
    EXPECT_EQ(r.GetDefaultSize(), QSize(0, 0));
    r.SetTag(0xDEADBEEF);
    r.SetDefaultSize(QSize(30, 40));
    EXPECT_EQ(r.GetTag(), 0xDEADBEEFu);
    EXPECT_EQ(r.GetDefaultSize(), QSize(30, 40));
    EXPECT_FALSE(r.GetFromClipboard());
    EXPECT_FALSE(r.PutToClipboard());
    EXPECT_STREQ(r.GetRuntimeClassName(), "gRaster");
}

std::vector<std::string> g_messages;
void Capture(const std::string& text) { g_messages.push_back(text); }

TEST(ImageMessages, CallbackIsReplaceableAndSilenceable) {
    // The callback is global, so the original is kept and put back at the end. The setter returns
    // the previous one, and null turns messages off.
    gImageMessageCallback original = GetImageMessageCallback();
    EXPECT_EQ(original, &DefaultImageMessage);
    EXPECT_EQ(SetImageMessageCallback(&Capture), original);
    g_messages.clear();
    ShowImageMessage("first");
    EXPECT_EQ(SetImageMessageCallback(nullptr), &Capture);
    ShowImageMessage("silenced");
    SetImageMessageCallback(original);
    EXPECT_EQ(g_messages, std::vector<std::string>{"first"});
}

}  // namespace

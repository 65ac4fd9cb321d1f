// The string table and the framework's %1/%2 replacement.
#include "foundation/apptexts.h"

#include <gtest/gtest.h>

namespace {

TEST(AppTexts, FrameworkTexts) {
    EXPECT_EQ(LoadAppString(61712), "Please enter an integer.");
    EXPECT_EQ(LoadAppString(61714), "Please enter an integer between %1 and %2.");
    EXPECT_STREQ(FindAppString(61712), "Please enter an integer.");
}

TEST(AppTexts, MissingIdsAreEmpty) {
    EXPECT_EQ(LoadAppString(0), "");
    EXPECT_EQ(LoadAppString(-1), "");
    EXPECT_EQ(LoadAppString(61713), "");
    EXPECT_EQ(LoadAppString(99999), "");
    EXPECT_EQ(FindAppString(61713), nullptr);
}

TEST(AppTexts, TableIsSortedAndInTheKnownRanges) {
    ASSERT_GT(AppStringCount(), 0);
    for (int i = 0; i < AppStringCount(); ++i) {
        int id = AppStringIdAt(i);
        if (i > 0) {
            EXPECT_LT(AppStringIdAt(i - 1), id);
        }
        EXPECT_TRUE((id >= 10000 && id <= 10148) || (id >= 15000 && id <= 15046) || id == 61712 || id == 61714)
            << id;
        EXPECT_NE(FindAppString(id), nullptr) << id;
    }
    EXPECT_EQ(AppStringIdAt(-1), 0);
    EXPECT_EQ(AppStringIdAt(AppStringCount()), 0);
}

TEST(AppTexts, Placeholders) {
    EXPECT_EQ(FormatAppString(61714, {"1", "100"}), "Please enter an integer between 1 and 100.");
    EXPECT_EQ(FormatAppText("%2 before %1", {"a", "b"}), "b before a");
    // Words are not searched again; unknown placeholders and other % stay.
    EXPECT_EQ(FormatAppText("%1 %2 %3 100%", {"%2", "x"}), "%2 x %3 100%");
    EXPECT_EQ(FormatAppText("end %", {}), "end %");
    EXPECT_EQ(FormatAppText("%0 %1", {"w"}), "%0 w");
    EXPECT_EQ(FormatAppString(61713, {"x"}), "");
}

}  // namespace

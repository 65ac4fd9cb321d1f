/*
 * Drives the font dialog through its own widgets against a private gConfig. Each dialog takes its
 * starting values from that state. OK writes them back, while a refused size or a cancel must
 * leave the state as it was. Fonts are held as negative pixel heights but shown as points, so the
 * checks go through PointsToPixels, whose rounding the last test pins down.
 */
#include "app/cktfontdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "tests/app/app_environment.h"
#include "widgets/wgattribute.h"

namespace {

class FontDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This comes before any dialog exists, so that a message box lands in the log instead of
        // waiting for an answer.
        ktest::AnswerMessages(messages_);
        config_.SetFontIndex(1);
        config_.SetFontHeight(PointsToPixels(13));
        config_.SetItalic(1);
    }
    void TearDown() override { RemoveAppHooks(); }

    gConfig config_;
    ktest::MessageLog messages_;
};

TEST_F(FontDlgTest, StartShowsTheTextToolsFont) {
    CKTFontDlg dlg(nullptr, &config_);
    dlg.Create();
    ASSERT_EQ(dlg.GetFaceList()->count(), config_.GetFontCount());
    EXPECT_EQ(dlg.GetFaceList()->currentRow(), 1);
    EXPECT_EQ(dlg.GetFaceText().toStdString(), config_.GetFontName(1));
    ASSERT_EQ(dlg.GetSizeList()->count(), 16);
    EXPECT_EQ(dlg.GetSizeList()->item(0)->text(), "8");
    EXPECT_EQ(dlg.GetSizeList()->item(15)->text(), "72");
    // 13 points is not in the list: it is the size text all the same.
    EXPECT_EQ(dlg.GetSizeEdit()->text(), "13");
    // Row -1 means that nothing is selected: the list must not snap to 12 or 14.
    EXPECT_EQ(dlg.GetSizeList()->currentRow(), -1);
    EXPECT_FALSE(dlg.GetBoldBox()->isChecked());
    EXPECT_TRUE(dlg.GetItalicBox()->isChecked());
    EXPECT_EQ(dlg.GetPreview()->GetKind(), wgAttribute::kFont);
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
}

TEST_F(FontDlgTest, ASizeThatIsNoWholeNumberDisablesOkAndIsRefused) {
    CKTFontDlg dlg(nullptr, &config_);
    dlg.Create();
    // A fraction, an empty text and two numbers with a space between them must fail as plainly as
    // letters do.
    for (const char* text : {"abc", "12.5", "", "1 2"}) {
        dlg.GetSizeEdit()->setText(text);
        EXPECT_FALSE(dlg.GetOkButton()->isEnabled()) << text;
    }
    dlg.GetSizeEdit()->setText("14");
    EXPECT_TRUE(dlg.GetOkButton()->isEnabled());
    QFont sample = dlg.GetPreview()->SampleFont();
    // The stored height is negative and QFont wants a positive size, so 14 points is held as -19
    // and drawn at 19.
    EXPECT_EQ(sample.pixelSize(), -PointsToPixels(14));

    // OK reached another way still checks the text.
    dlg.GetSizeEdit()->setText("abc");
    // Calling accept() directly passes by the disabled button. The refusal must show one message,
    // keep the dialog open and leave the 13 point height alone.
    dlg.accept();
    ASSERT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(messages_.texts[0], "Size must be a number.");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(config_.GetFontHeight(), PointsToPixels(13));
}

TEST_F(FontDlgTest, OkWritesTheDrawingStateAndCancelLeavesIt) {
    {
        CKTFontDlg dlg(nullptr, &config_);
        dlg.Create();
        dlg.GetFaceList()->setCurrentRow(2);
        dlg.GetSizeList()->setCurrentRow(5);  // 14
        EXPECT_EQ(dlg.GetSizeEdit()->text(), "14");
        dlg.GetBoldBox()->setChecked(true);
        dlg.GetItalicBox()->setChecked(false);
        dlg.GetOkButton()->click();
        EXPECT_EQ(dlg.result(), IDOK);
    }
    EXPECT_EQ(config_.GetFontIndex(), 2);
    EXPECT_EQ(config_.GetFontHeight(), PointsToPixels(14));
    EXPECT_EQ(config_.GetBold(), 1);
    EXPECT_EQ(config_.GetItalic(), 0);

    // This dialog starts from what the first one wrote, so the values expected after the cancel
    // are 14 points and bold, not those of SetUp.
    CKTFontDlg dlg(nullptr, &config_);
    dlg.Create();
    dlg.GetSizeEdit()->setText("40");
    dlg.GetBoldBox()->setChecked(false);
    static_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->click();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_EQ(config_.GetFontHeight(), PointsToPixels(14));
    EXPECT_EQ(config_.GetBold(), 1);
    EXPECT_TRUE(messages_.texts.empty());
}

TEST(PointSizes, ConvertRoundedAtTheScreensResolution) {
    // 96 dots per inch offscreen.
    struct Case {
        int points, pixels;
    };
    // Points times 96 / 72, rounded: 13 gives 17.33, so -17, and back 12.75, so 13. A negative
    // size gives the same sign as a positive one, and the way back is always positive in these
    // cases.
    for (const Case& c : {Case{8, -11}, Case{13, -17}, Case{14, -19}, Case{72, -96}, Case{-10, -13}}) {
        EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.points;
        EXPECT_EQ(PixelsToPoints(c.pixels), c.points < 0 ? -c.points : c.points) << c.pixels;
    }
}

}  // namespace

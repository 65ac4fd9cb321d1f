/*
 * Tests the tool palette, which edits the drawing state in a gConfig. Tools belong to groups that
 * each remember a colour index and a size: choosing a tool copies its group's memory into the
 * state, and colour picks and width arrows change both. When the state is changed from elsewhere,
 * the sync and preview calls carry it back into buttons, arrows and memory. The fixture swaps the
 * process-wide tool handlers for a counter and puts them back afterwards.
 */
#include "app/cktpalettedlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QToolButton>

#include <array>
#include <cstdlib>

#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gevent.h"
#include "tests/app/app_environment.h"
#include "widgets/wgattribute.h"
#include "widgets/wgbutton.h"

namespace {

// Lets a test see that the palette told the current tool's handler about a change, without running
// a real tool.
class CountingHandler : public gEvent {
public:
    void OnConfigChange() override { ++changes; }
    int changes = 0;
};

// A drawing state of its own, and a counting handler for every tool.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetEvent returns the handler it replaces, which is kept for TearDown. Without the
        // restore, the global manager would point at a handler that died with the fixture.
        for (int id = 0; id < gEventMan::kToolCount; ++id) saved_[id] = gEventMan::Instance().SetEvent(id, &handler_);
    }
    void TearDown() override {
        for (int id = 0; id < gEventMan::kToolCount; ++id) gEventMan::Instance().SetEvent(id, saved_[id]);
    }
    int PushedTools(const CKTPaletteDlg& p) const {
        int n = 0;
        // Each pushed button adds 1, so a result of 1 proves that the expected button is down and
        // that no other one stayed down.
        for (int t = 0; t < CKTPaletteDlg::kToolCount; ++t) n += p.GetToolButton(t)->IsPushed();
        return n;
    }
    int PushedColors(const CKTPaletteDlg& p) const {
        int n = 0;
        for (int i = 0; i < CKTPaletteDlg::kColorCount; ++i) n += p.GetColorButton(i)->IsPushed();
        return n;
    }

    gConfig config_;
    CountingHandler handler_;
    std::array<gEvent*, gEventMan::kToolCount> saved_{};
};

TEST_F(PaletteTest, StartSelectsTheCurrentToolAndColour) {
    // Set before the palette is built, because its constructor reads the starting colour and width
    // from the state.
    config_.SetPaletteIndex(4);
    config_.SetPenWidth(3);
    CKTPaletteDlg palette(nullptr, &config_);
    EXPECT_TRUE(palette.GetToolButton(0)->IsPushed());
    EXPECT_EQ(PushedTools(palette), 1);
    EXPECT_TRUE(palette.GetColorButton(4)->IsPushed());
    EXPECT_EQ(PushedColors(palette), 1);
    EXPECT_EQ(palette.GetColorButton(15)->GetColor(), config_.GetPaletteColor(15).GetColorRef());
    // The eraser group has its own start values, 15 and 6, whatever the state holds; the drawing
    // group takes over 4 and 3.
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kEraserGroup).index, 15);
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kEraserGroup).size, 6);
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kDrawingGroup).index, 4);
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kDrawingGroup).size, 3);
    EXPECT_EQ(palette.GetPreview()->GetKind(), wgAttribute::kLine);
    EXPECT_FALSE(palette.GetToolButton(0)->GetBitmap().isNull());
}

TEST_F(PaletteTest, EachGroupKeepsItsColourAndSize) {
    CKTPaletteDlg palette(nullptr, &config_);
    palette.GetColorButton(4)->click();  // red
    palette.OnVScroll(CKTPaletteDlg::SB_LINEUP);  // 1 -> 3
    ASSERT_EQ(config_.GetPenWidth(), 3);

    // Tool 13 is in the eraser group, so colour 4 and width 3 give way to 15 and 6 without being
    // forgotten.
    palette.GetToolButton(13)->click();
    EXPECT_EQ(config_.GetTool(), 13);
    EXPECT_EQ(config_.GetColorIndex(), 15);
    EXPECT_EQ(config_.GetPenWidth(), 6);
    EXPECT_TRUE(palette.GetColorButton(15)->IsPushed());
    EXPECT_EQ(PushedColors(palette), 1);
    EXPECT_EQ(palette.GetPreview()->GetKind(), wgAttribute::kDot);

    palette.GetToolButton(0)->click();
    EXPECT_EQ(config_.GetColorIndex(), 4);
    EXPECT_EQ(config_.GetPenWidth(), 3);
    EXPECT_TRUE(palette.GetToolButton(0)->IsPushed());
    EXPECT_EQ(PushedTools(palette), 1);

    // The colour pick belongs to the drawing group.
    palette.OnToolClicked(14);
    // Picked under tool 14, colour 9 turns up again at tool 1 but not at tool 13: 14 and 1 share a
    // memory that the eraser does not touch.
    palette.OnColorClicked(9);
    palette.OnToolClicked(13);
    EXPECT_EQ(config_.GetColorIndex(), 15);
    palette.OnToolClicked(1);
    EXPECT_EQ(config_.GetColorIndex(), 9);

    // The text tool keeps its own colour and a negative height.
    palette.OnToolClicked(11);
    EXPECT_EQ(config_.GetColorIndex(), 0);
    EXPECT_LT(config_.GetFontHeight(), 0);
    EXPECT_EQ(palette.GetPreview()->GetKind(), wgAttribute::kFont);
    EXPECT_GT(handler_.changes, 0);
}

TEST_F(PaletteTest, WidthArrowsStepByTwoWithinTheirLimits) {
    struct Case {
        int start, code, clicks, width;
        bool upOn, downOn;
    };
    // Steps of two keep odd widths odd and even ones even. From 1, 24 steps reach 49 and the next
    // would pass 50; from 2 the same 24 reach 50. Downwards, 3 stops at 1 and 6 at 2. The last two
    // columns are the arrow states expected afterwards.
    const Case cases[] = {
        {1, CKTPaletteDlg::SB_LINEUP, 30, 49, false, true},
        {2, CKTPaletteDlg::SB_LINEUP, 30, 50, false, true},
        {47, CKTPaletteDlg::SB_LINEUP, 1, 49, false, true},
        {3, CKTPaletteDlg::SB_LINEDOWN, 5, 1, true, false},
        {6, CKTPaletteDlg::SB_LINEDOWN, 5, 2, true, false},
        {4, CKTPaletteDlg::SB_LINEDOWN, 1, 2, true, false},
        {5, CKTPaletteDlg::SB_LINEUP, 1, 7, true, true},
        {7, CKTPaletteDlg::SB_ENDSCROLL, 3, 7, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " code " << c.code);
        config_.SetPenWidth(c.start);
        CKTPaletteDlg palette(nullptr, &config_);
        for (int i = 0; i < c.clicks; ++i) {
            QToolButton* arrow = c.code == CKTPaletteDlg::SB_LINEUP ? palette.GetUpArrow() : palette.GetDownArrow();
            // Once an arrow is disabled a click does nothing, so the remaining steps go straight
            // to OnVScroll, which must keep the limit by itself. For the first case that is 24
            // clicks and 6 direct calls.
            if (c.code != CKTPaletteDlg::SB_ENDSCROLL && arrow->isEnabled())
                arrow->click();
            else
                palette.OnVScroll(c.code);
        }
        EXPECT_EQ(config_.GetPenWidth(), c.width);
        EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kDrawingGroup).size, c.width);
        EXPECT_EQ(palette.GetUpArrow()->isEnabled(), c.upOn);
        EXPECT_EQ(palette.GetDownArrow()->isEnabled(), c.downOn);
    }
}

TEST_F(PaletteTest, TextArrowsMoveThroughTheSizeTable) {
    struct Case {
        int points, code, result;
    };
    // A size missing from the table moves to its neighbour, so 13 goes to 14 or 12. The ends 8 and
    // 72 hold, and sizes outside come back to the nearest end: 6 up gives 8, 90 down gives 72.
    const Case cases[] = {
        {13, CKTPaletteDlg::SB_LINEUP, 14}, {13, CKTPaletteDlg::SB_LINEDOWN, 12}, {12, CKTPaletteDlg::SB_LINEUP, 14},
        {28, CKTPaletteDlg::SB_LINEUP, 36}, {8, CKTPaletteDlg::SB_LINEDOWN, 8},   {72, CKTPaletteDlg::SB_LINEUP, 72},
        {6, CKTPaletteDlg::SB_LINEUP, 8},   {90, CKTPaletteDlg::SB_LINEDOWN, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " code " << c.code);
        // With the text tool chosen before construction, the arrows act on the font height instead
        // of the pen width.
        config_.SetTool(11);
        config_.SetFontHeight(PointsToPixels(c.points));
        CKTPaletteDlg palette(nullptr, &config_);
        palette.OnVScroll(c.code);
        EXPECT_EQ(config_.GetFontHeight(), PointsToPixels(c.result));
        // Also checks the way back, so that rounding to pixels does not shift the point size and
        // derail the next step.
        EXPECT_EQ(PixelsToPoints(config_.GetFontHeight()), c.result);
    }
    config_.SetFontHeight(PointsToPixels(8));
    CKTPaletteDlg low(nullptr, &config_);
    EXPECT_FALSE(low.GetDownArrow()->isEnabled());
    EXPECT_TRUE(low.GetUpArrow()->isEnabled());
    config_.SetFontHeight(PointsToPixels(72));
    CKTPaletteDlg high(nullptr, &config_);
    EXPECT_TRUE(high.GetDownArrow()->isEnabled());
    EXPECT_FALSE(high.GetUpArrow()->isEnabled());
}

TEST_F(PaletteTest, NeighboursInTheSizeTable) {
    using P = std::pair<int, int>;
    // The pair is the next size below and the next above. At an end the size stands in for the
    // missing neighbour, and outside the table both halves are the nearest end.
    EXPECT_EQ(CKTPaletteDlg::TableNeighbours(8), P(8, 9));
    EXPECT_EQ(CKTPaletteDlg::TableNeighbours(72), P(48, 72));
    EXPECT_EQ(CKTPaletteDlg::TableNeighbours(13), P(12, 14));
    EXPECT_EQ(CKTPaletteDlg::TableNeighbours(3), P(8, 8));
    EXPECT_EQ(CKTPaletteDlg::TableNeighbours(100), P(72, 72));
}

TEST_F(PaletteTest, ButtonsAndPreviewFollowTheDrawingState) {
    CKTPaletteDlg palette(nullptr, &config_);
    // Changed behind the palette's back, so the buttons are stale until the sync call.
    config_.SetTool(5);
    palette.SyncToolButtons();
    EXPECT_TRUE(palette.GetToolButton(5)->IsPushed());
    EXPECT_EQ(PushedTools(palette), 1);

    config_.SetPaletteIndex(9);
    palette.SyncColorButtons();
    EXPECT_TRUE(palette.GetColorButton(9)->IsPushed());
    EXPECT_EQ(PushedColors(palette), 1);
    // The sync also stores the colour in the group's memory; otherwise the next change of tool
    // would bring back the old one.
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kDrawingGroup).index, 9);

    // A filled shape shows a colour only; the arrows go off.
    palette.UpdatePreview();
    EXPECT_EQ(palette.GetPreview()->GetKind(), wgAttribute::kColor);
    EXPECT_FALSE(palette.GetUpArrow()->isEnabled());
    EXPECT_FALSE(palette.GetDownArrow()->isEnabled());

    config_.SetTool(0);
    config_.SetPenWidth(9);
    palette.UpdatePreview();
    // The preview update takes in the new width too, so an outside change survives a switch to
    // another group and back.
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kDrawingGroup).size, 9);
    EXPECT_TRUE(palette.GetUpArrow()->isEnabled());

    // The font commands change the state and ask for a new preview.
    config_.SetTool(11);
    config_.SetFontHeight(-20);
    palette.UpdatePreview();
    // The memory keeps the size without its sign: a height of -20 is remembered as 20.
    EXPECT_EQ(palette.GetGroupMemory(CKTPaletteDlg::kTextGroup).size, 20);

    palette.GetToolButton(2)->click();
    EXPECT_EQ(config_.GetTool(), 2);
    // Leaving the text tool brings back the drawing group's 9, not the colour in use for text.
    EXPECT_EQ(config_.GetColorIndex(), 9);
}

TEST_F(PaletteTest, EnterAndEscapeLeaveItOpenAndClosingHides) {
    CKTPaletteDlg palette(nullptr, &config_);
    palette.Create();
    ASSERT_TRUE(palette.isVisible());
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent straight to the palette and handled before the call returns, so visibility can be
        // checked at once. A plain QDialog would close on Escape.
        QCoreApplication::sendEvent(&palette, &press);
        EXPECT_TRUE(palette.isVisible()) << key;
    }
    // Closing must hide the palette and not destroy it, since the same object is shown again
    // below.
    palette.close();
    EXPECT_FALSE(palette.isVisible());
    palette.show();
    EXPECT_TRUE(palette.isVisible());
}

}  // namespace

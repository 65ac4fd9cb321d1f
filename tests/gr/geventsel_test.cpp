// The selection tool: rubber-band selections for Copy and Cut, pasted
// images that float, move and drop, and the tracker's limits.
#include "gr/inc/geventsel.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "platform/clipboard/clipboard.h"

namespace {

// Drives the selection tool with simulated presses, drags and cancels, then compares its tracker
// rectangle, the frame's pixels and the screen with the expected ones. The frame starts with a
// known pattern, so a changed or misplaced pixel shows. Images that land in the frame are reported
// through OnDrop, which keeps their count and last position in globals; SetUp clears the count and
// installs the hook, and TearDown puts the old one back.
int g_drops = 0;
QPoint g_dropPoint;
void OnDrop(const gImage&, const QPoint& p) {
    ++g_drops;
    g_dropPoint = p;
}

class SelectionTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // A patterned frame, so every copied pixel can be told apart.
        picture.SelectFrame(picture.GetCurrentFrame(), nullptr)->CopyBitmap(Patterned(kWidth, kHeight));
        Repaint();
        g_drops = 0;
        savedHook_ = SetSelectionDropHook(OnDrop);
        Use(16);
    }
    void TearDown() override {
        // Leaves the tool while the hook is still installed, since a tool change drops an image
        // that still floats.
        Use(14);
        SetSelectionDropHook(savedHook_);
        BoardTest::TearDown();
    }
    // Valid only while the selection tool is in use; after a change to another tool the cast would
    // be wrong.
    gEventSel& Sel() { return static_cast<gEventSel&>(Tool()); }
    // Refills one member image, so a second call overwrites the stamp that the first reference
    // shows.
    const gImage& Stamp(int w, int h) {
        stamp_.CopyBitmap(Plain(w, h, qRgb(0, 200, 0)));
        return stamp_;
    }
    gImage stamp_;

    gSelectionDropHook savedHook_ = nullptr;
};

TEST_F(SelectionTest, RubberBandSelectsACopyInAnyDirection) {
    struct Case {
        QPoint from, to;
        QRect want;
    } cases[] = {
        {{20, 30}, {60, 70}, QRect(20, 30, 40, 40)},
        {{60, 70}, {20, 30}, QRect(20, 30, 40, 40)},
        {{50, 50}, {53, 52}, QRect(50, 50, 16, 16)},  // a few pixels: the minimum
        {{50, 50}, {47, 48}, QRect(34, 34, 16, 16)},
    };
    // The far edge is exclusive: 20 to 60 gives 40 pixels. A side shorter than 16 grows to 16 away
    // from the press point, so the last case, dragged up and left from 50, starts at 50 - 16 = 34.
    for (const Case& c : cases) {
        Drag(c.from, c.to);
        ASSERT_TRUE(Sel().HasSelection());
        EXPECT_EQ(Sel().GetTrackerRect(), c.want);
        EXPECT_TRUE(Sel().IsGrabbed());
        gImage* copy = Sel().GetSelection(false);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetBitmap(), Patterned(kWidth, kHeight).copy(c.want));
        EXPECT_EQ(Frame(), Patterned(kWidth, kHeight)) << "the frame keeps its pixels";
        EXPECT_FALSE(Sel().IsTracking());
    }
    // The dotted outline shows, and a repaint gives the same screen.
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
}

TEST_F(SelectionTest, PressWithoutMovementSelectsNothing) {
    Drag({20, 30}, {60, 70});
    Click(QPoint(100, 100));
    EXPECT_FALSE(Sel().HasSelection());
    EXPECT_EQ(Sel().GetSelection(false), nullptr);
}

TEST_F(SelectionTest, RubberBandSelectionCannotBeMoved) {
    Drag({20, 20}, {80, 80});
    EXPECT_FALSE(Sel().IsOverSelection(QPoint(50, 50)));
    // The width of 20 stays, while the height of 10 is raised to 16: the minimum holds for each
    // side alone.
    Drag({50, 50}, {70, 60});
    EXPECT_EQ(Sel().GetTrackerRect(), QRect(50, 50, 20, 16)) << "a new band";
}

TEST_F(SelectionTest, CopyAndCutGoToTheClipboard) {
    Drag({10, 10}, {40, 30});
    ASSERT_TRUE(CopySelection(Sel()));
    const QImage want = Patterned(kWidth, kHeight).copy(10, 10, 30, 20);
    // QImage equality includes the pixel format, so the clipboard's image is brought to RGB32
    // first.
    EXPECT_EQ(plat::Clipboard::GetImage().convertToFormat(QImage::Format_RGB32), want);
    EXPECT_TRUE(client.cleared.empty());
    EXPECT_EQ(Frame(), Patterned(kWidth, kHeight));

    ASSERT_TRUE(CutSelection(Sel()));
    EXPECT_EQ(plat::Clipboard::GetImage().convertToFormat(QImage::Format_RGB32), want);
    EXPECT_EQ(client.cleared, (std::vector<QRect>{QRect(10, 10, 30, 20)}));
    const QRgb background = ColorRefToRgb(GetImageBackgroundColor());
    // The cut area covers x 10 to 39 and y 10 to 29, so these are its first and last pixels and
    // the one just past its corner.
    EXPECT_EQ(FramePixel(10, 10), background);
    EXPECT_EQ(FramePixel(39, 29), background);
    EXPECT_EQ(FramePixel(40, 30), Patterned(kWidth, kHeight).pixel(40, 30));
    EXPECT_FALSE(Sel().HasSelection());
    EXPECT_FALSE(CutSelection(Sel()));
}

TEST_F(SelectionTest, PastedImageIsDraggedAndDroppedByAPressElsewhere) {
    Sel().PasteImage(QPoint(0, 0), Stamp(20, 10));
    ASSERT_TRUE(Sel().HasSelection());
    EXPECT_TRUE(Sel().IsDroppable());
    EXPECT_EQ(canvas.GetSurface().pixel(5, 5), qRgb(0, 200, 0)) << "floats over the frame";
    EXPECT_EQ(FramePixel(5, 5), Patterned(kWidth, kHeight).pixel(5, 5));

    Drag({5, 5}, {55, 45});
    EXPECT_EQ(Sel().GetTrackerRect(), QRect(50, 40, 20, 10));
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u) << "no drag outline left";
    EXPECT_EQ(g_drops, 0);

    // A press outside drops it and starts no band in the same press.
    Click(QPoint(150, 120));
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(g_dropPoint, QPoint(50, 40));
    EXPECT_EQ(FramePixel(50, 40), qRgb(0, 200, 0));
    EXPECT_EQ(FramePixel(69, 49), qRgb(0, 200, 0));
    EXPECT_EQ(FramePixel(49, 40), Patterned(kWidth, kHeight).pixel(49, 40));
    EXPECT_FALSE(Sel().HasSelection());
}

TEST_F(SelectionTest, DraggingStopsWhereTheImageStillTouchesTheFrame) {
    Sel().PasteImage(QPoint(10, 10), Stamp(20, 10));
    // Without a limit the left edge would reach 10 + 1000 = 1010; it stops at kWidth. The upward
    // drag below would give 10 - 515 = -505 and stops at -10, one image height above the frame.
    Drag({15, 15}, {15 + 1000, 15});
    EXPECT_EQ(Sel().GetTrackerRect(), QRect(kWidth, 10, 20, 10)) << "left edge on the frame's right edge";
    Sel().PasteImage(QPoint(10, 10), Stamp(20, 10));
    Drag({15, 15}, {15, -500});
    EXPECT_EQ(Sel().GetTrackerRect(), QRect(10, -10, 20, 10)) << "bottom edge on the frame's top edge";
}

TEST_F(SelectionTest, EscDiscardsAFloatingImageAndAToolChangeDropsIt) {
    Sel().PasteImage(QPoint(30, 30), Stamp(8, 8));
    Tool().OnCancel(QPoint(), 0);
    EXPECT_FALSE(Sel().HasSelection());
    EXPECT_EQ(FramePixel(30, 30), Patterned(kWidth, kHeight).pixel(30, 30));
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
    EXPECT_EQ(g_drops, 0);

    Sel().PasteImage(QPoint(30, 30), Stamp(8, 8));
    Use(1);
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(FramePixel(30, 30), qRgb(0, 200, 0));
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
}

TEST_F(SelectionTest, EscDuringADragPutsTheImageBack) {
    Sel().PasteImage(QPoint(30, 30), Stamp(8, 8));
    // The events are sent one by one, because the cancel has to arrive between a move and the
    // release.
    Tool().OnLButtonDown(QPoint(32, 32), 0);
    Tool().OnDragMove(QPoint(80, 80), 0);
    Repaint();  // in mid-drag
    Tool().OnDragMove(QPoint(90, 85), 0);
    Tool().OnCancel(QPoint(90, 85), 0);
    EXPECT_EQ(Sel().GetTrackerRect(), QRect(30, 30, 8, 8));
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
    // The double click drops it where it is.
    Tool().OnLButtonDblClk(QPoint(100, 100), 0);
    EXPECT_EQ(g_drops, 1);
    EXPECT_EQ(FramePixel(30, 30), qRgb(0, 200, 0));
}

TEST_F(SelectionTest, TrackerAdjustKeepsOrientation) {
    SelectionTracker t;
    t.SetBounds(QRect(0, 0, 100, 50));
    struct Case {
        bool stretch;
        gTrackRect in, out;
    } cases[] = {
        {false, {10, 10, 30, 20}, {10, 10, 30, 20}},
        {false, {130, 5, 110, 15}, {120, 5, 100, 15}},  // drawn right to left
        {false, {-40, -30, -20, -10}, {-20, -20, 0, 0}},
        {true, {10, 10, 12, 11}, {10, 10, 26, 26}},
        {true, {10, 10, 8, 9}, {10, 10, -6, -6}},
    };
    // Without stretching, the rectangle is shifted whole: 130 to 110 moves by -10 until its
    // smaller x is 100. With stretching, the first corner stays and the other moves out to 16
    // pixels, to 10 + 16 = 26 or 10 - 16 = -6 depending on the direction drawn.
    for (const Case& c : cases) {
        gTrackRect r = c.in;
        t.AdjustRect(c.stretch, r);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top;
    }
}

}  // namespace

// Remote pointers over the board and the own-pointer tool.
#include "gr/inc/gcursor.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include "board_fixture.h"

namespace {

// Adds the repaint step that the drawing tests share. The position is passed apart from the
// pointer, because after a move both the old and the new place need it.
class PointerTest : public BoardTest {
protected:
    // What the view does for a member whose pointer moved or left.
    void RepaintAround(const gCursor& c, QPoint p) {
        // The label rectangle is grown by one pixel on every side, and the repaint is done at once
        // so that the surface can be read on return.
        canvas.Invalidate(c.GetLabelRect(p).adjusted(-1, -1, 1, 1));
        canvas.RepaintNow();
    }
};

TEST_F(PointerTest, LabelRectAndTheShortestShaft) {
    gCursor c;
    EXPECT_TRUE(c.IsHidden()) << "starts off the board";
    // The height is measured, since it depends on the fonts installed. With h = 15 the rectangle
    // below starts at y = 50 - 27 = 23 and is 54 high, so it reaches equally far above and below
    // the pointer.
    const int h = QFontMetrics(gCursor::LabelFont()).height();
    // An empty name still gets a 12-pixel shaft.
    EXPECT_EQ(c.GetLabelRect(100, 50), QRect(99, 50 - 12 - h, (100 + 12 + 12 + 3) - 99, 2 * (12 + h)));
    c.SetLabel("a rather long name");
    EXPECT_GT(c.GetLabelRect(100, 50).width(), 40);
    // A negative x alone does not hide the pointer; with y negative as well it does.
    c.MoveTo(-5, 3);
    EXPECT_FALSE(c.IsHidden());
    c.MoveTo(-5, -1);
    EXPECT_TRUE(c.IsHidden());
    c.Hide();
    EXPECT_EQ(c.GetPosition(), QPoint(-12, -24));
    // Hiding is a move like any other and keeps the last place, which is needed to repaint what
    // the pointer covered.
    EXPECT_EQ(c.GetPrevPosition(), QPoint(-5, -1));
    gCursor copy(c);
    EXPECT_EQ(copy.GetLabel(), c.GetLabel());
    EXPECT_EQ(copy.GetPrevPosition(), c.GetPrevPosition());
}

TEST_F(PointerTest, MemberPointerIsDrawnAndLeavesNoMarks) {
    picture.DrawPrimitive(picture.GetCurrentFrame(), gPrRect(QPoint(0, 0), QPoint(100, 100), true));
    Repaint();
    const QImage board = canvas.GetSurface().copy();
    gCursor member;
    member.SetColor(gColor(0, 0, 0));
    member.SetLabel("bob");
    member.MoveTo(60, 70);
    // The vector holds a copy, so later moves must go through canvas.pointers[0]; moving member
    // would change nothing on the canvas.
    canvas.pointers.push_back(member);
    RepaintAround(member, member.GetPosition());

    const std::vector<QPoint> changed = Changed(canvas.GetSurface(), board);
    ASSERT_FALSE(changed.empty());
    const QRect area = member.GetLabelRect(member.GetPosition());
    for (const QPoint& p : changed) ASSERT_TRUE(area.contains(p)) << p.x() << "," << p.y();
    // The arrow inverts what lies under it; the label is in the colour.
    const QRgb under = board.pixel(64, 70);
    // The pixel is 4 to the right of the pointer's position. Each channel becomes 255 minus
    // itself, so black would turn white.
    EXPECT_EQ(canvas.GetSurface().pixel(64, 70), qRgb(255 - qRed(under), 255 - qGreen(under), 255 - qBlue(under)));
    EXPECT_GT(CountColour(canvas.GetSurface().copy(area), qRgb(0, 0, 0)), 0);

    // Moved: the old place is clean again.
    canvas.pointers[0].MoveTo(150, 120);
    // Both places are repainted, the old one first. Without it the arrow and label would stay at
    // (60, 70) and fail the loop below.
    RepaintAround(canvas.pointers[0], canvas.pointers[0].GetPrevPosition());
    RepaintAround(canvas.pointers[0], canvas.pointers[0].GetPosition());
    for (const QPoint& p : Changed(canvas.GetSurface(), board))
        ASSERT_TRUE(canvas.pointers[0].GetLabelRect(QPoint(150, 120)).contains(p));

    // The member leaves.
    const gCursor gone = canvas.pointers[0];
    // The copy above is taken first, because clearing the vector destroys the element whose
    // position is still needed.
    canvas.pointers.clear();
    RepaintAround(gone, gone.GetPosition());
    EXPECT_EQ(Changed(canvas.GetSurface(), board).size(), 0u);
}

TEST_F(PointerTest, OwnPointerMovesOnDragAndSendsOnRelease) {
    Use(15);
    // The cast is unchecked and relies on tool 15 being handled by a gEventCurs.
    auto& own = static_cast<gEventCurs&>(Tool());
    EXPECT_EQ(own.GetPointer().GetLabel(), "ann");
    EXPECT_EQ(own.GetPointer().GetColor(), client.colour);
    const QImage board = canvas.GetSurface().copy();

    Tool().OnLButtonDown(QPoint(40, 40), 0);
    Tool().OnDragMove(QPoint(50, 45), 0);
    Tool().OnDragMove(QPoint(60, 50), 0);
    EXPECT_TRUE(client.pointers.empty()) << "dragging sends nothing";
    EXPECT_EQ(own.GetPointer().GetPosition(), QPoint(60, 50));
    EXPECT_FALSE(Changed(canvas.GetSurface(), board).empty());
    Tool().OnLButtonUp(QPoint(70, 55), 0);
    // One position is sent, that of the release and not the last drag point (60, 50).
    EXPECT_EQ(client.pointers, (std::vector<QPoint>{{70, 55}}));
    EXPECT_TRUE(own.IsPointerShown());
    // What the moves left on the surface must equal a full redraw, so no trace of (50, 45) or (60,
    // 50) may remain.
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);

    // x = 210 is still on the canvas, which is 240 wide, but past the picture's 200, so nothing
    // more is sent.
    Tool().OnLButtonUp(QPoint(kWidth + 10, 10), 0);  // outside the frame
    EXPECT_EQ(client.pointers.size(), 1u);

    // Esc hides it here and at every member.
    Tool().OnCancel(QPoint(), 0);
    EXPECT_FALSE(own.IsPointerShown());
    // Hiding is sent as an ordinary position, the same point that gCursor::Hide moves to.
    EXPECT_EQ(client.pointers.back(), QPoint(-12, -24));
    EXPECT_EQ(Changed(canvas.GetSurface(), board).size(), 0u);
    // Leaving the tool leaves the pointer where it is.
    own.OnLButtonUp(QPoint(20, 20), 0);
    Use(1);
    // Asked through own, because Tool() now returns the handler of tool 1.
    EXPECT_TRUE(own.IsPointerShown());
}

TEST_F(PointerTest, PointerIsHiddenUntilFirstMoved) {
    // A handler of its own is used, since the one in the tool table may have been moved by another
    // test.
    gEventCurs fresh;
    EXPECT_FALSE(fresh.IsPointerShown());
}

}  // namespace

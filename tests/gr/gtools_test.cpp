// The drawing tools driven by scripted gestures on a board in memory: what
// lands in the frame, what is queued for the channel, and that rubber bands
// leave the screen exactly as it was.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "protocol/packets/pdraw.h"

namespace {

// Each value stands for one handler of the tool in Play. Move and Drag are separate because a tool
// gets pointer motion through two handlers: Move is used with the button up, Drag between a press
// and its release.
enum class Ev { Down, Up, Move, Drag, Dbl, Esc, Back };
struct Step {
    Ev ev;
    QPoint p;
};

class ToolsTest : public BoardTest {
protected:
    // Calls the handlers of the current tool directly, in order, so no event loop or canvas input
    // is involved. Tool() is asked again at each step, and points are client coordinates, which
    // differ from picture coordinates once the view is scrolled.
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            switch (s.ev) {
            case Ev::Down: Tool().OnLButtonDown(s.p, 0); break;
            case Ev::Up: Tool().OnLButtonUp(s.p, 0); break;
            case Ev::Move: Tool().OnMouseMove(s.p, 0); break;
            case Ev::Drag: Tool().OnDragMove(s.p, 0); break;
            case Ev::Dbl: Tool().OnLButtonDblClk(s.p, 0); break;
            case Ev::Esc: Tool().OnCancel(s.p, 0); break;
            case Ev::Back: Tool().OnBackspace(s.p, 0); break;
            }
        }
    }
    // The base for reference images: a picture-sized image in the background colour, as the frame
    // looks after a reset.
    QImage Blank() { return Plain(kWidth, kHeight, ColorRefToRgb(GetImageBackgroundColor())); }
};

// The drag passes through the midpoint before it reaches b. From (20, 30) to (90, 80) that is (55,
// 55): the pencil and the eraser must record it as a point of the stroke, while shapes set by two
// points must leave no trace of it.
std::vector<Step> DragGesture(QPoint a, QPoint b) {
    return {{Ev::Move, a}, {Ev::Down, a}, {Ev::Drag, (a + b) / 2}, {Ev::Drag, b}, {Ev::Up, b}};
}
// One click per point, then a double click on the last one to finish, so three points give 3 * 3 +
// 2 = 11 steps. The closing double click must not add a point: the expected polyline and polygons
// have just the points passed in. The list must not be empty, as back() is taken from it.
std::vector<Step> Clicks(const std::vector<QPoint>& points) {
    std::vector<Step> steps;
    for (size_t i = 0; i < points.size(); ++i) {
        steps.push_back({Ev::Move, points[i]});
        steps.push_back({Ev::Down, points[i]});
        steps.push_back({Ev::Up, points[i]});
    }
    steps.push_back({Ev::Dbl, points.back()});
    steps.push_back({Ev::Up, points.back()});
    return steps;
}

// Runs each gesture on an empty picture, then builds the expected primitive directly and compares
// both results: the pixels in the frame and the names of the packets queued.
TEST_F(ToolsTest, EachToolDrawsAndQueuesItsShape) {
    const QPoint a(20, 30), b(90, 80), c(150, 40);
    struct Case {
        const char* name;
        int tool;
        std::vector<Step> gesture;
        // A factory rather than a finished primitive, so that the reference is made inside the
        // loop, after the palette index and pen width are set. The constructors are given neither
        // of the two.
        std::function<std::unique_ptr<gPrim>()> expected;
    } cases[] = {
        {"line by drag", 1, DragGesture(a, b), [&] { return std::make_unique<gPrLine>(a, b); }},
        {"line by two presses", 1, {{Ev::Down, a}, {Ev::Up, a}, {Ev::Move, b}, {Ev::Down, b}},
         [&] { return std::make_unique<gPrLine>(a, b); }},
        {"rectangle", 2, DragGesture(a, b), [&] { return std::make_unique<gPrRect>(a, b, false); }},
        {"filled rectangle", 3, DragGesture(b, a), [&] { return std::make_unique<gPrRect>(b, a, true); }},
        {"circle", 4, DragGesture(b, b + QPoint(30, 10)),
         [&] { return std::make_unique<gPrCircle>(b, b + QPoint(30, 10), false); }},
        {"filled circle", 5, DragGesture(b, b + QPoint(20, 20)),
         [&] { return std::make_unique<gPrCircle>(b, b + QPoint(20, 20), true); }},
        {"ellipse", 6, DragGesture(b, a), [&] { return std::make_unique<gPrEllipse>(b, a, false); }},
        {"filled ellipse", 7, DragGesture(b, c), [&] { return std::make_unique<gPrEllipse>(b, c, true); }},
        {"polyline", 8, Clicks({a, b, c}), [&] { return Grown(std::make_unique<gPrPolyline>(), {a, b, c}); }},
        {"polygon", 9, Clicks({a, b, c}), [&] { return Grown(std::make_unique<gPrPolygon>(false), {a, b, c}); }},
        {"filled polygon", 10, Clicks({a, b, c}), [&] { return Grown(std::make_unique<gPrPolygon>(true), {a, b, c}); }},
        {"pencil", 0, DragGesture(a, b), [&] { return Grown(std::make_unique<gPrPencil>(), {a, (a + b) / 2, b}); }},
        {"pencil dot", 0, {{Ev::Down, a}, {Ev::Up, a}}, [&] { return Grown(std::make_unique<gPrPencil>(), {a}); }},
        {"eraser", 13, DragGesture(a, b), [&] { return Grown(std::make_unique<gPrElastic>(), {a, (a + b) / 2, b}); }},
    };
    // Set once for all the cases; the same 4 and 3 are looked for in the packets below.
    config.SetPaletteIndex(4);
    config.SetPenWidth(3);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        picture.Reset();
        config.SetDrawingTarget(&picture);
        client.packets.clear();
        // The finish point outlives a tool, and a press exactly on it is ignored. The rectangle
        // ends at b and the filled rectangle starts at b, so without this reset the second would
        // never begin. No gesture here uses (-1, -1).
        gEvent::SetLastFinishPoint(QPoint(-1, -1));
        Use(k.tool);
        // Brings the screen in line with the emptied picture before any band is drawn over it.
        Repaint();
        Play(k.gesture);

        const auto ref = k.expected();
        QImage want = Blank();
        DrawInto(want, *ref, false);
        EXPECT_EQ(Changed(Frame(), want).size(), 0u);
        std::vector<std::string> names;
        // A primitive may need several packets, and an index for which CreatePacket returns null
        // adds no name, so the list holds only what would really be sent.
        for (int i = 0; i < ref->GetPacketCount(); ++i)
            if (auto p = ref->CreatePacket(i)) names.emplace_back(p->GetName());
        EXPECT_EQ(client.Names(), names);
        // Fatal, because the next line reads the first packet.
        ASSERT_FALSE(client.packets.empty());
        // Packets of another class carry no pen fields to compare, so the cast simply skips them.
        if (auto* pen = dynamic_cast<pPenDrawPacket*>(client.packets[0].get())) {
            EXPECT_EQ(pen->Colour, 4);
            if (std::string(k.name) != "pencil dot") {
                EXPECT_EQ(pen->Thick, 3);
            }
        }
        // Nothing of the rubber band is left on screen; the eraser's square
        // is, as the tool stays ready.
        if (k.tool != 13) {
            EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
        }
        // Leaving the tool must also take away the eraser's square, so from here the eraser is
        // held to the same comparison as the rest.
        Use(14);
        EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u) << "after leaving the tool";
    }
}

TEST_F(ToolsTest, RubberBandsRestoreTheScreenExactly) {
    // Something under the bands, so inverting shows.
    picture.DrawPrimitive(picture.GetCurrentFrame(), gPrRect(QPoint(0, 0), QPoint(120, 90), true));
    Repaint();
    // A deep copy, so later painting on the surface can't alter the reference.
    const QImage before = canvas.GetSurface().copy();
    for (int tool : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
        SCOPED_TRACE(tool);
        Use(tool);
        // A press and release on the same spot starts the shape without finishing it, so the band
        // then follows plain moves with no button held.
        Play({{Ev::Down, {30, 30}}, {Ev::Up, {30, 30}}});
        // The first two points lie on the filled rectangle and the last two outside it, so the
        // band crosses both grounds. Each move has to remove the band of the one before.
        for (QPoint p : {QPoint(60, 50), QPoint(100, 20), QPoint(5, 140), QPoint(199, 149)}) {
            Tool().OnMouseMove(p, 0);
            // Proves that a band is really visible; otherwise the comparison after the cancel
            // could pass with nothing ever drawn.
            EXPECT_FALSE(Changed(canvas.GetSurface(), before).empty());
        }
        // A repaint in mid-gesture, as a remote pointer would cause.
        Repaint();
        // The repaint has redrawn the surface under the unfinished shape. If the tool then handled
        // its old band wrongly, stray pixels would remain and show up after the cancel.
        Tool().OnMouseMove(QPoint(70, 70), 0);
        Tool().OnCancel(QPoint(70, 70), 0);
        EXPECT_EQ(Changed(canvas.GetSurface(), before).size(), 0u);
        // The counter isn't reset between tools, so zero here covers each tool run so far.
        EXPECT_EQ(client.commits, 0);
    }
    // The eraser's square follows the pointer and goes with the tool.
    Use(13);
    for (QPoint p : {QPoint(10, 10), QPoint(50, 60), QPoint(130, 100)}) Tool().OnMouseMove(p, 0);
    EXPECT_FALSE(Changed(canvas.GetSurface(), before).empty());
    Use(1);
    EXPECT_EQ(Changed(canvas.GetSurface(), before).size(), 0u);
}

TEST_F(ToolsTest, PressOnTheLastFinishPointStartsNothing) {
    // The origin is used as a real finish point here, to show that it gets no special treatment as
    // an unset value.
    gEvent::SetLastFinishPoint(QPoint(0, 0));
    Use(2);
    Tool().OnLButtonDown(QPoint(0, 0), 0);
    // The static cast holds only while the current tool derives from gEventPrim, as the rectangle
    // tool does. A null primitive means that no shape has been started.
    EXPECT_EQ(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr) << "(0, 0) before any shape";
    // Finishing this rectangle moves the finish point from (0, 0) to (40, 40), so the next press
    // there is ignored.
    Play(DragGesture({10, 10}, {40, 40}));
    ASSERT_EQ(client.commits, 1);
    Tool().OnLButtonDown(QPoint(40, 40), 0);
    EXPECT_EQ(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr);
    // One pixel to the side is enough to start a shape: the points are compared exactly, with no
    // tolerance.
    Tool().OnLButtonDown(QPoint(41, 40), 0);
    EXPECT_NE(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr);
}

TEST_F(ToolsTest, PolylineBackspaceAndEsc) {
    Use(8);
    // Three clicks place three points and the backspace takes back the last, which leaves two
    // while the line stays open.
    Play({{Ev::Down, {10, 10}}, {Ev::Up, {10, 10}}, {Ev::Down, {50, 10}}, {Ev::Up, {50, 10}},
          {Ev::Down, {50, 50}}, {Ev::Up, {50, 50}}, {Ev::Back, {50, 50}}});
    const gPrim* prim = static_cast<gEventPrim&>(Tool()).GetPrim();
    ASSERT_NE(prim, nullptr);
    EXPECT_EQ(prim->GetCount(), 2);
    // Finishes the line on the spot of the removed point. The packet still has two points, so the
    // double click doesn't bring the third one back.
    Play({{Ev::Dbl, {50, 50}}});
    ASSERT_EQ(client.packets.size(), 1u);
    auto* line = dynamic_cast<pPolylinePacket*>(client.packets[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Points.size(), 2u);

    // The second line is cancelled after two presses. It must vanish whole, leaving the first
    // line's packet as the only one.
    Play({{Ev::Down, {90, 10}}, {Ev::Up, {90, 10}}, {Ev::Down, {120, 40}}, {Ev::Esc, {120, 40}}});
    EXPECT_EQ(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr);
    EXPECT_EQ(client.packets.size(), 1u);
}

TEST_F(ToolsTest, ShapeThatWouldSendNothingIsNotDrawnLocally) {
    const QImage before = Frame().copy();
    Use(2);
    // The move opens the rectangle to (60, 60), but the double click ends it at (30, 30), where it
    // began. With no extent there is nothing to send, and drawing it locally would make this
    // picture differ from the other members' copies.
    Play({{Ev::Down, {30, 30}}, {Ev::Up, {30, 30}}, {Ev::Move, {60, 60}}, {Ev::Dbl, {30, 30}}});
    EXPECT_EQ(client.commits, 0);
    EXPECT_EQ(Frame(), before);
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
}

TEST_F(ToolsTest, FillFloodsAnOutlinedAreaAndSendsNothing) {
    Use(2);
    Play(DragGesture({20, 20}, {80, 70}));
    client.commits = 0;
    // Changed only after the outline is drawn, so entry 2 applies to the fill alone. It shows as
    // (0, 0xAA, 0), the colour expected at the clicked point.
    config.SetPaletteIndex(2);
    Use(12);
    Click(QPoint(50, 50));
    EXPECT_EQ(FramePixel(50, 50), qRgb(0, 0xAA, 0));
    EXPECT_EQ(FramePixel(100, 100), ColorRefToRgb(GetImageBackgroundColor())) << "outside the outline";
    // The fill changes the local frame and leaves the packet list as it was.
    EXPECT_TRUE(client.packets.size() == 1u) << "only the rectangle";
}

TEST_F(ToolsTest, PencilCornerCases) {
    Use(0);
    // A press and release without motion is a complete stroke of one point and is sent as such.
    Click(QPoint(30, 30));
    ASSERT_EQ(client.packets.size(), 1u);
    // The same pixel again: the press is ignored and the empty stroke the
    // release finds commits nothing.
    Click(QPoint(30, 30));
    Tool().OnLButtonDblClk(QPoint(30, 30), 0);
    EXPECT_EQ(client.packets.size(), 1u);
    EXPECT_NE(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr) << "still ready for the next stroke";

    // Released outside the frame, the stroke goes on at the next press.
    Tool().OnLButtonDown(QPoint(50, 50), 0);
    Tool().OnDragMove(QPoint(80, 50), 0);
    // x = 230 lies past the right edge, so this release neither ends the stroke nor adds a point.
    Tool().OnLButtonUp(QPoint(230, 50), 0);
    EXPECT_EQ(client.packets.size(), 1u);
    // Continues the open stroke instead of starting another. Its points are (50, 50), (80, 50) and
    // (80, 90), three in all; the release on the same pixel adds no fourth and, being inside the
    // frame, sends the stroke.
    Tool().OnLButtonDown(QPoint(80, 90), 0);
    Tool().OnLButtonUp(QPoint(80, 90), 0);
    ASSERT_EQ(client.packets.size(), 2u);
    auto* stroke = dynamic_cast<pPolylinePacket*>(client.packets[1].get());
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->Points.size(), 3u);
}

TEST_F(ToolsTest, ChangingToolMidShapeDiscardsIt) {
    Use(2);
    // Leaves a rectangle half made, its band on screen, when the tool changes.
    Play({{Ev::Down, {30, 30}}, {Ev::Up, {30, 30}}, {Ev::Move, {60, 60}}});
    Use(4);
    // The new tool has no shape yet, so this move must neither inherit the rectangle nor draw a
    // band of its own.
    Play({{Ev::Move, {90, 90}}});
    EXPECT_EQ(static_cast<gEventPrim&>(Tool()).GetPrim(), nullptr);
    EXPECT_EQ(client.commits, 0);
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
}

TEST_F(ToolsTest, ScrolledViewDrawsAtPictureCoordinates) {
    // Picture position is client position plus scroll offset: the drag's start at client (20, 20)
    // becomes (30, 25), and that is what the packet must carry.
    canvas.SetScrollPosition(QPoint(10, 5));
    Repaint();
    Use(1);
    Play(DragGesture({20, 20}, {60, 20}));
    ASSERT_EQ(client.packets.size(), 1u);
    auto* line = dynamic_cast<pLinePacket*>(client.packets[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Point1.x, 30);
    EXPECT_EQ(line->Point1.y, 25);
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
    // Client (195, 10) is picture (205, 15): past the frame's right edge.
    EXPECT_FALSE(Tool().IsInFrame(QPoint(195, 10)));
}

class TextTest : public ToolsTest {
protected:
    // Valid only while tool 11 is in use, since the cast isn't checked.
    gEventText& Text() { return static_cast<gEventText&>(Tool()); }
    // Feeds one byte at a time, so the strings used here must be plain ASCII.
    void Type(const std::string& s) {
        for (char c : s) Tool().OnChar(c);
    }
    std::string Typed() {
        auto* t = dynamic_cast<const gPrText*>(Text().GetPrim());
        // The marker tells a missing text apart from one that exists but is still empty.
        return t ? t->GetText() : "<none>";
    }
};

TEST_F(TextTest, TypingBackspaceEnterAndTheCaret) {
    Use(11);
    // A text starts on the release of the button, so no press is needed first.
    Tool().OnLButtonUp(QPoint(20, 40), 0);
    EXPECT_TRUE(canvas.IsCaretShown());
    const QPoint caretAtStart = canvas.GetCaretPos();
    Type("Hix");
    Tool().OnBackspace(QPoint(), 0);
    EXPECT_EQ(Typed(), "Hi");
    EXPECT_GT(canvas.GetCaretPos().x(), caretAtStart.x());
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u) << "what is shown is what a repaint gives";

    // Enter sends the line and at once opens an empty one below it, at the same x and one font
    // height further down. That is why GetPrim can be used again right after.
    Tool().OnEnter();
    ASSERT_EQ(client.packets.size(), 1u);
    auto* line = dynamic_cast<pGrTextPacket*>(client.packets[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Text, "Hi");
    const QPoint next = Text().GetPrim()->GetPoint(0);
    EXPECT_EQ(next.x(), 20);
    EXPECT_EQ(next.y(), 40 + QFontMetrics(config.GetFont()).height());

    // A click inside the text keeps it going.
    Type("ok");
    const QRect box = Text().GetPrim()->GetBoundingRect(false);
    Tool().OnLButtonUp(box.center(), 0);
    Type("!");
    EXPECT_EQ(Typed(), "ok!");
    // Leaving the tool commits a text being typed.
    Use(1);
    // The second packet is "ok!", after "Hi". A shape in progress is dropped when the tool
    // changes, but a text is kept.
    EXPECT_EQ(client.packets.size(), 2u);
}

TEST_F(TextTest, CharactersPastTheRightEdgeAreDropped) {
    Use(11);
    // Leaves 40 pixels to the right edge, too few for forty wide letters, so some must fit and the
    // rest be refused.
    Tool().OnLButtonUp(QPoint(kWidth - 40, 40), 0);
    Type(std::string(40, 'W'));
    const std::string kept = Typed();
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 40u);
    const QRect box = Text().GetPrim()->GetBoundingRect(true);
    // The exact count depends on the font, so the test checks the edge instead: the box may touch
    // it but not pass it.
    EXPECT_LE(box.x() + box.width(), kWidth);
}

TEST_F(TextTest, EscAndAnEmptyTextSendNothing) {
    Use(11);
    Tool().OnLButtonUp(QPoint(20, 40), 0);
    Tool().OnLButtonUp(QPoint(100, 100), 0);  // empty: nothing sent
    Type("gone");
    Tool().OnCancel(QPoint(), 0);
    EXPECT_EQ(Text().GetPrim(), nullptr);
    EXPECT_FALSE(canvas.IsCaretShown());
    // Leaving the tool would commit a text still being typed, so this shows that the cancel left
    // none behind.
    Use(1);
    EXPECT_EQ(client.commits, 0);
    EXPECT_EQ(Changed(canvas.GetSurface(), Rendered()).size(), 0u);
}

TEST_F(ToolsTest, ColourPickReadsTheScreenAsShown) {
    config.SetPaletteIndex(9);
    picture.DrawPrimitive(picture.GetCurrentFrame(), gPrRect(QPoint(10, 10), QPoint(40, 40), true));
    // Moves the current colour away from 9, so the pick below has to find 9 on the screen.
    config.SetPaletteIndex(0);
    Repaint();
    Use(14);
    Tool().OnLButtonUp(QPoint(20, 20), 0);
    EXPECT_EQ(config.GetColorIndex(), 9);
    // A member's label in a colour near palette entry 12.
    gCursor member;
    // The colour only has to be close to an entry: the pick settles on the nearest one, 12.
    member.SetColor(gColor(0xF0, 0x50, 0x50));
    member.SetLabel("IIIIIIII");
    member.MoveTo(60, 80);
    canvas.pointers.push_back(member);
    Repaint();
    const QRect label = member.GetLabelRect(member.GetPosition());
    QPoint ink(-1, -1);
    // Looks for a pixel in exactly the label's colour, since a letter covers only part of its box.
    // The scan stops after the first row that has one, keeping the rightmost match, and the
    // assertion below catches a label that was never drawn.
    for (int y = label.top(); y < 80 - 4 && ink.x() < 0; ++y)
        for (int x = label.left(); x < label.left() + label.width(); ++x)
            if (canvas.GetSurface().pixel(x, y) == qRgb(0xF0, 0x50, 0x50)) ink = QPoint(x, y);
    ASSERT_GE(ink.x(), 0);
    Tool().OnLButtonUp(ink, 0);
    EXPECT_EQ(config.GetColorIndex(), 12);
    // A pick outside the frame is ignored, so the index stays at 12.
    Tool().OnLButtonUp(QPoint(kWidth + 5, 5), 0);  // outside the frame
    EXPECT_EQ(config.GetColorIndex(), 12);
    EXPECT_TRUE(client.packets.empty());
}

}  // namespace

// A new size leaves the surface unfilled until it is rendered: every pixel
// must then come from the render, at a new size and at the same one.
TEST_F(ToolsTest, AResizedViewIsRenderedWhole) {
    // The second size repeats the first, to cover a size call that changes nothing; the third goes
    // back to the original.
    for (const QSize size : {QSize(kWidth + 37, kHeight + 11), QSize(kWidth + 37, kHeight + 11), QSize(kWidth, kHeight)}) {
        SCOPED_TRACE(size.width());
        // A marker colour: wherever it survives, the render has missed a pixel.
        canvas.GetSurface().fill(qRgb(1, 2, 3));
        canvas.SetClientSize(size);
        canvas.RepaintNow();
        ASSERT_EQ(canvas.GetSurface().size(), size);
        TestCanvas fresh(size);
        // The fresh canvas must be the configured view while it renders. The old view is put back
        // before the comparison, as the fresh one is destroyed at the end of each round and the
        // configuration would be left pointing to it.
        config.SetCanvasView(&fresh);
        fresh.InvalidateAll();
        fresh.RepaintNow();
        config.SetCanvasView(&canvas);
        EXPECT_EQ(canvas.GetSurface(), fresh.GetSurface());
        EXPECT_EQ(CountColour(canvas.GetSurface(), qRgb(1, 2, 3)), 0);
    }
}

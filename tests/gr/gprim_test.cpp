// Primitive geometry: classes and capacities, growing by points and
// characters, and bounding rectangles.
#include "gr/inc/gprim.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFontMetrics>

#include <gtest/gtest.h>

#include "tests/gr/prim_fixture.h"

namespace {

// The name is the one reported by the runtime class information, and the capacity is that of a
// primitive made by its tool, before it has a point.
struct ClassCase {
    std::function<std::unique_ptr<gPrim>()> make;
    const char* name;
    int capacity;
};

TEST(gPrimClasses, NamesCapacitiesAndStartState) {
    const std::vector<ClassCase> cases = {
        {[] { return std::make_unique<gPrPencil>(); }, "gPrPencil", 7680},
        {[] { return std::make_unique<gPrElastic>(); }, "gPrElastic", 7680},
        {[] { return std::make_unique<gPrLine>(); }, "gPrLine", 2},
        {[] { return std::make_unique<gPrRect>(true); }, "gPrRect", 2},
        {[] { return std::make_unique<gPrCircle>(); }, "gPrCircle", 2},
        {[] { return std::make_unique<gPrEllipse>(true); }, "gPrEllipse", 2},
        {[] { return std::make_unique<gPrPolyline>(); }, "gPrPolyline", 7680},
        // One packet's worth, not 7680: a larger polygon could not be sent.
        {[] { return std::make_unique<gPrPolygon>(); }, "gPrPolygon", 7100},
        {[] { return std::make_unique<gPrText>(); }, "gPrText", 1},
        {[] { return std::make_unique<gPrFill>(); }, "gPrFill", 1},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<gPrim> prim = c.make();
        EXPECT_STREQ(prim->GetRuntimeClassName(), c.name);
        // IsKindOf also accepts base classes, so every primitive in the table must answer to
        // gPrim.
        EXPECT_TRUE(prim->IsKindOf(SYS_RUNTIME_CLASS(gPrim)));
        EXPECT_EQ(prim->GetCapacity(), c.capacity);
        EXPECT_EQ(prim->GetCount(), 0);
        // Being full means that the count has reached the capacity, so even the classes with a
        // single slot start out not full.
        EXPECT_FALSE(prim->IsFull());
    }
    // An eraser also counts as a pencil. Code that tells the two apart has to ask for gPrElastic
    // first, because a test for gPrPencil accepts both.
    EXPECT_TRUE(gPrElastic().IsKindOf(SYS_RUNTIME_CLASS(gPrPencil)));
    EXPECT_FALSE(gPrRect().IsKindOf(SYS_RUNTIME_CLASS(gPrCircle)));
}

// Slots 0 to count - 1 hold the fixed points and slot count holds the floating one. GetPoint reads
// both kinds, so the index alone decides which one a caller gets.
TEST(gPrimPoints, AddPointFixesAndFloatingPointFollows) {
    gPrPolyline prim;
    prim.AddPoint(QPoint(1, 2));
    EXPECT_EQ(prim.GetCount(), 1);
    EXPECT_EQ(prim.GetPoint(1), QPoint(1, 2));  // the floating point starts on it
    prim.SetCurrentPoint(QPoint(8, 9));
    EXPECT_EQ(prim.GetPoint(0), QPoint(1, 2));
    EXPECT_EQ(prim.GetPoint(1), QPoint(8, 9));
    // The new point goes into slot 1 and replaces the floating point (8, 9) that was there.
    prim.AddPoint(QPoint(3, 4));
    EXPECT_EQ(prim.GetCount(), 2);
    EXPECT_EQ(prim.GetPoint(1), QPoint(3, 4));

    // The removed point's slot is the floating point again.
    prim.RemoveLast();
    // Removing lowers the count but leaves the slot as it was, so (3, 4) is still readable, now as
    // the floating point.
    EXPECT_EQ(prim.GetCount(), 1);
    EXPECT_EQ(prim.GetPoint(1), QPoint(3, 4));
    prim.RemoveLast();
    // The count is already 0 at this call. Removing from an empty primitive does nothing and must
    // not make the count negative.
    prim.RemoveLast();
    EXPECT_EQ(prim.GetCount(), 0);

    prim.AddPoint(QPoint(5, 5));
    prim.Clear();
    EXPECT_EQ(prim.GetCount(), 0);
    // An index below 0 or at the capacity gives the default point (0, 0) instead of reading
    // outside the array.
    EXPECT_EQ(prim.GetPoint(-1), QPoint());
    EXPECT_EQ(prim.GetPoint(prim.GetCapacity()), QPoint());
}

// A full primitive has no slot for a floating point either. Both the third AddPoint and the
// SetCurrentPoint are dropped, or they would overwrite the last fixed point or run past the array.
TEST(gPrimPoints, FullPrimitiveIgnoresFurtherPoints) {
    gPrLine line;
    line.AddPoint(QPoint(1, 1));
    EXPECT_FALSE(line.IsFull());
    line.AddPoint(QPoint(2, 2));
    EXPECT_TRUE(line.IsFull());
    line.AddPoint(QPoint(3, 3));
    line.SetCurrentPoint(QPoint(4, 4));
    EXPECT_EQ(line.GetCount(), 2);
    EXPECT_EQ(line.GetPoint(0), QPoint(1, 1));
    EXPECT_EQ(line.GetPoint(1), QPoint(2, 2));

    // Built from points, a polyline is full at exactly that many.
    const QPoint pts[] = {{0, 0}, {5, 0}, {5, 5}};
    // The capacity comes from the array's length, here 3, and not from the 7680 of a polyline made
    // by the tool.
    gPrPolyline received(3, pts);
    EXPECT_TRUE(received.IsFull());
    EXPECT_EQ(received.GetCapacity(), 3);
    received.AddPoint(QPoint(9, 9));
    EXPECT_EQ(received.GetCount(), 3);
    EXPECT_EQ(received.GetPoint(2), QPoint(5, 5));

    gPrPolygon tool;
    // Exactly as many points as the capacity are added, in rows of 100, so the last one is (99,
    // 70).
    for (int i = 0; i < gPrPolygon::kCapacity; ++i) tool.AddPoint(QPoint(i % 100, i / 100));
    EXPECT_TRUE(tool.IsFull());
}

TEST(gPrimPoints, EraserStartsOffEveryFrame) {
    gPrElastic eraser;
    EXPECT_EQ(eraser.GetCount(), 0);
    // With a count of 0, slot 0 is the floating point. A square drawn before the pointer has been
    // reported lies around (-1000, -1000), outside any image that starts at the origin.
    EXPECT_EQ(eraser.GetPoint(0), QPoint(-1000, -1000));
}

TEST(gPrimText, CharactersComeAndGoButTheAnchorStays) {
    gPrText text;
    text.AddPoint(QPoint(10, 20));
    text.AddChar('H');
    text.AddChar('i');
    EXPECT_EQ(text.GetText(), "Hi");
    EXPECT_FALSE(text.IsFull());  // never, though its one point is placed
    // For text RemoveLast works on characters. Two calls take away "i" and "H", the third finds an
    // empty string and must not fall through to the point.
    text.RemoveLast();
    text.RemoveLast();
    text.RemoveLast();
    EXPECT_EQ(text.GetText(), "");
    EXPECT_EQ(text.GetCount(), 1);
    EXPECT_EQ(text.GetPoint(0), QPoint(10, 20));

    text.AddChar('x');
    // Clear, unlike RemoveLast, drops the anchor together with the characters, so the text has to
    // be placed anew.
    text.Clear();
    EXPECT_EQ(text.GetCount(), 0);
    EXPECT_EQ(text.GetText(), "");

    // Other primitives take no characters.
    gPrLine line;
    // AddChar can be called on any primitive, so a caller need not check for text first. Here it
    // has no effect.
    line.AddChar('x');
    EXPECT_EQ(line.GetCount(), 0);
}

// --- bounding rectangles ---

using BoundsTest = PrimTest;

// The plain rectangle is what GetBoundingRect(false) gives and the inflated one what
// GetBoundingRect(true) gives.
struct BoundsCase {
    const char* what;
    std::function<std::unique_ptr<gPrim>()> make;
    QRect plain, inflated;  // at pen width 3
};

TEST_F(BoundsTest, ByClass) {
    // Inflating adds the pen width on each side, so at width 3 the box (2, 1, 8, 4) becomes (-1,
    // -2, 14, 10). The pencil dot is the odd one: its margin is taken from the bare point, giving
    // (7, 7, 6, 6), and not from the dot's own square. A primitive without points stays an empty
    // rectangle even when inflated.
    config.SetPenWidth(3);
    const std::vector<BoundsCase> cases = {
        {"no points", [] { return std::make_unique<gPrPolyline>(); }, QRect(0, 0, 0, 0), QRect(0, 0, 0, 0)},
        // The floating point is left out.
        {"polyline",
         [] { return Grown(std::make_unique<gPrPolyline>(), {{2, 5}, {10, 1}}, {50, 50}); },
         QRect(2, 1, 8, 4), QRect(-1, -2, 14, 10)},
        {"rectangle drawn backwards",
         [] { return Grown(std::make_unique<gPrRect>(), {{10, 10}, {4, 13}}, {0, 0}); },
         QRect(4, 10, 6, 3), QRect(1, 7, 12, 9)},
        {"rectangle with one point", [] { return Grown(std::make_unique<gPrRect>(), {{10, 10}}, {40, 40}); },
         QRect(10, 10, 0, 0), QRect(7, 7, 6, 6)},
        // The dot's square, (3 + 1) / 2 = 2 either side; inflated as any.
        {"pencil dot", [] { return Grown(std::make_unique<gPrPencil>(), {{10, 10}}, {10, 10}); },
         QRect(8, 8, 4, 4), QRect(7, 7, 6, 6)},
        {"pencil stroke", [] { return Grown(std::make_unique<gPrPencil>(), {{10, 10}, {12, 20}}, {12, 20}); },
         QRect(10, 10, 2, 10), QRect(7, 7, 8, 16)},
        // Radius 5 from (3, 4); the floating point counts for the radius.
        {"circle", [] { return Grown(std::make_unique<gPrCircle>(), {{10, 10}}, {13, 14}); }, QRect(5, 5, 10, 10),
         QRect(2, 2, 16, 16)},
        {"ellipse", [] { return Grown(std::make_unique<gPrEllipse>(true), {{10, 10}, {4, 13}}, {0, 0}); },
         QRect(4, 7, 12, 6), QRect(1, 4, 18, 12)},
        {"line", [] { return Grown(std::make_unique<gPrLine>(), {{3, 3}, {1, 8}}, {0, 0}); }, QRect(1, 3, 2, 5),
         QRect(-2, 0, 8, 11)},
    };
    for (const BoundsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<gPrim> prim = c.make();
        EXPECT_EQ(prim->GetBoundingRect(false), c.plain);
        EXPECT_EQ(prim->GetBoundingRect(true), c.inflated);
    }
}

TEST_F(BoundsTest, PencilDotFollowsThePenWidth) {
    gPrPencil dot;
    dot.AddPoint(QPoint(10, 10));
    EXPECT_EQ(dot.GetBoundingRect(false), QRect(9, 9, 2, 2));  // width 1: (1 + 1) / 2
    // The dot keeps no size of its own, the width is read at each call. Now the half side is (6 +
    // 1) / 2 = 3 in whole numbers, so the box starts at 7 and is 6 wide.
    config.SetPenWidth(6);
    EXPECT_EQ(dot.GetBoundingRect(false), QRect(7, 7, 6, 6));
}

// In the last case both differences are 65534. Each square is 4294705156, beyond a signed 32-bit
// value, and the root of their sum is about 92679.07. The radius is rounded down, so the squares
// have to be added in a wider type.
TEST(gPrimCircle, RadiusIsTruncatedAndSafeAcrossTheWireRange) {
    struct {
        QPoint a, b;
        int radius;
    } cases[] = {
        {{0, 0}, {1, 1}, 1},                    // 1.41
        {{0, 0}, {2, 2}, 2},                    // 2.83
        {{5, 5}, {2, 1}, 5},                    // 3, 4, 5 backwards
        {{5, 5}, {5, 5}, 0},                    // no size
        {{-32767, -32767}, {32767, 32767}, 92679},  // dx * dx overflows 32 bits
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gPrCircle(c.a, c.b, false).GetRadius(), c.radius) << c.b.x();
    }
}

TEST_F(BoundsTest, TextBoxIsMeasuredInTheCurrentFont) {
    // Font heights are kept as negative numbers, so any code that needs a distance must turn the
    // sign round.
    config.SetFontHeight(-20);
    const QFontMetrics m(config.GetFont());
    gPrText text(QPoint(30, 40), "Hello");
    const int width = m.horizontalAdvance("Hello");
    ASSERT_GT(width, 0);
    // The anchor lies on the baseline. The box therefore begins one ascent above it and reaches
    // one descent below.
    EXPECT_EQ(text.GetBoundingRect(false), QRect(30, 40 - m.ascent(), width, m.ascent() + m.descent()));
    // Across by the average character, up and down by the positive height.
    const int a = m.averageCharWidth(), h = m.height();
    EXPECT_EQ(text.GetBoundingRect(true),
              QRect(30 - a, 40 - m.ascent() - h, width + 2 * a, m.ascent() + m.descent() + 2 * h));

    // Text with an anchor but no characters has width 0 and still keeps its position and height.
    // Text without an anchor has no place at all and gives the zero rectangle, even with the
    // margin asked for.
    gPrText empty(QPoint(30, 40), "");
    EXPECT_EQ(empty.GetBoundingRect(false).width(), 0);
    EXPECT_EQ(empty.GetBoundingRect(false).y(), 40 - m.ascent());
    EXPECT_EQ(gPrText().GetBoundingRect(true), QRect(0, 0, 0, 0));

    // Bold text is wider: the box follows the font at the time of asking.
    config.SetBold(1);
    // The comparison allows equality because a font may give its bold face the same advance
    // widths.
    EXPECT_GE(text.GetBoundingRect(false).width(), width);
    // QFontMetrics belongs to the font it was made from, so m still measures the regular face and
    // new metrics are needed here.
    EXPECT_EQ(text.GetBoundingRect(false).width(), QFontMetrics(config.GetFont()).horizontalAdvance("Hello"));
}

}  // namespace

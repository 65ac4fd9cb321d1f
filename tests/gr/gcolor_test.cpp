/*
 * Checks that gColor keeps its channel bytes apart while they move between separate values, a word
 * with red lowest, and Qt's opaque form with red highest. Colours go in by one route and are read
 * back by another, so a swapped channel shows.
 */
#include "gr/inc/gcolor.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

TEST(gColor, ColourWordHasRedInTheLowByte) {
    struct Case {
        uint32_t word;
        uint8_t r, g, b;
        uint32_t back;  // the word read back
    } cases[] = {
        {0x00000000, 0x00, 0x00, 0x00, 0x00000000},
        {0x000000FF, 0xFF, 0x00, 0x00, 0x000000FF},
        {0x0000FF00, 0x00, 0xFF, 0x00, 0x0000FF00},
        {0x00FF0000, 0x00, 0x00, 0xFF, 0x00FF0000},
        {0x00123456, 0x56, 0x34, 0x12, 0x00123456},
        // The top byte is dropped.
        {0xFF123456, 0x56, 0x34, 0x12, 0x00123456},
        {0xFFFFFFFF, 0xFF, 0xFF, 0xFF, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word);
        gColor fromWord(c.word);
        EXPECT_EQ(fromWord.red, c.r);
        EXPECT_EQ(fromWord.green, c.g);
        EXPECT_EQ(fromWord.blue, c.b);
        EXPECT_EQ(fromWord.GetColorRef(), c.back);

        // Starts with three nonzero channels, so a byte that SetColorRef left behind would show,
        // above all for the word 0.
        gColor set(1, 2, 3);
        set.SetColorRef(c.word);
        EXPECT_EQ(set, fromWord);
        EXPECT_EQ(gColor(c.r, c.g, c.b).GetColorRef(), c.back);
    }
}

TEST(gColor, DefaultIsBlackAndSetReplacesAllThree) {
    gColor c;
    EXPECT_EQ(c.GetColorRef(), 0u);
    c.Set(0x10, 0x20, 0x30);
    EXPECT_EQ(c.GetColorRef(), 0x302010u);
}

TEST(gColor, EqualOnlyWhenAllThreeBytesAre) {
    const gColor base(10, 20, 30);
    EXPECT_TRUE(base == gColor(10, 20, 30));
    EXPECT_FALSE(base != gColor(10, 20, 30));
    for (const gColor& other : {gColor(11, 20, 30), gColor(10, 21, 30), gColor(10, 20, 31)}) {
        EXPECT_FALSE(base == other);
        EXPECT_TRUE(base != other);
    }
}

TEST(gColor, ToQColorIsOpaqueWithTheSameChannels) {
    QColor q = gColor(0x12, 0x34, 0x56).ToQColor();
    // QRgb runs alpha, red, green, blue from the top byte down, so red 0x12 lands high here, where
    // GetColorRef would give 0x563412.
    EXPECT_EQ(q.rgba(), 0xFF123456u);
}

}  // namespace

// Wire bytes (Windows-1252) to QString and back.
#include <gtest/gtest.h>

#include "app/base/wiretext.h"

TEST(WireText, CodePageBothWays) {
    const struct {
        std::string bytes;
        char16_t first;
    } cases[] = {
        {"plain", u'p'},
        {"\x80 5", u'\u20AC'},      // euro sign
        {"\x93quoted\x94", u'\u201C'},
        {"\xE9t\xE9", u'\u00E9'},  // Latin-1 range as is
        {"\x81", u'\u0081'},       // undefined in the code page: kept
    };
    for (const auto& c : cases) {
        const QString text = FromWire(c.bytes);
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text.at(0).unicode(), c.first) << c.bytes;
        EXPECT_EQ(ToWire(text), c.bytes) << c.bytes;
    }
}

TEST(WireText, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(ToWire(QString::fromUtf8("a\xE2\x82\xAC\xE4\xB8\xAD")), "a\x80?");
    EXPECT_EQ(ToWireChar(QChar(0x4E2D)), -1);
    EXPECT_EQ(ToWireChar(QChar(0x2122)), 0x99);
    EXPECT_EQ(FromWire(std::string("a\0b", 3)).size(), 3);
}

// This system's file names are UTF-8; the wire's are of the code page.
TEST(WireText, FileNamesCrossBetweenTheTwoEncodings) {
    const struct {
        QString local;
        std::string wire;
    } cases[] = {
        {QString::fromUtf8("report (final) \xC3\xBCn\xC3\xAF.bin"), "report (final) \xFCn\xEF.bin"},
        {QString::fromUtf8("\xE2\x82\xAC.txt"), "\x80.txt"},
        {QStringLiteral("plain.txt"), "plain.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToWireFileName(c.local), c.wire) << c.local.toStdString();
        EXPECT_EQ(FromWireFileName(c.wire), c.local.toStdString()) << c.wire;
    }
    // '?' is no file name's character on every system.
    EXPECT_EQ(ToWireFileName(QString::fromUtf8("\xD0\xB4\xD0\xB0.doc")), "__.doc");
}

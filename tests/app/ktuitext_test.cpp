/*
 * Checks that interface text becomes Windows-1252 bytes and comes back unchanged, and that a
 * character outside that code page, here a Chinese one, is sent as a question mark.
 */
#include "app/ktuitext.h"

#include <gtest/gtest.h>

namespace {

TEST(UiText, CodePageBothWays) {
    const struct {
        QString ui;
        std::string wire;
    } cases[] = {
        {QStringLiteral("plain"), "plain"},
        {QString::fromUtf8("caf\xc3\xa9"), "caf\xe9"},
        {QString::fromUtf8("\xe2\x82\xac" "5"), "\x80" "5"},
        {QString::fromUtf8("\xe2\x80\x9cq\xe2\x80\x9d"), "\x93q\x94"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiToWire(c.ui), c.wire);
        EXPECT_EQ(WireToUi(c.wire), c.ui);
    }
    EXPECT_EQ(UiToWire(QString::fromUtf8("\xe4\xb8\xad")), "?");
}

}  // namespace

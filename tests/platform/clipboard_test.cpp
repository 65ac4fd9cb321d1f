/*
 * Exercises the clipboard wrapper by placing data through it or straight through Qt's clipboard,
 * then reading it back with the Has and Get calls. Both tests share the application's one
 * clipboard, so each ends by clearing it and checking that nothing is left.
 */
#include "platform/clipboard/clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "tests/support/gui_environment.h"

namespace {

using plat::Clipboard;

TEST(Clipboard, BitmapGoesInAsFileAndPicture) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    const std::vector<uint8_t> file = {'B', 'M', 1, 2, 3};
    ASSERT_TRUE(Clipboard::PutBitmap(file, img));
    EXPECT_TRUE(Clipboard::HasBitmapFile());
    EXPECT_TRUE(Clipboard::HasImage());
    EXPECT_EQ(Clipboard::GetBitmapFile(), file);
    EXPECT_EQ(Clipboard::GetImage().pixel(1, 0), qRgb(1, 2, 3));
    EXPECT_FALSE(Clipboard::HasEnhMetafile());
    EXPECT_FALSE(Clipboard::PutBitmap({}, QImage()));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(Clipboard::HasImage());
    EXPECT_TRUE(Clipboard::GetBitmapFile().empty());
    EXPECT_TRUE(Clipboard::GetImage().isNull());
}

TEST(Clipboard, EnhancedMetafileUnderEitherName) {
    for (const char* mime : {"image/emf", "image/x-emf"}) {
        auto* data = new QMimeData;
        // The length 4 is given because the data holds zero bytes; without it QByteArray would
        // stop after the first byte.
        data->setData(mime, QByteArray("\x01\x00\x00\x00", 4));
        // The clipboard takes ownership of the object, so the test must not delete it.
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_TRUE(Clipboard::HasEnhMetafile()) << mime;
        EXPECT_EQ(Clipboard::GetEnhMetafile(), (std::vector<uint8_t>{1, 0, 0, 0})) << mime;
        EXPECT_FALSE(Clipboard::HasImage()) << mime;
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(Clipboard::HasEnhMetafile());
    EXPECT_TRUE(Clipboard::GetEnhMetafile().empty());
}

}  // namespace

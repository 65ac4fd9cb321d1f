// The system clipboard as the image library needs it: a bitmap in and
// out, and an enhanced metafile in. Every call answers false or empty when
// no QGuiApplication exists.
#pragma once

#include <cstdint>
#include <vector>

#include <QImage>

namespace plat {

class Clipboard {
public:
    // A bitmap file ("image/bmp") is on the clipboard.
    static bool HasBitmapFile();
    // Any picture the clipboard can give as an image.
    static bool HasImage();
    // The bytes of the "image/bmp" data, file header included; empty when
    // there is none.
    static std::vector<uint8_t> GetBitmapFile();
    // The clipboard's picture as an image; null when there is none.
    static QImage GetImage();
    // Replaces the clipboard's contents with a bitmap file and the same
    // picture as an image, for programs that take only one of the two.
    static bool PutBitmap(const std::vector<uint8_t>& bitmapFile, const QImage& image);

    // An enhanced metafile ("image/emf" or "image/x-emf").
    static bool HasEnhMetafile();
    static std::vector<uint8_t> GetEnhMetafile();
};

}  // namespace plat

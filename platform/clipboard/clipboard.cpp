/*
 * Moves pictures between the system clipboard and byte vectors or QImage objects, through Qt's
 * mime data. The readers share one lookup that gives null without a GUI application, and they
 * treat null as nothing there. Nothing is cached: each call looks at the clipboard anew, so two
 * calls in a row can see different contents.
 */
#include "platform/clipboard/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace plat {

namespace {

const char kBitmapMime[] = "image/bmp";
const char* const kEmfMimes[] = {"image/emf", "image/x-emf"};
// Clipboard data comes from other programs; nothing larger is taken.
constexpr qsizetype kMaxClipboardBytes = qsizetype(512) * 1024 * 1024;

// The result belongs to the clipboard and may go away when its contents change, so callers use it
// at once and do not keep it.
const QMimeData* Data() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

std::vector<uint8_t> Bytes(const QMimeData* data, const char* mime) {
    if (!data || !data->hasFormat(QString::fromLatin1(mime))) return {};
    QByteArray b = data->data(QString::fromLatin1(mime));
    // Oversized data counts as absent: exactly 512 MiB still passes, one byte more gives an empty
    // vector.
    if (b.size() > kMaxClipboardBytes) return {};
    return std::vector<uint8_t>(b.begin(), b.end());
}

}  // namespace

bool Clipboard::HasBitmapFile() {
    const QMimeData* d = Data();
    return d && d->hasFormat(QString::fromLatin1(kBitmapMime));
}

bool Clipboard::HasImage() {
    const QMimeData* d = Data();
    return d && (d->hasImage() || d->hasFormat(QString::fromLatin1(kBitmapMime)));
}

std::vector<uint8_t> Clipboard::GetBitmapFile() { return Bytes(Data(), kBitmapMime); }

QImage Clipboard::GetImage() {
    const QMimeData* d = Data();
    // HasImage() also accepts bare image/bmp bytes, so it can be true where this gives null;
    // GetBitmapFile() fetches those bytes.
    if (!d || !d->hasImage()) return QImage();
    return qvariant_cast<QImage>(d->imageData());
}

bool Clipboard::PutBitmap(const std::vector<uint8_t>& bitmapFile, const QImage& image) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || (bitmapFile.empty() && image.isNull())) return false;
    // setMimeData() takes ownership, so the object is made only after the last early return.
    auto* data = new QMimeData;
    if (!image.isNull()) data->setImageData(image);
    if (!bitmapFile.empty())
        data->setData(QString::fromLatin1(kBitmapMime),
                      QByteArray(reinterpret_cast<const char*>(bitmapFile.data()), qsizetype(bitmapFile.size())));
    clipboard->setMimeData(data, QClipboard::Clipboard);
    return true;
}

bool Clipboard::HasEnhMetafile() {
    const QMimeData* d = Data();
    if (!d) return false;
    for (const char* m : kEmfMimes)
        if (d->hasFormat(QString::fromLatin1(m))) return true;
    return false;
}

std::vector<uint8_t> Clipboard::GetEnhMetafile() {
    const QMimeData* d = Data();
    for (const char* m : kEmfMimes) {
        // Empty data under the first name falls through to the second.
        std::vector<uint8_t> b = Bytes(d, m);
        if (!b.empty()) return b;
    }
    return {};
}

}  // namespace plat

/*
 * Holds at most one metafile and converts between it, file bytes, the clipboard and a QImage. Load
 * passes the file's bytes to LoadMemory, which picks the parser from signature words in the data,
 * not from the path. Saving, sizing and drawing start from metafile_, so a load, FromBitmap or
 * SetMetafile has to succeed first.
 */
#include "gr/image/gwmf.h"

#include <QPainter>

#include "gr/image/gdib.h"
#include "gr/image/gimage.h"
#include "gr/image/gimagefile.h"
#include "platform/clipboard/clipboard.h"

namespace {

constexpr uint64_t kMaxFileBytes = uint64_t(256) << 20;

// Low byte first whatever the host's byte order: 20 45 4D 46 gives 0x464D4520.
uint32_t Word32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool gWMF::IsWMFFile(const std::string& path) {
    uint8_t head[100];
    if (ReadFileHead(path, head, sizeof head) != long(sizeof head)) return false;
    return Word32(head + 40) == kEmfSignature || Word32(head) == kPlaceableKey;
}

bool gWMF::IsClipboardEMFAvailable() { return plat::Clipboard::HasEnhMetafile(); }

bool gWMF::LoadMemory(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    // The size test must come first: the word at byte 40 ends at byte 44. Unrecognised data drops
    // the metafile held before.
    if (size >= 44 && Word32(data + 40) == kEmfSignature)
        metafile_ = plat::Metafile::FromEmf(bytes);
    else if (size >= 4 && Word32(data) == kPlaceableKey)
        metafile_ = plat::Metafile::FromPlaceableWmf(bytes);
    else
        metafile_.reset();
    ReportProgress(100);
    return metafile_.has_value();
}

bool gWMF::Load(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadFileBytes(path, data, kMaxFileBytes)) return false;
    return LoadMemory(data.data(), data.size());
}

bool gWMF::Save(const std::string& path) {
    if (!metafile_) return false;
    std::vector<uint8_t> bytes = metafile_->EmfBytes();
    if (bytes.empty()) return false;
    gFileWriter file(path);
    return file.IsOpen() && file.Write(bytes.data(), bytes.size()) && file.Commit();
}

bool gWMF::FromBitmap(const QImage& bitmap, const gPalette*) {
    // Dropped before the null check, so a failure leaves no metafile, whereas a failed
    // GetFromClipboard keeps the old one.
    metafile_.reset();
    if (bitmap.isNull()) return false;
    metafile_ = plat::Metafile::FromImage(bitmap);
    return metafile_.has_value();
}

QSize gWMF::GetSize() {
    if (!metafile_) return {0, 0};
    const QRect b = metafile_->Bounds();
    // Widened because extreme edges overflow int: -2000000000 to 2000000000 gives 4000000000,
    // which falls back to the default size.
    const int64_t w = int64_t(b.right()) - b.left(), h = int64_t(b.bottom()) - b.top();
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return GetDefaultSize();
    return QSize(int(w), int(h));
}

bool gWMF::ToBitmap(QImage& bitmap, gPalette&) {
    if (!metafile_) return false;
    const QSize size = GetSize();
    if (!IsImageSizeAllowed(size.width(), size.height()) || !CreateFilledBitmap(bitmap, size, 0xFFFFFF)) return false;
    QPainter painter(&bitmap);
    return metafile_->Play(painter, QRect(QPoint(0, 0), size));
}

bool gWMF::GetFromClipboard() {
    if (!IsClipboardEMFAvailable()) return false;
    std::vector<uint8_t> bytes = plat::Clipboard::GetEnhMetafile();
    if (bytes.empty()) return false;
    std::optional<plat::Metafile> m = plat::Metafile::FromEmf(bytes);
    if (!m) return false;
    metafile_ = std::move(m);
    return true;
}

const plat::Metafile* gWMF::SetMetafile(const plat::Metafile& metafile) {
    metafile_ = metafile;
    // Points into this object, so it must not be used once metafile_ is reset.
    return &*metafile_;
}

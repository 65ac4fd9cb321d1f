/*
 * Keeps one packed bitmap block per gDIB and moves it to and from files, the clipboard, QImage and
 * painters, leaving the byte format to the dib functions. New contents are built in a local block
 * and go in through ReplaceBlock, which also raises a generation number. A gDIBDevice copies the
 * layout and that number when it is made, then reads and writes pixels in the block directly. Once
 * the block is replaced the numbers differ and the device refuses access, so a new device is
 * needed after each load or create.
 */
#include "gr/image/gdib.h"

#include <algorithm>
#include <atomic>
#include <optional>

#include "gr/image/dibformat.h"
#include "gr/image/gimage.h"
#include "gr/image/gimagefile.h"
#include "platform/clipboard/clipboard.h"

namespace {

// No block under the caps needs more: 64 Mpixel at 32 bits, plus headers,
// masks and a full colour table.
constexpr uint64_t kMaxBitmapFileBytes = uint64_t(kMaxImagePixels) * 4 + 4096;

// Relaxed order is enough at both uses, since no other data is published through this value.
std::atomic<int64_t> gPixelLimit{kMaxImagePixels};

}  // namespace

int64_t GetImagePixelLimit() { return gPixelLimit.load(std::memory_order_relaxed); }

// The limit can only be lowered below kMaxImagePixels; zero, negative or larger values put it back
// to that maximum.
void SetImagePixelLimit(int64_t pixels) {
    gPixelLimit.store(pixels > 0 && pixels < kMaxImagePixels ? pixels : kMaxImagePixels, std::memory_order_relaxed);
}

// The generation rises even when the new block is empty, so devices made earlier stop working at
// once.
void gDIB::ReplaceBlock(gDIBBlock block) {
    block_ = std::move(block);
    ++generation_;
}

bool gDIB::Load(const std::string& path) {
    uint8_t head[dib::kFileHeaderSize];
    // Reading only the file header first turns away other kinds of file without loading them
    // whole.
    long got = ReadFileHead(path, head, sizeof head);
    if (got < 0) return false;
    // A file that can't be read leaves the old picture in place; from here on a failure leaves the
    // gDIB empty.
    ReplaceBlock({});
    if (got < long(sizeof head) || head[0] != 'B' || head[1] != 'M') return false;
    std::vector<uint8_t> file;
    // The file is read a second time and may have changed, so its length is tested again. At least
    // 14 bytes also keeps the division below from dividing by zero and its percentage at 100 or
    // less.
    if (!ReadFileBytes(path, file, kMaxBitmapFileBytes) || file.size() < sizeof head) return false;
    // The file header's share of the file.
    ReportProgress(int(1400 / file.size()));
    gDIBBlock block;
    if (!dib::ReadBitmapFile(file.data(), file.size(), block)) return false;
    ReplaceBlock(std::move(block));
    ReportProgress(100);
    return true;
}

// PrepareBitmapFile may set the image size in this object's own block, even if writing then fails.
// For a 102-byte file the first progress report is 1400 / 102 = 13 percent.
bool gDIB::Save(const std::string& path) {
    uint8_t header[dib::kFileHeaderSize];
    size_t blockBytes = 0;
    // Refused before the file is touched: only blocks with a 40-byte header
    // are written.
    if (!dib::PrepareBitmapFile(block_, header, blockBytes)) return false;
    gFileWriter out(path);
    if (!out.IsOpen()) return false;
    ReportProgress(int(1400 / (blockBytes + sizeof header)));
    if (!out.Write(header, sizeof header) || !out.Write(block_.data(), blockBytes) || !out.Commit()) return false;
    ReportProgress(100);
    return true;
}

// A bitmap without a handle leaves the old block alone; a failed conversion leaves the gDIB empty.
bool gDIB::FromBitmap(const QImage& bitmap, const gPalette* palette) {
    if (!HasGdiHandle(bitmap)) return false;
    ReplaceBlock({});
    gDIBBlock block;
    // Truecolour surfaces always give 24-bit blocks; the palette cannot
    // change their pixels.
    if (!dib::FromImage(bitmap, block)) return false;
    ReplaceBlock(std::move(block));
    return true;
}

// The output bitmap is cleared before any test, so it is null whenever the result is false. The
// palette is not touched.
bool gDIB::ToBitmap(QImage& bitmap, gPalette& palette) {
    QSize size = GetSize();
    bitmap = QImage();
    if (size.isEmpty()) return false;
    QImage image = dib::ToImage(block_);
    if (image.isNull()) return false;
    bitmap = std::move(image);
    return true;
}

// The file form is tried first, and the plain image is used when that form is missing or can't be
// parsed. Unlike Load, a failure here keeps the old picture.
bool gDIB::GetFromClipboard() {
    gDIBBlock block;
    bool got = false;
    if (plat::Clipboard::HasBitmapFile()) {
        std::vector<uint8_t> file = plat::Clipboard::GetBitmapFile();
        got = dib::ReadBitmapFile(file.data(), file.size(), block);
    }
    if (!got && plat::Clipboard::HasImage()) got = dib::FromImage(plat::Clipboard::GetImage(), block);
    if (!got) return false;
    ReplaceBlock(std::move(block));
    return true;
}

bool gDIB::PutToClipboard() {
    if (!HasBlock()) return false;
    // A copy, because PrepareBitmapFile can write the image size into the block it is given.
    gDIBBlock copy = block_;
    uint8_t header[dib::kFileHeaderSize];
    size_t blockBytes = 0;
    QImage image = dib::ToImage(copy);
    if (image.isNull()) return false;
    std::vector<uint8_t> file;
    // A block with a longer or core header can't be written as a file; file then stays empty and
    // the image alone carries the picture.
    if (dib::PrepareBitmapFile(copy, header, blockBytes)) {
        file.assign(header, header + sizeof header);
        file.insert(file.end(), copy.begin(), copy.begin() + std::ptrdiff_t(blockBytes));
    }
    return plat::Clipboard::PutBitmap(file, image);
}

// An empty or unusable block gives 0 x 0.
QSize gDIB::GetSize() {
    std::optional<dib::Layout> l = dib::ParseHeader(block_.data(), block_.size());
    if (!l || l->width < 0 || l->height < 0) return {0, 0};
    return {l->width, l->height};
}

// Overwrites table entries in place, up to the shorter of the two tables. The generation stays the
// same, so open devices remain valid and read the new colours. A block without a table returns
// true unchanged.
bool gDIB::PaletteToImage(const gPalette& palette) {
    std::optional<dib::Layout> l = dib::ParseHeader(block_.data(), block_.size());
    if (!l) return false;
    size_t n = std::min<size_t>(l->colourCount, size_t(GetPaletteSize(palette)));
    for (size_t i = 0; i < n; ++i) {
        uint8_t* e = block_.data() + l->tableOffset + i * l->entrySize;
        const gPaletteEntry& c = palette.entries[i];
        e[0] = c.blue;
        e[1] = c.green;
        e[2] = c.red;
        // A three-byte entry has no fourth byte; writing one would hit the next entry or the first
        // pixel.
        if (l->entrySize == 4) e[3] = 0;
    }
    return true;
}

// The palette is emptied first and stays so when the block has no colour table.
bool gDIB::PaletteFromImage(gPalette& palette) {
    palette.Delete();
    std::optional<dib::Layout> l = dib::ParseHeader(block_.data(), block_.size());
    if (!l || l->colourCount == 0) return false;
    std::vector<gPaletteEntry> entries(l->colourCount);
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint8_t* e = block_.data() + l->tableOffset + i * l->entrySize;
        entries[i] = {e[2], e[1], e[0], 0};
    }
    return palette.Create(std::move(entries));
}

bool gDIB::Create(int width, int height, int bitCount) {
    // The old picture is gone even if the new one can't be made.
    ReplaceBlock({});
    gDIBBlock block;
    if (!dib::CreateBlock(block, width, height, bitCount)) return false;
    ReplaceBlock(std::move(block));
    return true;
}

bool gDIB::ChangeBitCount(int) { return true; }

bool gDIB::Refresh() { return true; }

void gDIB::Draw(QPainter& dc, int x, int y, const gPalette*) {
    if (!HasBlock()) return;
    QImage image = dib::ToImage(block_);
    if (image.isNull()) return;
    dc.save();
    // Source mode overwrites what is on the target instead of blending with it; save and restore
    // keep the caller's painter mode.
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(x, y, image);
    dc.restore();
}

bool gDIB::IsClipboardDIBAvailable() { return plat::Clipboard::HasBitmapFile() || plat::Clipboard::HasImage(); }

// Looks at the two signature bytes only, so Load can still refuse a file accepted here.
bool gDIB::IsDIBFile(const std::string& path) {
    uint8_t head[dib::kFileHeaderSize];
    long got = ReadFileHead(path, head, sizeof head);
    return got >= 2 && head[0] == 'B' && head[1] == 'M';
}

// The device keeps a pointer to the gDIB, which must outlive it. Limiting it to uncompressed 8 and
// 24 bits after a 40-byte header is what lets the accessors assume whole-byte pixels and 4-byte
// table entries.
gDIBDevice::gDIBDevice(gDIB& dib) : dib_(&dib), generation_(dib.generation_) {
    std::optional<dib::Layout> l = dib::ParseHeader(dib.block_.data(), dib.block_.size());
    if (!l || l->headerSize != dib::kInfoHeaderSize || l->compression != dib::kRGB ||
        (l->bitCount != 8 && l->bitCount != 24))
        return;
    // Every block of a gDIB has its pixels; checked once more so that the
    // accessors below can index without bounds tests.
    if (uint64_t(l->stride) * uint64_t(l->height) > l->bitsSize) return;
    width_ = l->width;
    height_ = l->height;
    bitCount_ = l->bitCount;
    bytesPerPixel_ = bitCount_ / 8;
    stride_ = l->stride;
    tableOffset_ = l->tableOffset;
    colourCount_ = int(l->colourCount);
    bitsOffset_ = l->bitsOffset;
    access_ = true;
}

bool gDIBDevice::IsValid() const { return access_ && dib_->generation_ == generation_; }

// Does no checks; callers must have passed Inside. Rows are stored bottom up, so with height 3, y
// = 0 is stored row 2.
uint8_t* gDIBDevice::Row(int y) const {
    return dib_->block_.data() + bitsOffset_ + size_t(height_ - 1 - y) * stride_;
}

bool gDIBDevice::Inside(int x, int y) const {
    return IsValid() && x >= 0 && y >= 0 && x < width_ && y < height_;
}

// Returns red in the low byte: stored bytes 0x10, 0x20, 0x30 become 0x102030.
uint32_t gDIBDevice::TableColour(int index) const {
    // A loaded block may have fewer entries than its pixels can name.
    if (index < 0 || index >= colourCount_) return 0;
    const uint8_t* e = dib_->block_.data() + tableOffset_ + size_t(index) * 4;
    return e[2] | (uint32_t(e[1]) << 8) | (uint32_t(e[0]) << 16);
}

// -1 means outside or no longer valid; it can't be mistaken for a colour, as those stay within 24
// bits.
int gDIBDevice::GetPixel(int x, int y) const {
    if (!Inside(x, y)) return -1;
    const uint8_t* p = Row(y) + size_t(x) * size_t(bytesPerPixel_);
    if (bitCount_ == 24) return int(p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16));
    return int(TableColour(p[0]));
}

// Returns how many colours were written, clipped at the right edge: width 10, x = 8 and count 5
// give 2. The rest of the array is untouched.
int gDIBDevice::GetRow(int x, int y, int count, int colours[]) const {
    if (!colours || count <= 0 || !Inside(x, y)) return 0;
    int n = std::min(count, width_ - x);
    const uint8_t* p = Row(y) + size_t(x) * size_t(bytesPerPixel_);
    if (bitCount_ == 24) {
        for (int i = 0; i < n; ++i, p += 3) colours[i] = int(p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16));
    } else {
        for (int i = 0; i < n; ++i) colours[i] = int(TableColour(p[i]));
    }
    return n;
}

// A refused call gives 0, which is also a valid index; the count from GetIndexRow tells the two
// apart.
int gDIBDevice::GetIndex(int x, int y) const {
    if (bitCount_ != 8 || !Inside(x, y)) return 0;
    return Row(y)[x];
}

int gDIBDevice::GetIndexRow(int x, int y, int count, int indices[]) const {
    if (bitCount_ != 8 || !indices || count <= 0 || !Inside(x, y)) return 0;
    int n = std::min(count, width_ - x);
    const uint8_t* p = Row(y) + x;
    for (int i = 0; i < n; ++i) indices[i] = p[i];
    return n;
}

// For 24-bit blocks only. Returns the colour that was there, or -1 when refused; the top byte of
// the new colour is dropped.
int gDIBDevice::SetPixel(int x, int y, int colour) {
    if (bitCount_ != 24 || !Inside(x, y)) return -1;
    uint8_t* p = Row(y) + size_t(x) * 3;
    int previous = int(p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16));
    uint32_t c = uint32_t(colour);
    p[0] = uint8_t(c >> 16);
    p[1] = uint8_t(c >> 8);
    p[2] = uint8_t(c);
    return previous;
}

int gDIBDevice::SetRow(int x, int y, int count, const int colours[]) {
    if (bitCount_ != 24 || !colours || count <= 0 || !Inside(x, y)) return 0;
    int n = std::min(count, width_ - x);
    uint8_t* p = Row(y) + size_t(x) * 3;
    for (int i = 0; i < n; ++i, p += 3) {
        uint32_t c = uint32_t(colours[i]);
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
    }
    return n;
}

// Returns the previous colour from the table, not the previous index. Only the low 8 bits of index
// are stored, so 256 becomes 0, and an index past the table is kept but reads back as colour 0.
int gDIBDevice::SetIndex(int x, int y, int index) {
    if (bitCount_ != 8 || !Inside(x, y)) return -1;
    uint8_t* p = Row(y) + x;
    int previous = int(TableColour(*p));
    *p = uint8_t(index);
    return previous;
}

// Clips like SetRow and returns the number stored; indices are cut to 8 bits and not compared with
// the table size.
int gDIBDevice::SetIndexRow(int x, int y, int count, const int indices[]) {
    if (bitCount_ != 8 || !indices || count <= 0 || !Inside(x, y)) return 0;
    int n = std::min(count, width_ - x);
    uint8_t* p = Row(y) + x;
    for (int i = 0; i < n; ++i) p[i] = uint8_t(indices[i]);
    return n;
}

/*
 * Turns the first image of a GIF stream into an 8-bit bitmap. gGIF::LoadMemory drives a
 * gGIFReader: ReadHeader must come first, since it parses up to the image data, sets up the
 * decompressor and, for an interlaced image, already unpacks the pixels; ReadPictureRow then gives
 * the rows from the top down. Pixels flow from NextCode, which cuts codes out of the data blocks,
 * through NextByteSlow, which expands them on a stack, to NextByte. Broken structure or a file cut
 * short raises Failure, while bad codes show a text and decoding goes on.
 */
#include "gr/image/ggif.h"

#include <cstring>
#include <new>

#include "gr/image/gimagefile.h"

namespace {
constexpr uint64_t kMaxFileBytes = uint64_t(512) << 20;
}

// ---- reader -----------------------------------------------------------------

void gGIFReader::Fail(const char* text, bool endOfFile) {
    ShowImageMessage(text);
    throw Failure{endOfFile};
}

void gGIFReader::ShowOnce(Text t) {
    // Decoding goes on after these, so a broken stream would otherwise
    // repeat them for every pixel left.
    static const char* const kTexts[kTextCount] = {"Ran out of GIF bits", "Premature end of GIF image",
                                                   "Corrupt data in GIF file"};
    if (shown_[t]) return;
    shown_[t] = true;
    ShowImageMessage(kTexts[t]);
}

uint8_t gGIFReader::ReadByte() {
    if (pos_ >= size_) Fail("Premature EOF in GIF file", true);
    return data_[pos_++];
}

int gGIFReader::ReadBlock(uint8_t* buffer) {
    const int count = ReadByte();
    if (size_t(count) > size_ - pos_) Fail("Premature EOF in GIF file", true);
    std::memcpy(buffer, data_ + pos_, size_t(count));
    pos_ += size_t(count);
    return count;
}

void gGIFReader::SkipBlocks() {
    uint8_t block[255];
    while (ReadBlock(block) != 0) {
    }
}

void gGIFReader::SkipExtension() {
    ReadByte();  // the label
    SkipBlocks();
}

void gGIFReader::ReadColourMap(int n) {
    for (int i = 0; i < n && i < 256; ++i) {
        red_[i] = ReadByte();
        green_[i] = ReadByte();
        blue_[i] = ReadByte();
    }
}

void gGIFReader::ReadHeader() {
    if (size_ - pos_ < 6 || std::memcmp(data_ + pos_, "GIF", 3) != 0) Fail("Not a GIF file", false);
    pos_ += 6;
    if (size_ - pos_ < 7) Fail("Premature EOF in GIF file", true);
    const uint8_t* lsd = data_ + pos_;
    pos_ += 7;
    width_ = lsd[0] | lsd[1] << 8;
    height_ = lsd[2] | lsd[3] << 8;
    // The size field counts in powers of two: 0 means 2 entries, 7 means 256. A local map later
    // overwrites the same arrays from entry 0, and entries that no map sets stay black.
    if (lsd[4] & 0x80) ReadColourMap(2 << (lsd[4] & 7));

    for (;;) {
        const uint8_t c = ReadByte();
        if (c == 0x3B) Fail("Too few images in GIF file", false);
        if (c == 0x21) {
            SkipExtension();
            continue;
        }
        if (c != 0x2C) continue;  // anything else is ignored

        if (size_ - pos_ < 9) Fail("Premature EOF in GIF file", true);
        const uint8_t* d = data_ + pos_;
        pos_ += 9;
        width_ = d[4] | d[5] << 8;
        height_ = d[6] | d[7] << 8;
        interlaced_ = (d[8] & 0x40) != 0;
        if (d[8] & 0x80) ReadColourMap(2 << (d[8] & 7));

        const int codeSize = ReadByte();
        // The first codes are one bit wider than codeSize, so 11 is the largest value that still
        // fits 12-bit codes and the 4096-entry tables.
        if (codeSize < 2 || codeSize >= 12) {
            ShowImageMessage("Bogus codesize " + std::to_string(codeSize));
            throw Failure{false};
        }
        inputCodeSize_ = codeSize;
        prefix_.assign(kMaxCodes, 0);
        suffix_.assign(kMaxCodes, 0);
        stack_.assign(kMaxCodes, 0);
        StartCodes();
        if (interlaced_) {
            const int64_t pixels = int64_t(width_) * height_;
            if (pixels > 0) {
                // Two 16-bit sides can ask for 4 G bytes; the caps come first.
                if (!IsImageSizeAllowed(width_, height_)) Fail("Not enought memory to load interlaced GIF", false);
                try {
                    interlace_.assign(size_t(pixels), 0);
                } catch (const std::bad_alloc&) {
                    Fail("Not enought memory to load interlaced GIF", false);
                }
                LoadInterlaced();
            }
        }
        return;
    }
}

void gGIFReader::StartCodes() {
    // With these values the first NextCode finds no bits left and loads a block; curBit_ becomes 0
    // - 0 + 16, the first bit after the two carried bytes.
    lastByte_ = 2;
    lastBit_ = 0;
    curBit_ = 0;
    outOfBlocks_ = false;
    ended_ = false;
    clearCode_ = 1 << inputCodeSize_;
    endCode_ = clearCode_ + 1;
    firstTime_ = true;
    ResetTable();
}

void gGIFReader::ResetTable() {
    codeSize_ = inputCodeSize_ + 1;
    limitCode_ = clearCode_ * 2;
    nextFree_ = clearCode_ + 2;
    stackTop_ = 0;
}

int gGIFReader::NextCode() {
    // Short blocks may hold less than one code: load until one fits.
    while (curBit_ + codeSize_ > lastBit_) {
        if (outOfBlocks_) {
            ShowOnce(kRanOut);
            return endCode_;
        }
        // Fewer than 12 bits can be unread here, so the last two bytes hold them all. With curBit_
        // 2050 and lastBit_ 2056, six bits are left, and the new curBit_ of 10 points at them in
        // buf_[1].
        buf_[0] = buf_[lastByte_ - 2];
        buf_[1] = buf_[lastByte_ - 1];
        const int count = ReadBlock(buf_ + 2);
        if (count == 0) {
            outOfBlocks_ = true;
            ShowOnce(kRanOut);
            return endCode_;
        }
        curBit_ = curBit_ - lastBit_ + 16;
        lastByte_ = count + 2;
        lastBit_ = lastByte_ * 8;
    }
    const int i = curBit_ >> 3;
    // A 12-bit code that starts at bit 7 of a byte ends at bit 18, which is why three bytes are
    // joined.
    const uint32_t bits = uint32_t(buf_[i]) | uint32_t(buf_[i + 1]) << 8 | uint32_t(buf_[i + 2]) << 16;
    const int code = int(bits >> (curBit_ & 7)) & ((1 << codeSize_) - 1);
    curBit_ += codeSize_;
    return code;
}

int gGIFReader::NextByteSlow() {
    if (ended_) return 0;
    int code;
    // The stream is treated as if it began with a clear code, so one that leaves it out decodes as
    // well.
    if (firstTime_) {
        firstTime_ = false;
        code = clearCode_;
    } else {
        code = NextCode();
    }

    if (code == clearCode_) {
        ResetTable();
        do {
            code = NextCode();
        } while (code == clearCode_);
        // The table is empty right after a clear code, so a code above it stands for no string yet
        // and becomes pixel 0.
        if (code > clearCode_) {
            ShowOnce(kCorrupt);
            code = 0;
        }
        // With 9- to 11-bit codes a code below the clear code can be above
        // 255; only its low byte is a pixel.
        previousCode_ = code;
        firstByte_ = uint8_t(code);
        return firstByte_;
    }

    if (code == endCode_) {
        if (!outOfBlocks_) {
            SkipBlocks();
            outOfBlocks_ = true;
        }
        ShowOnce(kPrematureEnd);
        ended_ = true;
        return 0;
    }

    int inCode = code;
    // A code equal to nextFree_ names the entry about to be made: the previous string plus its own
    // first byte. With code size 2, the codes 4, 1, 6 give 1, then 1 and 1. A higher code is
    // corrupt, but is expanded the same way.
    if (code >= nextFree_) {
        if (code > nextFree_) {
            ShowOnce(kCorrupt);
            inCode = 0;
        }
        stack_[size_t(stackTop_++)] = firstByte_;
        code = previousCode_;
    }
    // Each entry links to a lower code, so the walk goes from the last byte to the first; the
    // first is returned and NextByte pops the rest in the right order.
    while (code >= clearCode_ && stackTop_ < kMaxCodes) {
        stack_[size_t(stackTop_++)] = suffix_[size_t(code)];
        code = prefix_[size_t(code)];
    }
    firstByte_ = uint8_t(code);
    if (nextFree_ < kMaxCodes) {
        prefix_[size_t(nextFree_)] = uint16_t(previousCode_);
        suffix_[size_t(nextFree_)] = firstByte_;
        ++nextFree_;
        // With code size 8, making entry 511 brings nextFree_ to 512 and codes grow from 9 to 10
        // bits. At 12 bits the width stays, and a full table takes no more entries until a clear
        // code.
        if (nextFree_ >= limitCode_ && codeSize_ < 12) {
            ++codeSize_;
            limitCode_ *= 2;
        }
    }
    previousCode_ = inCode;
    return firstByte_;
}

void gGIFReader::LoadInterlaced() {
    for (uint8_t& b : interlace_) b = uint8_t(NextByte());
    outputRow_ = 0;
    // Each value is the stored row where a pass begins. For height 10 they are 2, 3 and 5: rows 0
    // and 8 come first, then 4, then 2 and 6, then the five odd rows.
    pass2_ = (height_ + 7) / 8;
    pass3_ = pass2_ + (height_ + 3) / 8;
    pass4_ = pass3_ + (height_ + 1) / 4;
}

void gGIFReader::ReadRow(int indices[]) {
    for (int i = 0; i < width_; ++i) indices[i] = NextByte();
}

void gGIFReader::ReadInterlacedRow(int indices[]) {
    // Each call moves on by one row, so rows can be taken only once and in order.
    const int r = outputRow_++;
    int stored;
    switch (r % 8) {
        case 0: stored = r / 8; break;
        case 4: stored = r / 8 + pass2_; break;
        case 2:
        case 6: stored = r / 4 + pass3_; break;
        default: stored = r / 2 + pass4_; break;
    }
    if (r >= height_ || stored >= height_ || interlace_.empty()) {
        std::fill(indices, indices + width_, 0);
        return;
    }
    const uint8_t* row = interlace_.data() + size_t(stored) * size_t(width_);
    for (int i = 0; i < width_; ++i) indices[i] = row[i];
}

// ---- codec ------------------------------------------------------------------

bool gGIF::IsGIFHeader(const uint8_t h[6]) {
    return h[0] == 'G' && h[1] == 'I' && h[2] == 'F' && h[3] == '8' && (h[4] == '7' || h[4] == '9') && h[5] == 'a';
}

bool gGIF::IsGIFFile(const std::string& path) {
    uint8_t h[16];
    return ReadFileHead(path, h, sizeof h) >= 6 && IsGIFHeader(h);
}

bool gGIF::LoadMemory(const uint8_t* data, size_t size) {
    gGIFReader reader(data, size);
    try {
        // dib_ is not touched until this succeeds, so a bad header keeps the earlier picture. An
        // interlaced image cut short fails here too, and none of its rows are kept.
        reader.ReadHeader();
    } catch (const gGIFReader::Failure&) {
        return false;  // the text was shown where the problem was found
    }
    const int w = reader.GetWidth(), h = reader.GetHeight();
    if (!dib_.Create(w, h, 8)) return false;  // an empty picture, or beyond the caps
    gDIBDevice dev(dib_);
    if (!dev.IsValid()) return false;

    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = reader.GetColour(i);
    gPalette palette;
    if (!MakePalette(palette, 256, colours)) return false;
    dib_.PaletteToImage(palette);

    std::vector<int> row(static_cast<size_t>(w));
    bool ok = true;
    for (int r = 0; r < h; ++r) {
        try {
            reader.ReadPictureRow(row.data());
        } catch (const gGIFReader::Failure&) {
            ok = false;  // rows already stored stay in the picture
            break;
        }
        dev.SetIndexRow(0, r, w, row.data());
        ReportRowProgress(r, h, 0, 1, 0, 100);
    }
    ReportProgress(100);
    return ok;
}

bool gGIF::Load(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadFileBytes(path, data, kMaxFileBytes)) return false;
    return LoadMemory(data.data(), data.size());
}

bool gGIF::Save(const std::string&) {
    ShowImageMessage("Sorry. This function is not implemented yet.");
    return false;
}


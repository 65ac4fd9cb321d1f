// The first image of a GIF file (87a or 89a) as an 8-bit picture with a
// 256-entry colour table. The data stream, the LZW decompression and the
// interlace order are our own; writing GIF files is not supported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gr/image/gdibcodec.h"
#include "gr/image/gdib.h"
#include "gr/image/graster.h"

// One load: the stream being read, its colour map and the decompressor.
// Reads come from the whole file in memory and never go past its end; the
// texts of the load are shown through ShowImageMessage, each at most once.
class gGIFReader {
public:
    // What ReadByte and the header reader raise after showing their text.
    struct Failure {
        bool endOfFile;
    };

    static constexpr int kMaxCodes = 4096;

    gGIFReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    gGIFReader(const gGIFReader&) = delete;
    gGIFReader& operator=(const gGIFReader&) = delete;

    uint8_t ReadByte();
    // A count byte and that many bytes; returns the count (0 for the
    // terminator block).
    int ReadBlock(uint8_t* buffer);
    void SkipBlocks();
    void SkipExtension();
    void ReadColourMap(int n);
    // Parses the stream up to the first image's data; raises Failure.
    void ReadHeader();
    void StartCodes();
    void ResetTable();
    int NextCode();
    int NextByte() {
        if (stackTop_ > 0) return stack_[--stackTop_];
        return NextByteSlow();
    }
    // Decompresses the whole interlaced image in stream order.
    void LoadInterlaced();
    void ReadRow(int indices[]);
    void ReadInterlacedRow(int indices[]);
    // The row getter the header chose.
    void ReadPictureRow(int indices[]) {
        if (interlaced_)
            ReadInterlacedRow(indices);
        else
            ReadRow(indices);
    }

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    bool IsInterlaced() const { return interlaced_; }
    // 0x00BBGGRR of a colour-map entry.
    uint32_t GetColour(int i) const { return red_[i] | uint32_t(green_[i]) << 8 | uint32_t(blue_[i]) << 16; }

private:
    enum Text { kRanOut, kPrematureEnd, kCorrupt, kTextCount };
    [[noreturn]] void Fail(const char* text, bool endOfFile);
    void ShowOnce(Text t);
    int NextByteSlow();

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;

    bool interlaced_ = false;
    int width_ = 0;
    int height_ = 0;
    uint8_t red_[256] = {};
    uint8_t green_[256] = {};
    uint8_t blue_[256] = {};

    // Two bytes carried over from the previous data block, then up to 255
    // bytes of the current one, and room for the 3-byte read at its end.
    uint8_t buf_[260] = {};
    int lastByte_ = 0;
    int lastBit_ = 0;
    int curBit_ = 0;
    bool outOfBlocks_ = false;
    // After the end code or the end of the blocks every byte is 0.
    bool ended_ = false;

    int inputCodeSize_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int codeSize_ = 0;
    int limitCode_ = 0;
    int nextFree_ = 0;
    bool firstTime_ = true;
    int previousCode_ = 0;
    uint8_t firstByte_ = 0;

    std::vector<uint16_t> prefix_;
    std::vector<uint8_t> suffix_;
    std::vector<uint8_t> stack_;
    int stackTop_ = 0;

    std::vector<uint8_t> interlace_;
    int outputRow_ = 0;
    int pass2_ = 0, pass3_ = 0, pass4_ = 0;

    bool shown_[kTextCount] = {};
};

class gGIF : public gDIBCodec {
    SYS_DECLARE_DYNAMIC(gGIF, gRaster)

    gGIF() = default;
    ~gGIF() override = default;

    bool Load(const std::string& path) override;
    // Not supported: says so and fails.
    bool Save(const std::string& path) override;

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);

    static bool IsGIFFile(const std::string& path);
    // The content test on the first 6 bytes of a file.
    static bool IsGIFHeader(const uint8_t head[6]);

private:
};

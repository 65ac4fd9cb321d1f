// Shared by the image tests: a QGuiApplication for the whole test program
// (made when the tests start, never during discovery), a do-nothing codec,
// a scratch directory, and byte builders for bitmap fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gr/image/graster.h"

namespace imgtest {

// A codec that does nothing, for tests of the codec base and the table.
class StubRaster : public gRaster {
public:
    explicit StubRaster(uint32_t tag = 0) { SetTag(tag); }
    bool Load(const std::string&) override { return false; }
    bool Save(const std::string&) override { return false; }
    bool FromBitmap(const QImage&, const gPalette*) override { return false; }
    bool ToBitmap(QImage&, gPalette&) override { return false; }
    QSize GetSize() override { return {}; }
    bool PaletteToImage(const gPalette&) override { return false; }
    bool PaletteFromImage(gPalette&) override { return false; }
};

// A fresh private directory, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

void Put16(std::vector<uint8_t>& v, uint32_t x);
void Put32(std::vector<uint8_t>& v, uint32_t x);

// A 40-byte information header.
std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                                uint32_t clrUsed = 0, uint32_t sizeImage = 0, uint16_t planes = 1);
// "BM", the sizes, and the block right behind the header (or at offBits).
std::vector<uint8_t> BitmapFile(const std::vector<uint8_t>& block, uint32_t offBits = 0);

}  // namespace imgtest

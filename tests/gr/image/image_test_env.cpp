/*
 * Supplies the image tests with temporary directories, whole-file reading and writing, and
 * builders for bitmap headers. The builders append little-endian fields to byte vectors, and tests
 * may pass them inconsistent values.
 */
#include "tests/gr/image/image_test_env.h"

#include "tests/support/gui_environment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace imgtest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kt_img_XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp rewrites the X characters in place, hence the writable, null-terminated buffer. On
    // failure path_ stays empty.
    if (::mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ec;
        // The error_code form does not throw for a failed removal, which matters in a destructor.
        std::filesystem::remove_all(path_, ec);
    }
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Low byte first: 0x1234 becomes 34 12. Higher bits are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

std::vector<uint8_t> InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t clrUsed,
                                uint32_t sizeImage, uint16_t planes) {
    std::vector<uint8_t> h;
    Put32(h, 40);
    // A negative size is stored in two's complement, so -1 becomes FF FF FF FF.
    Put32(h, uint32_t(width));
    Put32(h, uint32_t(height));
    Put16(h, planes);
    Put16(h, bits);
    Put32(h, compression);
    Put32(h, sizeImage);
    Put32(h, 0);
    Put32(h, 0);
    Put32(h, clrUsed);
    Put32(h, 0);
    return h;
}

std::vector<uint8_t> BitmapFile(const std::vector<uint8_t>& block, uint32_t offBits) {
    std::vector<uint8_t> f{'B', 'M'};
    // The size field counts the 14 bytes of this header, while offBits is written unchecked.
    Put32(f, uint32_t(block.size() + 14));
    Put32(f, 0);
    Put32(f, offBits);
    f.insert(f.end(), block.begin(), block.end());
    return f;
}

}  // namespace imgtest

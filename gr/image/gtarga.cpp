#include "gr/image/gtarga.h"

#include <algorithm>

#include "gr/image/gimagefile.h"

namespace {

// The largest file a picture within the caps can need, with room for
// trailing data.
constexpr uint64_t kMaxFileBytes = gTARGA::kHeaderSize + 4 * uint64_t(kMaxImagePixels) + (1u << 20);

// Header, then each row as EncodeRow makes it, handed to `sink` piece by
// piece; false without a readable picture or when the sink fails.
template <class Sink>
bool EncodeTo(gTARGA& codec, Sink&& sink) {
    gDIB& dib = codec.GetDIB();
    if (!dib.HasBlock()) return false;
    gDIBDevice dev(dib);
    if (!dev.IsValid()) return false;
    const int w = dev.GetWidth(), h = dev.GetHeight();
    const uint8_t header[gTARGA::kHeaderSize] = {
        0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 24, 0x20};
    if (!sink(header, sizeof header)) return false;
    std::vector<int> row(static_cast<size_t>(w));
    std::vector<uint8_t> encoded(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        if (dev.GetRow(0, y, w, row.data()) != w) return false;
        int n = codec.EncodeRow(w, row.data(), encoded.data());
        if (!sink(encoded.data(), size_t(n))) return false;
        codec.ReportRowProgress(y, h, 0, 1, 0, 90);
    }
    return true;
}

}  // namespace

bool gTARGA::IsTARGAHeader(const uint8_t h[kHeaderSize]) {
    return h[0] == 0 && h[1] == 0 && h[2] == 10 && h[3] == 0 && h[4] == 0 && h[5] == 0 && h[6] == 0 && h[7] == 0 &&
           h[16] == 24 && h[17] == 32;
}

bool gTARGA::IsTARGAFile(const std::string& path) {
    uint8_t h[kHeaderSize];
    return ReadFileHead(path, h, kHeaderSize) == long(kHeaderSize) && IsTARGAHeader(h);
}

int gTARGA::DecodePacket(int& count, const uint8_t* source, size_t available, int pixels[]) {
    count = 0;
    if (available < 3) return 0;
    if (source[0] & 0x80) {
        if (available < 4) return 0;
        const int n = (source[0] & 0x7F) + 1;
        const int v = source[1] | source[2] << 8 | source[3] << 16;
        std::fill(pixels, pixels + n, v);
        count = n;
        return 4;
    }
    pixels[0] = source[0] | source[1] << 8 | source[2] << 16;
    count = 1;
    return 3;
}

int gTARGA::EncodeRow(int count, const int pixels[], uint8_t* target) {
    uint8_t* t = target;
    auto run = [&t](uint32_t v, int n) {
        while (n > 0) {
            const int m = std::min(n, kMaxPacket);
            // A lone pixel goes without a packet byte when its first byte
            // cannot be taken for one.
            if (!(m == 1 && (v & 0x80) == 0)) *t++ = uint8_t(0x80 | (m - 1));
            *t++ = uint8_t(v);
            *t++ = uint8_t(v >> 8);
            *t++ = uint8_t(v >> 16);
            n -= m;
        }
    };
    int start = 0;
    for (int i = 1; i <= count; ++i) {
        if (i == count || pixels[i] != pixels[start]) {
            run(uint32_t(pixels[start]), i - start);
            start = i;
        }
    }
    return int(t - target);
}

bool gTARGA::LoadMemory(const uint8_t* data, size_t size) {
    if (size < kHeaderSize || !IsTARGAHeader(data)) return false;
    ReportProgress(10);
    const int w = data[12] | data[13] << 8, h = data[14] | data[15] << 8;
    if (!dib_.Create(w, h, 24)) return false;  // also refuses an empty picture
    gDIBDevice dev(dib_);
    if (!dev.IsValid()) return false;
    std::vector<int> row(static_cast<size_t>(w));
    int packet[kMaxPacket];
    const uint8_t* p = data + kHeaderSize;
    size_t left = size - kHeaderSize;
    int x = 0, y = 0;
    while (y < h) {
        int n = 0;
        const int used = DecodePacket(n, p, left, packet);
        if (used == 0) return false;  // the data ends before the last row
        p += used;
        left -= size_t(used);
        // Runs may go on into the next rows; what spills past the last row
        // is dropped.
        for (int i = 0; i < n && y < h; ++i) {
            row[size_t(x++)] = packet[i];
            if (x == w) {
                dev.SetRow(0, y, w, row.data());
                ReportRowProgress(y, h, 0, 1, 10, 75);
                ++y;
                x = 0;
            }
        }
    }
    const bool ok = dib_.ChangeBitCount(8);
    ReportProgress(100);
    return ok;
}

bool gTARGA::Load(const std::string& path) {
    std::vector<uint8_t> data;
    if (!ReadFileBytes(path, data, kMaxFileBytes)) return false;
    return LoadMemory(data.data(), data.size());
}

bool gTARGA::Encode(std::vector<uint8_t>& out) {
    out.clear();
    return EncodeTo(*this, [&out](const uint8_t* p, size_t n) {
        out.insert(out.end(), p, p + n);
        return true;
    });
}

bool gTARGA::Save(const std::string& path) {
    if (!dib_.HasBlock()) return false;
    gFileWriter file(path);
    if (!file.IsOpen()) return false;
    const bool ok = EncodeTo(*this, [&file](const uint8_t* p, size_t n) { return file.Write(p, n); }) && file.Commit();
    // The original reported only whether the file opened; a failed write
    // is said and reported here, and the old file stays as it was.
    if (!ok) ShowImageMessage("Error save to TAGRA");
    ReportProgress(100);
    return ok;
}


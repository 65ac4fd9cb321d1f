// GIF files built in code for the image tests and benchmarks: an LZW
// encoder of the format's flavour (variable code size, clear when the
// table is full) and the stream around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace giftest {

// The image data of one picture: the code-size byte is not included; the
// sub-blocks (of at most blockSize bytes) and the terminator block are.
inline std::vector<uint8_t> LzwData(const std::vector<uint8_t>& indices, int minCodeSize, size_t blockSize = 255) {
    const int clear = 1 << minCodeSize, end = clear + 1;
    int size = minCodeSize + 1, next = clear + 2;
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            bytes.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    // (prefix code, byte) -> code, valid when the stamp is the current one.
    std::vector<uint32_t> stamp(4096 * 256, 0);
    std::vector<uint16_t> code(4096 * 256, 0);
    uint32_t gen = 1;
    put(clear);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            const size_t key = size_t(prefix) * 256 + indices[i];
            if (stamp[key] == gen) {
                prefix = code[key];
                continue;
            }
            put(prefix);
            if (next < 4096) {
                stamp[key] = gen;
                code[key] = uint16_t(next++);
                if (next > (1 << size) && size < 12) ++size;
            } else {
                put(clear);
                ++gen;
                size = minCodeSize + 1;
                next = clear + 2;
            }
            prefix = indices[i];
        }
        put(prefix);
    }
    put(end);
    if (bits > 0) bytes.push_back(uint8_t(acc));

    std::vector<uint8_t> out;
    for (size_t at = 0; at < bytes.size(); at += blockSize) {
        size_t n = bytes.size() - at < blockSize ? bytes.size() - at : blockSize;
        out.push_back(uint8_t(n));
        out.insert(out.end(), bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + n));
    }
    out.push_back(0);
    return out;
}

// Picture rows (from the top) in the order an interlaced stream holds them.
inline std::vector<uint8_t> InterlaceOrder(const std::vector<uint8_t>& rows, int w, int h) {
    std::vector<uint8_t> out;
    const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < h; y += step[p])
            out.insert(out.end(), rows.begin() + ptrdiff_t(y) * w, rows.begin() + ptrdiff_t(y + 1) * w);
    return out;
}

struct Frame {
    int w = 0, h = 0;
    bool interlaced = false;
    std::vector<uint32_t> localTable;  // 0xRRGGBB
    std::vector<uint8_t> indices;      // picture order; interlaced on writing when asked
    int minCodeSize = 8;
    size_t blockSize = 255;
    int transparent = -1;  // index marked transparent by the control extension
};

inline void Put16(std::vector<uint8_t>& v, int x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

inline void PutTable(std::vector<uint8_t>& v, const std::vector<uint32_t>& table, int sizeBits) {
    for (int i = 0; i < (2 << sizeBits); ++i) {
        uint32_t c = size_t(i) < table.size() ? table[size_t(i)] : 0;
        v.push_back(uint8_t(c >> 16));
        v.push_back(uint8_t(c >> 8));
        v.push_back(uint8_t(c));
    }
}

inline int TableBits(size_t n) {
    int b = 0;
    while ((size_t(2) << b) < n && b < 7) ++b;
    return b;
}

// A whole file: header, screen descriptor, global table (none when empty),
// a graphic-control extension before each frame, the frames, the trailer.
inline std::vector<uint8_t> Gif(int w, int h, const std::vector<uint32_t>& globalTable, const std::vector<Frame>& frames) {
    std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(v, w);
    Put16(v, h);
    const int gb = TableBits(globalTable.size());
    v.push_back(uint8_t(globalTable.empty() ? 0 : 0x80 | 0x70 | gb));
    v.push_back(0);
    v.push_back(0);
    if (!globalTable.empty()) PutTable(v, globalTable, gb);
    for (const Frame& f : frames) {
        const bool t = f.transparent >= 0;
        for (int b : {0x21, 0xF9, 0x04, t ? 0x01 : 0x00, 0x0A, 0x00, t ? f.transparent : 0, 0x00}) v.push_back(uint8_t(b));
        v.push_back(0x2C);
        Put16(v, 0);
        Put16(v, 0);
        Put16(v, f.w);
        Put16(v, f.h);
        const int lb = TableBits(f.localTable.size());
        v.push_back(uint8_t((f.interlaced ? 0x40 : 0) | (f.localTable.empty() ? 0 : 0x80 | lb)));
        if (!f.localTable.empty()) PutTable(v, f.localTable, lb);
        v.push_back(uint8_t(f.minCodeSize));
        std::vector<uint8_t> data =
            LzwData(f.interlaced ? InterlaceOrder(f.indices, f.w, f.h) : f.indices, f.minCodeSize, f.blockSize);
        v.insert(v.end(), data.begin(), data.end());
    }
    v.push_back(0x3B);
    return v;
}

}  // namespace giftest

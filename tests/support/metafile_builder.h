// Enhanced and placeable Windows metafiles built in code, record by
// record, for the metafile tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace mftest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
inline void Put32(Bytes& v, uint32_t x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// Two 16-bit values in one 32-bit word, as the 16-bit point records hold
// them (x first).
inline uint32_t Pt16(int x, int y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }
inline uint32_t Float(float f) {
    uint32_t u;
    __builtin_memcpy(&u, &f, sizeof u);
    return u;
}

// Enhanced metafile. Bounds are device pixels of a 96 dpi reference
// device; the frame is derived from them.
class Emf {
public:
    Emf(int left, int top, int right, int bottom, uint32_t handles = 16)
        : l_(left), t_(top), r_(right), b_(bottom), handles_(handles) {}

    // A record of 32-bit parameters.
    Emf& Rec(uint32_t type, std::initializer_list<uint32_t> words) {
        Bytes p;
        for (uint32_t w : words) Put32(p, w);
        return Raw(type, p);
    }
    // A record with a payload of bytes (padded to 4); size is the record
    // size written, or 0 for the true one.
    Emf& Raw(uint32_t type, const Bytes& payload, uint32_t size = 0) {
        Bytes p = payload;
        while (p.size() % 4) p.push_back(0);
        Put32(records_, type);
        Put32(records_, size ? size : uint32_t(8 + p.size()));
        records_.insert(records_.end(), p.begin(), p.end());
        ++count_;
        return *this;
    }
    // Bytes appended as they are, for records that break the rules.
    Emf& Junk(const Bytes& b) {
        records_.insert(records_.end(), b.begin(), b.end());
        return *this;
    }

    Bytes Build() const {
        Bytes v;
        const uint32_t total = uint32_t(88 + records_.size() + 20);
        for (uint32_t x : {1u, 88u, uint32_t(l_), uint32_t(t_), uint32_t(r_), uint32_t(b_), uint32_t(l_ * 2540 / 96),
                           uint32_t(t_ * 2540 / 96), uint32_t(r_ * 2540 / 96), uint32_t(b_ * 2540 / 96), 0x464D4520u,
                           0x10000u, total, count_ + 2, handles_, 0u, 0u, 0u, 960u, 960u, 254u, 254u})
            Put32(v, x);
        v.insert(v.end(), records_.begin(), records_.end());
        for (uint32_t x : {14u, 20u, 0u, 16u, 20u}) Put32(v, x);
        return v;
    }

private:
    int l_, t_, r_, b_;
    uint32_t handles_;
    uint32_t count_ = 0;
    Bytes records_;
};

// Placeable Windows metafile: the placeable header with the box in units
// of `inch` per inch, the metafile header, the records, the end record.
class Wmf {
public:
    Wmf(int left, int top, int right, int bottom, int inch, int objects = 8)
        : l_(left), t_(top), r_(right), b_(bottom), inch_(inch), objects_(objects) {}

    // A record of 16-bit parameters.
    Wmf& Rec(uint16_t function, std::initializer_list<int> words) {
        Bytes p;
        for (int w : words) Put16(p, uint32_t(w));
        return Raw(function, p);
    }
    Wmf& Raw(uint16_t function, const Bytes& params) {
        Bytes p = params;
        if (p.size() % 2) p.push_back(0);
        Put32(records_, uint32_t(3 + p.size() / 2));
        Put16(records_, function);
        records_.insert(records_.end(), p.begin(), p.end());
        return *this;
    }

    Bytes Build() const {
        Bytes v;
        Put32(v, 0x9AC6CDD7);
        Put16(v, 0);
        for (int x : {l_, t_, r_, b_}) Put16(v, uint32_t(x));
        Put16(v, uint32_t(inch_));
        Put32(v, 0);
        uint16_t sum = 0;
        for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(v[i] | v[i + 1] << 8);
        Put16(v, sum);
        const uint32_t words = uint32_t(9 + records_.size() / 2 + 3);
        Put16(v, 1);
        Put16(v, 9);
        Put16(v, 0x300);
        Put32(v, words);
        Put16(v, uint32_t(objects_));
        Put32(v, 64);
        Put16(v, 0);
        v.insert(v.end(), records_.begin(), records_.end());
        Put32(v, 3);
        Put16(v, 0);
        return v;
    }

private:
    int l_, t_, r_, b_, inch_, objects_;
    Bytes records_;
};

// A packed 24-bit bitmap (40-byte header, bottom-up rows) of w x h
// colours given from the top row down as 0x00RRGGBB.
inline Bytes Dib24(int w, int h, const std::vector<uint32_t>& topDown) {
    Bytes v;
    for (uint32_t x : {40u, uint32_t(w), uint32_t(h)}) Put32(v, x);
    Put16(v, 1);
    Put16(v, 24);
    for (int i = 0; i < 6; ++i) Put32(v, 0);
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    for (int y = h - 1; y >= 0; --y) {
        size_t start = v.size();
        for (int x = 0; x < w; ++x) {
            uint32_t c = topDown[size_t(y * w + x)];
            v.push_back(uint8_t(c));
            v.push_back(uint8_t(c >> 8));
            v.push_back(uint8_t(c >> 16));
        }
        while (v.size() - start < stride) v.push_back(0);
    }
    return v;
}

}  // namespace mftest

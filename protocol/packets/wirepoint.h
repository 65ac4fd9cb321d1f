// The point of the drawing and pointer packets: 32-bit coordinates in the
// object, one sign-magnitude word each on the wire.
#pragma once

#include <cstdint>

#include "foundation/bytecodec.h"

struct WirePoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr WirePoint() = default;
    // Takes 32-bit values so that a caller's int is never cut to 16 bits
    // silently; the range is enforced when the point is written.
    constexpr WirePoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    // A coordinate as it will travel: outside -32767..32767 it is clamped,
    // since the word has no room for more and -32768 would read back as 0.
    constexpr SignMagnitudeWord XWord() const { return SignMagnitudeWord(ClampWord(x)); }
    constexpr SignMagnitudeWord YWord() const { return SignMagnitudeWord(ClampWord(y)); }
    constexpr void SetXWord(SignMagnitudeWord w) { x = w.v; }
    constexpr void SetYWord(SignMagnitudeWord w) { y = w.v; }

    void Write(ByteWriter& out) const {
        out.Word(XWord().v);
        out.Word(YWord().v);
    }
    void Read(ByteReader& in) {
        x = in.Word();
        y = in.Word();
    }

    friend constexpr bool operator==(const WirePoint&, const WirePoint&) = default;
};

// Bytes of one point on the wire.
constexpr size_t kWirePointSize = 4;

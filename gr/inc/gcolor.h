// `gColor`: the colour value of the graphics library, three bytes red,
// green, blue. It converts to and from the 32-bit colour word 0x00BBGGRR
// (red in the low byte) that the settings profile and the client use.
#pragma once

#include <cstdint>

#include "foundation/sysobj.h"

class QColor;

class gColor : public sysObj {
    SYS_DECLARE_DYNAMIC(gColor, sysObj)

    gColor() = default;  // black
    gColor(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}
    // The top byte of the word is ignored.
    explicit gColor(uint32_t colorRef) { SetColorRef(colorRef); }
    gColor(const gColor&) = default;
    gColor& operator=(const gColor&) = default;
    ~gColor() override = default;

    void Set(uint8_t r, uint8_t g, uint8_t b) {
        red = r;
        green = g;
        blue = b;
    }
    void SetColorRef(uint32_t colorRef) {
        red = static_cast<uint8_t>(colorRef);
        green = static_cast<uint8_t>(colorRef >> 8);
        blue = static_cast<uint8_t>(colorRef >> 16);
    }
    uint32_t GetColorRef() const { return red | uint32_t(green) << 8 | uint32_t(blue) << 16; }

    bool operator==(const gColor& o) const { return red == o.red && green == o.green && blue == o.blue; }
    bool operator!=(const gColor& o) const { return !(*this == o); }

    // Opaque; include <QColor> to call it.
    QColor ToQColor() const;

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Rows of 0x00BBGGRR colours, as the pixel accessor hands them out, to and
// from the red-green-blue byte rows the JPEG and PNG libraries work with.
#pragma once

#include <cstdint>

inline void ColoursToRgb(const int* colours, int count, uint8_t* rgb) {
    for (int i = 0; i < count; ++i, rgb += 3) {
        const uint32_t c = uint32_t(colours[i]);
        rgb[0] = uint8_t(c);
        rgb[1] = uint8_t(c >> 8);
        rgb[2] = uint8_t(c >> 16);
    }
}

inline void RgbToColours(const uint8_t* rgb, int count, int* colours) {
    for (int i = 0; i < count; ++i, rgb += 3) colours[i] = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
}

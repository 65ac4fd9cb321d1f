// Names and texts travel as bytes of the 8-bit code page (Windows-1252);
// the panes and dialogs of this folder convert them here and nowhere else.
#pragma once

#include <QString>

#include <string>

#include "gr/inc/gprim.h"

inline QString WireToUi(const std::string& bytes) { return DecodeText(bytes); }

// Characters the code page lacks become '?'.
inline std::string UiToWire(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            byte = static_cast<char>(u);
        } else {
            for (int b = 0x80; b < 0xA0; ++b) {
                const std::string one(1, static_cast<char>(b));
                if (DecodeText(one).at(0) == c && u != b) {
                    byte = static_cast<char>(b);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}

#include "app/base/wiretext.h"

#include <array>

#include "gr/inc/gprim.h"

namespace {

// The code page's characters 0x80-0x9F as the drawing library decodes them.
const std::array<char16_t, 32>& High() {
    static const std::array<char16_t, 32> table = [] {
        std::array<char16_t, 32> t{};
        for (int i = 0; i < 32; ++i) t[size_t(i)] = DecodeText(std::string(1, char(0x80 + i))).at(0).unicode();
        return t;
    }();
    return table;
}

}  // namespace

QString FromWire(const std::string& bytes) { return DecodeText(bytes); }

int ToWireChar(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    const auto& high = High();
    for (int i = 0; i < 32; ++i)
        if (high[size_t(i)] == u) return 0x80 + i;
    return -1;
}

std::string ToWire(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        const int b = ToWireChar(c);
        bytes.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

QString AsSent(const QString& text) { return FromWire(ToWire(text)); }

/*
 * Converts between Unicode text and the wire's text of one byte per character, for chat and for
 * file names. Decoding is left to DecodeText, and encoding looks up 0x80 to 0x9F in a table made
 * from its results, so the two agree there.
 */
#include "app/base/wiretext.h"

#include <array>

#include <QFile>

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
    // Latin-1 characters outside 0x80-0x9F are their own byte: U+00E9 gives 0xE9. The rest must be
    // in the table or count as lacking.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    const auto& high = High();
    for (int i = 0; i < 32; ++i)
        if (high[size_t(i)] == u) return 0x80 + i;
    return -1;
}

namespace {

// `missing` stands for each character the code page lacks.
std::string Encode(const QString& text, char missing) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    // Each UTF-16 unit gives one byte, so positions match in both forms; a surrogate pair becomes
    // two replacements.
    for (const QChar c : text) {
        const int b = ToWireChar(c);
        bytes.push_back(b < 0 ? missing : static_cast<char>(b));
    }
    return bytes;
}

}  // namespace

std::string ToWire(const QString& text) { return Encode(text, '?'); }

QString AsSent(const QString& text) { return FromWire(ToWire(text)); }

// Windows refuses '?' in file names but accepts '_'.
std::string ToWireFileName(const QString& name) { return Encode(name, '_'); }

std::string FromWireFileName(const std::string& bytes) { return QFile::encodeName(FromWire(bytes)).toStdString(); }

std::string LocalToWire(const std::string& bytes) { return ToWire(QFile::decodeName(bytes.c_str())); }

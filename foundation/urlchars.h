// ASCII character classes of the address grammar. Table driven so that
// bytes >= 0x80 (negative as char) fall into no class, whatever the locale.
#pragma once

#include <array>
#include <cstdint>

namespace urlchars {

// Each class is its own bit because a character can be in several: 'a' holds kLetter | kHex = 5,
// '7' holds kDigit | kHex = 6.
enum : uint16_t {
    kLetter = 1 << 0,
    kDigit = 1 << 1,
    kHex = 1 << 2,
    kSafe = 1 << 3,      // $_-.+
    kExtra = 1 << 4,     // !*'(),
    kReserved = 1 << 5,  // ;/?:@&=
    kLinkSpecial = 1 << 6,
};

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> t{};
    auto mark = [&t](const char* set, uint16_t flag) {
        // OR keeps the bits of earlier calls. The loop stops at the terminator, so NUL stays in no
        // class and the NUL that At() gives past the end stops the scans.
        for (const char* p = set; *p; ++p) t[static_cast<unsigned char>(*p)] |= flag;
    };
    mark("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", kLetter);
    mark("0123456789", kDigit);
    mark("0123456789abcdefABCDEF", kHex);
    mark("$_-.+", kSafe);
    mark("!*'(),", kExtra);
    mark(";/?:@&=", kReserved);
    mark("{}|\\^~[]`<>#%\"!*'()/?:@&", kLinkSpecial);
    return t;
}

inline constexpr std::array<uint16_t, 256> kTable = MakeTable();

// True if at least one of the given flags is set, so callers can OR classes together.
constexpr bool Has(char c, uint16_t flags) { return (kTable[static_cast<unsigned char>(c)] & flags) != 0; }
constexpr bool IsLetter(char c) { return Has(c, kLetter); }
constexpr bool IsDigit(char c) { return Has(c, kDigit); }
constexpr bool IsHex(char c) { return Has(c, kHex); }
constexpr bool IsLetterOrDigit(char c) { return Has(c, kLetter | kDigit); }
// "%" and the reserved characters are left out; ScanUrlChars tests for them separately.
constexpr bool IsUrlChar(char c) { return Has(c, kLetter | kDigit | kSafe | kExtra); }

constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace urlchars

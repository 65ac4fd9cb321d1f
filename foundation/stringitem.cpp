/*
 * Case-blind equality and hashing fold each byte through the same urlchars::ToUpper, so items that
 * compare equal also hash equal, which unordered containers keyed by StringItem depend on.
 */
#include "foundation/stringitem.h"

#include <cstring>

#include "foundation/urlchars.h"

namespace {

bool EqualsFolded(const char* a, std::size_t na, const char* b, std::size_t nb) {
    if (na != nb) return false;
    for (std::size_t i = 0; i < na; ++i) {
        if (urlchars::ToUpper(a[i]) != urlchars::ToUpper(b[i])) return false;
    }
    return true;
}

}  // namespace

bool StringItem::EqualsNoCase(const char* text) const {
    // A null text counts as empty, as it does in the constructor, so it equals an item without
    // characters.
    if (!text) text = "";
    return EqualsFolded(text_.data(), text_.size(), text, std::strlen(text));
}

bool StringItem::EqualsNoCase(const StringItem& other) const {
    return EqualsFolded(text_.data(), text_.size(), other.text_.data(), other.text_.size());
}

std::size_t HashStringNoCase(const StringItem& item) {
    // FNV-1a over the upper-cased bytes; folding on the fly spares a copy.
    uint64_t h = 14695981039346656037ull;
    for (char c : item.GetString()) {
        h ^= static_cast<unsigned char>(urlchars::ToUpper(c));
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

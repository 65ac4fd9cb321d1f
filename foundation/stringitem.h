// A string that compares and hashes without regard to ASCII letter case:
// the key of link parameters and of channel member lists.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

class StringItem {
public:
    StringItem() = default;
    // Implicit on purpose: names and values are mostly written as literals.
    StringItem(const char* text) : text_(text ? text : "") {}
    StringItem(std::string text) : text_(std::move(text)) {}
    StringItem(const StringItem&) = default;
    StringItem& operator=(const StringItem&) = default;
    virtual ~StringItem() = default;

    void Assign(const StringItem& other) { text_ = other.text_; }
    bool EqualsNoCase(const char* text) const;
    bool EqualsNoCase(const StringItem& other) const;

    const std::string& GetString() const { return text_; }

private:
    std::string text_;
};

// Equal for strings that differ only in letter case.
std::size_t HashStringNoCase(const StringItem& item);

// Adapters for unordered containers keyed by StringItem.
struct StringItemHashNoCase {
    std::size_t operator()(const StringItem& item) const { return HashStringNoCase(item); }
};
struct StringItemEqualNoCase {
    bool operator()(const StringItem& a, const StringItem& b) const { return a.EqualsNoCase(b); }
};

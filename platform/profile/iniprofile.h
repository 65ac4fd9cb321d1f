// The settings profile: an INI file of sections and "key=value" lines with
// the desktop's old profile rules, which the stored files rely on.
// Section and key names are matched without regard to ASCII letter case
// and kept as first written; blanks around names and values are dropped, as
// is one pair of quotes around a value; the first of two equal keys wins;
// a write replaces a value in place or appends (a new section goes at the
// end). Comment lines are kept.
//
// Reading is bounded and never fails on a broken file: a line that is too
// long or neither a section, a pair, a comment nor blank is skipped with a
// warning, and what lies past the size or key limit is ignored.
// Saving writes a new file beside the old one and renames it over, so an
// interrupted save leaves the old profile whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IniProfile {
public:
    struct Limits {
        std::size_t maxFileBytes = 1u << 20;
        std::size_t maxLineBytes = 4096;
        std::size_t maxKeys = 20000;
    };
    // How the new file replaces the old one; tests make it fail.
    using RenameFunction = bool (*)(const std::string& from, const std::string& to);

    IniProfile();
    explicit IniProfile(std::string path);
    IniProfile(std::string path, Limits limits);

    // The profile's place: $XDG_CONFIG_HOME (else ~/.config), a folder named
    // after the program, and the program's name with ".ini".
    static std::string DefaultPath(const std::string& programName);

    const std::string& GetPath() const { return path_; }
    void SetPath(std::string path) { path_ = std::move(path); }

    // Reads the file; false when it is missing or unreadable, which leaves
    // an empty profile. Replaces what was held.
    bool Load();
    // The same from text.
    void Parse(std::string_view text);
    // Writes the file (mode 0600, its folder made when missing); false, with
    // the old file untouched, when that fails.
    bool Save() const;
    std::string ToText() const;

    // `maxChars` > 0 cuts the value to that many bytes.
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback = {},
                          std::size_t maxChars = 0) const;
    // Leading blanks, a sign and the leading digits; no digits give 0, an
    // absent key the fallback.
    int GetInt(std::string_view section, std::string_view key, int fallback) const;
    bool HasKey(std::string_view section, std::string_view key) const;
    bool HasSection(std::string_view section) const;
    // The section's keys in file order. With `maxChars` > 0 only the keys
    // whose names, each with its terminator, fit in that many bytes.
    std::vector<std::string> GetKeys(std::string_view section, std::size_t maxChars = 0) const;
    // The section's key and value pairs in file order, in one pass.
    std::vector<std::pair<std::string, std::string>> GetPairs(std::string_view section) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int value);
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);

    // Lines skipped by the last read.
    int GetSkippedLines() const { return skipped_; }

    static void SetRenameFunction(RenameFunction fn);

private:
    struct Line {
        std::string key;  // empty: a comment line kept as `value`
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;
    const Line* FindLine(std::string_view section, std::string_view key) const;
    void Skip(int lineNumber, const char* why);

    std::string path_;
    Limits limits_;
    // The first entry holds the lines before any section header.
    std::vector<Section> sections_{Section{}};
    std::size_t keyCount_ = 0;
    int skipped_ = 0;
};

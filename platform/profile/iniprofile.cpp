/*
 * Holds an INI file in memory as an ordered list of sections and lines, so that saving gives back
 * the order and the comments. Load reads a bounded amount and passes it to Parse, which fills
 * sections_; lookups and edits work on that list alone, and nothing reaches the disk until Save
 * writes the result of ToText. The list is never empty: its first entry has no name, and searches
 * start at the second. Comment lines share the list with pairs, so code that wants pairs has to
 * test for an empty key. Parse, WriteString and the delete methods keep keyCount_ equal to the
 * number of pairs.
 */
#include "platform/profile/iniprofile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "foundation/log.h"
#include "foundation/sysutil.h"

namespace {

// Shared by all profiles in the process; Save loads it at the moment of renaming.
std::atomic<IniProfile::RenameFunction> gRename{&RenameFileReplacing};

// Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on the
// locale. Bytes of accented letters must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Counting '\r' as blank is what makes files with CRLF line ends work. '\n' is absent because
// Parse has already split on it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    // The size test keeps a lone quote from matching itself as both ends. Mixed quotes stay, and
    // only the outer pair goes: ""x"" gives "x" with one pair left.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// A name must not break the line form when written back.
bool IsWritableName(std::string_view s) {
    // The explicit length keeps the NUL in the set; a view built from the bare literal would end
    // before it. A first ';' or '#' is refused because Parse would read the line as a comment.
    return !s.empty() && s.find_first_of(std::string_view("\n\r=[]\0", 7)) == std::string_view::npos && Trim(s) == s &&
           s.front() != ';' && s.front() != '#';
}

// A write may take only part of the text, so the loop goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

IniProfile::IniProfile() = default;
IniProfile::IniProfile(std::string path) : path_(std::move(path)) {}
IniProfile::IniProfile(std::string path, Limits limits) : path_(std::move(path)), limits_(limits) {}

std::string IniProfile::DefaultPath(const std::string& programName) {
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored. For a program "demo" and HOME "/home/u" the result is
    // "/home/u/.config/demo/demo.ini"; with no HOME it starts at "./.config".
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/" + programName + "/" + programName + ".ini";
}

// Null restores the normal rename.
void IniProfile::SetRenameFunction(RenameFunction fn) { gRename = fn ? fn : &RenameFileReplacing; }

void IniProfile::Skip(int lineNumber, const char* why) {
    ++skipped_;
    Warn->Printf("profile %s: line %d skipped (%s)", path_.c_str(), lineNumber, why);
}

bool IniProfile::Load() {
    // Emptied first, so each early return below leaves an empty profile and not the old contents.
    Parse({});
    skipped_ = 0;
    // O_NONBLOCK keeps the open from hanging on a named pipe; the fstat check then turns away
    // whatever is not a regular file.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text;
    std::size_t want = limits_.maxFileBytes;
    // One byte more than needed: a file of 100 bytes gets 101. At the limit, that extra byte is
    // how a file that is too large shows itself.
    text.resize(std::min<std::size_t>(want, st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == text.size()) {
            // The buffer never grows past want + 1. Once that is full the file is known to exceed
            // the limit. A file that reports size 0 starts with 1 byte and grows to 4098 next, if
            // the limit allows.
            if (text.size() > want) break;
            text.resize(std::min(want + 1, text.size() * 2 + 4096));
        }
        ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        // The whole file as it was when opened; no read for the end.
        if (st.st_size > 0 && have == static_cast<std::size_t>(st.st_size)) break;
    }
    ::close(fd);
    text.resize(have);
    if (have > want) {
        Warn->Printf("profile %s: only the first %zu bytes are read", path_.c_str(), want);
        text.resize(want);
        // The cut line is incomplete.
        std::size_t lastBreak = text.find_last_of('\n');
        text.resize(lastBreak == std::string::npos ? 0 : lastBreak + 1);
    }
    Parse(text);
    return true;
}

void IniProfile::Parse(std::string_view text) {
    // Puts back the nameless first section that FindSection skips and ToText writes without a
    // header.
    sections_.assign(1, Section{});
    keyCount_ = 0;
    skipped_ = 0;
    if (text.size() > limits_.maxFileBytes) text = text.substr(0, limits_.maxFileBytes);
    Section* current = &sections_.front();
    bool inSection = false;
    bool full = false;
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank and skipped lines count too, so warnings give the line as an editor shows it.
        ++number;
        if (raw.size() > limits_.maxLineBytes) {
            Skip(number, "too long");
            continue;
        }
        if (raw.find('\0') != std::string_view::npos) {
            Skip(number, "holds a NUL");
            continue;
        }
        std::string_view line = Trim(raw);
        if (line.empty()) continue;
        // A comment belongs to the section it stands in, or to the nameless one before the first
        // header. It does not count towards maxKeys.
        if (line.front() == ';' || line.front() == '#') {
            current->lines.push_back(Line{{}, std::string(line)});
            continue;
        }
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // Text after the bracket is ignored: "[ Main ] x" names the section "Main".
            std::string_view name = close == std::string_view::npos ? std::string_view() : Trim(line.substr(1, close - 1));
            if (name.empty()) {
                Skip(number, "no section name");
                continue;
            }
            // A repeated header continues the first section of that name.
            current = FindSection(name);
            if (!current) {
                // Growing the vector may move all sections, so current is taken again from the new
                // last element.
                sections_.push_back(Section{std::string(name), {}});
                current = &sections_.back();
            }
            inSection = true;
            continue;
        }
        // The first '=' divides the line, so "a=b=c" is key "a" with value "b=c".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || !inSection) {
            Skip(number, inSection ? "no \"=\"" : "outside a section");
            continue;
        }
        std::string_view key = Trim(line.substr(0, eq));
        if (key.empty()) {
            Skip(number, "no key");
            continue;
        }
        // Past the limit keys are dropped without further warnings, while headers and comments are
        // still taken in.
        if (full) continue;
        if (keyCount_ >= limits_.maxKeys) {
            Warn->Printf("profile %s: keys after line %d ignored", path_.c_str(), number - 1);
            full = true;
            continue;
        }
        // A repeated key is stored as well and counted. Lookups stop at the first one, and saving
        // writes both.
        current->lines.push_back(Line{std::string(key), std::string(Unquote(Trim(line.substr(eq + 1))))});
        ++keyCount_;
    }
}

// Blank lines of the source are not held; instead one is put before each header unless the output
// is still empty.
std::string IniProfile::ToText() const {
    std::string out;
    for (const Section& s : sections_) {
        bool preamble = &s == &sections_.front();
        if (!preamble) {
            if (!out.empty()) out += '\n';
            out += '[' + s.name + "]\n";
        }
        for (const Line& l : s.lines) {
            if (l.key.empty())
                out += l.value;
            else
                out += l.key + '=' + l.value;
            out += '\n';
        }
    }
    return out;
}

bool IniProfile::Save() const {
    if (path_.empty()) return false;
    // A profile linked from elsewhere is replaced where it really lives,
    // so the link stays.
    std::string target = path_;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // realpath allocates the result, hence the free. If it fails, as for a link to nowhere,
        // the target stays the link's own path.
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::size_t slash = target.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    // For "/a/b" this tries "/a" and then "/a/b". The mkdir results are ignored since existing
    // levels fail too; a folder that is really missing shows when the new file cannot be made.
    if (!dir.empty() && !IsDirectory(dir)) {
        // Make each missing level; only the last is the program's own.
        for (std::size_t p = 1; p <= dir.size(); ++p)
            if (p == dir.size() || dir[p] == '/') ::mkdir(dir.substr(0, p).c_str(), 0700);
    }
    // Being in the target's own directory keeps the rename within one file system.
    std::string fresh =
        MakeTempFileNameString(dir, slash == std::string::npos ? target : target.substr(slash + 1), ".new");
    if (fresh.empty()) {
        Err->Printf("profile %s: cannot create a new file beside it", path_.c_str());
        return false;
    }
    // Without O_CREAT this relies on MakeTempFileNameString having created the file.
    int fd = ::open(fresh.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    // The mode is set before any text goes in, so the settings never sit in a file open to others.
    // The fsync comes before the rename, so the final name does not point at data not yet written.
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && WriteAll(fd, ToText()) && ::fsync(fd) == 0;
    // Closes the descriptor even after a failure; an error reported only here still counts as a
    // failed write.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (ok) ok = gRename.load()(fresh, target);
    if (!ok) {
        ::unlink(fresh.c_str());
        Err->Printf("profile %s: not written, the old file is kept", path_.c_str());
    }
    return ok;
}

// The pointer is good only until sections_ grows or loses an entry.
IniProfile::Section* IniProfile::FindSection(std::string_view name) {
    for (std::size_t i = 1; i < sections_.size(); ++i)
        if (SameName(sections_[i].name, name)) return &sections_[i];
    return nullptr;
}

const IniProfile::Section* IniProfile::FindSection(std::string_view name) const {
    return const_cast<IniProfile*>(this)->FindSection(name);
}

const IniProfile::Line* IniProfile::FindLine(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(Trim(section));
    if (!s) return nullptr;
    key = Trim(key);
    for (const Line& l : s->lines)
        if (!l.key.empty() && SameName(l.key, key)) return &l;
    return nullptr;
}

std::string IniProfile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                                  std::size_t maxChars) const {
    const Line* l = FindLine(section, key);
    std::string value(l ? std::string_view(l->value) : fallback);
    // The cut applies to the fallback as well.
    if (maxChars > 0 && value.size() > maxChars) value.resize(maxChars);
    return value;
}

int IniProfile::GetInt(std::string_view section, std::string_view key, int fallback) const {
    const Line* l = FindLine(section, key);
    if (!l) return fallback;
    std::string_view v = Trim(l->value);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        // Stopping at 2147483648 lets "-2147483648" come out exact, while the same digits without
        // a sign are lowered to 2147483647 below. "12px" gives 12.
        if (n > 0x7fffffffLL) n = 0x80000000LL;  // saturate instead of overflowing
    }
    if (negative) n = -n;
    if (n > 0x7fffffffLL) n = 0x7fffffffLL;
    return static_cast<int>(n);
}

bool IniProfile::HasKey(std::string_view section, std::string_view key) const {
    return FindLine(section, key) != nullptr;
}

bool IniProfile::HasSection(std::string_view section) const { return FindSection(Trim(section)) != nullptr; }

std::vector<std::string> IniProfile::GetKeys(std::string_view section, std::size_t maxChars) const {
    std::vector<std::string> keys;
    const Section* s = FindSection(Trim(section));
    if (!s) return keys;
    std::size_t used = 0;
    for (const Line& l : s->lines) {
        // With maxChars 10, names of 2, 3 and 1 letters use 3, 7 and then 9 bytes, which just
        // fits. The first name that does not fit ends the list, even if a shorter one follows.
        if (l.key.empty()) continue;
        // Each name takes its terminator, and the list one more at the end.
        if (maxChars > 0 && used + l.key.size() + 1 > maxChars - 1) break;
        used += l.key.size() + 1;
        keys.push_back(l.key);
    }
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniProfile::GetPairs(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (const Section* s = FindSection(Trim(section)))
        for (const Line& l : s->lines)
            if (!l.key.empty()) pairs.emplace_back(l.key, l.value);
    return pairs;
}

void IniProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    // An unusable name drops the write silently; the caller gets no sign of it.
    if (!IsWritableName(section) || !IsWritableName(key)) return;
    // A line break would make the value a second line; a NUL would make the
    // line unreadable.
    std::string clean(value.substr(0, std::min(value.find_first_of(std::string_view("\r\n\0", 3)), value.size())));
    Section* s = FindSection(section);
    if (!s) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    // Changes the first match, the same line FindLine returns, so a read after the write sees the
    // new value.
    for (Line& l : s->lines) {
        if (!l.key.empty() && SameName(l.key, key)) {
            l.value = std::move(clean);
            return;
        }
    }
    s->lines.push_back(Line{std::string(key), std::move(clean)});
    ++keyCount_;
}

void IniProfile::WriteInt(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

// Removes only the first match; a later line with the same key then becomes the one lookups find.
void IniProfile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FindSection(Trim(section));
    if (!s) return;
    key = Trim(key);
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.empty() && SameName(it->key, key)) {
            s->lines.erase(it);
            --keyCount_;
            return;
        }
    }
}

void IniProfile::DeleteSection(std::string_view section) {
    Section* s = FindSection(Trim(section));
    if (!s) return;
    // Counted before the erase, which destroys the lines that s points to.
    for (const Line& l : s->lines)
        if (!l.key.empty()) --keyCount_;
    sections_.erase(sections_.begin() + (s - sections_.data()));
}

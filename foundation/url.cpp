#include "foundation/url.h"

#include <array>
#include <cstring>
#include <string_view>

#include "foundation/urlchars.h"

using namespace urlchars;
using Index = UrlScanner::Index;

namespace {

constexpr std::array<std::string_view, 8> kAuthoritySchemes = {"ftp",  "http",   "file",   "gopher",
                                                               "nntp", "telnet", "wais", "prospero"};
constexpr std::array<std::string_view, 3> kPlainSchemes = {"mailto", "news", "file"};

bool SchemeChar(char c) { return IsLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; }
bool LabelChar(char c) { return IsLetterOrDigit(c) || c == '-'; }
// Taken inside a user or password run although not URL characters.
bool UserSeparator(char c) { return c == ';' || c == '?' || c == '&' || c == '='; }
bool PathSeparator(char c) { return Has(c, kReserved) || c == '~' || c == '|'; }

// Only equal lengths compare, so "https" and "xhttp" never match "http".
bool SameScheme(std::string_view known, const char* scheme, Index length) {
    if (static_cast<Index>(known.size()) != length) return false;
    for (std::size_t i = 0; i < known.size(); ++i) {
        if (ToUpper(known[i]) != ToUpper(scheme[i])) return false;
    }
    return true;
}

template <typename List>
bool InList(const List& list, const char* scheme, Index length) {
    for (const auto& known : list) {
        if (SameScheme(known, scheme, length)) return true;
    }
    return false;
}

std::vector<std::string> CopyNames(int count, const char* const* names) {
    std::vector<std::string> out;
    if (!names || count <= 0) return out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) out.emplace_back(names[i] ? names[i] : "");
    return out;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

// ---- Url ----

Url::Url(const StringItem& scheme, const std::string& user, const std::string& password, const StringItem& host,
         int32_t port, const std::string& path) {
    SetScheme(scheme);
    SetUser(user);
    SetPassword(password);
    SetHost(host);
    SetPort(port);
    SetPath(path);
}

Url::Url(const Url& other) : Url(other.scheme_, other.user_, other.password_, other.host_, other.port_, other.path_) {}

Url& Url::operator=(const Url& other) {
    SetScheme(other.scheme_);
    SetUser(other.user_);
    SetPassword(other.password_);
    SetHost(other.host_);
    SetPort(other.port_);
    SetPath(other.path_);
    return *this;
}

// ---- UrlDecode ----

std::string UrlDecode(const char* text, std::ptrdiff_t length) {
    std::string out;
    if (!text) return out;
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    out.reserve(n);
    for (std::size_t i = 0; i < n && text[i] != '\0'; ++i) {
        if (text[i] == '%' && i + 2 < n && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// ---- UrlScanner ----

UrlScanner::UrlScanner(const char* text) : text_(text ? text : "") {}

UrlScanner::UrlScanner(std::string text) : text_(std::move(text)) {}

UrlScanner::~UrlScanner() = default;

std::unique_ptr<Url> UrlScanner::GetUrl() const {
    if (!current_) return nullptr;
    return std::make_unique<Url>(*current_);
}

void UrlScanner::SetAuthoritySchemes(int count, const char* const* names) {
    authoritySchemes_ = CopyNames(count, names);
}

void UrlScanner::SetPlainSchemes(int count, const char* const* names) { plainSchemes_ = CopyNames(count, names); }

bool UrlScanner::IsAuthorityScheme(const char* scheme, Index length) const {
    return InList(kAuthoritySchemes, scheme, length) || InList(authoritySchemes_, scheme, length);
}

bool UrlScanner::IsPlainScheme(const char* scheme, Index length) const {
    return InList(kPlainSchemes, scheme, length) || InList(plainSchemes_, scheme, length);
}

Index UrlScanner::Find() {
    matchEnd_ = -1;
    return FindNext();
}

Index UrlScanner::FindNext() {
    current_.reset();
    const Index len = Length();
    const char* const base = text_.data();
    Index from = matchEnd_ + 1;
    // Candidate starts are the search start and every place behind a
    // character that cannot be part of a scheme, so the only run that can name a
    // scheme is the one that ends at a ":". Jumping from colon to colon and
    // walking back over the run finds the same candidates in far fewer steps.
    while (from < len) {
        const void* colon = std::memchr(base + from, ':', static_cast<std::size_t>(len - from));
        if (!colon) break;
        const Index i = static_cast<const char*>(colon) - base;
        Index c = i;
        while (c > from && SchemeChar(base[c - 1])) --c;
        from = i + 1;
        if (c < i) {
            const char* scheme = base + c;
            const Index n = i - c;
            if (IsAuthorityScheme(scheme, n)) {
                Parts parts;
                const Index r = ScanAuthority(i + 1, parts);
                matchEnd_ = r - 1;
                if (r > i + 1) {
                    Deliver(scheme, n, parts);
                    return matchStart_ = c;
                }
            }
            // "file" lands here too when no "//" authority follows.
            if (IsPlainScheme(scheme, n)) {
                const Index r = ScanPath(i + 1);
                matchEnd_ = r - 1;
                if (r > i + 1) {
                    Parts parts;
                    parts.path = {i + 1, r};
                    Deliver(scheme, n, parts);
                    return matchStart_ = c;
                }
            }
        }
    }
    return matchStart_ = -1;
}

void UrlScanner::Deliver(const char* scheme, Index length, const Parts& parts) {
    current_ = OnScheme(scheme, length);
    if (parts.host.Present()) OnHost(parts.host.start, parts.host.end);
    if (parts.port.Present()) OnPort(parts.port.start, parts.port.end);
    if (parts.user.Present()) OnUser(parts.user.start, parts.user.end);
    if (parts.password.Present()) OnPassword(parts.password.start, parts.password.end);
    if (parts.path.Present()) OnPath(parts.path.start, parts.path.end);
}

std::string UrlScanner::GetMatchText() const {
    if (matchStart_ < 0) return std::string();
    return text_.substr(static_cast<std::size_t>(matchStart_), static_cast<std::size_t>(matchEnd_ - matchStart_ + 1));
}

// ---- callbacks ----

std::unique_ptr<Url> UrlScanner::OnScheme(const char* scheme, Index length) {
    auto url = std::make_unique<Url>();
    url->SetScheme(StringItem(std::string(scheme, static_cast<std::size_t>(length))));
    return url;
}

void UrlScanner::OnUser(Index start, Index end) {
    if (current_) current_->SetUser(UrlDecode(text_.data() + start, end - start));
}

void UrlScanner::OnPassword(Index start, Index end) {
    if (current_) current_->SetPassword(UrlDecode(text_.data() + start, end - start));
}

void UrlScanner::OnHost(Index start, Index end) {
    if (current_) current_->SetHost(StringItem(text_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start))));
}

void UrlScanner::OnPort(Index start, Index end) {
    if (!current_) return;
    // Saturates: a long digit run must not overflow.
    int64_t value = 0;
    for (Index i = start; i < end; ++i) {
        value = value * 10 + (text_[static_cast<std::size_t>(i)] - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    current_->SetPort(static_cast<int32_t>(value));
}

void UrlScanner::OnPath(Index start, Index end) {
    if (current_) current_->SetPath(UrlDecode(text_.data() + start, end - start));
}

// ---- grammar ----
// Each function takes a start index and returns one past what it accepted;
// returning the start means nothing was accepted. At() reads NUL past the end.

Index UrlScanner::ScanAuthority(Index a, Parts& parts) const {
    if (At(a) != '/' || At(a + 1) != '/') return a;
    const Index s = a + 2;
    const Index b = ScanServer(s, parts);
    if (b == s) return a;
    if (At(b) != '/') return b;
    // The "/" belongs to the match even when the path is empty.
    const Index e = ScanPath(b + 1);
    parts.path = {b + 1, e};
    return e;
}

Index UrlScanner::ScanServer(Index a, Parts& parts) const {
    const Index u = ScanUserChars(a);
    if (u > a) {
        const bool hasPassword = At(u) == ':';
        const Index p = hasPassword ? ScanUserChars(u + 1) : u;
        if (At(p) == '@') {
            Parts host;
            const Index e = ScanHostPort(p + 1, host);
            if (e > p + 1) {
                parts.host = host.host;
                parts.port = host.port;
                parts.user = {a, u};
                if (hasPassword) parts.password = {u + 1, p};
                return e;
            }
        }
    }
    // No user part, or no host behind the "@": the host starts at a.
    return ScanHostPort(a, parts);
}

Index UrlScanner::ScanHostPort(Index p, Parts& parts) const {
    Index h = ScanIpAddress(p);
    if (h == p) h = ScanHostName(p);
    if (h == p) return p;
    parts.host = {p, h};
    if (At(h) == ':') {
        const Index d = ScanDigits(h + 1);
        if (d > h + 1) {
            parts.port = {h + 1, d};
            return d;
        }
    }
    return h;
}

Index UrlScanner::ScanIpAddress(Index p) const {
    Index q = p;
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            if (At(q) != '.') return p;
            ++q;
        }
        int digits = 0;
        while (digits < 3 && IsDigit(At(q))) {
            ++q;
            ++digits;
        }
        if (digits == 0) return p;
    }
    return q;
}

// Labels joined by "." where the last one must be a top label; a failure
// anywhere rejects the whole name (no shorter name is taken instead).
Index UrlScanner::ScanHostName(Index p) const {
    Index q = p;
    for (;;) {
        const Index e = ScanDomainLabel(q);
        if (e == q) return p;
        if (At(e) == '.' && e + 1 < Length()) {
            q = e + 1;
            continue;
        }
        const Index t = ScanTopLabel(q);
        return t == q ? p : t;
    }
}

Index UrlScanner::ScanDomainLabel(Index p) const {
    if (!IsLetterOrDigit(At(p))) return p;
    Index q = p + 1;
    while (LabelChar(At(q))) ++q;
    // One trailing "-" is given back; the first character is never one.
    if (At(q - 1) == '-') --q;
    return q;
}

Index UrlScanner::ScanTopLabel(Index p) const { return IsLetter(At(p)) ? ScanDomainLabel(p) : p; }

Index UrlScanner::ScanDigits(Index p) const {
    while (IsDigit(At(p))) ++p;
    return p;
}

Index UrlScanner::ScanUserChars(Index p) const { return ScanUrlChars(p, false); }

Index UrlScanner::ScanPath(Index p) const { return ScanUrlChars(p, true); }

// URL characters and complete "%" escapes, plus the separators that the
// user part (";?&=") or the path (reserved, "~", "|") takes and runs on over.
Index UrlScanner::ScanUrlChars(Index p, bool path) const {
    const Index len = Length();
    while (p < len) {
        const char c = text_[static_cast<std::size_t>(p)];
        if (IsUrlChar(c)) {
            ++p;
        } else if (c == '%' && p + 2 < len && IsHex(At(p + 1)) && IsHex(At(p + 2))) {
            p += 3;
        } else if (path ? PathSeparator(c) : UserSeparator(c)) {
            ++p;
        } else {
            break;
        }
    }
    return p;
}

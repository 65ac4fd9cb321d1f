/*
 * Adds a name/value table to URL records of the link scheme and fills it while a text is scanned.
 * The scanner registers the scheme on construction, creates a LinkUrl when that scheme turns up,
 * and splits the path into parameters once the base class has handled it. ParseParams sets
 * pathEnd_ for the two scan helpers and leaves the place of bad input in errorIndex_. GetUrl then
 * hands out a copy of the current record.
 */
#include "foundation/linkurl.h"

#include "foundation/urlchars.h"

namespace {

constexpr const char* kLinkScheme = "kest";

bool IsLinkScheme(const StringItem& scheme) { return scheme.EqualsNoCase(kLinkScheme); }

bool IsParamNameChar(char c) { return urlchars::Has(c, urlchars::kLetter | urlchars::kDigit | urlchars::kSafe); }

}  // namespace

// ---- LinkUrl ----

LinkUrl::LinkUrl() : params_(64) { SetScheme(kLinkScheme); }

LinkUrl::LinkUrl(const Url& source) : Url(source), params_(64) {
    if (!IsLinkScheme(GetScheme())) return;
    // A plain Url may carry the scheme too; only a real link has a table.
    if (const auto* link = dynamic_cast<const LinkUrl*>(&source)) params_ = link->params_;
}

LinkUrl& LinkUrl::operator=(const Url& source) {
    // Assigning a record to itself ends here, before the base class and the table are touched.
    if (&source == this) return *this;
    Url::operator=(source);
    if (IsLinkScheme(GetScheme())) {
        const auto* link = dynamic_cast<const LinkUrl*>(&source);
        if (link) {
            params_ = link->params_;
        } else {
            // A plain Url brings no table, so the old parameters are dropped; kept, they would
            // seem to belong to the new address.
            params_.clear();
        }
    }
    return *this;
}

// Adding "Host=a" and then "host=b" leaves one entry with the value "b"; the key keeps its first
// spelling, "Host".
void LinkUrl::AddParam(const StringItem& name, const StringItem& value) { params_.insert_or_assign(name, value); }

bool LinkUrl::GetParam(const StringItem& name, StringItem& value) const {
    const auto it = params_.find(name);
    if (it == params_.end()) return false;
    value.Assign(it->second);
    return true;
}

// ---- LinkUrlScanner ----

LinkUrlScanner::LinkUrlScanner(const char* text) : UrlScanner(text) { Init(); }

LinkUrlScanner::LinkUrlScanner(std::string text) : UrlScanner(std::move(text)) { Init(); }

void LinkUrlScanner::Init() {
    // Per instance: the built-in lists stay as they are for plain scanners.
    const char* const names[] = {kLinkScheme};
    SetAuthoritySchemes(1, names);
    errorIndex_ = -1;
}

// The caller owns the copy. It is a LinkUrl for other schemes too, then with an empty table. Null
// means there is no current record.
std::unique_ptr<Url> LinkUrlScanner::GetUrl() const {
    const Url* current = CurrentRecord();
    if (!current) return nullptr;
    return std::make_unique<LinkUrl>(*current);
}

std::unique_ptr<Url> LinkUrlScanner::OnScheme(const char* scheme, Index length) {
    if (StringItem(std::string(scheme, static_cast<std::size_t>(length))).EqualsNoCase(kLinkScheme)) {
        return std::make_unique<LinkUrl>();  // spelled in lower case whatever the text had
    }
    return UrlScanner::OnScheme(scheme, length);
}

void LinkUrlScanner::OnPath(Index start, Index end) {
    UrlScanner::OnPath(start, end);
    // Reset before the early return, so that an error from an earlier path does not outlive it.
    errorIndex_ = -1;
    Url* current = CurrentRecord();
    if (!current || !IsLinkScheme(current->GetScheme())) return;
    if (auto* link = dynamic_cast<LinkUrl*>(current)) ParseParams(*link, start, end);
}

bool LinkUrlScanner::IsLinkSpecialChar(char c) { return urlchars::Has(c, urlchars::kLinkSpecial); }

// Returns p itself when no name character stands there, which ParseParams treats as an error.
UrlScanner::Index LinkUrlScanner::ScanParamName(Index p) const {
    while (p < pathEnd_ && IsParamNameChar(Text()[static_cast<std::size_t>(p)])) ++p;
    return p;
}

// An empty value is allowed: the result is then p.
UrlScanner::Index LinkUrlScanner::ScanParamValue(Index p) const {
    while (p < pathEnd_) {
        const char c = Text()[static_cast<std::size_t>(p)];
        if (!IsParamNameChar(c) && !IsLinkSpecialChar(c)) break;
        ++p;
    }
    return p;
}

// Splits the raw text, then decodes each name and value: decoding first
// would turn an escaped "," or ";" into a separator.
void LinkUrlScanner::ParseParams(LinkUrl& link, Index start, Index end) {
    const std::string& text = Text();
    pathEnd_ = end;
    Index pos = start;
    while (pos < pathEnd_) {
        // For "a=1,b=2" from index 0 the name ends at 1 and the value at 3, and the next round
        // starts at 4. A trailing separator, as in "a=1,", ends the loop without an error.
        const Index nameEnd = ScanParamName(pos);
        if (nameEnd == pos) {
            errorIndex_ = pos;
            return;
        }
        // The end is tested first, so that a '=' behind the path is not taken for this
        // parameter's.
        if (nameEnd >= pathEnd_ || text[static_cast<std::size_t>(nameEnd)] != '=') {
            errorIndex_ = nameEnd;
            return;
        }
        const Index valueStart = nameEnd + 1;
        const Index valueEnd = ScanParamValue(valueStart);
        // Stored at once, so pairs ahead of bad input stay in the link: "a=1,b" keeps a and sets
        // errorIndex_ to 5.
        link.AddParam(UrlDecode(text.data() + pos, nameEnd - pos),
                      UrlDecode(text.data() + valueStart, valueEnd - valueStart));
        if (valueEnd >= pathEnd_) return;
        const char next = text[static_cast<std::size_t>(valueEnd)];
        if (next != ';' && next != ',') {
            errorIndex_ = valueEnd;
            return;
        }
        pos = valueEnd + 1;
    }
}

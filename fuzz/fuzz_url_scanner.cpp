// Arbitrary bytes as chat text (every address to the end) and as the tail
// of a connection link. Short inputs are also checked against the literal
// grammar, which recurses per label and so is kept to small texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/linkurl.h"
#include "foundation/url.h"
#include "tests/foundation/url_reference.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Matches lie inside the text, move forward and never overlap.
template <typename Scanner>
void WalkAll(const std::string& text) {
    Scanner scanner(text);
    const auto len = static_cast<UrlScanner::Index>(text.size());
    UrlScanner::Index previousEnd = -1;
    for (auto start = scanner.Find(); start >= 0; start = scanner.FindNext()) {
        const auto end = scanner.GetMatchEnd();
        Check(start > previousEnd && start <= end && end < len);
        Check(scanner.GetMatchText() == text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1)));
        Check(scanner.GetUrl() != nullptr);
        previousEnd = end;
    }
    Check(scanner.GetMatchText().empty());
    Check(scanner.FindNext() == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    WalkAll<UrlScanner>(text);
    WalkAll<LinkUrlScanner>(text);

    const std::string link = "kest://srv:3010/" + text;
    LinkUrlScanner scanner(link);
    Check(scanner.Find() == 0);
    const auto error = scanner.GetErrorIndex();
    Check(error == -1 || (error >= 16 && error <= scanner.GetMatchEnd() + 1));
    const auto url = scanner.GetUrl();
    const auto* parsed = dynamic_cast<const LinkUrl*>(url.get());
    Check(parsed != nullptr && parsed->GetHost().EqualsNoCase("srv") && parsed->GetPort() == 3010);
    StringItem value;
    parsed->GetParam("join", value);

    if (size <= 512) Check(urlref::Diff(text).empty());
    return 0;
}

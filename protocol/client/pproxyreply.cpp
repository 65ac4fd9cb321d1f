#include "protocol/client/pproxyreply.h"

namespace {

bool IsHeaderText(uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; }

}  // namespace

bool ProxyStatusAccepts(std::string_view line) {
    const std::string_view status = line.substr(0, line.find('\0'));
    return status.find("HTTP/1.") != std::string_view::npos && status.find("200") != std::string_view::npos;
}

// Header lines are text; a frame never is, because its third byte (the
// family) is a control character. So the blank line, or the first byte that
// cannot be header text (a proxy that sent its status line alone), ends the
// header. A proxy that ends its lines in CR LF must end the header so too,
// which keeps a 10-byte frame (its first byte is a line feed) from passing
// for the blank line.
ProxyHeaderStep ScanProxyHeader(const uint8_t* bytes, size_t n, size_t capacity, bool crlf) {
    if (n == 0) return {ProxyHeaderStep::kNeedMore, 0};
    const size_t blank = crlf ? 2 : 1;
    if (crlf ? bytes[0] == '\r' : bytes[0] == '\n') {
        if (n < blank) return {ProxyHeaderStep::kNeedMore, 0};
        if (!crlf || bytes[1] == '\n') return {ProxyHeaderStep::kBlank, blank};
    }
    size_t end = 0;
    while (end < n && bytes[end] != '\n') {
        const bool lineEndNext = bytes[end] == '\r' && (end + 1 == n || bytes[end + 1] == '\n');
        if (!IsHeaderText(bytes[end]) && !lineEndNext) return {ProxyHeaderStep::kEnd, 0};
        ++end;
    }
    if (end == n && n < capacity) return {ProxyHeaderStep::kNeedMore, 0};
    if (end == n || (crlf && (end == 0 || bytes[end - 1] != '\r'))) return {ProxyHeaderStep::kEnd, 0};
    return {ProxyHeaderStep::kLine, end + 1};
}

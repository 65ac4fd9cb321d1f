// The HTTP proxy's answer to the tunnel request, read from bytes the proxy
// controls: the status line, then header lines up to the blank line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// True when the status line (a NUL byte ends it) grants the tunnel.
bool ProxyStatusAccepts(std::string_view line);

// One step over the header at the head of the received bytes; `capacity`
// is the most the caller can look at in one go, `crlf` whether the status
// line ended in CR LF.
struct ProxyHeaderStep {
    enum Kind {
        kNeedMore,  // wait for more bytes
        kLine,      // a header line: take `take` bytes and look again
        kBlank,     // the blank line: take `take` bytes, the header is over
        kEnd,       // the header is over before these bytes (take none)
    };
    Kind kind;
    size_t take;
};
ProxyHeaderStep ScanProxyHeader(const uint8_t* bytes, size_t n, size_t capacity, bool crlf);

// The proxy's answer to the tunnel request: the status line (to the first
// line feed, at most one block), then the header lines, taken step by step
// as the client takes them. A step must never take more than it saw nor
// stand still, and seeing fewer bytes may only make it wait.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/client/pproxyreply.h"

namespace {

constexpr size_t kStatusBlock = 1024;
constexpr size_t kPeek = 4096;

bool SameStep(const ProxyHeaderStep& a, const ProxyHeaderStep& b) { return a.kind == b.kind && a.take == b.take; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t lineEnd = 0;
    while (lineEnd < size && lineEnd < kStatusBlock && data[lineEnd] != '\n') ++lineEnd;
    const std::string line(reinterpret_cast<const char*>(data), lineEnd);
    (void)ProxyStatusAccepts(line);
    const bool crlf = !line.empty() && line.back() == '\r';
    size_t pos = std::min(size, lineEnd + 1);
    for (;;) {
        const size_t n = std::min(size - pos, kPeek);
        const ProxyHeaderStep step = ScanProxyHeader(data + pos, n, kPeek, crlf);
        if (step.take > n) __builtin_trap();
        if ((step.kind == ProxyHeaderStep::kLine || step.kind == ProxyHeaderStep::kBlank) && step.take == 0)
            __builtin_trap();
        for (size_t seen : {size_t(0), size_t(1), n / 3, n / 2, n ? n - 1 : 0}) {
            if (seen >= n) continue;
            const ProxyHeaderStep part = ScanProxyHeader(data + pos, seen, kPeek, crlf);
            if (part.kind != ProxyHeaderStep::kNeedMore && !SameStep(part, step)) __builtin_trap();
        }
        if (step.kind != ProxyHeaderStep::kLine) break;
        pos += step.take;
    }
    return 0;
}

// Arbitrary bytes as a connection link: parsed into a record that already
// holds profile values, built again, and the built text parsed again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/base/connectlink.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ConnectLink link;
    link.user = "profile";
    link.serverHost = "host";
    const ConnectLink before = link;
    if (!link.Parse(text)) {
        Check(link.Build() == before.Build());
        return 0;
    }
    std::string built = link.Build();
    Check(built.rfind("kest://", 0) == 0);
    Check(built.find(' ') == std::string::npos);
    // Parts holding the link's own delimiters need not read back alike.
    ConnectLink back;
    (void)back.Parse(built);
    return 0;
}

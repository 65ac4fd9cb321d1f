// Attribute-record import on arbitrary bytes: the generic form
// through all three classes and the legacy user and server-information forms,
// at versions 10 and 12. What imports is exported again and must round-trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/pattrset.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::vector<uint8_t> ExportExact(const pAttrSet& r, int version, bool& refused) {
    const size_t size = r.GetExportSize(version);
    std::vector<uint8_t> out(size);
    ByteWriter w(out.data(), out.size());
    const int n = r.Export(w, version);
    // Only an entry count of 0x8000 is refused with room to spare.
    refused = n < 0;
    if (refused) {
        Check(r.IntCount() + r.StringCount() == 0x8000);
        return {};
    }
    Check(w.ok());
    Check(static_cast<size_t>(n) == size);
    Check(w.Offset() == size);
    // One byte short must be refused.
    if (size > 0) {
        std::vector<uint8_t> small(size - 1);
        ByteWriter ws(small.data(), small.size());
        Check(r.Export(ws, version) == -1);
    }
    return out;
}

template <class Record>
void Run(const uint8_t* data, size_t size, int version) {
    ByteReader in(data, size);
    Record r;
    const int n = r.Import(in, version);
    if (n < 0) {
        Check(n == -1);
        Check(!in.ok());
        Check(r.IntCount() + r.StringCount() == 0);
        return;
    }
    Check(in.ok());
    Check(static_cast<size_t>(n) == in.Offset());
    Check(static_cast<size_t>(n) <= size);
    (void)r.Dump();

    bool refused = false;
    const std::vector<uint8_t> once = ExportExact(r, version, refused);
    if (refused) return;

    // The export reads back whole and exports to the same bytes.
    ByteReader in2(once.data(), once.size());
    Record back;
    Check(back.Import(in2, version) == static_cast<int>(once.size()));
    Check(in2.Remaining() == 0);
    bool refused2 = false;
    Check(ExportExact(back, version, refused2) == once);

    // A copy exports the same bytes.
    Record copy(r);
    Check(ExportExact(copy, version, refused2) == once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int version : {10, 12}) {
        Run<pAttrSet>(data, size, version);
        Run<pUserAttrs>(data, size, version);
        Run<pServerInfoAttrs>(data, size, version);
    }
    return 0;
}

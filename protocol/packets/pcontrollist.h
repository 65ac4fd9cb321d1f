// Counted lists inside control bodies: a 16-bit count, then the entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bytecodec.h"
#include "foundation/pattrset.h"

// Fewest bytes a user record takes: the generic form's count, or the legacy
// form's six NULs, flag byte and version word.
constexpr size_t MinUserRecordSize(int version) { return version > 10 ? 2 : 9; }

// Reads a count and checks that the frame can hold that many entries of at
// least `minEntrySize` bytes before anyone allocates for them. Counts are
// read signed; a negative one cannot come from a well-formed list (no frame
// holds 0x8000 entries), so it fails the reader like a count too large.
inline bool ReadEntryCount(ByteReader& in, size_t minEntrySize, size_t& count) {
    const int32_t n = in.Word();
    if (n < 0) in.Fail();
    if (!in.CanHold(static_cast<size_t>(n < 0 ? 0 : n), minEntrySize)) return false;
    count = static_cast<size_t>(n);
    return true;
}

// Count, then `readOne(entry)` for each new entry; false on the first failure.
template <class T, class ReadOne>
bool ReadList(ByteReader& in, size_t minEntrySize, std::vector<T>& list, ReadOne&& readOne) {
    list.clear();
    size_t count = 0;
    if (!ReadEntryCount(in, minEntrySize, count)) return false;
    list.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (!readOne(list.emplace_back())) return false;
    return in.ok();
}

template <class T, class WriteOne>
void WriteList(ByteWriter& out, const std::vector<T>& list, WriteOne&& writeOne) {
    out.LengthWord(static_cast<uint32_t>(list.size()));
    for (const T& entry : list) writeOne(entry);
}

// The count and every entry.
template <class T, class SizeOf>
size_t ListSize(const std::vector<T>& list, SizeOf&& sizeOf) {
    size_t n = 2;
    for (const T& entry : list) n += sizeOf(entry);
    return n;
}

// Lists of user records in the form of the peer's version.
inline size_t UserListSize(const std::vector<pUserAttrs>& users, int version) {
    return ListSize(users, [version](const pUserAttrs& u) { return u.GetExportSize(version); });
}
inline void WriteUserList(ByteWriter& out, const std::vector<pUserAttrs>& users, int version) {
    WriteList(out, users, [&out, version](const pUserAttrs& u) { u.Export(out, version); });
}
inline bool ReadUserList(ByteReader& in, std::vector<pUserAttrs>& users, int version) {
    return ReadList(in, MinUserRecordSize(version), users,
                    [&in, version](pUserAttrs& u) { return u.Import(in, version) >= 0; });
}
inline void DumpUserList(const std::vector<pUserAttrs>& users) {
    for (const pUserAttrs& u : users) u.LogDump();
}

/*
 * Keeps attributes in two tables, integers and strings, chosen by the kind bits of the key, and
 * converts them to and from bytes. The base class writes a count followed by key and value pairs;
 * the user and server classes use that form above version 10 and a fixed field order without keys
 * up to 10. GetExportSize, Export and Import must agree on the form for a version, since the size
 * is computed apart from the writing. An import replaces the whole set, and a failed one leaves it
 * empty with the reader failed.
 */
#include "foundation/pattrset.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/log.h"

// Gives functions that return a reference something that outlives the call when there is no text.
const std::string& SharedEmptyString() {
    static const std::string empty;
    return empty;
}

namespace {

// Bytes an integer of the key's kind takes on the wire.
size_t IntWidth(AttrKey key) {
    switch (key & kAttrKindMask) {
    case kAttrKindByte: return 1;
    case kAttrKindWord: return 2;
    default: return 4;
    }
}

const std::string& TextOrEmpty(const std::string* s) { return s ? *s : SharedEmptyString(); }

}  // namespace

// ---------------------------------------------------------------------------
// pAttrSet

pAttrSet::~pAttrSet() = default;

void pAttrSet::Clear() {
    ints_.Clear();
    strings_.Clear();
}

void pAttrSet::SetInt(AttrKey key, int32_t value) {
    if (IsStringKey(key)) return;  // would have no wire width
    // The full 32 bits are kept whatever the kind; narrowing happens in Export. A byte key set to
    // 300 reads back as 300 here but travels as 44.
    ints_.Slot(key) = value;
}

void pAttrSet::StoreString(AttrKey key, std::optional<std::string> text) {
    if (!IsStringKey(key)) return;  // would be written with an integer width
    // An empty optional still makes an entry: a key with null text is present, unlike one never
    // set.
    strings_.Slot(key) = std::move(text);
}

void pAttrSet::SetString(AttrKey key, const char* text) {
    if (!text) {
        StoreString(key, std::nullopt);
        return;
    }
    StoreString(key, std::string(text));
}

void pAttrSet::SetString(AttrKey key, std::string_view text) {
    // Stored like a C string: a NUL inside would end the text on the wire.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    StoreString(key, std::string(text));
}

// There are three outcomes: false for an absent key, true with a null pointer for null text, and
// true with a pointer into the store. That pointer must not be used after the set changes.
bool pAttrSet::FindString(AttrKey key, const std::string** out) const {
    if (!IsStringKey(key)) return false;
    const std::optional<std::string>* s = strings_.Find(key);
    if (!s) return false;
    if (out) *out = s->has_value() ? &**s : nullptr;
    return true;
}

bool pAttrSet::FindInt(AttrKey key, int32_t* out) const {
    if (IsStringKey(key)) return false;
    const int32_t* v = ints_.Find(key);
    if (!v) return false;
    if (out) *out = *v;
    return true;
}

bool pAttrSet::GetInt(AttrKey key, int32_t& out) const { return FindInt(key, &out); }

bool pAttrSet::GetStringPtr(AttrKey key, const std::string*& out) const { return FindString(key, &out); }

bool pAttrSet::GetString(AttrKey key, std::string& out) const {
    const std::string* s = nullptr;
    if (!FindString(key, &s)) return false;
    // Null text still returns true but leaves out as it was, so a caller who must tell the two
    // apart needs GetStringPtr.
    if (s) out = *s;
    return true;
}

bool pAttrSet::Remove(AttrKey key) { return IsStringKey(key) ? strings_.Remove(key) : ints_.Remove(key); }

// An absent integer counts as 0. The bit number is taken modulo 32, which keeps the shift defined:
// n = 32 tests bit 0.
bool pAttrSet::TestBit(AttrKey key, int n) const {
    int32_t v = 0;
    FindInt(key, &v);
    return ((static_cast<uint32_t>(v) >> (static_cast<unsigned>(n) & 31u)) & 1u) != 0;
}

void pAttrSet::SetBit(AttrKey key, int n, bool on) {
    int32_t v = 0;
    FindInt(key, &v);
    const uint32_t mask = 1u << (static_cast<unsigned>(n) & 31u);
    const uint32_t u = on ? (static_cast<uint32_t>(v) | mask) : (static_cast<uint32_t>(v) & ~mask);
    // Creates the entry when the key was absent, even when the bit is being turned off.
    SetInt(key, static_cast<int32_t>(u));
}

int32_t pAttrSet::GetVersion() const {
    int32_t v = 0;
    FindInt(AttrKeyVersion, &v);
    return v;
}

// Absent and null text both come out as the empty string, so the fixed forms cannot tell them
// apart.
const std::string& pAttrSet::FixedString(AttrKey key) const {
    const std::string* s = nullptr;
    FindString(key, &s);
    return TextOrEmpty(s);
}

// Two bytes for the count, then two for each key plus its value; a string adds its NUL. A byte
// attribute and the string "ab" take 2 + 3 + 5 = 10 bytes.
size_t pAttrSet::GetExportSize(int) const {
    size_t size = 2;
    ints_.ForEach([&](AttrKey k, int32_t) { size += 2 + IntWidth(k); });
    strings_.ForEach([&](AttrKey, const std::optional<std::string>& s) { size += 2 + (s ? s->size() : 0) + 1; });
    return size;
}

int pAttrSet::Consumed(size_t from, size_t to) {
    const size_t n = to - from;
    return n > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(n);
}

int pAttrSet::Export(ByteWriter& out, int) const {
    // The count travels as a length word: 0x8000 would be written 00 00 and
    // more than 0xFFFF entries not at all. Neither fits a frame; refuse.
    const size_t count = ints_.Size() + strings_.Size();
    if (!out.ok() || count > 0xFFFF || count == 0x8000) return -1;
    const size_t start = out.Offset();
    out.LengthWord(static_cast<uint32_t>(count));
    ints_.ForEach([&](AttrKey k, int32_t v) {
        // Keys with the top bit set go out as negative sign-magnitude words: 0x8002 becomes -2,
        // bytes 02 80, and LengthWord in the reader turns it back into 0x8002.
        out.LengthWord(k);
        // A byte keeps its low 8 bits, while a word is clamped: 40000 travels as 32767.
        switch (k & kAttrKindMask) {
        case kAttrKindByte: out.Byte(static_cast<uint32_t>(v) & 0xFFu); break;
        case kAttrKindWord: out.Word(ClampWord(v)); break;
        default: out.Dword(static_cast<uint32_t>(v)); break;
        }
    });
    strings_.ForEach([&](AttrKey k, const std::optional<std::string>& s) {
        out.LengthWord(k);
        // Null text is written as a bare NUL, so the receiver gets an empty string instead of
        // null.
        out.Text(s ? *s : SharedEmptyString());
    });
    // A lack of room sticks in the writer, so one test covers both loops. Bytes already written
    // stay in the buffer.
    if (!out.ok()) return -1;
    return Consumed(start, out.Offset());
}

// Failing the reader as well stops whatever is decoded after this set from the same input. The -1
// lets callers return the result directly.
int pAttrSet::ImportFailed(ByteReader& in) {
    Clear();
    in.Fail();
    Err->Printf("%s", "attribute import error");
    return -1;
}

int pAttrSet::Import(ByteReader& in, int) {
    const size_t start = in.Offset();
    // A truncated count reads as 0 but fails the reader, and CanHold then refuses it, so it is not
    // mistaken for an empty set.
    const uint32_t count = in.LengthWord();
    Clear();
    // Every entry takes at least 3 bytes (key and one value byte or a NUL).
    if (!in.CanHold(count, 3)) return ImportFailed(in);
    // At most 49152 integer and 16384 string keys exist.
    ReserveEntries(std::min<size_t>(count, 0xC000), std::min<size_t>(count, 0x4000));
    // A repeated key overwrites its earlier value, so the set can end up with fewer entries than
    // count.
    for (uint32_t i = 0; i < count; ++i) {
        // A truncated key reads as 0, which is a string key; the failure sticks, so Text fails too
        // and the entry is not stored.
        const auto key = static_cast<AttrKey>(in.LengthWord());
        switch (key & kAttrKindMask) {
        case kAttrKindString: {
            std::string text = in.Text();
            if (!in.ok()) return ImportFailed(in);
            StoreString(key, std::move(text));
            continue;
        }
        case kAttrKindByte: {
            // The byte is sign-extended: 0xC8 becomes -56. Export masks it to 8 bits, which gives
            // 0xC8 again.
            const auto b = static_cast<int8_t>(in.Byte());
            if (!in.ok()) return ImportFailed(in);
            SetInt(key, b);
            continue;
        }
        case kAttrKindWord: {
            const int32_t w = in.Word();
            if (!in.ok()) return ImportFailed(in);
            SetInt(key, w);
            continue;
        }
        default: {
            const uint32_t d = in.Dword();
            if (!in.ok()) return ImportFailed(in);
            SetInt(key, static_cast<int32_t>(d));
            continue;
        }
        }
    }
    if (!in.ok()) return ImportFailed(in);
    const int n = Consumed(start, in.Offset());
    return n < 0 ? ImportFailed(in) : n;
}

std::string pAttrSet::Dump() const {
    std::string text = "Ints: ";
    // Large enough for the longest integer entry, 36 characters. String values are appended
    // directly, so their length does not matter.
    char buf[64];
    ints_.ForEach([&](AttrKey k, int32_t v) {
        // 32-bit throughout: -56 is 037777777710 in octal, as on the peers.
        std::snprintf(buf, sizeof buf, "%#x = %d(%#o); ", static_cast<unsigned>(k), static_cast<int>(v),
                      static_cast<unsigned>(static_cast<uint32_t>(v)));
        text += buf;
    });
    text += "Strings: ";
    strings_.ForEach([&](AttrKey k, const std::optional<std::string>& s) {
        std::snprintf(buf, sizeof buf, "%#x = '", static_cast<unsigned>(k));
        text += buf;
        text += s ? std::string_view(*s) : std::string_view("(null)");
        text += "'; ";
    });
    return text;
}

void pAttrSet::LogDump() const {
    // Tested first because building the dump walks both tables, which would be wasted without a
    // sink.
    if (!Dbg->HasSinks()) return;
    std::string text = Dump();
    // One line: a line feed inside a (remote) string would split it and
    // could forge further log lines.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    Dbg->WriteText(text);
    Dbg->WriteChar('\n');
}

// ---------------------------------------------------------------------------
// pUserAttrs

pUserAttrs::~pUserAttrs() = default;

namespace {

// The six strings of the legacy user form, in wire order (client type text last).
constexpr AttrKey kUserLegacyStrings[] = {AttrKeyNick, AttrKeyRealName, AttrKeyEmail, AttrKeyHostName,
                                          AttrKeyString8};

}  // namespace

size_t pUserAttrs::GetExportSize(int version) const {
    if (version > 10) return pAttrSet::GetExportSize(version);
    // The 9 is six NULs, one flags byte and two version bytes.
    size_t size = 9;
    for (AttrKey k : kUserLegacyStrings) size += FixedString(k).size();
    return size + GetClientTypeText().size();
}

int pUserAttrs::Export(ByteWriter& out, int version) const {
    if (version > 10) return pAttrSet::Export(out, version);
    if (!out.ok()) return -1;
    const size_t start = out.Offset();
    for (AttrKey k : kUserLegacyStrings) out.Text(FixedString(k));
    // The wire order differs from the attribute's bits: 7 moves to 2, and 2, 3 and 4 each move up
    // by one. Attribute flags 0x85 (bits 0, 2 and 7) become 0x01 + 0x08 + 0x04 = 0x0D.
    uint32_t flags = 0;
    if (TestBit(AttrKeyFlags, 0)) flags |= 0x01;  // receive drawings
    if (TestBit(AttrKeyFlags, 1)) flags |= 0x02;  // receive text
    if (TestBit(AttrKeyFlags, 7)) flags |= 0x04;  // spare flag 7
    if (TestBit(AttrKeyFlags, 2)) flags |= 0x08;  // receive pointer
    if (TestBit(AttrKeyFlags, 3)) flags |= 0x10;  // privileged
    if (TestBit(AttrKeyFlags, 4)) flags |= 0x20;  // read-only
    // The type takes the top two bits, which have room for 0 to 3; type 2 gives 0x80, and Import
    // recovers it with flags >> 6.
    flags |= static_cast<uint32_t>(GetClientType()) << 6;
    out.Byte(flags);
    out.Word(ClampWord(GetVersion()));
    out.Text(GetClientTypeText());
    if (!out.ok()) return -1;
    return Consumed(start, out.Offset());
}

int pUserAttrs::Import(ByteReader& in, int version) {
    if (version > 10) return pAttrSet::Import(in, version);
    const size_t start = in.Offset();
    Clear();
    // Fields are read into locals and stored only after the single ok() test. Reads after a
    // failure give empty or zero values, so the sequence needs no checks between.
    std::string strings[5];
    for (std::string& s : strings) s = in.Text();
    const uint8_t flags = in.Byte();
    const int32_t ver = in.Word();
    std::string typeText = in.Text();
    if (!in.ok()) return ImportFailed(in);
    ReserveEntries(3, 6);
    // Texts read from the wire hold no NUL; they are moved into the store.
    for (size_t i = 0; i < 5; ++i) StoreString(kUserLegacyStrings[i], std::move(strings[i]));
    // The masks are the wire bits set in Export, not the attribute's own bit numbers; the two
    // lists must change together.
    SetReceiveGraphics(flags & 0x01);
    SetReceiveText(flags & 0x02);
    SetFlag7(flags & 0x04);
    SetReceiveCursor(flags & 0x08);
    SetPrivileged(flags & 0x10);
    SetReadOnly(flags & 0x20);
    SetClientType(flags >> 6);
    SetVersion(ver);
    StoreString(AttrKeyClientTypeText, std::move(typeText));
    const int n = Consumed(start, in.Offset());
    // A length that does not fit an int counts as a failure and discards what was just stored.
    return n < 0 ? ImportFailed(in) : n;
}

// ---------------------------------------------------------------------------
// pServerInfoAttrs

pServerInfoAttrs::~pServerInfoAttrs() = default;

size_t pServerInfoAttrs::GetExportSize(int version) const {
    if (version > 10) return pAttrSet::GetExportSize(version);
    // Both strings go out twice, and the 7 is four NULs, two version bytes and one flags byte.
    // With "ab" and "xyz" the size is 4 + 6 + 7 = 17.
    return 2 * FixedString(AttrKeyNick).size() + 2 * FixedString(AttrKeyHostName).size() + 7;
}

int pServerInfoAttrs::Export(ByteWriter& out, int version) const {
    if (version > 10) return pAttrSet::Export(out, version);
    if (!out.ok()) return -1;
    const size_t start = out.Offset();
    out.Text(FixedString(AttrKeyNick));
    // The second copy is part of the layout: Import reads four texts before the version, so
    // leaving one out would shift everything behind it.
    out.Text(FixedString(AttrKeyNick));
    out.Text(FixedString(AttrKeyHostName));
    out.Text(FixedString(AttrKeyHostName));
    out.Word(ClampWord(GetVersion()));
    out.Byte((TestFlag0() ? 0x01u : 0u) | (TestFlag1() ? 0x02u : 0u));
    if (!out.ok()) return -1;
    return Consumed(start, out.Offset());
}

int pServerInfoAttrs::Import(ByteReader& in, int version) {
    if (version > 10) return pAttrSet::Import(in, version);
    const size_t start = in.Offset();
    Clear();
    std::string s1 = in.Text();
    std::string s2 = in.Text();
    std::string s3 = in.Text();
    std::string s4 = in.Text();
    const int32_t ver = in.Word();
    const uint8_t flags = in.Byte();
    // Nothing is stored before this test, so a short body leaves no half-filled set.
    if (!in.ok()) return ImportFailed(in);
    ReserveEntries(3, 2);
    // The later string of each pair stays.
    StoreString(AttrKeyNick, std::move(s1));
    StoreString(AttrKeyNick, std::move(s2));
    StoreString(AttrKeyHostName, std::move(s3));
    StoreString(AttrKeyHostName, std::move(s4));
    SetVersion(ver);
    SetFlag0(flags & 0x01);
    SetFlag1(flags & 0x02);
    const int n = Consumed(start, in.Offset());
    return n < 0 ? ImportFailed(in) : n;
}

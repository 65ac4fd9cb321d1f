// Attribute store and the two records built on it.
//
// pAttrSet holds an integer map (keys of the 8-, 16- and 32-bit kinds, 32-bit
// signed values) and a string map (string-kind keys, owned text or null).
// Both iterate exactly like 64-bucket hash dictionaries: 64 buckets by
// key mod 64 in ascending order, each bucket in first-insertion order, the
// integers before the strings. The generic wire form follows that order.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/attrkey.h"
#include "foundation/bytecodec.h"

// The empty string that fixed-key getters return for an absent key.
const std::string& SharedEmptyString();

namespace attr_detail {

// 64 singly linked buckets (index = key mod 64) whose nodes live in one
// vector; new keys go to the tail of their bucket, a replaced value keeps its
// node. A map never holds more than 49152 distinct keys, so 16-bit links do.
template <class V>
class BucketMap {
public:
    static constexpr uint16_t kNone = 0xFFFF;
    static constexpr size_t kBuckets = 64;

    struct Node {
        AttrKey key;
        uint16_t next;
        V value;
    };

    BucketMap() { head_.fill(kNone); }
    BucketMap(const BucketMap&) = default;
    BucketMap& operator=(const BucketMap&) = default;
    BucketMap(BucketMap&& o) noexcept : used_(o.used_), head_(o.head_), nodes_(std::move(o.nodes_)) { o.Clear(); }
    BucketMap& operator=(BucketMap&& o) noexcept {
        if (this != &o) {
            used_ = o.used_;
            head_ = o.head_;
            nodes_ = std::move(o.nodes_);
            o.Clear();
        }
        return *this;
    }

    size_t Size() const { return nodes_.size(); }
    bool Empty() const { return nodes_.empty(); }
    void Reserve(size_t n) { nodes_.reserve(n); }
    void Clear() {
        nodes_.clear();
        head_.fill(kNone);
        used_ = 0;
    }

    const V* Find(AttrKey key) const {
        for (uint16_t i = head_[key % kBuckets]; i != kNone; i = nodes_[i].next)
            if (nodes_[i].key == key) return &nodes_[i].value;
        return nullptr;
    }
    V* Find(AttrKey key) { return const_cast<V*>(std::as_const(*this).Find(key)); }

    // The value slot of the key, appended to the tail of its bucket when new.
    V& Slot(AttrKey key) {
        const size_t b = key % kBuckets;
        uint16_t prev = kNone;
        for (uint16_t i = head_[b]; i != kNone; prev = i, i = nodes_[i].next)
            if (nodes_[i].key == key) return nodes_[i].value;
        const auto index = static_cast<uint16_t>(nodes_.size());
        nodes_.push_back(Node{key, kNone, V{}});
        (prev == kNone ? head_[b] : nodes_[prev].next) = index;
        used_ |= uint64_t{1} << b;
        return nodes_.back().value;
    }

    bool Remove(AttrKey key) {
        uint16_t* link = &head_[key % kBuckets];
        while (*link != kNone && nodes_[*link].key != key) link = &nodes_[*link].next;
        if (*link == kNone) return false;
        const uint16_t index = *link;
        *link = nodes_[index].next;
        if (head_[key % kBuckets] == kNone) used_ &= ~(uint64_t{1} << (key % kBuckets));
        // Keep the node vector dense: the last node moves into the hole.
        const auto last = static_cast<uint16_t>(nodes_.size() - 1);
        if (index != last) {
            *Relink(nodes_[last].key, last) = index;
            nodes_[index] = std::move(nodes_[last]);
        }
        nodes_.pop_back();
        return true;
    }

    // Visits every entry in iteration order (empty buckets are skipped).
    template <class F>
    void ForEach(F&& f) const {
        for (uint64_t used = used_; used != 0; used &= used - 1) {
            const int b = std::countr_zero(used);
            for (uint16_t i = head_[static_cast<size_t>(b)]; i != kNone; i = nodes_[i].next)
                f(nodes_[i].key, nodes_[i].value);
        }
    }

private:
    // The link in the key's bucket that holds `target` (kNone: the tail link).
    uint16_t* Relink(AttrKey key, uint16_t target) {
        uint16_t* link = &head_[key % kBuckets];
        while (*link != target) link = &nodes_[*link].next;
        return link;
    }

    uint64_t used_ = 0;  // bit b: bucket b is not empty
    std::array<uint16_t, kBuckets> head_;
    std::vector<Node> nodes_;
};

}  // namespace attr_detail

class pAttrSet {
public:
    pAttrSet() = default;
    // Copies keep the source's iteration order.
    pAttrSet(const pAttrSet&) = default;
    pAttrSet& operator=(const pAttrSet&) = default;
    pAttrSet(pAttrSet&&) noexcept = default;
    pAttrSet& operator=(pAttrSet&&) noexcept = default;
    virtual ~pAttrSet();

    virtual void Clear();

    // Wire form. pAttrSet always writes and reads the generic form; the
    // records choose by the peer's version. Export returns the bytes written,
    // or -1 when the writer ran out of room (or the entry count cannot be
    // encoded). Import reads one record at the reader's position and returns
    // the bytes consumed; on failure it returns -1, the record is empty, the
    // reader is failed and one line goes to the Err channel.
    virtual int Export(ByteWriter& out, int version) const;
    virtual size_t GetExportSize(int version) const;
    virtual int Import(ByteReader& in, int version);

    // "Ints: %#x = %d(%#o); ... Strings: %#x = '%s'; ..." in iteration order.
    virtual std::string Dump() const;
    // Dump() as one line on Dbg; builds nothing when Dbg has no sink.
    virtual void LogDump() const;

    // Integer keys only (a string-kind key is ignored).
    virtual void SetInt(AttrKey key, int32_t value);
    // String keys only (another kind is ignored). A null text stores a null
    // entry; the text is copied up to its first NUL.
    virtual void SetString(AttrKey key, const char* text);
    void SetString(AttrKey key, std::string_view text);

    // True when present; `*out` gets the stored string (null for a null entry).
    virtual bool FindString(AttrKey key, const std::string** out) const;
    // True when present; `*out` gets the value when out is not null.
    virtual bool FindInt(AttrKey key, int32_t* out) const;
    // True when present; `out` is written only then.
    virtual bool GetInt(AttrKey key, int32_t& out) const;
    // FindString into `out`, which the caller presets with its default.
    virtual bool GetStringPtr(AttrKey key, const std::string*& out) const;
    // True when present; copies the text into `out` unless the entry is null.
    virtual bool GetString(AttrKey key, std::string& out) const;
    virtual bool Remove(AttrKey key);
    // Bit (n mod 32) of the integer under the key, 0 when absent.
    virtual bool TestBit(AttrKey key, int n) const;
    virtual void SetBit(AttrKey key, int n, bool on);

    // Fixed keys.
    void SetVersion(int32_t version) { SetInt(AttrKeyVersion, version); }
    int32_t GetVersion() const;
    bool TestFlag0() const { return TestBit(AttrKeyFlags, 0); }
    bool TestFlag1() const { return TestBit(AttrKeyFlags, 1); }
    bool TestFlag7() const { return TestBit(AttrKeyFlags, 7); }
    const std::string& GetStringAttr() const { return FixedString(AttrKeyHostName); }
    void SetStringAttr(std::string_view text) { SetString(AttrKeyHostName, text); }
    void SetStringAttr(const char* text) { SetString(AttrKeyHostName, text); }

    size_t IntCount() const { return ints_.Size(); }
    size_t StringCount() const { return strings_.Size(); }

    // Visits the entries in iteration order (integers, then strings; a null
    // string is passed as a null pointer).
    template <class IntF, class StrF>
    void ForEach(IntF&& onInt, StrF&& onString) const {
        ints_.ForEach([&](AttrKey k, int32_t v) { onInt(k, v); });
        strings_.ForEach([&](AttrKey k, const std::optional<std::string>& s) { onString(k, s ? &*s : nullptr); });
    }

protected:
    // Stored text, or the shared empty string when absent or null.
    const std::string& FixedString(AttrKey key) const;
    // Records the failure of an import: clears, fails the reader, one Err line.
    int ImportFailed(ByteReader& in);
    // Bytes between two offsets as an int result.
    static int Consumed(size_t from, size_t to);
    // Stores a text that is known to hold no NUL (or a null entry).
    void StoreString(AttrKey key, std::optional<std::string> text);
    void ReserveEntries(size_t ints, size_t strings) {
        ints_.Reserve(ints);
        strings_.Reserve(strings);
    }

private:
    attr_detail::BucketMap<int32_t> ints_;
    attr_detail::BucketMap<std::optional<std::string>> strings_;
};

// The user record: generic form above version 10, legacy form at 10 and below.
class pUserAttrs : public pAttrSet {
public:
    pUserAttrs() = default;
    pUserAttrs(ByteReader& in, int version) { pUserAttrs::Import(in, version); }
    pUserAttrs(const pUserAttrs&) = default;
    pUserAttrs& operator=(const pUserAttrs&) = default;
    pUserAttrs(pUserAttrs&&) noexcept = default;
    pUserAttrs& operator=(pUserAttrs&&) noexcept = default;
    ~pUserAttrs() override;

    int Export(ByteWriter& out, int version) const override;
    size_t GetExportSize(int version) const override;
    int Import(ByteReader& in, int version) override;

    const std::string& GetNick() const { return FixedString(AttrKeyNick); }
    void SetNick(std::string_view s) { SetString(AttrKeyNick, s); }
    void SetNick(const char* s) { SetString(AttrKeyNick, s); }
    const std::string& GetRealName() const { return FixedString(AttrKeyRealName); }
    void SetRealName(std::string_view s) { SetString(AttrKeyRealName, s); }
    void SetRealName(const char* s) { SetString(AttrKeyRealName, s); }
    const std::string& GetEmail() const { return FixedString(AttrKeyEmail); }
    void SetEmail(std::string_view s) { SetString(AttrKeyEmail, s); }
    void SetEmail(const char* s) { SetString(AttrKeyEmail, s); }
    const std::string& GetClientTypeText() const { return FixedString(AttrKeyClientTypeText); }
    void SetClientTypeText(std::string_view s) { SetString(AttrKeyClientTypeText, s); }
    void SetClientTypeText(const char* s) { SetString(AttrKeyClientTypeText, s); }
    const std::string& GetString8() const { return FixedString(AttrKeyString8); }
    void SetString8(std::string_view s) { SetString(AttrKeyString8, s); }
    void SetString8(const char* s) { SetString(AttrKeyString8, s); }

    bool GetReceiveGraphics() const { return TestBit(AttrKeyFlags, 0); }
    bool GetReceiveText() const { return TestBit(AttrKeyFlags, 1); }
    bool GetReceiveCursor() const { return TestBit(AttrKeyFlags, 2); }
    bool IsPrivileged() const { return TestBit(AttrKeyFlags, 3); }
    bool IsReadOnly() const { return TestBit(AttrKeyFlags, 4); }
    // 0 Java, 1 Windows, 2 XWindow, 3 IRC client: bit 5 + 2 x bit 6.
    int GetClientType() const { return (TestBit(AttrKeyFlags, 5) ? 1 : 0) + (TestBit(AttrKeyFlags, 6) ? 2 : 0); }

    // Each sets or clears its flag bit and marks it in AttrKeyFlagsValid.
    void SetReceiveGraphics(bool on) { SetFlag(0, on); }
    void SetReceiveText(bool on) { SetFlag(1, on); }
    void SetReceiveCursor(bool on) { SetFlag(2, on); }
    void SetPrivileged(bool on) { SetFlag(3, on); }
    void SetReadOnly(bool on) { SetFlag(4, on); }
    void SetClientType(int type) {
        SetFlag(5, (type & 1) != 0);
        SetFlag(6, (type & 2) != 0);
    }
    void SetFlag7(bool on) { SetFlag(7, on); }

private:
    void SetFlag(int bit, bool on) {
        SetBit(AttrKeyFlags, bit, on);
        SetBit(AttrKeyFlagsValid, bit, true);
    }
};

// The server-information record: generic form above version 10, legacy form
// (strings of keys 0, 0, 1, 1, version, flag byte) at 10 and below.
class pServerInfoAttrs : public pAttrSet {
public:
    pServerInfoAttrs() = default;
    pServerInfoAttrs(ByteReader& in, int version) { pServerInfoAttrs::Import(in, version); }
    pServerInfoAttrs(const pServerInfoAttrs&) = default;
    pServerInfoAttrs& operator=(const pServerInfoAttrs&) = default;
    pServerInfoAttrs(pServerInfoAttrs&&) noexcept = default;
    pServerInfoAttrs& operator=(pServerInfoAttrs&&) noexcept = default;
    ~pServerInfoAttrs() override;

    int Export(ByteWriter& out, int version) const override;
    size_t GetExportSize(int version) const override;
    int Import(ByteReader& in, int version) override;

    const std::string& GetString2() const { return FixedString(AttrKeyNick); }
    void SetString2(std::string_view s) { SetString(AttrKeyNick, s); }
    void SetString2(const char* s) { SetString(AttrKeyNick, s); }
    const std::string& GetString3() const { return FixedString(AttrKeyHostName); }
    void SetString3(std::string_view s) { SetString(AttrKeyHostName, s); }
    void SetString3(const char* s) { SetString(AttrKeyHostName, s); }

    void SetFlag0(bool on) { SetFlag(0, on); }
    void SetFlag1(bool on) { SetFlag(1, on); }

private:
    void SetFlag(int bit, bool on) {
        SetBit(AttrKeyFlags, bit, on);
        SetBit(AttrKeyFlagsValid, bit, true);
    }
};

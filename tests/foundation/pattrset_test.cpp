// Attribute store and attribute keys.
#include "foundation/pattrset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/log_recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Export into a buffer of exactly GetExportSize bytes; the result must match.
Bytes ExportBytes(const pAttrSet& r, int version) {
    // The writer is told about size bytes only, while the buffer holds eight more filled with
    // 0xEE. A store that writes beyond its announced size changes one of those guard bytes, which
    // the loop below notices before they are cut off.
    const size_t size = r.GetExportSize(version);
    Bytes out(size + 8, 0xEE);
    ByteWriter w(out.data(), size);
    const int n = r.Export(w, version);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(n, static_cast<int>(size));
    EXPECT_EQ(w.Offset(), size);
    for (size_t i = size; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past the end";
    out.resize(size);
    return out;
}

// The keys in iteration order.
std::vector<AttrKey> Order(const pAttrSet& r) {
    std::vector<AttrKey> keys;
    // ForEach takes one callback for integers and one for strings. Both append to the same vector,
    // so the result also shows how the two kinds follow each other.
    r.ForEach([&](AttrKey k, int32_t) { keys.push_back(k); }, [&](AttrKey k, const std::string*) { keys.push_back(k); });
    return keys;
}

// A record with integers of every width and strings, one of them null.
pAttrSet MixedRecord() {
    // The keys are set in an order that differs from the iteration order: 0x8010 goes in third but
    // comes out as the last integer, because its bucket is 16.
    pAttrSet r;
    r.SetInt(AttrKeyVersion, 12);            // 16-bit
    r.SetInt(AttrKeyFlags, 200);             // 8-bit, reads back -56
    r.SetInt(MakeWordKey(0x10), -5);         // 16-bit negative
    r.SetInt(0xC00A, 0x12345678);            // 32-bit
    r.SetInt(0xC00B, -1);                    // 32-bit negative
    r.SetString(AttrKeyNick, "ab");
    r.SetString(AttrKeyString9, nullptr);    // null
    r.SetString(AttrKeyEmail, "");           // empty
    return r;
}

// Expected export of MixedRecord, 36 bytes. A little-endian count comes first, then for each entry
// a two-byte key and a value whose width follows from the key's top two bits. 16-bit values are
// sign and magnitude, so -5 is 0x8005, while 32-bit values are two's complement. Strings end with
// a NUL, and a null string looks the same as an empty one.
const Bytes kMixedBytes = {
    0x08, 0x00,                    // count 8
    0x02, 0x80, 0x0C, 0x00,        // 0x8002 = 12          (bucket 2)
    0x03, 0x40, 0xC8,              // 0x4003 = 200 -> C8   (bucket 3)
    0x0A, 0xC0, 0x78, 0x56, 0x34, 0x12,  // 0xC00A         (bucket 10)
    0x0B, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF,  // 0xC00B = -1    (bucket 11)
    0x10, 0x80, 0x05, 0x80,        // 0x8010 = -5          (bucket 16)
    0x00, 0x00, 0x61, 0x62, 0x00,  // 0x0000 'ab'
    0x06, 0x00, 0x00,              // 0x0006 ''
    0x09, 0x00, 0x00,              // 0x0009 null
};

}  // namespace

// ---------------------------------------------------------------------------
// Keys

TEST(AttrKeyTest, Helpers) {
    // The helpers replace the top two bits and keep the low fourteen, so a key of another kind is
    // converted and not rejected: 0x4005 becomes 0x0005, and 0xC003 becomes 0x4003.
    EXPECT_EQ(MakeStringKey(5), 0x0005);
    EXPECT_EQ(MakeStringKey(0x4005), 0x0005);
    EXPECT_EQ(MakeStringKey(0xFFFF), 0x3FFF);
    EXPECT_EQ(MakeByteKey(3), 0x4003);
    EXPECT_EQ(MakeByteKey(0xC003), 0x4003);
    EXPECT_EQ(MakeWordKey(2), 0x8002);
    EXPECT_EQ(MakeWordKey(0x7FFF), 0xBFFF);

    EXPECT_TRUE(IsStringKey(0x0000));
    EXPECT_TRUE(IsStringKey(0x3FFF));
    EXPECT_TRUE(IsByteKey(0x4000));
    EXPECT_TRUE(IsByteKey(0x7FFF));
    EXPECT_TRUE(IsWordKey(0x8000));
    EXPECT_TRUE(IsWordKey(0xBFFF));
    EXPECT_TRUE(IsDwordKey(0xC000));
    EXPECT_TRUE(IsDwordKey(0xFFFF));
    EXPECT_FALSE(IsStringKey(0x4000));
    EXPECT_FALSE(IsDwordKey(0x8000));

    // The counter is wider than a key on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end. Adding up the four answers proves that the kinds neither overlap nor
    // leave a gap.
    for (uint32_t k = 0; k <= 0xFFFF; ++k) {
        const auto key = static_cast<AttrKey>(k);
        const int kinds = IsStringKey(key) + IsByteKey(key) + IsWordKey(key) + IsDwordKey(key);
        ASSERT_EQ(kinds, 1) << std::hex << k;
    }
}

TEST(AttrKeyTest, ProgramKeys) {
    // These values appear in the generic wire form and also decide the bucket, and with it the
    // order of the entries. Changing one therefore stops the build here.
    static_assert(AttrKeyNick == 0x0000);
    static_assert(AttrKeyHostName == 0x0001);
    static_assert(AttrKeyVersion == 0x8002);
    static_assert(AttrKeyFlags == 0x4003);
    static_assert(AttrKeyFlagsValid == 0x4004);
    static_assert(AttrKeyRealName == 0x0005);
    static_assert(AttrKeyEmail == 0x0006);
    static_assert(AttrKeyClientTypeText == 0x0007);
    static_assert(AttrKeyString8 == 0x0008);
    static_assert(AttrKeyString9 == 0x0009);
    EXPECT_TRUE(IsWordKey(AttrKeyVersion));
    EXPECT_TRUE(IsByteKey(AttrKeyFlags));
    EXPECT_TRUE(IsByteKey(AttrKeyFlagsValid));
}

// ---------------------------------------------------------------------------
// Store operations

TEST(AttrSetTest, IntsAndStrings) {
    pAttrSet r;
    // 99 is a marker: a failed lookup must leave the output variable alone.
    int32_t v = 99;
    EXPECT_FALSE(r.FindInt(0x4003, &v));
    EXPECT_FALSE(r.GetInt(0x4003, v));
    EXPECT_EQ(v, 99);
    r.SetInt(0x4003, 7);
    // A null output pointer turns the lookup into a plain test for presence.
    EXPECT_TRUE(r.FindInt(0x4003, nullptr));
    EXPECT_TRUE(r.GetInt(0x4003, v));
    EXPECT_EQ(v, 7);
    // Setting an existing key replaces its value, so the count below stays at one.
    r.SetInt(0x4003, 8);
    EXPECT_TRUE(r.FindInt(0x4003, &v));
    EXPECT_EQ(v, 8);
    EXPECT_EQ(r.IntCount(), 1u);

    // The pointer starts at a known address, which lets the next check tell an untouched pointer
    // from one set to null.
    const std::string* p = &SharedEmptyString();
    EXPECT_FALSE(r.FindString(5, &p));
    EXPECT_EQ(p, &SharedEmptyString());
    r.SetString(5, "real");
    EXPECT_TRUE(r.FindString(5, &p));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, "real");
    r.SetString(5, std::string("again"));
    EXPECT_TRUE(r.GetStringPtr(5, p));
    EXPECT_EQ(*p, "again");

    std::string s = "keep";
    EXPECT_FALSE(r.GetString(6, s));
    EXPECT_EQ(s, "keep");
    // Null is a value of its own: the key counts as present and FindString succeeds, but the
    // pointer it delivers is null.
    r.SetString(6, nullptr);
    EXPECT_TRUE(r.FindString(6, &p));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(r.GetString(6, s));  // present but null: out untouched
    EXPECT_EQ(s, "keep");
    EXPECT_TRUE(r.GetString(5, s));
    EXPECT_EQ(s, "again");
    EXPECT_EQ(r.StringCount(), 2u);

    EXPECT_TRUE(r.Remove(5));
    // Remove reports whether there was an entry to take out, so the second call for the same key
    // returns false.
    EXPECT_FALSE(r.Remove(5));
    EXPECT_TRUE(r.Remove(0x4003));
    EXPECT_FALSE(r.FindInt(0x4003, nullptr));
    // Key 6 with its null string is still stored at this point, so Clear has an entry to drop.
    r.Clear();
    EXPECT_EQ(r.IntCount() + r.StringCount(), 0u);
}

TEST(AttrSetTest, KindsAreKeptApart) {
    pAttrSet r;
    r.SetInt(0x0003, 1);       // string-kind key: ignored
    r.SetString(0x4003, "x");  // integer-kind key: ignored
    EXPECT_EQ(r.IntCount() + r.StringCount(), 0u);
    EXPECT_FALSE(r.Remove(0x0003));
    // The two keys share the low bits 3 but live in separate tables. Removing the string must
    // leave the integer with the same id in place.
    r.SetInt(0x4003, 1);
    r.SetString(0x0003, "s");
    EXPECT_EQ(Order(r), (std::vector<AttrKey>{0x4003, 0x0003}));
    EXPECT_FALSE(r.FindString(0x4003, nullptr));
    EXPECT_FALSE(r.FindInt(0x0003, nullptr));
    EXPECT_TRUE(r.Remove(0x0003));
    EXPECT_TRUE(r.FindInt(0x4003, nullptr));
}

TEST(AttrSetTest, StringIsCutAtNul) {
    pAttrSet r;
    // The explicit length 5 puts the NUL and "cd" into the std::string; without it the constructor
    // would already stop at the NUL and the store's own cut would go untested.
    r.SetString(AttrKeyNick, std::string("ab\0cd", 5));
    // GetStringAttr reads key 0x0001, not the nick at 0x0000, so it still yields the empty string.
    EXPECT_EQ(r.GetStringAttr(), "");
    std::string s;
    ASSERT_TRUE(r.GetString(AttrKeyNick, s));
    EXPECT_EQ(s, "ab");
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x00, 0x00, 'a', 'b', 0x00}));
}

TEST(AttrSetTest, Bits) {
    pAttrSet r;
    EXPECT_FALSE(r.TestBit(0xC020, 3));
    // SetBit creates an absent key from zero, so setting bit 3 gives 1 << 3 = 8.
    r.SetBit(0xC020, 3, true);
    int32_t v = 0;
    ASSERT_TRUE(r.FindInt(0xC020, &v));
    EXPECT_EQ(v, 8);
    r.SetBit(0xC020, 35, true);  // n mod 32
    r.FindInt(0xC020, &v);
    EXPECT_EQ(v, 8 | 8);
    // 33 mod 32 is 1, which adds 2 to the 8 already there.
    r.SetBit(0xC020, 33, true);
    r.FindInt(0xC020, &v);
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(r.TestBit(0xC020, 1));
    EXPECT_TRUE(r.TestBit(0xC020, 65));
    r.SetBit(0xC020, 31, true);
    EXPECT_TRUE(r.TestBit(0xC020, 31));
    r.FindInt(0xC020, &v);
    // Bit 31 is the sign bit and makes the stored value negative, hence the comparison as
    // unsigned: 0x80000000 + 8 + 2.
    EXPECT_EQ(static_cast<uint32_t>(v), 0x8000000Au);
    r.SetBit(0xC020, 3, false);
    // Bit numbers wrap below zero too. Taking bits 3 and 31 out of 0x8000000A leaves 2.
    r.SetBit(0xC020, -1, false);  // bit 31
    r.FindInt(0xC020, &v);
    EXPECT_EQ(v, 2);
    r.SetBit(0xC021, 5, false);  // clearing an absent key still creates it
    ASSERT_TRUE(r.FindInt(0xC021, &v));
    EXPECT_EQ(v, 0);
    // A string-kind key holds no integer, so its bits read as clear.
    EXPECT_FALSE(r.TestBit(0x0001, 0));
}

TEST(AttrSetTest, FixedKeys) {
    pAttrSet r;
    // An absent version reads as 0; callers that must tell absent from zero need FindInt.
    EXPECT_EQ(r.GetVersion(), 0);
    r.SetVersion(12);
    EXPECT_EQ(r.GetVersion(), 12);
    EXPECT_FALSE(r.TestFlag0());
    // 0x83 has bits 0, 1 and 7 set, the ones that the three tests below look at.
    r.SetInt(AttrKeyFlags, 0x83);
    EXPECT_TRUE(r.TestFlag0());
    EXPECT_TRUE(r.TestFlag1());
    EXPECT_TRUE(r.TestFlag7());
    // The addresses are compared, not the text: an absent string is answered with the one shared
    // empty object, and so is a stored null further down.
    EXPECT_EQ(&r.GetStringAttr(), &SharedEmptyString());
    r.SetStringAttr("host");
    EXPECT_EQ(r.GetStringAttr(), "host");
    r.SetStringAttr(nullptr);
    EXPECT_EQ(&r.GetStringAttr(), &SharedEmptyString());
}

TEST(UserAttrsTest, Accessors) {
    pUserAttrs u;
    EXPECT_EQ(&u.GetNick(), &SharedEmptyString());
    u.SetNick("nick");
    u.SetRealName("Real");
    u.SetEmail("a@b");
    u.SetClientTypeText("recorder");
    u.SetString8("eight");
    EXPECT_EQ(u.GetNick(), "nick");
    EXPECT_EQ(u.GetRealName(), "Real");
    EXPECT_EQ(u.GetEmail(), "a@b");
    EXPECT_EQ(u.GetClientTypeText(), "recorder");
    EXPECT_EQ(u.GetString8(), "eight");

    // -1 would show through if the lookup wrote anything on failure.
    int32_t valid = -1;
    EXPECT_FALSE(u.FindInt(AttrKeyFlagsValid, &valid));
    // A flag setter touches two keys. It marks the bit as valid in AttrKeyFlagsValid and puts the
    // value into AttrKeyFlags, so a flag switched off on purpose differs from one that was never
    // set: valid is 0x02 here while flags is 0.
    u.SetReceiveText(false);
    ASSERT_TRUE(u.FindInt(AttrKeyFlagsValid, &valid));
    EXPECT_EQ(valid, 0x02);
    EXPECT_FALSE(u.GetReceiveText());
    int32_t flags = -1;
    ASSERT_TRUE(u.FindInt(AttrKeyFlags, &flags));
    EXPECT_EQ(flags, 0);

    u.SetReceiveGraphics(true);
    u.SetReceiveCursor(true);
    u.SetPrivileged(true);
    u.SetReadOnly(true);
    u.SetFlag7(true);
    EXPECT_TRUE(u.GetReceiveGraphics());
    EXPECT_TRUE(u.GetReceiveCursor());
    EXPECT_TRUE(u.IsPrivileged());
    EXPECT_TRUE(u.IsReadOnly());
    EXPECT_TRUE(u.TestFlag7());
    // The client type fills bits 5 and 6, between the read-only flag and flag 7. Those neighbours
    // are already set, so a setter with too wide a mask would damage them and show up in the flags
    // check below.
    for (int t = 0; t < 4; ++t) {
        u.SetClientType(t);
        EXPECT_EQ(u.GetClientType(), t);
    }
    u.SetClientType(2);
    u.FindInt(AttrKeyFlags, &flags);
    // Type 2 contributes 2 << 5 = 0x40. Bit 1 stays clear because text was switched off earlier,
    // yet it counts as valid in the 0xFF mask below.
    EXPECT_EQ(flags, 0x01 | 0x04 | 0x08 | 0x10 | 0x40 | 0x80);
    u.FindInt(AttrKeyFlagsValid, &valid);
    EXPECT_EQ(valid, 0xFF);
}

TEST(ServerInfoAttrsTest, Accessors) {
    pServerInfoAttrs s;
    s.SetString2("first");
    s.SetString3("last");
    EXPECT_EQ(s.GetString2(), "first");
    EXPECT_EQ(s.GetString3(), "last");
    // SetString3 and GetStringAttr use the same key, 0x0001.
    EXPECT_EQ(s.GetStringAttr(), "last");
    s.SetFlag1(true);
    EXPECT_FALSE(s.TestFlag0());
    EXPECT_TRUE(s.TestFlag1());
    // Clearing flag 0 still marks it as valid, so the mask grows from 0x02 to 0x03.
    s.SetFlag0(false);
    int32_t valid = 0;
    ASSERT_TRUE(s.FindInt(AttrKeyFlagsValid, &valid));
    EXPECT_EQ(valid, 0x03);
}

// ---------------------------------------------------------------------------
// Iteration order

namespace {

// One operation of a scripted sequence. The key has no effect for 'c'.
struct OrderStep {
    char op;  // 'i' SetInt, 's' SetString, 'r' Remove, 'c' Clear
    AttrKey key;
};

// A named sequence of operations and the keys that iteration must then deliver, in order.
struct OrderCase {
    const char* name;
    std::vector<OrderStep> steps;
    std::vector<AttrKey> expected;
};

}  // namespace

TEST(AttrSetTest, IterationOrderTable) {
    // Integers come before strings. Within each kind the buckets ascend by key mod 64, and within
    // a bucket the oldest entry comes first. For example 0x4040 and 0x8000 fall into bucket 0,
    // 0x4041 into 1 and 0xC03F into 63, whatever the order in which they were added. The two cases
    // with removals check that the links between the remaining entries stay intact when a middle
    // or first entry leaves.
    const std::vector<OrderCase> cases = {
        {"program keys inserted backwards",
         {{'s', 9}, {'s', 8}, {'s', 7}, {'s', 6}, {'s', 5}, {'i', 0x4004}, {'i', 0x4003}, {'i', 0x8002}, {'s', 1}, {'s', 0}},
         {0x8002, 0x4003, 0x4004, 0, 1, 5, 6, 7, 8, 9}},
        {"shared bucket keeps insertion order", {{'i', 0x4003}, {'i', 0x8003}}, {0x4003, 0x8003}},
        {"shared bucket, other way", {{'i', 0x8003}, {'i', 0x4003}}, {0x8003, 0x4003}},
        {"replacing keeps the place", {{'i', 0x4003}, {'i', 0x8003}, {'i', 0x4003}}, {0x4003, 0x8003}},
        {"remove and add moves to the tail", {{'i', 0x4003}, {'i', 0x8003}, {'r', 0x4003}, {'i', 0x4003}}, {0x8003, 0x4003}},
        {"buckets ascending by key mod 64", {{'i', 0xC03F}, {'i', 0x4041}, {'i', 0x4040}, {'i', 0x8000}}, {0x4040, 0x8000, 0x4041, 0xC03F}},
        {"ints before strings", {{'s', 0x0000}, {'i', 0xC03F}}, {0xC03F, 0x0000}},
        {"string bucket order", {{'s', 0x0040}, {'s', 0x0001}, {'s', 0x0000}, {'s', 0x3FC0}}, {0x0040, 0x0000, 0x3FC0, 0x0001}},
        {"clear forgets the order", {{'i', 0x4003}, {'i', 0x8003}, {'c', 0}, {'i', 0x8003}, {'i', 0x4003}}, {0x8003, 0x4003}},
        {"remove from the middle of a bucket",
         {{'i', 0x4005}, {'i', 0x4045}, {'i', 0x4085}, {'i', 0x40C5}, {'r', 0x4045}, {'i', 0x4006}},
         {0x4005, 0x4085, 0x40C5, 0x4006}},
        {"remove the head of a bucket, then the rest",
         {{'i', 0x4005}, {'i', 0x4045}, {'i', 0x4001}, {'r', 0x4005}, {'i', 0x4005}, {'r', 0x4001}},
         {0x4045, 0x4005}},
    };
    for (const OrderCase& c : cases) {
        // A fresh store for each case, since entries left from the previous one would change the
        // order.
        pAttrSet r;
        for (const OrderStep& s : c.steps) {
            switch (s.op) {
            case 'i': r.SetInt(s.key, 1); break;
            case 's': r.SetString(s.key, "x"); break;
            case 'r': r.Remove(s.key); break;
            case 'c': r.Clear(); break;
            }
        }
        EXPECT_EQ(Order(r), c.expected) << c.name;
    }
}

namespace {

// 64 plain lists per map: the reference model of the iteration order.
struct Model {
    // The list index is the key mod 64, as in the store. Integers and strings have separate
    // arrays, so equal bucket numbers do not mix the kinds.
    std::list<std::pair<AttrKey, int32_t>> ints[64];
    std::list<std::pair<AttrKey, std::string>> strs[64];
    template <class L, class V>
    static void Set(L& l, AttrKey k, V v) {
        for (auto& e : l)
            if (e.first == k) {
                // A known key keeps its place and only the value changes; a new key goes to the
                // tail after the loop.
                e.second = v;
                return;
            }
        l.emplace_back(k, v);
    }
    template <class L>
    static bool Del(L& l, AttrKey k) {
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it->first == k) {
                // Returning at once matters: erase invalidates the iterator that the loop would
                // otherwise advance.
                l.erase(it);
                return true;
            }
        return false;
    }
};

}  // namespace

// The store against a plain model of 64 lists, under a long random sequence.
TEST(AttrSetTest, IterationOrderMatchesModel) {
    Model model;
    pAttrSet r;
    // The seed is fixed, so a failing step number can be reproduced.
    uint32_t seed = 12345;
    // Shifting out the low eight bits avoids the weakest part of such a generator, whose lowest
    // bits repeat after very few steps.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int step = 0; step < 40000; ++step) {
        // Out of ten values four set an integer, three set a string, one removes an integer and
        // one removes a string. The last leads to a Clear only once in about fifty times, so the
        // buckets have time to fill between two clears.
        const uint32_t op = next() % 10;
        // Few ids in few buckets, so buckets grow long and keys repeat.
        const uint32_t id = (next() % 6) * 64 + next() % 5;
        // Three integer kinds times six multiples of 64 give up to 18 integer keys in each of five
        // buckets. The largest id is 5 * 64 + 4 = 324, so the id never reaches the two kind bits.
        const auto ikey = static_cast<AttrKey>(0x4000u + (next() % 3) * 0x4000u + id);
        const auto skey = static_cast<AttrKey>(id);
        const int32_t value = static_cast<int32_t>(next());
        if (op < 4) {
            r.SetInt(ikey, value);
            Model::Set(model.ints[ikey % 64], ikey, value);
        } else if (op < 7) {
            const std::string text = std::to_string(value);
            r.SetString(skey, text);
            Model::Set(model.strs[skey % 64], skey, text);
        } else if (op < 8) {
            // Both sides must agree on whether the key was there, not just on what remains. The
            // macro evaluates its arguments once, so each side removes once.
            ASSERT_EQ(r.Remove(ikey), Model::Del(model.ints[ikey % 64], ikey));
        } else if (op < 9) {
            ASSERT_EQ(r.Remove(skey), Model::Del(model.strs[skey % 64], skey));
        } else if (next() % 50 == 0) {
            r.Clear();
            for (auto& l : model.ints) l.clear();
            for (auto& l : model.strs) l.clear();
        }
        // Comparing the whole content is costly, so it is done at intervals and then after each of
        // the last 99 steps.
        if (step % 97 == 0 || step > 39900) {
            std::vector<std::pair<AttrKey, std::string>> want, got;
            // Walking the 64 lists by index gives the promised order. Integers are turned into
            // text so that one vector can hold both kinds and a single comparison covers order,
            // keys and values.
            for (auto& l : model.ints)
                for (auto& e : l) want.emplace_back(e.first, std::to_string(e.second));
            for (auto& l : model.strs)
                for (auto& e : l) want.emplace_back(e.first, e.second);
            r.ForEach([&](AttrKey k, int32_t v) { got.emplace_back(k, std::to_string(v)); },
                      [&](AttrKey k, const std::string* s) { got.emplace_back(k, s ? *s : "(null)"); });
            ASSERT_EQ(got, want) << "step " << step;
        }
    }
}

TEST(AttrSetTest, CopyKeepsOrderAndOwnsStrings) {
    pAttrSet a;
    // Both integers share bucket 3 and are added with the larger key first, so a copy that sorted
    // keys or rebuilt the buckets backwards would be noticed.
    a.SetInt(0x8003, 1);
    a.SetInt(0x4003, 2);
    a.SetString(0x0040, "later bucket 0");
    a.SetString(0x0000, "x");
    a.SetString(9, nullptr);
    pAttrSet b(a);
    EXPECT_EQ(Order(b), Order(a));
    EXPECT_EQ(b.Dump(), a.Dump());
    // Changing the source after the copy shows whether the two share string storage.
    a.SetString(0x0000, "changed");
    std::string s;
    b.GetString(0x0000, s);
    EXPECT_EQ(s, "x");

    pAttrSet c;
    // The target owns an entry that the source lacks; assignment must drop it and not merge the
    // two.
    c.SetInt(0xC001, 5);
    c = b;
    EXPECT_EQ(Order(c), Order(b));
    EXPECT_FALSE(c.FindInt(0xC001, nullptr));
    // An assignment that emptied its target before copying would lose everything here.
    c = *&c;  // self-assignment
    EXPECT_EQ(c.Dump(), b.Dump());

    pAttrSet d(std::move(c));
    EXPECT_EQ(d.Dump(), b.Dump());
    EXPECT_EQ(c.IntCount() + c.StringCount(), 0u);  // NOLINT: moved-from is empty
    c.SetInt(0x4003, 4);  // and usable
    EXPECT_EQ(Order(c), (std::vector<AttrKey>{0x4003}));

    pUserAttrs u;
    u.SetNick("n");
    u.SetPrivileged(true);
    // Copying through a derived type must carry over the entries, flags included.
    pUserAttrs v = u;
    EXPECT_EQ(v.GetNick(), "n");
    EXPECT_TRUE(v.IsPrivileged());
    pServerInfoAttrs si;
    si.SetString2("s");
    pServerInfoAttrs sj;
    sj = si;
    EXPECT_EQ(sj.GetString2(), "s");
}

// ---------------------------------------------------------------------------
// Generic wire form

TEST(AttrSetWireTest, WorkedExample) {
    pAttrSet r;
    // The string is set first, yet it travels last. The 14 bytes are 2 for the count, 4 for the
    // version, 3 for the flags and 5 for the nick.
    r.SetString(AttrKeyNick, "ab");
    r.SetInt(AttrKeyVersion, 12);
    r.SetInt(AttrKeyFlags, 5);
    const Bytes want = {0x03, 0x00, 0x02, 0x80, 0x0C, 0x00, 0x03, 0x40, 0x05, 0x00, 0x00, 0x61, 0x62, 0x00};
    EXPECT_EQ(r.GetExportSize(0), 14u);
    EXPECT_EQ(ExportBytes(r, 0), want);
    EXPECT_EQ(ExportBytes(r, 12), want);  // pAttrSet ignores the version
}

TEST(AttrSetWireTest, EmptyRecord) {
    pAttrSet r;
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x00, 0x00}));
    const Bytes in = {0x00, 0x00};
    ByteReader rd(in.data(), in.size());
    pAttrSet back;
    // A successful import replaces the content, so even an empty record has to remove this entry.
    back.SetInt(0x4003, 1);
    EXPECT_EQ(back.Import(rd, 0), 2);
    EXPECT_EQ(back.IntCount() + back.StringCount(), 0u);
}

TEST(AttrSetWireTest, MixedRecordByteForByte) {
    const pAttrSet r = MixedRecord();
    EXPECT_EQ(r.GetExportSize(0), kMixedBytes.size());
    EXPECT_EQ(ExportBytes(r, 0), kMixedBytes);
}

TEST(AttrSetWireTest, MixedRecordImport) {
    // The recorder collects what reaches the error channel, which lets the test insist that a good
    // import stays silent.
    LogRecorder& err = RecordErr();
    Bytes in = kMixedBytes;
    in.push_back(0x77);  // trailing bytes are not the record's
    in.push_back(0x00);
    ByteReader rd(in.data(), in.size());
    pAttrSet r;
    r.SetString(AttrKeyRealName, "old");
    // The return value counts the record's own bytes; the two extra ones stay in the reader for
    // whoever reads next.
    EXPECT_EQ(r.Import(rd, 0), static_cast<int>(kMixedBytes.size()));
    EXPECT_TRUE(rd.ok());
    EXPECT_EQ(rd.Remaining(), 2u);
    EXPECT_TRUE(err.lines.empty());

    int32_t v = 0;
    EXPECT_TRUE(r.FindInt(AttrKeyVersion, &v));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(r.FindInt(AttrKeyFlags, &v));
    EXPECT_EQ(v, -56);  // 200 sign-extended
    EXPECT_TRUE(r.FindInt(0x8010, &v));
    EXPECT_EQ(v, -5);
    EXPECT_TRUE(r.FindInt(0xC00A, &v));
    EXPECT_EQ(v, 0x12345678);
    EXPECT_TRUE(r.FindInt(0xC00B, &v));
    EXPECT_EQ(v, -1);
    // A null string travels as a single NUL and reads back empty.
    const std::string* s = nullptr;
    EXPECT_TRUE(r.FindString(AttrKeyString9, &s));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s, "");
    EXPECT_TRUE(r.FindString(AttrKeyEmail, &s));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s, "");
    EXPECT_EQ(r.GetStringAttr(), "");
    EXPECT_FALSE(r.FindString(AttrKeyRealName, nullptr));  // cleared first
    EXPECT_EQ(r.IntCount(), 5u);
    EXPECT_EQ(r.StringCount(), 3u);

    // Round trip: everything but the 8-bit value comes back byte for byte.
    EXPECT_EQ(ExportBytes(r, 0), kMixedBytes);
}

TEST(AttrSetWireTest, ValueRanges) {
    pAttrSet r;
    // The top bit of a 16-bit value is the sign and the other fifteen are the magnitude, so -5
    // becomes 0x8005, sent as 05 80.
    r.SetInt(MakeWordKey(0x20), -5);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x20, 0x80, 0x05, 0x80}));
    r.SetInt(MakeWordKey(0x20), 40000);  // does not survive: clamped to 32767
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x20, 0x80, 0xFF, 0x7F}));
    // The magnitude 32768 does not fit into fifteen bits and is limited to 32767; with the sign
    // bit that gives 0xFFFF.
    r.SetInt(MakeWordKey(0x20), -32768);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x20, 0x80, 0xFF, 0xFF}));
    r.Clear();
    r.SetInt(MakeByteKey(0x20), 0x1234);  // the low byte only
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x20, 0x40, 0x34}));
    r.Clear();
    // 32-bit values use two's complement and no clamping, so even the smallest one survives the
    // round trip.
    r.SetInt(0xC020, INT32_MIN);
    const Bytes b = ExportBytes(r, 0);
    EXPECT_EQ(b, (Bytes{0x01, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x00, 0x80}));
    ByteReader rd(b.data(), b.size());
    pAttrSet back;
    ASSERT_EQ(back.Import(rd, 0), 8);
    int32_t v = 0;
    back.FindInt(0xC020, &v);
    EXPECT_EQ(v, INT32_MIN);
}

TEST(AttrSetWireTest, KeyForms) {
    // Keys travel as length words: plain little-endian, 0x8000 as 00 00.
    pAttrSet r;
    // The highest key has all sixteen bits set and must pass through the sign and magnitude form
    // unchanged.
    r.SetInt(0xFFFF, 1);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}));
    r.Clear();
    // Read as sign and magnitude, 0x8000 is a negative zero and is written as plain zero, so this
    // key loses its kind on the wire.
    r.SetInt(0x8000, 7);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x01, 0x00, 0x00, 0x00, 0x07, 0x00}));
    // ... which reads back as string key 0.
    const Bytes b = ExportBytes(r, 0);
    ByteReader rd(b.data(), b.size());
    pAttrSet back;
    // Under the string kind the two value bytes 07 00 are a one-character text and its NUL, so the
    // length still comes out as 6.
    ASSERT_EQ(back.Import(rd, 0), 6);
    std::string s;
    EXPECT_TRUE(back.GetString(0, s));
    EXPECT_EQ(s, "\x07");
    // Key bytes 00 80 read as 0 as well.
    const Bytes odd = {0x01, 0x00, 0x00, 0x80, 'z', 0x00};
    ByteReader rd2(odd.data(), odd.size());
    ASSERT_EQ(back.Import(rd2, 0), 6);
    EXPECT_TRUE(back.GetString(0, s));
    EXPECT_EQ(s, "z");
}

TEST(AttrSetWireTest, SharedBucketOrderOnTheWire) {
    pAttrSet r;
    r.SetInt(0x4003, 1);
    r.SetInt(0x8003, 2);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x02, 0x00, 0x03, 0x40, 0x01, 0x03, 0x80, 0x02, 0x00}));
    // Removing and adding again puts 0x4003 behind 0x8003 in bucket 3, and the exported bytes
    // follow that order. Equal content can thus have different wire forms.
    r.Remove(0x4003);
    r.SetInt(0x4003, 1);
    EXPECT_EQ(ExportBytes(r, 0), (Bytes{0x02, 0x00, 0x03, 0x80, 0x02, 0x00, 0x03, 0x40, 0x01}));
}

TEST(AttrSetWireTest, ExportRefusesWhenOutOfRoom) {
    const pAttrSet r = MixedRecord();
    const size_t size = r.GetExportSize(0);
    // Every size short of the full one is tried, so the writer runs out of room inside the count,
    // inside keys and inside values. The buffer itself has full size; only the writer's limit
    // shrinks.
    for (size_t cap = 0; cap < size; ++cap) {
        Bytes out(size);
        ByteWriter w(out.data(), cap);
        EXPECT_EQ(r.Export(w, 0), -1) << cap;
        EXPECT_FALSE(w.ok());
    }
    Bytes out(size);
    ByteWriter failed(out.data(), 0);
    // This byte has no room and puts the writer into its failed state before Export is called.
    failed.Byte(1);
    EXPECT_EQ(r.Export(failed, 0), -1);
}

TEST(AttrSetWireTest, ExportAfterOtherBytes) {
    pAttrSet r;
    r.SetInt(AttrKeyFlags, 5);
    Bytes out(16);
    ByteWriter w(out.data(), out.size());
    w.Byte(0xAA);
    // Export returns what it wrote itself, 5 bytes, and not the writer's position, which already
    // includes the byte in front.
    EXPECT_EQ(r.Export(w, 0), 5);
    EXPECT_EQ(w.Offset(), 6u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{0xAA, 0x01, 0x00, 0x03, 0x40, 0x05}));
}

TEST(AttrSetWireTest, LargeCounts) {
    // 0x8000 entries can't be counted on the wire: Export refuses.
    pAttrSet r;
    // Two kinds with 0x4000 ids each give exactly 0x8000 entries. The count is written like a key,
    // so 0x8000 would go out as 00 00 and the reader would take the record for empty.
    for (uint32_t id = 0; id < 0x4000; ++id) {
        r.SetInt(MakeByteKey(id), 1);
        r.SetInt(static_cast<AttrKey>(0xC000 + id), 1);
    }
    ASSERT_EQ(r.IntCount(), 0x8000u);
    const size_t size = r.GetExportSize(0);
    // Two bytes for the count, three for each 8-bit entry and six for each 32-bit entry.
    EXPECT_EQ(size, 2u + 3u * 0x4000u + 6u * 0x4000u);
    Bytes out(size);
    ByteWriter w(out.data(), out.size());
    EXPECT_EQ(r.Export(w, 0), -1);
    // The refusal comes before the first byte, so the writer is left where it was.
    EXPECT_EQ(w.Offset(), 0u);
    // One more is fine and reads back in full.
    r.SetInt(0x8001, 2);
    const Bytes b = ExportBytes(r, 0);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[1], 0x80);
    ByteReader rd(b.data(), b.size());
    pAttrSet back;
    EXPECT_EQ(back.Import(rd, 0), static_cast<int>(b.size()));
    EXPECT_EQ(back.IntCount(), 0x8001u);
    EXPECT_EQ(Order(back), Order(r));
}

// ---------------------------------------------------------------------------
// Failed imports

namespace {

// Every proper prefix of `bytes` must fail cleanly; the whole must succeed.
template <class Record>
void ExpectEveryPrefixFails(const Bytes& bytes, int version) {
    // Works for the plain and the derived records. Version selects the wire form for the derived
    // ones, so the same check serves both forms.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A heap copy of exactly n bytes so that ASan sees any overread.
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(n));
        std::unique_ptr<uint8_t[]> exact(new uint8_t[n ? n : 1]);
        std::copy(part.begin(), part.end(), exact.get());
        ByteReader rd(exact.get(), n);
        Record r;
        // Old entries are planted so that the count of zero below proves that a failed import
        // leaves the record empty, with neither stale nor half-read content.
        r.SetString(AttrKeyString9, "stale");
        r.SetInt(0xC030, 1);
        // Called again for each prefix; the check for exactly one line depends on the recorder
        // starting empty each time.
        LogRecorder& err = RecordErr();
        EXPECT_EQ(r.Import(rd, version), -1) << "prefix " << n << " version " << version;
        EXPECT_FALSE(rd.ok());
        EXPECT_EQ(r.IntCount() + r.StringCount(), 0u) << "prefix " << n;
        EXPECT_EQ(err.lines.size(), 1u) << "prefix " << n;
    }
    // The complete bytes have to succeed; otherwise the failures above could come from bad test
    // data and not from the cut.
    ByteReader rd(bytes.data(), bytes.size());
    Record r;
    EXPECT_EQ(r.Import(rd, version), static_cast<int>(bytes.size()));
    EXPECT_TRUE(rd.ok());
}

pUserAttrs FullUser() {
    // Sets the three integer keys and the seven string keys, one of them null. The flags add up to
    // 0x01 + 0x02 + 0x08 + 0x20 + 0x80 = 0xAB, and because the setters called with false count as
    // well, the valid mask is 0xFF. The byte-for-byte tests rely on these values.
    pUserAttrs u;
    u.SetNick("nick");
    u.SetRealName("Real Name");
    u.SetEmail("n@example.org");
    u.SetStringAttr("host.example.org");
    u.SetString8("s8");
    u.SetString(AttrKeyString9, nullptr);
    u.SetClientTypeText("kestrova");
    u.SetVersion(10);
    u.SetReceiveGraphics(true);
    u.SetReceiveText(true);
    u.SetReceiveCursor(false);
    u.SetPrivileged(true);
    u.SetReadOnly(false);
    u.SetClientType(1);
    u.SetFlag7(true);
    return u;
}

}  // namespace

TEST(AttrSetImportTest, EveryPrefixFails) {
    // Versions above 10 make the derived records read the generic form, so the same bytes fit the
    // three types; the plain store does not look at the version.
    ExpectEveryPrefixFails<pAttrSet>(kMixedBytes, 0);
    ExpectEveryPrefixFails<pUserAttrs>(kMixedBytes, 11);
    ExpectEveryPrefixFails<pServerInfoAttrs>(kMixedBytes, 12);
    const pUserAttrs u = FullUser();
    // Version 10 yields the legacy form and 12 the generic one, so both readers are cut at each
    // byte.
    ExpectEveryPrefixFails<pUserAttrs>(ExportBytes(u, 10), 10);
    ExpectEveryPrefixFails<pUserAttrs>(ExportBytes(u, 12), 12);
    pServerInfoAttrs s;
    s.SetString2("srv");
    s.SetString3("h");
    s.SetVersion(12);
    s.SetFlag0(true);
    ExpectEveryPrefixFails<pServerInfoAttrs>(ExportBytes(s, 10), 10);
    ExpectEveryPrefixFails<pServerInfoAttrs>(ExportBytes(s, 11), 11);
}

TEST(AttrSetImportTest, MissingNul) {
    // A count of one, string key 0 and three characters, then the input ends where the NUL should
    // be.
    const Bytes b = {0x01, 0x00, 0x00, 0x00, 'a', 'b', 'c'};
    ByteReader rd(b.data(), b.size());
    pAttrSet r;
    LogRecorder& err = RecordErr();
    EXPECT_EQ(r.Import(rd, 0), -1);
    EXPECT_FALSE(rd.ok());
    EXPECT_EQ(err.lines, (std::vector<std::string>{"attribute import error"}));

    // The five leading strings, the flag byte and the version are complete; only the client type
    // text at the end lacks its NUL. What was read up to there must not remain in the record.
    const Bytes legacy = {'n', 0, 'r', 0, 'e', 0, 'h', 0, 's', 0, 0x00, 0x0A, 0x00, 't', 'y'};
    ByteReader rd2(legacy.data(), legacy.size());
    pUserAttrs u;
    EXPECT_EQ(u.Import(rd2, 10), -1);
    EXPECT_EQ(u.IntCount() + u.StringCount(), 0u);
}

TEST(AttrSetImportTest, HugeCounts) {
    // Counts of 0x7FFF, 0xFFFF and 2 are followed by a single entry or by nothing. The import has
    // to fail when the bytes run out, whatever the count promised, and report that once.
    for (const Bytes& b : {Bytes{0xFF, 0x7F, 0x01, 0x40, 0x05}, Bytes{0xFF, 0xFF, 0x01, 0x40, 0x05},
                           Bytes{0xFF, 0xFF}, Bytes{0x02, 0x00, 0x01, 0x40, 0x05}}) {
        ByteReader rd(b.data(), b.size());
        pAttrSet r;
        LogRecorder& err = RecordErr();
        EXPECT_EQ(r.Import(rd, 12), -1);
        EXPECT_FALSE(rd.ok());
        EXPECT_EQ(err.lines.size(), 1u);
        pUserAttrs u;
        ByteReader rd2(b.data(), b.size());
        EXPECT_EQ(u.Import(rd2, 12), -1);
    }
    // Count bytes 00 80 read as 0: an empty record.
    const Bytes z = {0x00, 0x80};
    ByteReader rd(z.data(), z.size());
    pAttrSet r;
    // The count is read like a key, so the negative zero 0x8000 counts as 0 and just the two count
    // bytes are consumed.
    EXPECT_EQ(r.Import(rd, 0), 2);
}

TEST(AttrSetImportTest, FailedReader) {
    const Bytes b = {0x00, 0x00};
    ByteReader rd(b.data(), b.size());
    // The bytes alone would be a valid empty record; only the state of the reader makes this
    // import fail. The old entry still has to go.
    rd.Fail();
    pAttrSet r;
    r.SetInt(0x4003, 1);
    LogRecorder& err = RecordErr();
    EXPECT_EQ(r.Import(rd, 0), -1);
    EXPECT_EQ(r.IntCount(), 0u);
    EXPECT_EQ(err.lines.size(), 1u);
}

TEST(AttrSetImportTest, DuplicateKeysInInput) {
    // A repeated key replaces the value in place.
    const Bytes b = {0x03, 0x00, 0x03, 0x40, 0x01, 0x03, 0x80, 0x02, 0x00, 0x03, 0x40, 0x09};
    ByteReader rd(b.data(), b.size());
    pAttrSet r;
    ASSERT_EQ(r.Import(rd, 0), static_cast<int>(b.size()));
    EXPECT_EQ(Order(r), (std::vector<AttrKey>{0x4003, 0x8003}));
    int32_t v = 0;
    r.FindInt(0x4003, &v);
    EXPECT_EQ(v, 9);
}

// ---------------------------------------------------------------------------
// Legacy user form

TEST(UserAttrsWireTest, LegacyByteForByte) {
    const pUserAttrs u = FullUser();
    // flags: b0 graphics, b1 text, b2 flag 7, b4 privileged, b6-7 client type 1
    const uint8_t flag = 0x01 | 0x02 | 0x04 | 0x10 | 0x40;
    Bytes want;
    // The legacy form has no keys, so position alone tells the strings apart. After these five
    // come the flag byte, the version and last the client type text.
    for (const char* s : {"nick", "Real Name", "n@example.org", "host.example.org", "s8"}) {
        want.insert(want.end(), s, s + std::char_traits<char>::length(s));
        want.push_back(0);
    }
    want.push_back(flag);
    want.push_back(0x0A);
    want.push_back(0x00);
    for (char c : std::string("kestrova")) want.push_back(static_cast<uint8_t>(c));
    want.push_back(0);
    // The 8 stands for five NULs, the flag byte and the two version bytes; the 9 is the client
    // type text with its NUL. Together that is 61.
    EXPECT_EQ(u.GetExportSize(10), 4 + 9 + 13 + 16 + 2 + 8 + 9u);
    EXPECT_EQ(ExportBytes(u, 10), want);
    EXPECT_EQ(ExportBytes(u, 9), want);
    EXPECT_EQ(ExportBytes(u, 0), want);

    ByteReader rd(want.data(), want.size());
    // The constructor imports directly and has no return value, so the reader's state is what
    // tells success from failure.
    pUserAttrs back(rd, 10);
    EXPECT_TRUE(rd.ok());
    EXPECT_EQ(back.GetNick(), "nick");
    EXPECT_EQ(back.GetRealName(), "Real Name");
    EXPECT_EQ(back.GetEmail(), "n@example.org");
    EXPECT_EQ(back.GetStringAttr(), "host.example.org");
    EXPECT_EQ(back.GetString8(), "s8");
    EXPECT_EQ(back.GetClientTypeText(), "kestrova");
    EXPECT_FALSE(back.FindString(AttrKeyString9, nullptr));  // not in the legacy form
    EXPECT_EQ(back.GetVersion(), 10);
    EXPECT_TRUE(back.GetReceiveGraphics());
    EXPECT_TRUE(back.GetReceiveText());
    EXPECT_FALSE(back.GetReceiveCursor());
    EXPECT_TRUE(back.IsPrivileged());
    EXPECT_FALSE(back.IsReadOnly());
    EXPECT_TRUE(back.TestFlag7());
    EXPECT_EQ(back.GetClientType(), 1);
    int32_t valid = 0;
    ASSERT_TRUE(back.FindInt(AttrKeyFlagsValid, &valid));
    // The flag byte always carries the eight bits, so a legacy import marks them all as valid.
    EXPECT_EQ(valid, 0xFF);
    EXPECT_EQ(ExportBytes(back, 10), want);
}

TEST(UserAttrsWireTest, LegacyFlagPermutation) {
    struct Case {
        // Pointer to the setter under test, with the bit it must produce in the legacy byte and
        // the bit it must produce in memory.
        void (pUserAttrs::*set)(bool);
        uint8_t wire;
        uint32_t memory;
    };
    const Case cases[] = {
        {&pUserAttrs::SetReceiveGraphics, 0x01, 0x01}, {&pUserAttrs::SetReceiveText, 0x02, 0x02},
        {&pUserAttrs::SetFlag7, 0x04, 0x80},           {&pUserAttrs::SetReceiveCursor, 0x08, 0x04},
        {&pUserAttrs::SetPrivileged, 0x10, 0x08},      {&pUserAttrs::SetReadOnly, 0x20, 0x10},
    };
    for (const Case& c : cases) {
        pUserAttrs u;
        (u.*c.set)(true);
        const Bytes b = ExportBytes(u, 10);
        // An otherwise empty user takes five NULs, one flag byte, two version bytes and one more
        // NUL. The flag byte is therefore at index 5.
        ASSERT_EQ(b.size(), 9u);
        EXPECT_EQ(b[5], c.wire);
        ByteReader rd(b.data(), b.size());
        pUserAttrs back;
        ASSERT_EQ(back.Import(rd, 10), 9);
        int32_t flags = -1;
        back.FindInt(AttrKeyFlags, &flags);
        // Legacy import stores flag 7 as plain 0x80. The generic form would sign-extend the same
        // byte to a negative number, so the unsigned comparison would fail there.
        EXPECT_EQ(static_cast<uint32_t>(flags), c.memory);
    }
    for (int t = 0; t < 4; ++t) {
        pUserAttrs u;
        u.SetClientType(t);
        const Bytes b = ExportBytes(u, 10);
        // The type sits one bit higher on the wire than in memory: type 3 is 0xC0 here and 0x60
        // after the import below.
        EXPECT_EQ(b[5], t << 6);
        ByteReader rd(b.data(), b.size());
        pUserAttrs back;
        ASSERT_EQ(back.Import(rd, 10), 9);
        EXPECT_EQ(back.GetClientType(), t);
        int32_t flags = -1;
        back.FindInt(AttrKeyFlags, &flags);
        EXPECT_EQ(flags, t << 5);
    }
    // Client type 3 and only the read-only flag: 0xE0.
    pUserAttrs u;
    u.SetClientType(3);
    u.SetReadOnly(true);
    EXPECT_EQ(ExportBytes(u, 10)[5], 0xE0);
}

TEST(UserAttrsWireTest, LegacyEmptyAndVersion) {
    pUserAttrs u;  // absent strings are written empty, absent version 0
    EXPECT_EQ(ExportBytes(u, 10), (Bytes{0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0}));
    u.SetVersion(-3);
    // The version uses the same sign and magnitude form as other 16-bit values, so -3 is 0x8003.
    EXPECT_EQ(ExportBytes(u, 10), (Bytes{0, 0, 0, 0, 0, 0x00, 0x03, 0x80, 0}));
    const Bytes b = ExportBytes(u, 10);
    ByteReader rd2(b.data(), b.size());
    pUserAttrs back;
    ASSERT_EQ(back.Import(rd2, 10), 9);
    EXPECT_EQ(back.GetVersion(), -3);
    // The legacy form can't say that a string is absent, so a round trip turns an absent string
    // into an empty one that is present.
    EXPECT_TRUE(back.FindString(AttrKeyNick, nullptr));  // set, empty
    EXPECT_EQ(back.GetNick(), "");
    // 70000 is limited to 32767, which is 0x7FFF.
    u.SetVersion(70000);  // clamped
    EXPECT_EQ(ExportBytes(u, 10)[6], 0xFF);
    EXPECT_EQ(ExportBytes(u, 10)[7], 0x7F);
}

TEST(UserAttrsWireTest, LegacyImportClearsAndStopsAtRecordEnd) {
    // The record is ten bytes: "a", four empty strings, flag byte 0x08 for the cursor, version 12
    // and an empty client type text. The last two bytes belong to whatever follows.
    const Bytes b = {'a', 0, 0, 0, 0, 0, 0x08, 0x0C, 0x00, 0, 0xAB, 0xCD};
    ByteReader rd(b.data(), b.size());
    pUserAttrs u;
    u.SetString(AttrKeyString9, "stale");
    EXPECT_EQ(u.Import(rd, 10), 10);
    EXPECT_EQ(rd.Remaining(), 2u);
    EXPECT_FALSE(u.FindString(AttrKeyString9, nullptr));
    EXPECT_EQ(u.GetNick(), "a");
    EXPECT_TRUE(u.GetReceiveCursor());
    EXPECT_EQ(u.GetVersion(), 12);
}

TEST(UserAttrsWireTest, GenericAboveTen) {
    const pUserAttrs u = FullUser();
    const pAttrSet& base = u;
    // Copying into a plain pAttrSet keeps the entries but drops the derived type, so this is the
    // base class export. The calls below go through a base reference and still reach the
    // pUserAttrs version, which must give the same bytes above version 10.
    const Bytes generic = ExportBytes(static_cast<const pAttrSet&>(pAttrSet(u)), 0);
    EXPECT_EQ(ExportBytes(base, 11), generic);
    EXPECT_EQ(ExportBytes(base, 12), generic);
    EXPECT_EQ(u.GetExportSize(11), generic.size());
    // ints 0x8002, 0x4003, 0x4004, then strings 0, 1, 5, 6, 7, 8, 9
    const Bytes head = {0x0A, 0x00, 0x02, 0x80, 0x0A, 0x00, 0x03, 0x40, 0xAB, 0x04, 0x40, 0xFF, 0x00, 0x00, 'n'};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), generic.begin()));
    EXPECT_EQ(Bytes(generic.end() - 3, generic.end()), (Bytes{0x09, 0x00, 0x00}));  // null String9

    ByteReader rd(generic.data(), generic.size());
    pUserAttrs back(rd, 12);
    EXPECT_TRUE(rd.ok());
    EXPECT_EQ(back.GetNick(), "nick");
    EXPECT_TRUE(back.FindString(AttrKeyString9, nullptr));
    int32_t flags = 0;
    back.FindInt(AttrKeyFlags, &flags);
    // The value is -85 after sign extension. The low eight bits are unchanged, so the flag and
    // client type checks that follow still hold.
    EXPECT_EQ(flags, static_cast<int8_t>(0xAB));  // sign-extended
    EXPECT_TRUE(back.TestFlag7());
    EXPECT_EQ(back.GetClientType(), 1);  // bits 5-6 of 0xAB
    EXPECT_EQ(ExportBytes(back, 12), generic);
}

// ---------------------------------------------------------------------------
// Legacy server-information form

TEST(ServerInfoWireTest, LegacyByteForByte) {
    pServerInfoAttrs s;
    s.SetString2("a");
    s.SetString3("h");
    s.SetVersion(12);
    s.SetFlag1(true);
    // Each of the two strings is written twice in a row, then come the version and a flag byte.
    // Flag 1 is the value 0x02.
    const Bytes want = {0x61, 0x00, 0x61, 0x00, 0x68, 0x00, 0x68, 0x00, 0x0C, 0x00, 0x02};
    EXPECT_EQ(s.GetExportSize(10), 11u);
    EXPECT_EQ(ExportBytes(s, 10), want);
    s.SetFlag0(true);
    // Writes the raw value past the flag setters, so the upper bits are really set when the export
    // has to leave them out.
    s.SetInt(AttrKeyFlags, 0xFF);  // bits 2-7 are not carried
    EXPECT_EQ(ExportBytes(s, 10).back(), 0x03);

    pServerInfoAttrs empty;
    // Four NULs for the doubled strings, two version bytes and one flag byte, even when nothing is
    // set.
    EXPECT_EQ(ExportBytes(empty, 10), (Bytes{0, 0, 0, 0, 0, 0, 0}));
}

TEST(ServerInfoWireTest, LegacyLaterStringOfEachPairWins) {
    // The strings of each pair differ on purpose, to show which one is kept. 0xFD has bit 0 set
    // and bit 1 clear, and the final 0xEE lies outside the record.
    const Bytes b = {'x', 0, 'y', 'y', 0, 'p', 0, 'q', 'q', 0, 0x0B, 0x00, 0xFD, 0xEE};
    ByteReader rd(b.data(), b.size());
    pServerInfoAttrs s(rd, 10);
    EXPECT_TRUE(rd.ok());
    EXPECT_EQ(rd.Remaining(), 1u);
    EXPECT_EQ(s.GetString2(), "yy");
    EXPECT_EQ(s.GetString3(), "qq");
    EXPECT_EQ(s.GetVersion(), 11);
    EXPECT_TRUE(s.TestFlag0());
    EXPECT_FALSE(s.TestFlag1());
    int32_t flags = 0, valid = 0;
    s.FindInt(AttrKeyFlags, &flags);
    s.FindInt(AttrKeyFlagsValid, &valid);
    EXPECT_EQ(flags, 0x01);  // only bits 0 and 1 are read
    EXPECT_EQ(valid, 0x03);
    EXPECT_EQ(Order(s), (std::vector<AttrKey>{0x8002, 0x4003, 0x4004, 0, 1}));
    // Exporting again writes the kept string into both places of its pair, so the bytes differ
    // from the input although nothing was changed in between.
    EXPECT_EQ(ExportBytes(s, 10), (Bytes{'y', 'y', 0, 'y', 'y', 0, 'q', 'q', 0, 'q', 'q', 0, 0x0B, 0x00, 0x01}));
}

TEST(ServerInfoWireTest, GenericAboveTen) {
    pServerInfoAttrs s;
    s.SetString2("a");
    s.SetString3("h");
    s.SetVersion(12);
    s.SetFlag0(true);
    // Five entries: version, flags, valid mask and the two strings. In this form each string
    // appears once, under its key.
    const Bytes want = {0x05, 0x00, 0x02, 0x80, 0x0C, 0x00, 0x03, 0x40, 0x01, 0x04, 0x40, 0x01,
                        0x00, 0x00, 'a', 0x00, 0x01, 0x00, 'h', 0x00};
    EXPECT_EQ(ExportBytes(s, 11), want);
    EXPECT_EQ(ExportBytes(s, 12), want);
    ByteReader rd(want.data(), want.size());
    pServerInfoAttrs back(rd, 11);
    EXPECT_TRUE(back.TestFlag0());
    EXPECT_EQ(back.GetString3(), "h");
    EXPECT_EQ(ExportBytes(back, 12), want);
}

// ---------------------------------------------------------------------------
// Dump

TEST(AttrSetDumpTest, ExactText) {
    pAttrSet empty;
    // Both headings are printed even when there is nothing below them.
    EXPECT_EQ(empty.Dump(), "Ints: Strings: ");

    pAttrSet r;
    r.SetString(AttrKeyNick, "ab");
    r.SetInt(AttrKeyVersion, 12);
    r.SetInt(AttrKeyFlags, 5);
    // Keys are in hexadecimal, with key 0 as a bare 0. Integers show the decimal value and then
    // the octal one in brackets with a leading zero: 12 is 014. Entries follow the iteration
    // order, so integers come first.
    EXPECT_EQ(r.Dump(), "Ints: 0x8002 = 12(014); 0x4003 = 5(05); Strings: 0 = 'ab'; ");

    // The flags show 200 here because the value has not passed through the 8-bit wire form.
    // Negative numbers have their octal form taken from 32 bits.
    EXPECT_EQ(MixedRecord().Dump(),
              "Ints: 0x8002 = 12(014); 0x4003 = 200(0310); 0xc00a = 305419896(02215053170); "
              "0xc00b = -1(037777777777); 0x8010 = -5(037777777773); "
              "Strings: 0 = 'ab'; 0x6 = ''; 0x9 = '(null)'; ");

    pAttrSet n;
    n.SetInt(AttrKeyFlags, -56);
    n.SetInt(0xC001, 0);
    // 0xc001 lies in bucket 1 and comes before 0x4003 in bucket 3, although it was set later. Zero
    // gets no second leading zero in octal.
    EXPECT_EQ(n.Dump(), "Ints: 0xc001 = 0(0); 0x4003 = -56(037777777710); Strings: ");
}

TEST(AttrSetDumpTest, ImportedByteDumpsSignExtended) {
    const Bytes b = {0x01, 0x00, 0x03, 0x40, 0xC8};
    ByteReader rd(b.data(), b.size());
    pAttrSet r;
    ASSERT_EQ(r.Import(rd, 0), 5);
    // The byte 0xC8 was sign-extended on import, so the dump shows -56 where a directly set 200
    // would show 200.
    EXPECT_EQ(r.Dump(), "Ints: 0x4003 = -56(037777777710); Strings: ");
}

TEST(AttrSetDumpTest, LongTextIsWhole) {
    pAttrSet r;
    const std::string longText(5000, 'x');
    r.SetString(AttrKeyRealName, longText);
    EXPECT_EQ(r.Dump(), "Ints: Strings: 0x5 = '" + longText + "'; ");
    // Dbg is shared by the whole process, so the prefix is emptied first; otherwise the recorded
    // line would not equal the dump.
    Dbg->SetPrefix("");
    LogRecorder& dbg = RecordDbg();
    r.LogDump();
    ASSERT_EQ(dbg.lines.size(), 1u);
    EXPECT_EQ(dbg.lines[0], r.Dump());  // not cut at 2047
}

TEST(AttrSetDumpTest, LogDumpIsOneLineOfData) {
    Dbg->SetPrefix("");
    LogRecorder& dbg = RecordDbg();
    pUserAttrs u;
    // The nick holds printf conversions and a line feed, the two things that could upset a logging
    // call that used the dump as its format.
    u.SetNick("a%s%d\nb");
    u.SetVersion(12);
    EXPECT_EQ(u.Dump(), "Ints: 0x8002 = 12(014); Strings: 0 = 'a%s%d\nb'; ");
    u.LogDump();
    ASSERT_EQ(dbg.lines.size(), 1u);
    // Passed as data: no printf expansion (the log's own escapes still
    // apply), and the line feed does not split the line.
    EXPECT_EQ(dbg.lines[0].substr(0, 32), "Ints: 0x8002 = 12(014); Strings:");
    EXPECT_EQ(dbg.lines[0].find('\n'), std::string::npos);
    // The line feed has become a space in the logged line, while Dump itself keeps it.
    EXPECT_NE(dbg.lines[0].find(" b'; "), std::string::npos);
    // Nothing may be left waiting in the channel, or it would be joined to the next message.
    EXPECT_EQ(Dbg->GetPending(), "");
}

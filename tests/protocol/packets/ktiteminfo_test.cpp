/*
 * Pins the byte layout, size, dump text, key and copying of the file, image and advertisement
 * records behind KTItemInfo. A table pairs a filled record with a blank one of its kind: one test
 * writes the first, reads the bytes into the second and writes that again, another cuts the same
 * bytes short and expects refusal. WriteRecord and DumpLines turn records into bytes and log lines
 * for the tests. Image records get further tests because their date is the time of construction,
 * so their full bytes can't be listed in advance.
 */
#include "protocol/packets/ktiteminfo.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tests/protocol/packets/frame_bytes.h"
#include "tests/support/log_recorder.h"

namespace {

using framebytes::Bytes;
using framebytes::Hex;

// The buffer has 8 bytes more than GetSize() announces, so a Write that runs a little over gives
// the caller a longer result to compare instead of failing at the buffer's end.
Bytes WriteRecord(const KTItemInfo& r) {
    Bytes out(r.GetSize() + 8, 0xEE);
    ByteWriter w(out.data(), out.size());
    const int n = r.Write(w);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(n, static_cast<int>(w.Offset()));
    out.resize(w.Offset());
    return out;
}

std::vector<std::string> DumpLines(const KTItemInfo& r) {
    LogRecorder& rec = RecordDbg();
    r.Dump();
    return rec.lines;
}

// A null wire or an empty dump skips that check, as in the image row. blank must build the same
// class as make, because it reads what the other wrote.
struct RecordCase {
    const char* label;
    std::function<std::unique_ptr<KTItemInfo>()> make;  // the record to write
    std::function<std::unique_ptr<KTItemInfo>()> blank;  // a default one of its kind
    const char* wire;
    std::vector<std::string> dump;
    const char* key;
};

// Numbers are little-endian: 1000 is E8 03 00 00. Strings end in a zero byte and a null one is
// written like an empty one, so the file record without strings has 12 + 4 = 16 bytes. A file's
// key prints the ID unsigned and its dump prints it signed: 0xFFFFFFFF is file.4294967295 in one
// and -1 in the other.
const std::vector<RecordCase>& RecordCases() {
    static const std::vector<RecordCase> cases = {
        {"file, wire order name author type subtype",
         [] { return std::make_unique<KTFileInfo>(0x2A, 1000, 86400, "a.txt", "ann", "text", "plain"); },
         [] { return std::make_unique<KTFileInfo>(); },
         "2A 00 00 00 E8 03 00 00 80 51 01 00 61 2E 74 78 74 00 61 6E 6E 00 74 65 78 74 00 70 6C 61 69 6E 00",
         {"ID: 42, Name: <a.txt>, Size: 1000, Date=86400, Author: <ann>, Type: <text>, SubType: <plain>"},
         "file.42"},
        {"file, empty strings", [] { return std::make_unique<KTFileInfo>(7, 0, 0, nullptr, "", nullptr, ""); },
         [] { return std::make_unique<KTFileInfo>(); }, "07 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
         {"ID: 7, Name: <>, Size: 0, Date=0, Author: <>, Type: <>, SubType: <>"}, "file.7"},
        {"file, 32-bit values print signed",
         [] { return std::make_unique<KTFileInfo>(0xFFFFFFFF, 0x80000000, 1, "n", "a", "t", "s"); },
         [] { return std::make_unique<KTFileInfo>(); },
         "FF FF FF FF 00 00 00 80 01 00 00 00 6E 00 61 00 74 00 73 00",
         {"ID: -1, Name: <n>, Size: -2147483648, Date=1, Author: <a>, Type: <t>, SubType: <s>"}, "file.4294967295"},
        {"image, sign-magnitude position", [] { return std::make_unique<KTImageInfo>(42, 5000, -5, 300, 1); },
         [] { return std::make_unique<KTImageInfo>(); }, nullptr /* date is now: checked by offset */,
         {}, "42"},
        {"advertisement", [] { return std::make_unique<KTAdvInfo>(0x10, 2048, 30, 2, "http://x/"); },
         [] { return std::make_unique<KTAdvInfo>(); },
         "10 00 00 00 00 08 00 00 1E 00 00 00 02 68 74 74 70 3A 2F 2F 78 2F 00",
         {"ID: 16, Size: 2048, Delay=30, AdvType:2, URL=http://x/"}, "16"},
        {"advertisement, only the type's low byte travels",
         [] { return std::make_unique<KTAdvInfo>(1, 2, 3, 0x1FF, nullptr); },
         [] { return std::make_unique<KTAdvInfo>(); }, "01 00 00 00 02 00 00 00 03 00 00 00 FF 00",
         {"ID: 1, Size: 2, Delay=3, AdvType:511, URL="}, "1"},
    };
    return cases;
}

TEST(ItemInfo, WireSizeDumpAndKeyOfEachKind) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.label);
        auto record = c.make();
        const Bytes bytes = WriteRecord(*record);
        EXPECT_EQ(bytes.size(), record->GetSize());
        if (c.wire) {
            EXPECT_EQ(bytes, Hex(c.wire));
        }
        if (!c.dump.empty()) {
            EXPECT_EQ(DumpLines(*record), c.dump);
        }
        EXPECT_EQ(record->Key(), c.key);

        // Read back, with bytes of the next record behind it.
        Bytes stream = bytes;
        // One foreign byte behind the record shows that Read stops at its own end: it must return
        // the record's size and leave exactly this byte unread.
        stream.push_back(0x55);
        ByteReader in(stream.data(), stream.size());
        auto back = c.blank();
        EXPECT_EQ(back->Read(in), static_cast<int>(bytes.size()));
        EXPECT_EQ(in.Remaining(), 1u);
        // Writing the record again compares what was read without an accessor for every field;
        // advertisement type 0x1FF passes because it is FF on the wire both times.
        EXPECT_EQ(WriteRecord(*back), bytes);
        EXPECT_EQ(back->Key(), c.key);
    }
}

TEST(ItemInfo, ImageRecordLayoutAndDump) {
    KTImageInfo image(42, 5000, -5, 300, 1);
    const Bytes bytes = WriteRecord(image);
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), Hex("2A 00 00 00 88 13 00 00"));
    // Bytes 8 to 11 hold the date and are left out. The position words keep the sign in the top
    // bit: -5 is 0x8005, sent as 05 80, and 300 is 0x012C, sent as 2C 01. The last byte is the
    // format.
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.end()), Hex("05 80 2C 01 01"));
    const long date = static_cast<int32_t>(image.GetDate());
    EXPECT_EQ(DumpLines(image), (std::vector<std::string>{
                                    "KTImageInfo:",
                                    "ID: 42, Size: 5000, Date=" + std::to_string(date) + ", X/Y=(-5,300), Format:1"}));

    KTImageInfo back;
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_EQ(back.Read(in), 17);
    EXPECT_EQ(back.GetX(), -5);
    EXPECT_EQ(back.GetY(), 300);
    EXPECT_EQ(back.GetFormat(), 1);
    EXPECT_EQ(back.GetDate(), image.GetDate());
}

TEST(ItemInfo, ImagePositionOutsideTheWordRangeIsClamped) {
    // -32768 has no sign-magnitude form; written naively it reads back as 0.
    KTImageInfo image(1, 1, INT16_MIN, INT16_MAX, 0);
    const Bytes bytes = WriteRecord(image);
    // The magnitude has 15 bits, so -32768 is held to -32767 (sign bit plus 0x7FFF, FF FF), while
    // 32767 fits as it is (FF 7F).
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 16), Hex("FF FF FF 7F"));
    KTImageInfo back;
    ByteReader in(bytes.data(), bytes.size());
    back.Read(in);
    EXPECT_EQ(back.GetX(), -32767);
    EXPECT_EQ(back.GetY(), 32767);
}

TEST(ItemInfo, EveryShortReadFailsInsideItsBounds) {
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.label);
        const Bytes bytes = WriteRecord(*c.make());
        // The last cut lacks a single byte, and even that must give -1 and leave the reader
        // failed.
        for (size_t n = 0; n < bytes.size(); ++n) {
            // Exactly n bytes on the heap, so a read past them is caught.
            Bytes cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
            ByteReader in(cut.data(), cut.size());
            EXPECT_EQ(c.blank()->Read(in), -1) << "cut at " << n;
            EXPECT_FALSE(in.ok());
        }
    }
}

TEST(ItemInfo, DefaultsAndAccessors) {
    // The clock is read on both sides of the constructions, so the range check holds even if the
    // second changes in between.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    KTFileInfo file;
    KTImageInfo image;
    KTAdvInfo adv;
    const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
    for (const KTItemInfo* r : {static_cast<const KTItemInfo*>(&file), static_cast<const KTItemInfo*>(&image),
                                static_cast<const KTItemInfo*>(&adv)}) {
        EXPECT_EQ(r->GetId(), 0u);
        EXPECT_EQ(r->GetItemSize(), 0u);
        EXPECT_GE(r->GetDate(), before);
        EXPECT_LE(r->GetDate(), after);
    }
    EXPECT_EQ(WriteRecord(file).size(), 16u);
    EXPECT_EQ(adv.GetAdvType(), 1);
    EXPECT_EQ(image.GetX(), 0);
    EXPECT_EQ(image.GetFormat(), 0);

    KTFileInfo named(1, 2, 3, "n", "au", "ty", "sub");
    EXPECT_EQ(named.GetName(), "n");
    EXPECT_EQ(named.GetAuthor(), "au");
    EXPECT_EQ(named.GetType(), "ty");
    EXPECT_EQ(named.GetSubType(), "sub");
    KTAdvInfo link(5, 6, 7, 3, "u");
    EXPECT_EQ(link.GetDelay(), 7u);
    EXPECT_EQ(link.GetURL(), "u");
}

TEST(ItemInfo, CloneIsIndependentAndKeepsItsKind) {
    KTFileInfo file(9, 10, 11, "old", "a", "t", "s");
    std::unique_ptr<KTItemInfo> copy = file.Clone();
    file.SetName("/home/ann/new");
    // The cast is null if Clone built anything but a file record, and the test then stops before
    // using it.
    auto* copied = dynamic_cast<KTFileInfo*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetName(), "old");
    EXPECT_EQ(copied->Key(), "file.9");

    KTImageInfo image(1, 2, 3, 4, 5);
    // The bytes include the date, so the copy has to show the original's date as well.
    EXPECT_EQ(WriteRecord(*image.Clone()), WriteRecord(image));
    KTAdvInfo adv(1, 2, 3, 4, "u");
    auto advCopy = adv.Clone();
    ASSERT_NE(dynamic_cast<KTAdvInfo*>(advCopy.get()), nullptr);
    EXPECT_EQ(WriteRecord(*advCopy), WriteRecord(adv));
}

}  // namespace

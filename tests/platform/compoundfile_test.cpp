/*
 * Checks the lookup of a named stream directly below the root of a compound document. The
 * documents are built in memory by Build, changed at known offsets where a case needs damage, and
 * handed over as bytes through Has; the last test goes through a file on disk. Entries refer to
 * each other by their position in the vector, so inserting one means renumbering the links.
 */
#include "platform/compound/compoundfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/platform/compound_builder.h"

using namespace cfbtest;
using plat::CompoundFile;

namespace {

bool Has(const std::vector<uint8_t>& f, const char* name) { return CompoundFile::HasRootStream(f.data(), f.size(), name); }

// Root -> "Current User" (left "PP40", right storage "PowerPoint Document").
std::vector<Entry> Tree() {
    return {{"Root Entry", kRoot, kNone, kNone, 2},
            {"PP40", kStream},
            {"Current User", kStream, 1, 3},
            {"PowerPoint Document", kStorage}};
}

TEST(CompoundFile, FindsRootStreamsWithoutRegardToCase) {
    std::vector<uint8_t> f = Build({{"Root Entry", kRoot, kNone, kNone, 1}, {"PowerPoint Document", kStream}});
    EXPECT_TRUE(Has(f, "PowerPoint Document"));
    EXPECT_TRUE(Has(f, "POWERPOINT document"));
    // A prefix is not a match: the whole name has to agree, apart from case.
    EXPECT_FALSE(Has(f, "PowerPoint Documen"));
    EXPECT_FALSE(Has(f, "PP40"));
}

TEST(CompoundFile, WalksTheSiblingTreeAndWantsStreams) {
    std::vector<uint8_t> f = Build(Tree());
    EXPECT_TRUE(Has(f, "PP40"));
    EXPECT_TRUE(Has(f, "Current User"));
    EXPECT_FALSE(Has(f, "PowerPoint Document")) << "a storage of that name is not a stream";
    EXPECT_FALSE(Has(f, "Root Entry"));
}

TEST(CompoundFile, StreamsInsideSubstoragesDoNotCount) {
    // PP40 is the child of Sub, not a sibling of it, so a walk over the root's own children must
    // not reach it.
    std::vector<uint8_t> f =
        Build({{"Root Entry", kRoot, kNone, kNone, 1}, {"Sub", kStorage, kNone, kNone, 2}, {"PP40", kStream}});
    EXPECT_FALSE(Has(f, "PP40"));
}

TEST(CompoundFile, LayoutsItReads) {
    std::vector<Entry> many{{"Root Entry", kRoot, kNone, kNone, 1}};
    for (uint32_t i = 1; i < 12; ++i) many.push_back({"S" + std::to_string(i), kStream, kNone, i + 1 < 12 ? i + 1 : kNone});
    many.push_back({"PP40", kStream});
    // The loop leaves S11 without a right link, so it is joined to PP40 here. The name sought is
    // then the last of a chain of 13 entries; at four entries to a 512-byte sector they need four
    // directory sectors.
    many[11].right = 12;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        Layout layout;
    } cases[] = {
        {"directory over four sectors", many, {}},
        {"4096-byte sectors", Tree(), {12, 0}},
        {"FAT longer than the header lists", Tree(), {9, 150}},
        {"FAT over two DIFAT sectors", Tree(), {9, 300}},
    };
    // The numbers behind the long layouts: 150 extra FAT sectors make 151, 42 more than the 109 in
    // the header, which fit one DIFAT sector of 127. With 300 extra, 192 are left over and need
    // two.
    for (const Case& c : cases) EXPECT_TRUE(Has(Build(c.entries, c.layout), "PP40")) << c.what;
}

TEST(CompoundFile, HostileFilesAreRefusedOrEndTheWalk) {
    auto with = [](auto change) {
        std::vector<uint8_t> f = Build(Tree());
        change(f);
        return f;
    };
    // Sector 0, the FAT, follows the 512-byte header, so fat + 4 is the link of sector 1, the only
    // directory sector of Tree.
    const size_t fat = 512;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"bad signature", with([](auto& f) { f[7] = 0; })},
        {"sector shift 10", with([](auto& f) { Put16(f, 30, 10); })},
        {"cut inside the header", with([](auto& f) { f.resize(511); })},
        {"header only", with([](auto& f) { f.resize(512); })},
        {"directory beyond the file", with([](auto& f) { Put32(f, 48, 4000); })},
        {"FAT sector beyond the file", with([](auto& f) { Put32(f, 76, 77777); })},
        {"more FAT sectors than the file has", with([](auto& f) { Put32(f, 44, 0x10000000); })},
        {"directory chain loops", with([&](auto& f) { Put32(f, fat + 4, 1); })},
        {"directory chain to a free sector number", with([&](auto& f) { Put32(f, fat + 4, 3000); })},
        {"root is not a root", with([](auto& f) { f[EntryOffset(0) + 66] = kStorage; })},
        {"child index far away", with([](auto& f) { Put32(f, EntryOffset(0) + 76, 999999); })},
        {"name length too long", with([](auto& f) { Put16(f, EntryOffset(1) + 64, 66); })},
        {"name length odd", with([](auto& f) { Put16(f, EntryOffset(1) + 64, 9); })},
    };
    // PP40 is found in the unchanged Tree, so each refusal comes from the one change made in that
    // case.
    for (const Case& c : cases) EXPECT_FALSE(Has(c.file, "PP40")) << c.what;
    // Sibling links in a cycle, and one entry its own sibling: the walk
    // ends.
    std::vector<uint8_t> cycle = with([](auto& f) {
        Put32(f, EntryOffset(1) + 68, 2);
        Put32(f, EntryOffset(3) + 72, 3);
    });
    // An absent name forces the walk through the whole cycle between entries 1 and 2, so it
    // returns only if visited entries are not followed again.
    EXPECT_FALSE(Has(cycle, "Pictures"));
    EXPECT_TRUE(Has(cycle, "PP40"));
    std::vector<uint8_t> difatShort = Build(Tree(), {9, 150});
    // The header still announces 151 FAT sectors, but with the DIFAT cut off only 109 of them are
    // listed.
    Put32(difatShort, 72, 0);
    Put32(difatShort, 68, kEnd);
    EXPECT_FALSE(Has(difatShort, "PP40")) << "DIFAT ends before the FAT count";
    EXPECT_FALSE(CompoundFile::HasRootStream(nullptr, 0, "PP40"));
}

TEST(CompoundFile, ReadsFilesByPath) {
    std::string dir = (std::filesystem::temp_directory_path() / "kt_cfb_XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::vector<uint8_t> f = Build(Tree());
    std::string path = dir + "/deck.ppt";
    // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
    // the lookup opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    EXPECT_TRUE(CompoundFile::HasRootStream(path, "PP40"));
    EXPECT_FALSE(CompoundFile::HasRootStream(path, "Pictures"));
    EXPECT_FALSE(CompoundFile::HasRootStream(dir, "PP40"));
    EXPECT_FALSE(CompoundFile::HasRootStream(dir + "/absent", "PP40"));
    std::filesystem::remove_all(dir);
}

}  // namespace

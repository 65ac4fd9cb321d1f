/*
 * Exercises the table that ties a type and subtype, such as Image/Gif, to an application, an icon
 * and file patterns. Most tests fill it with the 21 default entries and then look them up by
 * position, by type pair or by file extension. The table owns its entries and hands out plain
 * pointers to them, so the tests look an entry up again after a change. Positions matter as well
 * as keys, because the order of the entries is kept through replacing and removing.
 */
#include "app/base/ktcassoctable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(KTCAssocTableTest, DefaultsInOrderWithTheirIcons) {
    KTCAssocTable t;
    t.SetDefaults();
    ASSERT_EQ(t.GetCount(), 21);
    EXPECT_EQ(t.GetAt(0)->GetKeyText(), "Application/Microsoft Word");
    EXPECT_EQ(t.GetAt(0)->GetApplication(), "winword");
    EXPECT_EQ(t.GetAt(0)->GetExtensions(), "*.doc;*.rtf");
    EXPECT_EQ(t.GetAt(5)->GetKeyText(), "Application/Octet-stream");
    EXPECT_EQ(t.GetAt(5)->GetApplication(), "");
    EXPECT_EQ(t.GetAt(20)->GetKeyText(), "Video/Mpeg");
    EXPECT_EQ(t.GetAt(20)->GetExtensions(), "*.mpg;*.mpv;*.vbs;*.mpa;*.mp2");
    struct Icon {
        int index;
        int icon;
    } icons[] = {{0, 519}, {6, 520}, {10, 521}, {17, 522}, {19, 523}};
    for (const Icon& i : icons) EXPECT_EQ(t.GetAt(i.index)->GetIcon(), i.icon) << i.index;
    // The type alone picks the icon, in any letter case. A type the table does not know, or an
    // empty one, gets the general icon 524.
    EXPECT_EQ(t.GetIconForType("iMaGe"), 521);
    EXPECT_EQ(t.GetIconForType("Model"), 524);
    EXPECT_EQ(t.GetIconForType(""), 524);

    // Defaults again replace whatever was there.
    t.RemoveByType("Text", "Plain");
    // One entry is removed and one added, so the count is 21 even before the reset; only the two
    // lookups show that the defaults are back.
    t.Add(std::make_unique<KTCFileAssoc>(524, "X", "Y"));
    t.SetDefaults();
    EXPECT_EQ(t.GetCount(), 21);
    EXPECT_NE(t.LookupByType("Text", "Plain"), nullptr);
    EXPECT_EQ(t.LookupByType("X", "Y"), nullptr);
}

TEST(KTCAssocTableTest, LookupsIgnoreCaseAndEntriesKeepIt) {
    KTCAssocTable t;
    t.SetDefaults();
    KTCFileAssoc* gif = t.LookupByType("image", "gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->GetKeyText(), "Image/Gif");
    // The whole subtype must match, so a beginning such as "Gi" finds nothing.
    EXPECT_EQ(t.LookupByType("Image", "Gi"), nullptr);

    // Same key in another case replaces the entry in its place.
    t.Add(std::make_unique<KTCFileAssoc>(521, "IMAGE", "GIF", "viewer", "*.gif"));
    EXPECT_EQ(t.GetCount(), 21);
    // The entry stays at position 10 but takes the new spelling of the key.
    EXPECT_EQ(t.GetAt(10)->GetKeyText(), "IMAGE/GIF");
    EXPECT_EQ(t.LookupByType("Image", "Gif")->GetApplication(), "viewer");

    t.Remove(*t.LookupByType("image", "gif"));
    EXPECT_EQ(t.LookupByType("Image", "Gif"), nullptr);
    EXPECT_EQ(t.GetCount(), 20);
    // Entries after the removed one are still found, in their order.
    for (int i = 0; i < t.GetCount(); ++i)
        EXPECT_EQ(t.LookupByType(t.GetAt(i)->GetType(), t.GetAt(i)->GetSubtype()), t.GetAt(i)) << i;
    // Jpeg moved up from 11 into the gap. Adding Gif again does not return it to its old place: it
    // goes to the end, position 20.
    EXPECT_EQ(t.GetAt(10)->GetKeyText(), "Image/Jpeg");
    t.Add(std::make_unique<KTCFileAssoc>(521, "Image", "Gif"));
    EXPECT_EQ(t.GetAt(20)->GetKeyText(), "Image/Gif");
    t.RemoveByType("Image", "Gif");
    // Removing a pair that is not there changes nothing.
    t.RemoveByType("No", "Such");
    EXPECT_EQ(t.GetCount(), 20);
    t.RemoveAll();
    EXPECT_EQ(t.GetCount(), 0);
    // A position outside the table gives null, so callers can ask without checking the count
    // first.
    EXPECT_EQ(t.GetAt(0), nullptr);
}

TEST(KTCAssocTableTest, FindByExtension) {
    KTCAssocTable t;
    t.SetDefaults();
    // Only the text from the last dot of the file name counts, so "archive.tar.gz" is looked up by
    // ".gz". That text is searched for inside the patterns, which is why ".do" is found in
    // "*.doc".
    struct Case {
        const char* path;
        const char* want;  // null: none
    } cases[] = {
        {"report.doc", "Application/Microsoft Word"},
        {"notes.do", "Application/Microsoft Word"},  // a part of the pattern text
        {"/home/a/pic.jpeg", "Image/Jpeg"},
        {"archive.tar.gz", "Application/Zip Compressed"},
        {"a.DOC", nullptr},  // letter case counts
        {"README", nullptr},
        {"/dir.doc/README", nullptr},  // the dot is in a folder name
        {"x.unknown", nullptr},
    };
    for (const Case& c : cases) {
        const KTCFileAssoc* e = t.FindByExtension(c.path);
        EXPECT_EQ(e ? e->GetKeyText() : std::string("none"), c.want ? c.want : "none") << c.path;
    }
}

TEST(KTCAssocTableTest, AssignMakesAnIndependentCopy) {
    KTCAssocTable a, b;
    a.SetDefaults();
    b.Add(std::make_unique<KTCFileAssoc>(524, "Only", "InB"));
    b.Assign(a);
    EXPECT_EQ(b.GetCount(), 21);
    EXPECT_EQ(b.LookupByType("Only", "InB"), nullptr);
    // Changing the copy must not reach the source, so the entries themselves are duplicated and
    // not only the pointers to them.
    b.LookupByType("Text", "Plain")->SetApplication("editor");
    EXPECT_EQ(a.LookupByType("Text", "Plain")->GetApplication(), "notepad");
    // Assigning a table to itself must not empty it before copying.
    b.Assign(b);
    EXPECT_EQ(b.GetCount(), 21);
}

TEST(KTCFileAssocTest, SplitJoinAndExtensions) {
    struct Case {
        const char* text;
        const char* type;
        const char* subtype;
    } cases[] = {{"Image/Gif", "Image", "Gif"}, {"Text", "Text", ""}, {"a/b/c", "a", "b/c"}, {"/x", "", "x"}, {"", "", ""}};
    for (const Case& c : cases) {
        // Both start with a value to show that each is overwritten, even where its part of the
        // text is empty.
        std::string type = "old", subtype = "old";
        // The first slash divides, so "a/b/c" gives "a" and "b/c"; without a slash the whole text
        // is the type.
        SplitTypeSubtype(c.text, type, subtype);
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(subtype, c.subtype) << c.text;
    }
    // The slash is written even for an empty subtype, so splitting "Text" and joining it again
    // gives "Text/".
    EXPECT_EQ(JoinTypeSubtype("Text", ""), "Text/");

    // Null texts count as empty ones, which leaves just the slash as the key.
    KTCFileAssoc e(522, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(e.GetKeyText(), "/");
    e.AddExtension("*.a");
    // The semicolon is put between patterns only, so the first one gets none in front.
    e.AddExtension("*.b");
    EXPECT_EQ(e.GetExtensions(), "*.a;*.b");
    KTCFileAssoc copy(e);
    EXPECT_EQ(copy.GetExtensions(), "*.a;*.b");
}

}  // namespace

/*
 * Pins down how IniProfile reads, edits, limits and saves ini text. The parsing and editing tests
 * work on strings through Parse and ToText; the others write real files in a TempDir and go
 * through Load and Save. Two pieces of process-wide state are changed on the way, the rename
 * function and XDG_CONFIG_HOME, and the test that changes one puts it back before it ends.
 */
#include "platform/profile/iniprofile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch folder for one test, deleted with its contents when the object goes out of scope, also
// when an ASSERT leaves the test early.
class TempDir {
public:
    TempDir() {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/iniprofileXXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The temporary stream is flushed and closed at the end of the statement, so a Load right after it
// sees the whole text.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(IniProfileTest, ReadsWithTheOldProfileRules) {
    IniProfile p;
    p.Parse(
        "; leading comment\r\n"
        "[Configuration]\r\n"
        "  Server =  host.example  \r\n"
        "NickName=\"quoted name\"\n"
        "RealName='x'\n"
        "server=second wins not\n"
        "Receive File Directory=/tmp/a b\n"
        "\n"
        "[ file types ]\n"
        "Text/Plain=notepad\n"
        "[CONFIGURATION]\n"
        "Email=later@example\n");
    struct Case {
        const char* section;
        const char* key;
        const char* want;
    } cases[] = {
        {"Configuration", "Server", "host.example"},
        {"configuration", "SERVER", "host.example"},
        {"Configuration", "NickName", "quoted name"},
        {"Configuration", "RealName", "x"},
        {"Configuration", "Receive File Directory", "/tmp/a b"},
        {"File Types", "text/plain", "notepad"},
        {"Configuration", "Email", "later@example"},
        {"Configuration", "Missing", "fallback"},
        {"Nowhere", "Server", "fallback"},
    };
    // Of two equal keys the first one counts, so Server stays host.example. A section that comes
    // again adds to the earlier one, which is why Email is found. Names ignore case, and blanks
    // around names and values and a pair of quotes around a value are dropped.
    for (const Case& c : cases) EXPECT_EQ(p.GetString(c.section, c.key, "fallback"), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(p.GetSkippedLines(), 0);
    // The last argument caps the length of the result: host.example cut to 4 characters is host.
    EXPECT_EQ(p.GetString("Configuration", "Server", "", 4), "host");
}

TEST(IniProfileTest, SkipsBrokenLinesAndKeepsTheRest) {
    IniProfile p("broken.ini", IniProfile::Limits{1 << 20, 40, 100});
    p.Parse(
        "key before any section=1\n"
        "[Good]\n"
        "no equals sign here\n"
        "=no key\n"
        "[]\n"
        "[unclosed\n"
        "Long=" + std::string(60, 'x') + "\n"
        "A=1\n"
        "B=2\n" +
        std::string("Nul=a\0b\n", 8));
    // The seven are the key before a section, the line without an equals sign, the empty key, the
    // empty and the unclosed section name, Long with 65 characters against a limit of 40, and the
    // line with a zero byte. The bad section lines do not end [Good], so A and B still belong to
    // it.
    EXPECT_EQ(p.GetSkippedLines(), 7);
    EXPECT_EQ(p.GetInt("Good", "A", 0), 1);
    EXPECT_EQ(p.GetInt("Good", "B", 0), 2);
    EXPECT_FALSE(p.HasKey("Good", "Long"));
    EXPECT_FALSE(p.HasKey("Good", "Nul"));
}

TEST(IniProfileTest, IntegersByLeadingDigits) {
    IniProfile p;
    p.Parse("[S]\nplain=3010\nblanks=  42 \ntrail=15x\nneg=-7\nplus=+8\nword=abc\nempty=\nhuge=99999999999\n");
    struct Case {
        const char* key;
        int want;
    } cases[] = {{"plain", 3010}, {"blanks", 42}, {"trail", 15}, {"neg", -7}, {"plus", 8},
                 {"word", 0},     {"empty", 0},   {"huge", 2147483647},     {"absent", -5}};
    // The fallback -5 is for a missing key only: a key that is there without digits gives 0. A
    // number too large for int stops at 2147483647.
    for (const Case& c : cases) EXPECT_EQ(p.GetInt("S", c.key, -5), c.want) << c.key;
}

TEST(IniProfileTest, WritesInPlaceAppendsAndDeletes) {
    IniProfile p;
    p.Parse("; keep me\n[A]\nx=1\n; inside\ny=2\n[B]\nz=3\n");
    p.WriteString("a", "X", "10");   // replaces, keeps the first spelling
    p.WriteInt("A", "w", 4);         // appends to the section
    p.WriteString("C", "Key With Blanks", "v");  // new section at the end
    p.DeleteKey("A", "y");
    p.DeleteSection("b");
    // A blank line is put before each section, though the input had none. The comment inside [A]
    // keeps its place after x, and w goes to the end of the section.
    EXPECT_EQ(p.ToText(), "; keep me\n\n[A]\nx=10\n; inside\nw=4\n\n[C]\nKey With Blanks=v\n");

    // Names that would break the line form are refused; a line break ends a value.
    p.WriteString("C", "a=b", "1");
    p.WriteString("C", "new\nline", "1");
    p.WriteString("C[", "k", "1");
    // Cutting the value at the line break keeps second=1 from turning into a key of its own when
    // the text is parsed again.
    p.WriteString("C", "v2", "first\nsecond=1");
    EXPECT_EQ(p.GetKeys("C"), (std::vector<std::string>{"Key With Blanks", "v2"}));
    EXPECT_EQ(p.GetString("C", "v2"), "first");

    IniProfile again;
    again.Parse(p.ToText());
    // Writing what was just read must change nothing; otherwise each load and save would add blank
    // lines.
    EXPECT_EQ(again.ToText(), p.ToText());
}

TEST(IniProfileTest, KeyListIsCutWithoutAPartialKey) {
    IniProfile p;
    p.Parse("[T]\naaaa=1\nbbbb=2\ncccc=3\n");
    // Each name takes its terminator, the list one more.
    EXPECT_EQ(p.GetKeys("T").size(), 3u);
    // Three names of 4 characters plus terminators take 15, and the end of the list makes 16. With
    // 15 only two fit, needing 11; with 5 not even one does, as it needs 6.
    EXPECT_EQ(p.GetKeys("T", 16).size(), 3u);
    EXPECT_EQ(p.GetKeys("T", 15).size(), 2u);
    EXPECT_EQ(p.GetKeys("T", 5).size(), 0u);
    EXPECT_TRUE(p.GetKeys("None").empty());
}

TEST(IniProfileTest, LoadIsBoundedAndMissingFilesGiveAnEmptyProfile) {
    TempDir dir;
    IniProfile missing(dir / "none.ini");
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.HasSection("Configuration"));

    IniProfile folder(dir.Path());
    EXPECT_FALSE(folder.Load());

    std::string path = dir / "huge.ini";
    std::string text = "[S]\nfirst=1\n";
    while (text.size() < 3000) text += "k" + std::to_string(text.size()) + "=v\n";
    text += "last=1\n";
    WriteFile(path, text);
    // The text is over 3000 bytes and the limit is 2000, so last=1 lies beyond the part that is
    // read. Load still succeeds with what came before.
    IniProfile huge(path, IniProfile::Limits{2000, 4096, 100000});
    EXPECT_TRUE(huge.Load());
    EXPECT_EQ(huge.GetInt("S", "first", 0), 1);
    EXPECT_FALSE(huge.HasKey("S", "last"));

    // Same file with room for all its bytes, but at most 10 entries: first and the nine keys after
    // it.
    IniProfile few(path, IniProfile::Limits{1 << 20, 4096, 10});
    EXPECT_TRUE(few.Load());
    EXPECT_EQ(few.GetKeys("S").size(), 10u);
}

TEST(IniProfileTest, SaveMakesTheFolderAndAPrivateFile) {
    TempDir dir;
    std::string path = dir / "sub/kestrova/kestrova.ini";
    IniProfile p(path);
    p.WriteString("Configuration", "Server", "h");
    ASSERT_TRUE(p.Save());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path), "[Configuration]\nServer=h\n");
    IniProfile back(path);
    ASSERT_TRUE(back.Load());
    EXPECT_EQ(back.GetString("Configuration", "Server"), "h");
    // Nothing left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub/kestrova"), fs::directory_iterator()), 1);
}

TEST(IniProfileTest, ALinkedProfileIsWrittenWhereItLives) {
    TempDir dir;
    std::string real = dir / "real.ini", link = dir / "link.ini";
    WriteFile(real, "[S]\nk=old\n");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    IniProfile p(link);
    ASSERT_TRUE(p.Load());
    EXPECT_EQ(p.GetString("S", "k"), "old");
    p.WriteString("S", "k", "new");
    ASSERT_TRUE(p.Save());
    // Renaming a new file onto the link itself would replace the link with a plain file and leave
    // real.ini with the old value.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[S]\nk=new\n");
}

// Takes the place of the rename in Save, to make its last step fail on demand.
bool FailingRename(const std::string&, const std::string&) { return false; }

TEST(IniProfileTest, AFailedReplaceKeepsTheOldFile) {
    TempDir dir;
    std::string path = dir / "p.ini";
    WriteFile(path, "[Configuration]\nServer=old\n");
    IniProfile p(path);
    ASSERT_TRUE(p.Load());
    p.WriteString("Configuration", "Server", "new");
    IniProfile::SetRenameFunction(&FailingRename);
    EXPECT_FALSE(p.Save());
    // The function is set for the whole class, not for p, so it has to be reset before p or a
    // later test saves again.
    IniProfile::SetRenameFunction(nullptr);
    EXPECT_EQ(ReadFile(path), "[Configuration]\nServer=old\n");
    // One entry means that the failed save removed its temporary file. The new value is still held
    // in p, so the second Save can write it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(p.Save());
    EXPECT_EQ(ReadFile(path), "[Configuration]\nServer=new\n");
}

TEST(IniProfileTest, DefaultPathFollowsTheConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. Later old
    // only tells whether the variable was set at all.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(IniProfile::DefaultPath("kestrova"), "/cfg/kestrova/kestrova.ini");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(IniProfile::DefaultPath("kestrova"), std::string(std::getenv("HOME")) + "/.config/kestrova/kestrova.ini");
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

// Message boxes, formatting, trimming, paths, temporary names,
// the program file, file tests, identity, shell calls and memory blocks.
#include "foundation/sysutil.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/apptexts.h"
#include "tests/foundation/sysutil_env.h"

namespace {

// ---- Message boxes ----

TEST(SysMessage, AdjustAddsExclamationToPlainSets) {
    // A style without an icon gets MB_ICONEXCLAMATION (0x30) ORed in for the OK, OK/Cancel,
    // Yes/No/Cancel and Yes/No sets. MB_OKCANCEL is 1, so 0x01 | 0x30 gives 0x31.
    EXPECT_EQ(AdjustMessageStyle(MB_OK), MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(AdjustMessageStyle(MB_OKCANCEL), 0x31u);
    EXPECT_EQ(AdjustMessageStyle(MB_YESNOCANCEL), 0x33u);
    EXPECT_EQ(AdjustMessageStyle(MB_YESNO), 0x34u);
    // The default button bits pass through unchanged: 0x100 for the second button, 0x30 for the
    // icon and 0x04 for Yes/No add up to 0x134.
    EXPECT_EQ(AdjustMessageStyle(MB_YESNO | MB_DEFBUTTON2), 0x134u);
}

TEST(SysMessage, AdjustKeepsIconsAndOtherSets) {
    // The icon must not be ORed over one that is already there: 0x24 | 0x30 would be 0x34 and turn
    // the question into an exclamation.
    EXPECT_EQ(AdjustMessageStyle(0x24u), 0x24u);  // Yes/No with the question icon
    EXPECT_EQ(AdjustMessageStyle(MB_OK | MB_ICONINFORMATION), 0x40u);
    EXPECT_EQ(AdjustMessageStyle(MB_OK | MB_ICONSTOP), 0x10u);
    // Abort/Retry/Ignore and Retry/Cancel are left without an icon, so their styles come back as
    // they went in.
    EXPECT_EQ(AdjustMessageStyle(MB_ABORTRETRYIGNORE), 0x02u);
    EXPECT_EQ(AdjustMessageStyle(MB_RETRYCANCEL), 0x05u);
}

TEST(SysMessage, SystemNumbers) {
    // These are the numbers of the Win32 MessageBox interface. Code that passes or compares raw
    // numbers depends on them, so they must not be renumbered.
    EXPECT_EQ(IDOK, 1);
    EXPECT_EQ(IDCANCEL, 2);
    EXPECT_EQ(IDABORT, 3);
    EXPECT_EQ(IDRETRY, 4);
    EXPECT_EQ(IDIGNORE, 5);
    EXPECT_EQ(IDYES, 6);
    EXPECT_EQ(IDNO, 7);
    EXPECT_EQ(MB_ICONQUESTION, 0x20u);
    EXPECT_EQ(MB_DEFBUTTON3, 0x200u);
}

TEST(SysMessage, DefaultButtons) {
    EXPECT_EQ(DefaultMessageButton(MB_OK), IDOK);
    // The MB_DEFBUTTON bits pick a button by its position in the set: the second of OK and Cancel
    // is Cancel.
    EXPECT_EQ(DefaultMessageButton(MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(DefaultMessageButton(MB_YESNO), IDYES);
    EXPECT_EQ(DefaultMessageButton(MB_YESNO | MB_DEFBUTTON2), IDNO);
    // Yes, No, Cancel is the order of this set, so the third button is Cancel.
    EXPECT_EQ(DefaultMessageButton(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultMessageButton(MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
    EXPECT_EQ(DefaultMessageButton(MB_RETRYCANCEL), IDRETRY);
    // A default button the set does not have: the first.
    EXPECT_EQ(DefaultMessageButton(MB_YESNO | MB_DEFBUTTON3), IDYES);
    EXPECT_EQ(DefaultMessageButton(MB_OK | MB_DEFBUTTON2), IDOK);
}

TEST(SysMessage, PresenterGetsCaptionAndAdjustedStyle) {
    SysTestEnv env;
    std::string seenText, seenCaption;
    unsigned int seenStyle = 0;
    AppHooks hooks = env.MakeHooks();
    hooks.showMessage = [&](const std::string& text, const std::string& caption, unsigned int style) {
        seenText = text;
        seenCaption = caption;
        seenStyle = style;
        // IDNO is not the default button of a plain Yes/No box, so getting it back shows that the
        // answer comes from the presenter and not from the headless path.
        return IDNO;
    };
    InstallAppHooks(hooks);
    EXPECT_EQ(ShowAppMessage("Really?", MB_YESNO), IDNO);
    EXPECT_EQ(seenText, "Really?");
    EXPECT_EQ(seenCaption, "KT");
    // The presenter sees the style after AdjustMessageStyle: MB_YESNO (0x04) with the exclamation
    // icon (0x30).
    EXPECT_EQ(seenStyle, 0x34u);
    ShowAppMessage("Q", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seenStyle, 0x24u);
}

TEST(SysMessage, HeadlessAnswersDefaultButtonOnStandardErrorAndLog) {
    SysTestEnv env;
    env.Install();
    // The capture has to begin before the message is shown and end before the checks, because the
    // headless path writes straight to standard error.
    testing::internal::CaptureStderr();
    int answer = ShowAppMessage("Save the whiteboard?", MB_YESNOCANCEL | MB_DEFBUTTON2);
    std::string err = testing::internal::GetCapturedStderr();
    // With no showMessage hook nobody can be asked, so the default button is the answer: the
    // second of Yes, No and Cancel.
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(err, "KT: Save the whiteboard?\n");
    // The log is named after the application and lies in the temporary directory. Only a part of
    // it is searched for, so other lines in the log don't matter.
    EXPECT_NE(SysTestEnv::ReadFile(env.Dir() + "KT.log").find("Save the whiteboard?\n"), std::string::npos);
}

TEST(SysMessage, HeadlessWithoutApplicationObject) {
    SysTestEnv env;
    testing::internal::CaptureStderr();
    // Without hooks there is no application name, so the "KT: " prefix is missing. The percent
    // sign must come out as it is, which it would not if the text were used as a format.
    EXPECT_EQ(ShowAppMessage("100% done", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "100% done\n");
    EXPECT_FALSE(IsFile(env.Dir() + "KT.log"));
}

TEST(SysMessage, ById) {
    SysTestEnv env;
    std::string seen;
    AppHooks hooks = env.MakeHooks();
    hooks.showMessage = [&](const std::string& text, const std::string&, unsigned int) {
        seen = text;
        return IDOK;
    };
    InstallAppHooks(hooks);
    // The id is looked up in the application's texts first, then the message takes the same way as
    // ShowAppMessage.
    EXPECT_EQ(ShowAppMessageId(61712, MB_OK), IDOK);
    EXPECT_EQ(seen, "Please enter an integer.");
    // An id without a row shows an empty text and notes it in the debug log.
    seen = "x";
    // The presenter is still called for an unknown id. The "x" put into seen beforehand would
    // remain if it were not.
    ShowAppMessageId(10147, MB_OK);
    EXPECT_EQ(seen, "");
    EXPECT_NE(SysTestEnv::ReadFile(env.Dir() + "KT.log").find("No text for string id 10147"), std::string::npos);
}

// ---- Formatting and trimming ----

TEST(SysFormat, FormatString) {
    EXPECT_EQ(FormatString("%s:%d", "host", 3010), "host:3010");
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(SysFormat, FormatStringCutsAt512) {
    std::string long600(600, 'x');
    // A repeating alphabet instead of equal letters makes a wrong starting point or a shifted
    // piece visible, not just a wrong length.
    for (int i = 0; i < 600; ++i) long600[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
    std::string s = FormatString("%s", long600.c_str());
    EXPECT_EQ(s.size(), 512u);
    EXPECT_EQ(s, long600.substr(0, 512));
    // The limit counts characters without the terminating NUL, so exactly 512 still fit whole.
    EXPECT_EQ(FormatString("%s", std::string(512, 'y').c_str()).size(), 512u);
}

TEST(SysFormat, FormatStringNUsesTheMaximum) {
    std::string text(5000, 'z');
    EXPECT_EQ(FormatStringN(260, "%s", text.c_str()).size(), 260u);
    EXPECT_EQ(FormatStringN(2048, "%s", text.c_str()).size(), 2048u);
    // The formatted text has 5001 characters. At 4096 the cut falls before the "!", while 8192
    // leaves room for all of it.
    EXPECT_EQ(FormatStringN(4096, "%s!", text.c_str()), std::string(4096, 'z'));
    EXPECT_EQ(FormatStringN(8192, "%s!", text.c_str()), text + "!");
    // The cut is made on the finished text, so the number loses its last digits and stays "123".
    EXPECT_EQ(FormatStringN(3, "%d", 123456), "123");
    EXPECT_EQ(FormatStringN(0, "%d", 1), "");
}

TEST(SysTrim, WhiteSpace) {
    // All six C white-space characters go from the one end. The space inside the text and the
    // white space at the other end stay.
    EXPECT_EQ(TrimLeftString(" \t\n\v\f\rab c \r\n"), "ab c \r\n");
    EXPECT_EQ(TrimRightString(" \t ab c \t\n\v\f\r"), " \t ab c");
    EXPECT_EQ(TrimString("\t ab c \n"), "ab c");
    EXPECT_EQ(TrimString(" \t\r\n "), "");
    EXPECT_EQ(TrimString(""), "");
    EXPECT_EQ(TrimString("x"), "x");
}

// ---- Slashes and paths ----

TEST(SysPath, AddTrailingSlash) {
    char b[16];
    std::strcpy(b, "");
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "");
    std::strcpy(b, "C:\\dir");
    // The added slash is a forward one even when the rest of the path uses backslashes.
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "C:\\dir/");
    std::strcpy(b, "C:/dir/");
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "C:/dir/");
    std::strcpy(b, "C:\\dir\\");
    // A backslash at the end counts as a trailing slash already, so nothing is added.
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "C:\\dir\\");
    // Length size - 1: no room; size - 2: just room.
    std::strcpy(b, "/abcdefghijklmn");
    // The 15 characters and their NUL fill the 16 bytes. The text is left as it was instead of
    // being cut or written past the end.
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "/abcdefghijklmn");
    std::strcpy(b, "/abcdefghijklm");
    // 14 characters, the slash and the NUL take exactly 16 bytes.
    EXPECT_STREQ(AddTrailingSlash(sizeof b, b), "/abcdefghijklm/");
    EXPECT_EQ(AddTrailingSlash(sizeof b, nullptr), nullptr);
}

TEST(SysPath, AddTrailingSlashString) {
    EXPECT_EQ(AddTrailingSlashString(""), "");
    EXPECT_EQ(AddTrailingSlashString("/tmp"), "/tmp/");
    EXPECT_EQ(AddTrailingSlashString("/tmp/"), "/tmp/");
    EXPECT_EQ(AddTrailingSlashString("a\\"), "a\\");
}

TEST(SysPath, RemoveTrailingSlash) {
    char b[16];
    std::strcpy(b, "C:\\dir\\");
    // Either kind of slash is removed at the end, and only there: the one after "C:" stays.
    EXPECT_STREQ(RemoveTrailingSlash(sizeof b, b), "C:\\dir");
    std::strcpy(b, "a/");
    EXPECT_STREQ(RemoveTrailingSlash(sizeof b, b), "a");
    std::strcpy(b, "C:\\dir");
    EXPECT_STREQ(RemoveTrailingSlash(sizeof b, b), "C:\\dir");
    std::strcpy(b, "");
    EXPECT_STREQ(RemoveTrailingSlash(sizeof b, b), "");
    EXPECT_EQ(RemoveTrailingSlashString("C:\\dir\\"), "C:\\dir");
    EXPECT_EQ(RemoveTrailingSlashString("a/"), "a");
    EXPECT_EQ(RemoveTrailingSlashString("/x/y"), "/x/y");
    EXPECT_EQ(RemoveTrailingSlashString(""), "");
}

TEST(SysPath, SplitPathString) {
    std::string d, n, e;
    // The directory keeps its last slash and the extension its dot, so joining the three parts
    // gives the path again.
    SplitPathString("C:\\a\\b.txt", &d, &n, &e);
    EXPECT_EQ(d, "C:\\a\\");
    EXPECT_EQ(n, "b");
    EXPECT_EQ(e, ".txt");
    // Only the last dot starts the extension, so "arch.tar" is the name.
    SplitPathString("/home/u/arch.tar.gz", &d, &n, &e);
    EXPECT_EQ(d, "/home/u/");
    EXPECT_EQ(n, "arch.tar");
    EXPECT_EQ(e, ".gz");
    // A dot before the last slash belongs to the directory and must not be taken for the start of
    // an extension.
    SplitPathString("/a.b/c", &d, &n, &e);
    EXPECT_EQ(d, "/a.b/");
    EXPECT_EQ(n, "c");
    EXPECT_EQ(e, "");
    SplitPathString("plain", &d, &n, &e);
    EXPECT_EQ(d, "");
    EXPECT_EQ(n, "plain");
    EXPECT_EQ(e, "");
    // A path that ends in a slash is all directory, leaving the name and extension empty.
    SplitPathString("dir/", &d, &n, &e);
    EXPECT_EQ(d, "dir/");
    EXPECT_EQ(n, "");
    EXPECT_EQ(e, "");
    // Parts that are not wanted may be null. Both kinds of slash separate, and the last of either
    // kind ends the directory.
    SplitPathString("mixed\\x/y\\z.png", nullptr, &n, nullptr);
    EXPECT_EQ(n, "z");
}

TEST(SysPath, SplitPathBuffers) {
    // The name buffer holds three characters and a NUL, small enough for the failing case further
    // down.
    char d[8], n[4], e[8];
    EXPECT_TRUE(SplitPath("/a/b.txt", d, sizeof d, n, sizeof n, e, sizeof e));
    EXPECT_STREQ(d, "/a/");
    EXPECT_STREQ(n, "b");
    EXPECT_STREQ(e, ".txt");
    EXPECT_TRUE(SplitPath("/a/b.txt", nullptr, 0, n, sizeof n, nullptr, 0));
    EXPECT_STREQ(n, "b");
    // The name "long" needs 5 bytes.
    EXPECT_FALSE(SplitPath("/a/long.txt", d, sizeof d, n, sizeof n, e, sizeof e));
    EXPECT_STREQ(d, "");
    EXPECT_STREQ(n, "");
    EXPECT_STREQ(e, "");
}

TEST(SysPath, MakePathString) {
    std::string p = "C:\\a\\b.txt";
    // A null part keeps what the path already has; here only the extension is exchanged.
    MakePathString(p, nullptr, nullptr, ".png");
    EXPECT_EQ(p, "C:\\a\\b.png");
    p = "/x/y/name.bmp";
    // A directory given without its trailing slash gets one before the name is joined on.
    MakePathString(p, "/out", nullptr, nullptr);
    EXPECT_EQ(p, "/out/name.bmp");
    // An extension given without its dot gets one. This call works on the result of the one
    // before, so the directory is still "/out/".
    MakePathString(p, nullptr, "other", "jpg");
    EXPECT_EQ(p, "/out/other.jpg");
    // A part that is given replaces the old one even if nothing is left of it: the directory and
    // extension go and only the name remains.
    MakePathString(p, "", nullptr, "");
    EXPECT_EQ(p, "other");
}

TEST(SysPath, MakePathBuffer) {
    char b[16];
    std::strcpy(b, "/a/b.txt");
    // The buffer is both the path to change and the place for the result.
    EXPECT_TRUE(MakePath(b, sizeof b, nullptr, nullptr, ".png"));
    EXPECT_STREQ(b, "/a/b.png");
    // The new path would need 23 bytes with its NUL. Unlike SplitPath, a failing MakePath leaves
    // the buffer as it was.
    EXPECT_FALSE(MakePath(b, sizeof b, "/a/much/too/long/", nullptr, nullptr));
    EXPECT_STREQ(b, "/a/b.png");
}

// ---- Temporary directory and names ----

TEST(SysTemp, GetTempDirFromTmpdir) {
    SysTestEnv env;
    // The environment sets TMPDIR without a trailing slash, so the slash checked here is added by
    // the call.
    EXPECT_EQ(GetTempDirString(), env.Dir());
    ::setenv("TMPDIR", "/var/tmp/", 1);
    // The variable is read on each call, so the change shows at once, and a slash already there is
    // not doubled.
    EXPECT_EQ(GetTempDirString(), "/var/tmp/");
    ::setenv("TMPDIR", "", 1);
    EXPECT_EQ(GetTempDirString(), "/tmp/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDirString(), "/tmp/");
    char b[6];
    // "/tmp/" and its NUL need 6 bytes. With 5 the call fails instead of giving a cut path.
    EXPECT_STREQ(GetTempDir(sizeof b, b), "/tmp/");
    char small[5];
    EXPECT_EQ(GetTempDir(sizeof small, small), nullptr);
}

// Fixed sources for the thread id and tick count make temporary names predictable. Both appear in
// the name as lower-case hexadecimal without padding, as "1a4" and "3e8".
uint32_t Tid1A4() { return 0x1A4; }
uint32_t Tick3E8() { return 0x3E8; }
// These counters are shared by several tests, so each test that relies on their values sets them
// back to 0 first.
uint32_t gTick = 0;
int gTickCalls = 0;
// Counts up before returning, so the first tick after a reset is 1 and each further try gets a new
// name.
uint32_t CountingTick() {
    ++gTickCalls;
    return ++gTick;
}
// The tick never moves on, so each retry builds the same name, and gTickCalls tells how many tries
// were made.
uint32_t FrozenTick() {
    ++gTickCalls;
    return 0x77;
}

TEST(SysTemp, NameFormatAndExclusiveFile) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    SetSysTickCountSource(Tick3E8);
    std::string dir = env.Dir() + "sub";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    char buffer[kSysPathSize];
    ASSERT_NE(MakeTempFileName(dir.c_str(), "send", ".png", sizeof buffer, buffer), nullptr);
    // The name is the prefix, the thread id, the tick count and the suffix, with a slash put after
    // the directory: "send", "1a4", "3e8", ".png".
    EXPECT_EQ(std::string(buffer), dir + "/send1a43e8.png");
    struct stat st;
    // lstat doesn't follow a symbolic link, so this looks at the directory entry itself.
    ASSERT_EQ(::lstat(buffer, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The call creates the empty file as well as naming it, which reserves the name, and only the
    // owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
}

TEST(SysTemp, TakenNameWaitsForTheNextTick) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    gTick = 0;
    SetSysTickCountSource(CountingTick);
    // The first tick is 1, so this file occupies the first candidate, "x" "1a4" "1" ".t". The
    // second tick gives "x1a42.t".
    SysTestEnv::WriteFile(env.Dir() + "x1a41.t", "taken");
    std::string name = MakeTempFileNameString(env.Dir(), "x", ".t");
    EXPECT_EQ(name, env.Dir() + "x1a42.t");
    // The file that held the name must not have been truncated by the attempt.
    EXPECT_EQ(SysTestEnv::ReadFile(env.Dir() + "x1a41.t"), "taken");
}

TEST(SysTemp, NeverThroughASymbolicLink) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    gTick = 0;
    SetSysTickCountSource(CountingTick);
    std::string victim = env.Dir() + "victim";
    // A dangling link sits on the first candidate name. Opening through it would create "victim";
    // an exclusive create counts the link as a taken name and goes on to tick 2.
    ASSERT_EQ(::symlink(victim.c_str(), (env.Dir() + "p1a41").c_str()), 0);
    EXPECT_EQ(MakeTempFileNameString(env.Dir(), "p", ""), env.Dir() + "p1a42");
    EXPECT_FALSE(IsFile(victim));
}

TEST(SysTemp, BoundedRetriesGiveUp) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    SetSysTickCountSource(FrozenTick);
    // The frozen tick 0x77 makes "f1a477" the only candidate, and it is taken from the start.
    SysTestEnv::WriteFile(env.Dir() + "f1a477", "");
    gTickCalls = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(MakeTempFileNameString(env.Dir(), "f", ""), "");
    // The tick count is read once for each attempt, so the calls equal the limit.
    EXPECT_EQ(gTickCalls, kTempNameAttempts);
    // The waits between attempts must stay short in total, since the caller is blocked until the
    // last one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SysTemp, SameMillisecondGivesTwoNames) {
    SysTestEnv env;
    // The real tick source may well give the same value to both calls. The file made by the first
    // call then occupies the name and forces the second to wait for another.
    std::string a = MakeTempFileNameString(env.Dir(), "s", ".tmp");
    std::string b = MakeTempFileNameString(env.Dir(), "s", ".tmp");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsFile(a));
    EXPECT_TRUE(IsFile(b));
}

TEST(SysTemp, DirectoryFallbacks) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    // The tick stands still in this test, so the differing prefixes keep the names apart.
    SetSysTickCountSource(Tick3E8);
    // A directory that doesn't exist, or none: the temporary directory.
    EXPECT_EQ(MakeTempFileNameString(env.Dir() + "missing", "a", ""), env.Dir() + "a1a43e8");
    EXPECT_EQ(MakeTempFileNameString("", "b", ""), env.Dir() + "b1a43e8");
    char buffer[kSysPathSize];
    // A null prefix or suffix counts as empty, which leaves the thread id and tick count as the
    // whole name.
    EXPECT_NE(MakeTempFileName(nullptr, nullptr, nullptr, sizeof buffer, buffer), nullptr);
    EXPECT_EQ(std::string(buffer), env.Dir() + "1a43e8");
    // No temporary directory: the program file's directory, which needs the
    // application object.
    ::setenv("TMPDIR", (env.Dir() + "gone").c_str(), 1);
    EXPECT_EQ(MakeTempFileNameString("", "c", ""), "");
    env.Install();
    // The hooks name <dir>/bin/KT.exe as the program file, and the environment has created bin/,
    // so the file can be made there.
    EXPECT_EQ(MakeTempFileNameString("", "c", ""), env.Dir() + "bin/c1a43e8");
}

TEST(SysTemp, NameThatDoesNotFitFails) {
    SysTestEnv env;
    SetSysThreadIdSource(Tid1A4);
    SetSysTickCountSource(Tick3E8);
    std::string expected = env.Dir() + "send1a43e8.png";
    std::vector<char> buffer(expected.size());  // one byte short of the NUL
    EXPECT_EQ(MakeTempFileName(env.Dir().c_str(), "send", ".png", buffer.size(), buffer.data()), nullptr);
    // The failure must leave no file behind, because the caller has no name by which to remove it.
    EXPECT_FALSE(IsFile(expected));
    buffer.resize(expected.size() + 1);
    EXPECT_NE(MakeTempFileName(env.Dir().c_str(), "send", ".png", buffer.size(), buffer.data()), nullptr);
}

TEST(SysTemp, APrefixOrSuffixThatLeavesTheDirectoryIsRefused) {
    SysTestEnv env;
    const std::string sub = env.Dir() + "sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    // Slashes of both kinds and ".." are refused in the prefix and in the suffix alike, since
    // either could move the file out of the given directory.
    const struct {
        const char* prefix;
        const char* suffix;
    } cases[] = {{"../x", ""}, {"a/b", ""}, {"a\\b", ""}, {"..", ""}, {"p", "/../s"}, {"p", ".."}, {"p", "x\\"}};
    char buffer[kSysPathSize];
    for (const auto& c : cases) {
        EXPECT_EQ(MakeTempFileName(sub.c_str(), c.prefix, c.suffix, sizeof buffer, buffer), nullptr)
            << c.prefix << " " << c.suffix;
    }
    // A file that had escaped from sub/ by "../" would show up here as a third entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.Dir()), {}), 2) << "only bin/ and sub/";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), {}), 0);
    // Single dots are allowed; only two in a row are refused.
    EXPECT_NE(MakeTempFileName(sub.c_str(), "p.x", ".tmp", sizeof buffer, buffer), nullptr);
}

TEST(SysTemp, RealCountersChange) {
    EXPECT_NE(SysThreadId(), 0u);
    uint32_t t0 = SysTickCount();
    SleepMilliseconds(5);
    // The unsigned difference stays right when the 32-bit counter wraps: from 0xFFFFFFFE to 3 it
    // is 5.
    EXPECT_GE(SysTickCount() - t0, 5u);
}

// ---- Program file ----

TEST(SysModule, RealExecutable) {
    char expected[kSysPathSize];
    // readlink adds no NUL, so one byte is kept free and the terminator is set by hand below.
    ssize_t n = ::readlink("/proc/self/exe", expected, sizeof expected - 1);
    ASSERT_GT(n, 0);
    expected[n] = '\0';
    EXPECT_EQ(GetModulePathString(), expected);
    char buffer[kSysPathSize];
    EXPECT_STREQ(GetModulePath(sizeof buffer, buffer), expected);
    // n bytes hold the path but not its NUL, so the call fails.
    EXPECT_EQ(GetModulePath(static_cast<std::size_t>(n), buffer), nullptr);
}

// A program file replaced since the start (an upgrade, a rebuild) keeps its
// own path, so a second instance starts from it; a file truly named so stays.
TEST(SysModule, AReplacedProgramFileKeepsItsPath) {
    SysTestEnv env;
    // This file really exists under a name that ends like the mark Linux puts on the link of a
    // removed program, so the ending is part of its name and must stay.
    const std::string real = env.Dir() + "odd (deleted)";
    std::FILE* f = std::fopen(real.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The mark is dropped only if no file has the full name: "kestrova (deleted)" is not there and
    // loses it, "odd (deleted)" is there and keeps it. The mark alone stays, as no path would be
    // left.
    const struct {
        std::string link, path;
    } cases[] = {
        {env.Dir() + "kestrova (deleted)", env.Dir() + "kestrova"},
        {real, real},
        {env.Dir() + "kestrova", env.Dir() + "kestrova"},
        {" (deleted)", " (deleted)"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutDeletedMark(c.link), c.path) << c.link;
    std::remove(real.c_str());
}

TEST(SysModule, DirAndBaseNameNeedTheApplication) {
    SysTestEnv env;
    // GetModulePathString can fall back on the running executable, but the directory and base name
    // are given only once hooks are installed.
    EXPECT_EQ(GetModuleDirString(), "");
    EXPECT_EQ(GetModuleBaseNameString(), "");
    char buffer[64];
    EXPECT_EQ(GetModuleDir(sizeof buffer, buffer), nullptr);
    AppHooks hooks = env.MakeHooks();
    hooks.modulePath = "/opt/kt/bin/KT.EXE";
    InstallAppHooks(hooks);
    // The installed modulePath takes the place of the real executable, and the file it names need
    // not exist.
    EXPECT_EQ(GetModulePathString(), "/opt/kt/bin/KT.EXE");
    EXPECT_EQ(GetModuleDirString(), "/opt/kt/bin/");
    EXPECT_EQ(GetModuleBaseNameString(), "KT");
    EXPECT_STREQ(GetModuleDir(sizeof buffer, buffer), "/opt/kt/bin/");
    EXPECT_STREQ(GetModuleBaseName(sizeof buffer, buffer), "KT");
    // "/opt/kt/bin/" and its NUL need 13 bytes.
    EXPECT_EQ(GetModuleDir(12, buffer), nullptr);
    EXPECT_NE(GetModuleDir(13, buffer), nullptr);
    // "KT" and its NUL need 3 bytes.
    EXPECT_EQ(GetModuleBaseName(2, buffer), nullptr);
}

// ---- File tests ----

TEST(SysFile, Tests) {
    SysTestEnv env;
    std::string file = env.Dir() + "f.bin";
    SysTestEnv::WriteFile(file, "12345");
    EXPECT_TRUE(IsFile(file));
    EXPECT_FALSE(IsFile(env.Dir()));
    EXPECT_FALSE(IsFile(env.Dir() + "none"));
    EXPECT_FALSE(IsFile(""));
    EXPECT_EQ(GetFileLength(file), 5);
    // Directories and missing files give 0, the same as an empty file, so a length of 0 alone
    // doesn't tell whether the file exists.
    EXPECT_EQ(GetFileLength(env.Dir()), 0);
    EXPECT_EQ(GetFileLength(env.Dir() + "none"), 0);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The time is in whole seconds since the epoch, as in st_mtime; 0 stands for no regular file.
    EXPECT_EQ(GetFileModTime(file), static_cast<int64_t>(st.st_mtime));
    EXPECT_GT(GetFileModTime(file), 0);
    EXPECT_EQ(GetFileModTime(env.Dir()), 0);
    EXPECT_TRUE(RemoveFile(file));
    EXPECT_FALSE(IsFile(file));
    EXPECT_FALSE(RemoveFile(file));
}

TEST(SysFile, IsDirectory) {
    SysTestEnv env;
    std::string dir = env.Dir() + "d";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    EXPECT_TRUE(IsDirectory(dir));
    // One trailing slash of either kind is ignored, also a backslash, which POSIX would otherwise
    // take as part of the name.
    EXPECT_TRUE(IsDirectory(dir + "/"));
    EXPECT_TRUE(IsDirectory(dir + "\\"));
    EXPECT_FALSE(IsDirectory(dir + "//x"));
    EXPECT_FALSE(IsDirectory(""));
    // The root consists of nothing but its slash, so ignoring trailing slashes must not empty it.
    EXPECT_TRUE(IsDirectory("/"));
    SysTestEnv::WriteFile(dir + "/f", "");
    EXPECT_FALSE(IsDirectory(dir + "/f"));
    EXPECT_FALSE(IsDirectory(dir + "/none"));
}

TEST(SysFile, RenameReplaces) {
    SysTestEnv env;
    std::string a = env.Dir() + "a", b = env.Dir() + "b";
    SysTestEnv::WriteFile(a, "new");
    SysTestEnv::WriteFile(b, "old");
    EXPECT_TRUE(RenameFileReplacing(a, b));
    EXPECT_FALSE(IsFile(a));
    EXPECT_EQ(SysTestEnv::ReadFile(b), "new");
    SysTestEnv::WriteFile(a, "again");
    EXPECT_TRUE(RenameFileReplacing(a, env.Dir() + "c"));
    EXPECT_EQ(SysTestEnv::ReadFile(env.Dir() + "c"), "again");
}

TEST(SysFile, FailedRenameKeepsTheTarget) {
    SysTestEnv env;
    std::string b = env.Dir() + "b";
    SysTestEnv::WriteFile(b, "keep me");
    // The target must not be removed ahead of the rename, or a missing source would cost the old
    // content.
    EXPECT_FALSE(RenameFileReplacing(env.Dir() + "missing", b));
    EXPECT_EQ(SysTestEnv::ReadFile(b), "keep me");
    // A directory in the way is not removed either.
    std::string d = env.Dir() + "d";
    ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
    SysTestEnv::WriteFile(d + "/inside", "x");
    SysTestEnv::WriteFile(env.Dir() + "a", "a");
    // A file can't take the place of a directory. Both sides have to survive the failure, the
    // source included.
    EXPECT_FALSE(RenameFileReplacing(env.Dir() + "a", d));
    EXPECT_TRUE(IsFile(d + "/inside"));
    EXPECT_TRUE(IsFile(env.Dir() + "a"));
    EXPECT_FALSE(RenameFileReplacing("", b));
}

TEST(SysFile, ARenameOverAFileKeepsItsModeAndANewNameKeepsTheFilesOwn) {
    SysTestEnv env;
    // If a file is replaced, the result keeps the mode of that file; with a new name it keeps the
    // mode of the source. Each row uses two different modes, or has no target, so the origin of
    // the result is clear.
    const struct {
        const char* what;
        int targetMode;  // -1: no file there
        mode_t sourceMode;
        mode_t expected;
    } cases[] = {
        {"over a private file", 0600, 0644, 0600},
        {"over a shared file", 0644, 0600, 0644},
        {"over an executable", 0750, 0644, 0750},
        {"to a new name", -1, 0640, 0640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = env.Dir() + "new", target = env.Dir() + "target";
        ::unlink(target.c_str());
        SysTestEnv::WriteFile(source, "new");
        // The mode is set explicitly because that of a newly written file depends on the umask.
        ASSERT_EQ(::chmod(source.c_str(), c.sourceMode), 0);
        if (c.targetMode >= 0) {
            SysTestEnv::WriteFile(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), mode_t(c.targetMode)), 0);
        }
        ASSERT_TRUE(RenameFileReplacing(source, target));
        struct stat st;
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mask 07777 takes in the set-user-id, set-group-id and sticky bits, so a stray one
        // would show as well.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(SysTestEnv::ReadFile(target), "new");
    }
}

TEST(SysFile, RenameAcrossFileSystems) {
    SysTestEnv env;
    // /dev/shm is a tmpfs of its own on most systems; skip when it isn't.
    struct stat here, there;
    // The two places must have different device numbers: rename can't cross file systems, and only
    // then does the call have to move the content another way.
    if (::stat(env.Dir().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // The process id keeps test runs at the same time from sharing a file in /dev/shm.
    std::string source = "/dev/shm/kt-sysutil-" + std::to_string(::getpid());
    SysTestEnv::WriteFile(source, "moved across");
    ::chmod(source.c_str(), 0640);
    std::string target = env.Dir() + "target";
    SysTestEnv::WriteFile(target, "old");
    ::chmod(target.c_str(), 0600);
    EXPECT_TRUE(RenameFileReplacing(source, target));
    EXPECT_FALSE(IsFile(source));
    EXPECT_EQ(SysTestEnv::ReadFile(target), "moved across");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replaced file's mode";
    // Nothing is left beside the target.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(env.Dir())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // bin/ and target
    ::unlink(source.c_str());
}

// ---- Identity ----

TEST(SysIdentity, GecosFirstField) {
    // The GECOS field of the user database is a comma-separated list with the full name first, so
    // everything from the first comma on is dropped.
    EXPECT_EQ(GecosOwnerName("Ada Lovelace,Room 1,555-1234,,"), "Ada Lovelace");
    EXPECT_EQ(GecosOwnerName("Ada Lovelace"), "Ada Lovelace");
    EXPECT_EQ(GecosOwnerName(",x"), "");
    EXPECT_EQ(GecosOwnerName(""), "");
    EXPECT_EQ(GecosOwnerName(nullptr), "");
}

TEST(SysIdentity, FromTheUserDatabase) {
    struct passwd* pw = ::getpwuid(::getuid());
    // A user id without an entry in the database is a valid state, and both names are then empty.
    if (!pw) {
        EXPECT_EQ(GetDefaultUserName(), "");
        EXPECT_EQ(GetRegisteredOwner(), "");
        return;
    }
    EXPECT_EQ(GetDefaultUserName(), pw->pw_name);
    EXPECT_EQ(GetRegisteredOwner(), GecosOwnerName(pw->pw_gecos));
    std::string login = pw->pw_name;
    std::vector<char> buffer(login.size() + 1);
    EXPECT_STREQ(QueryDefaultUserName(buffer.size(), buffer.data()), login.c_str());
    // The size has to include the NUL; with the bare length the call fails instead of cutting the
    // name.
    EXPECT_EQ(QueryDefaultUserName(login.size(), buffer.data()), nullptr);
    char owner[256];
    const char* o = QueryRegisteredOwner(sizeof owner, owner);
    if (GetRegisteredOwner().empty()) {
        // An unknown owner is an empty string in one form of the call and a null pointer in the
        // buffer form.
        EXPECT_EQ(o, nullptr);
    } else {
        EXPECT_STREQ(o, GetRegisteredOwner().c_str());
    }
}

// ---- Shell ----

struct SpawnRecorder {
    // One argument vector for each spawn, in the order of the calls.
    std::vector<std::vector<std::string>> calls;
    // What the spawn hook reports back, so a test can play a program that fails to start.
    bool result = true;
};

// Builds hooks that record programs instead of starting them. The recorder is held by reference
// and must be alive whenever spawn runs; mainWindow is copied.
AppHooks ShellHooks(const SysTestEnv& env, SpawnRecorder& rec, bool mainWindow) {
    AppHooks hooks = env.MakeHooks();
    hooks.hasMainWindow = [mainWindow] { return mainWindow; };
    hooks.spawn = [&rec](const std::vector<std::string>& argv) {
        rec.calls.push_back(argv);
        return rec.result;
    };
    return hooks;
}

TEST(SysShell, FalseWithoutMainWindow) {
    SysTestEnv env;
    // No hooks are installed yet. Afterwards they are, but without a main window, and both cases
    // must fail before spawn is reached.
    EXPECT_FALSE(ShellOpen("http://example.org/", ""));
    SpawnRecorder rec;
    InstallAppHooks(ShellHooks(env, rec, false));
    EXPECT_FALSE(ShellOpen("http://example.org/", ""));
    EXPECT_FALSE(ShellOpenFile("/tmp/x.txt"));
    EXPECT_TRUE(rec.calls.empty());
}

TEST(SysShell, HeadlessRunsXdgOpenWithAnArgumentVector) {
    SysTestEnv env;
    SpawnRecorder rec;
    InstallAppHooks(ShellHooks(env, rec, true));
    EXPECT_TRUE(ShellOpen("http://example.org/a b;$(rm -rf x)", ""));
    EXPECT_TRUE(ShellOpenFile("/tmp/x y.txt"));
    ASSERT_EQ(rec.calls.size(), 2u);
    // Spaces, ";" and "$(" stay inside a single argument, because the vector goes to the program
    // without a shell that would split or expand it.
    EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"xdg-open", "http://example.org/a b;$(rm -rf x)"}));
    EXPECT_EQ(rec.calls[1], (std::vector<std::string>{"xdg-open", "/tmp/x y.txt"}));
    rec.result = false;
    // The result of spawn is handed on to the caller.
    EXPECT_FALSE(ShellOpenFile("/tmp/x"));
}

TEST(SysShell, ProgramWithParameters) {
    SysTestEnv env;
    SpawnRecorder rec;
    InstallAppHooks(ShellHooks(env, rec, true));
    // With parameters the first argument is the program itself, and xdg-open is not used.
    EXPECT_TRUE(ShellOpen("/usr/bin/firefox", "http://example.org/"));
    // One pair of quotes around the whole parameter text is taken off, and the space within it
    // doesn't split the argument.
    EXPECT_TRUE(ShellOpen("/usr/bin/gimp", "\"/home/u/a picture.png\""));
    EXPECT_TRUE(ShellOpen("kestrova", "kest://nick@host:3010/join=x"));
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], (std::vector<std::string>{"/usr/bin/firefox", "http://example.org/"}));
    EXPECT_EQ(rec.calls[1], (std::vector<std::string>{"/usr/bin/gimp", "/home/u/a picture.png"}));
    EXPECT_EQ(rec.calls[2], (std::vector<std::string>{"kestrova", "kest://nick@host:3010/join=x"}));
}

TEST(SysShell, RefusesOptionsAndOddArguments) {
    SysTestEnv env;
    SpawnRecorder rec;
    InstallAppHooks(ShellHooks(env, rec, true));
    // A leading "-" would be read as an option by the started program, so it is refused in the
    // file and in the parameters.
    EXPECT_FALSE(ShellOpen("--help", ""));
    EXPECT_FALSE(ShellOpen("-x", ""));
    EXPECT_FALSE(ShellOpen("prog", "--exec=evil"));
    // The check comes after the quotes are taken off, so quoting doesn't hide the "-".
    EXPECT_FALSE(ShellOpen("prog", "\"-rf\""));
    EXPECT_FALSE(ShellOpen("", ""));
    // The length is given because the constructor would otherwise stop at the NUL. Program
    // arguments end at a NUL too, so the name would arrive as "a".
    EXPECT_FALSE(ShellOpen(std::string("a\0b", 3), ""));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(HeadlessShellArgv("-x", "").empty());
    // With a further quote inside, the outer ones are not a plain pair, and the text is passed on
    // unchanged.
    EXPECT_EQ(HeadlessShellArgv("p", "\"a\"b\""), (std::vector<std::string>{"p", "\"a\"b\""}));
}

TEST(SysShell, ApplicationHandlerTakesPrecedence) {
    SysTestEnv env;
    SpawnRecorder rec;
    AppHooks hooks = ShellHooks(env, rec, true);
    std::string seenFile, seenParams;
    hooks.shellOpen = [&](const std::string& file, const std::string& params) {
        seenFile = file;
        seenParams = params;
        return true;
    };
    InstallAppHooks(hooks);
    // The application's handler comes before the checks on arguments, so it even gets a name that
    // the headless way would refuse, and spawn is not called.
    EXPECT_TRUE(ShellOpen("-odd but the app decides", "p"));
    EXPECT_EQ(seenFile, "-odd but the app decides");
    EXPECT_EQ(seenParams, "p");
    EXPECT_TRUE(rec.calls.empty());
}

TEST(SysShell, SpawnDetachedRunsAProgram) {
    SysTestEnv env;
    std::string marker = env.Dir() + "ran";
    ASSERT_TRUE(SpawnDetached({"touch", marker}));
    // The program runs on its own and is not waited for, so its file is polled for, up to 200
    // times 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && !IsFile(marker); ++i) SleepMilliseconds(10);
    EXPECT_TRUE(IsFile(marker));
    // A program that can't be started is reported to the caller, although it would have run
    // detached.
    EXPECT_FALSE(SpawnDetached({"kt-no-such-program-anywhere"}));
    EXPECT_FALSE(SpawnDetached({}));
}

TEST(SysShell, FindAssociatedProgram) {
    SysTestEnv env;
    std::string doc = env.Dir() + "doc.txt";
    SysTestEnv::WriteFile(doc, "x");
    AppHooks hooks = env.MakeHooks();
    hooks.findProgram = [](const std::string& d) {
        // The length test keeps d.size() - 4 from wrapping below zero on short names.
        return d.size() > 4 && d.compare(d.size() - 4, 4, ".txt") == 0 ? std::string("/usr/bin/editor")
                                                                        : std::string();
    };
    InstallAppHooks(hooks);
    std::string program = "stale";
    EXPECT_TRUE(FindAssociatedProgramString(doc, program));
    EXPECT_EQ(program, "/usr/bin/editor");
    EXPECT_FALSE(FindAssociatedProgramString(env.Dir() + "x.bin", program));
    // The earlier result is cleared on failure, so a caller can't go on with the program of
    // another document.
    EXPECT_EQ(program, "");
    char buffer[9];
    EXPECT_TRUE(FindAssociatedProgram(doc, sizeof buffer, buffer));
    // This call cuts and still returns true, unlike GetModuleDir, which returns null when the
    // buffer is too small.
    EXPECT_STREQ(buffer, "/usr/bin");  // cut at size - 1
    std::strcpy(buffer, "old");
    EXPECT_FALSE(FindAssociatedProgram(env.Dir() + "x.bin", sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "");
}

TEST(SysShell, FindAssociatedProgramDefault) {
    SysTestEnv env;
    std::string bin = env.Dir() + "bin";
    std::string fake = bin + "/xdg-open";
    SysTestEnv::WriteFile(fake, "#!/bin/sh\n");
    ::chmod(fake.c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    std::string saved = oldPath ? oldPath : "";
    ::setenv("PATH", ("relative:" + bin).c_str(), 1);
    std::string doc = env.Dir() + "doc.txt";
    SysTestEnv::WriteFile(doc, "x");
    std::string program;
    // Without a findProgram hook the answer is the xdg-open found along PATH. The search must get
    // past the entry "relative" to reach the made-up one in bin/.
    EXPECT_TRUE(FindAssociatedProgramString(doc, program));
    EXPECT_EQ(program, fake);
    EXPECT_FALSE(FindAssociatedProgramString(env.Dir() + "missing.txt", program));
    EXPECT_FALSE(FindAssociatedProgramString("", program));
    ::setenv("PATH", env.Dir().c_str(), 1);
    // This directory has xdg-open only one level down in bin/, which a PATH search doesn't enter.
    EXPECT_FALSE(FindAssociatedProgramString(doc, program));
    ::setenv("PATH", saved.c_str(), 1);
}

TEST(SysShell, ExtractFileIcon) {
    SysTestEnv env;
    EXPECT_EQ(ExtractFileIcon("/usr/bin/x", 0), nullptr);
    // Only the address serves as a handle. Being static, the variable can be used in the lambda
    // without a capture.
    static int icon;
    AppHooks hooks = env.MakeHooks();
    hooks.extractIcon = [](const std::string& file, int index) -> IconHandle {
        return (file == "/usr/bin/x" && index == 0) ? &icon : nullptr;
    };
    InstallAppHooks(hooks);
    EXPECT_EQ(ExtractFileIcon("/usr/bin/x", 0), &icon);
    EXPECT_EQ(ExtractFileIcon("/usr/bin/x", 1), nullptr);
    EXPECT_EQ(ExtractFileIcon("", 0), nullptr);
}

// ---- Memory ----

TEST(SysMemory, DuplicateGlobal) {
    EXPECT_EQ(DuplicateGlobal(nullptr), nullptr);
    GlobalBlock block = {std::byte{1}, std::byte{2}, std::byte{0xFF}};
    auto copy = DuplicateGlobal(&block);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*copy, block);
    // Equal content at another address shows that the bytes were copied, not shared.
    EXPECT_NE(copy->data(), block.data());
    GlobalBlock empty;
    auto emptyCopy = DuplicateGlobal(&empty);
    // Null is returned for a null block only; an empty block gives an empty copy.
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_TRUE(emptyCopy->empty());
}

TEST(SysMemory, SleepBlocks) {
    auto start = std::chrono::steady_clock::now();
    SleepMilliseconds(20);
    // Only the lower bound is checked, since a busy system may wake the thread later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

// ---- Hooks ----

TEST(SysHooks, InstallAndRemove) {
    SysTestEnv env;
    // This relies on the environments of earlier tests having removed their hooks on destruction.
    EXPECT_FALSE(AppObjectExists());
    EXPECT_FALSE(AppMainWindowExists());
    EXPECT_EQ(GetAppName(), "");
    env.Install();
    EXPECT_TRUE(AppObjectExists());
    EXPECT_FALSE(AppMainWindowExists());  // no hasMainWindow
    EXPECT_EQ(GetAppName(), "KT");
    // Hooks fetched before the removal stay usable, so a caller that is still working with them is
    // not disturbed.
    auto held = GetAppHooks();
    RemoveAppHooks();
    EXPECT_FALSE(AppObjectExists());
    EXPECT_EQ(held->applicationName, "KT");  // still valid while held
}

}  // namespace

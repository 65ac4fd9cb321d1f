/*
 * Starts the application over a profile in a temporary folder and checks what it reads, what it
 * does with its command line, and what it writes back. Most tests write a profile, call Start,
 * look at the link, colours, fonts and file types, then save and load the file again from disk.
 * Recording parts stand in for the main window and note connects, imports, mails and opened pages,
 * while a message log collects the texts shown. Fonts, chat colours and the hooks are global to
 * the process, so some tests remember or put back the earlier values.
 */
#include "app/ktapp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEventLoop>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <filesystem>

#include "app/base/chatcolors.h"
#include "app/ktaboutdlg.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "gr/inc/gconfig.h"
#include "platform/session/sessionend.h"
#include "tests/app/app_environment.h"

namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// Holds one application at a time with its folder and logs. Members are destroyed in reverse
// order, so the application goes first, while the log its parts were given and the folder still
// exist.
class AppTest : public ::testing::Test {
protected:
    std::string ProfilePath() const { return dir / "kestrova.ini"; }

    // A new application over the test's profile, started with `commandLine`.
    CKTApp& Start(const std::string& commandLine = {}) {
        log = ktest::PartsLog();
        messages = ktest::MessageLog();
        // The old application is destroyed before the new one is constructed. Assigning alone
        // would build the second while the first was still alive, and the application is reachable
        // through a global pointer.
        app.reset();
        app = std::make_unique<CKTApp>(std::make_unique<ktest::RecordingParts>(log));
        app->SetProfilePath(ProfilePath());
        // Has to come before InitInstance, since a bad link is already reported during the start.
        ktest::AnswerMessages(messages);
        EXPECT_TRUE(app->InitInstance(commandLine));
        return *app;
    }
    pClient& Client() { return *app->GetParts().GetClient(); }
    // Loads a fresh copy from disk, so checks see what was really written and not the
    // application's memory.
    IniProfile Saved() {
        IniProfile p(ProfilePath());
        p.Load();
        return p;
    }

    ktest::TempDir dir;
    ktest::PartsLog log;
    ktest::MessageLog messages;
    std::unique_ptr<CKTApp> app;
};

TEST_F(AppTest, SettingsWrittenOnCloseReadBackEqual) {
    std::string files = dir / "files", ads = dir / "ads";
    // The folders must exist: a directory that is missing is replaced by the module's own when the
    // profile is read.
    std::filesystem::create_directory(files);
    std::filesystem::create_directory(ads);
    WriteFile(ProfilePath(),
              "[INI Version]\nNumber=4\n"
              "[Recent File List]\nFile1=/tmp/board.bmp\n"
              "[Configuration]\nServer=chat.example\nPort=4000\nUseProxy=1\nProxyServer=gate\nProxyPort=8080\n"
              "NickName=ann\nRealName=Ann Example\nEmail=ann@example\nTimeout=30\n"
              "Receive File Directory=" + files + "\nReceive Advertisement Directory=" + ads +
              "\nUpdate Advertisement Time=90\nWWW Browser=viewer\n"
              "Ask clear image=0\nAsk receive image=0\nAsk exit program=0\nAsk launch URL on join=1\n"
              "[Colors]\nChannel User=00112233\nOut Messages=000000ff\nIn Messages=0000ff00\n"
              "Private Out Messages=00ff0000\nPrivate In Messages=00123456\nURL=00654321 3\n"
              "[Fonts]\nFacename 0=Face Zero\n"
              "[File Types]\nText/Plain=editor;*.txt\nModel/Mesh=meshview;*.msh;*.obj\n");
    // The link wins over the profile for host, port and user; what it does not name, such as the
    // real name and the proxy, still comes from the profile.
    CKTApp& a = Start("kest://linkuser@linkhost:4444/join=lobby");
    // One connect, with false: the link is complete, so the Connect dialog is not asked for.
    EXPECT_EQ(log.connects, std::vector<bool>{false});
    EXPECT_EQ(log.afterCreate, 1);
    EXPECT_EQ(a.GetLink().serverHost, "linkhost");
    EXPECT_EQ(a.GetLink().serverPort, 4444);
    EXPECT_EQ(a.GetLink().channel, "lobby");
    EXPECT_EQ(Client().GetNick(), "linkuser");
    EXPECT_EQ(Client().GetRealName(), "Ann Example");
    EXPECT_TRUE(Client().GetUseProxy());
    EXPECT_EQ(Client().GetProxy().GetHost(), "gate");
    // The profile counts in seconds and the application in milliseconds, so 30 becomes 30000 here
    // and 90 becomes 90000 for the advertisement period.
    EXPECT_EQ(a.GetLink().timeout, 30000);
    EXPECT_EQ(a.GetReceiveFileDirectory(), files);
    EXPECT_EQ(a.GetReceiveAdvDirectory(), ads);
    EXPECT_EQ(a.GetAdvPeriod(), 90000);
    EXPECT_EQ(a.GetBrowser(), "viewer");
    // The three flags joined by OR are 0 only if each of them is 0.
    EXPECT_EQ(a.GetAskClear() | a.GetAskReceive() | a.GetAskExit(), 0u);
    EXPECT_EQ(a.GetAskLaunch(), 1u);
    EXPECT_EQ(pClient::GetDefaultColor().GetColorRef(), 0x112233u);
    // The URL entry holds two values, a hexadecimal colour and a style number: "00654321 3" gives
    // 0x654321 and 3.
    EXPECT_EQ(GetChatColors().url, 0x654321u);
    EXPECT_EQ(GetChatColors().urlStyle, 3);
    EXPECT_EQ(gConfig::Instance().GetFontName(0), "Face Zero");
    // Types are looked up without regard to case here: the profile wrote Text/Plain.
    EXPECT_EQ(a.GetAssocTable().LookupByType("text", "plain")->GetApplication(), "editor");
    EXPECT_EQ(a.GetAssocTable().LookupByType("Model", "Mesh")->GetIcon(), 524);
    EXPECT_TRUE(messages.texts.empty());

    // Changed after loading, so that the saved value can only come from the running application
    // and not from the old file.
    a.SetAskExit(1);
    a.SaveSettings();
    std::string first = ReadFile(ProfilePath());
    IniProfile saved = Saved();
    // The application does not read this section into its settings, yet saving has to leave it in
    // the file.
    EXPECT_EQ(saved.GetString("Recent File List", "File1"), "/tmp/board.bmp");
    EXPECT_EQ(saved.GetString("Configuration", "Server"), "linkhost");
    EXPECT_EQ(saved.GetInt("Configuration", "Port", 0), 4444);
    EXPECT_EQ(saved.GetString("Configuration", "NickName"), "linkuser");
    // Written back in seconds: 30000 becomes 30.
    EXPECT_EQ(saved.GetInt("Configuration", "Timeout", 0), 30);
    EXPECT_EQ(saved.GetInt("Configuration", "Update Advertisement Time", 0), 90);
    EXPECT_EQ(saved.GetInt("Configuration", "Ask exit program", 0), 1);
    EXPECT_EQ(saved.GetString("Colors", "URL"), "00654321 3");
    // The profile never named this type. The built-in associations are written out together with
    // those that were read.
    EXPECT_EQ(saved.GetString("File Types", "Application/Microsoft Word"), "winword;*.doc;*.rtf");
    EXPECT_EQ(saved.GetString("File Types", "Model/Mesh"), "meshview;*.msh;*.obj");

    // A second start reads what the first wrote and writes the same again.
    CKTApp& b = Start();
    // No link this time, so host and user come from the profile, where the first run stored the
    // values of its link.
    EXPECT_EQ(b.GetLink().serverHost, "linkhost");
    EXPECT_EQ(b.GetLink().user, "linkuser");
    EXPECT_EQ(b.GetAskExit(), 1u);
    // 21 built-in types plus Model/Mesh. Text/Plain replaces a built-in entry and adds none.
    EXPECT_EQ(b.GetAssocTable().GetCount(), 22);
    b.SaveSettings();
    // Byte for byte the same, so saving without a change neither reorders nor reformats the file.
    EXPECT_EQ(ReadFile(ProfilePath()), first);
}

TEST_F(AppTest, OldLayoutIsReadByItsNamesAndRewrittenCurrent) {
    std::string files = dir / "old-files";
    std::filesystem::create_directory(files);
    // Without a version number and with the old section names, the old names take precedence: the
    // timeout comes from Settings, already in milliseconds, and 99 is passed over. The nick is
    // still read from Configuration.
    WriteFile(ProfilePath(),
              "[Settings]\nTimeOut=15000\nAdvertisement change=0\n"
              "[Path]\nFiles=" + files + "\nAdvertisments=/no/such/dir\n"
              "[Programs]\nURL Browser=oldviewer\n"
              "[Configuration]\nTimeout=99\nWWW Browser=ignored\nNickName=old\n"
              "[Fonts]\nFacename 0=Not Read\n"
              "[Audio]\nDevice=1\n[Recent File List]\nFile1=x\n[File Types]\nText/Plain=notepad\n");
    // The font table outlives a single test, so the name is taken before the start instead of
    // assuming a default.
    std::string font0 = gConfig::Instance().GetFontName(0);
    CKTApp& a = Start();
    EXPECT_EQ(a.GetLink().timeout, 15000);
    // The 0 in the profile is no usable period; one minute is used instead.
    EXPECT_EQ(a.GetAdvPeriod(), 60000);
    EXPECT_EQ(a.GetReceiveFileDirectory(), files);
    // The named directory does not exist, so the module's own directory takes its place.
    EXPECT_EQ(a.GetReceiveAdvDirectory(), GetModuleDirString());
    EXPECT_EQ(a.GetBrowser(), "oldviewer");
    EXPECT_EQ(a.GetLink().user, "old");
    EXPECT_EQ(gConfig::Instance().GetFontName(0), font0);

    a.SaveSettings();
    IniProfile saved = Saved();
    EXPECT_EQ(saved.GetInt("INI Version", "Number", 0), 4);
    // Sections of the old layout must be gone after saving, or the next start would find both
    // layouts in one file.
    for (const char* gone : {"Settings", "Path", "Programs", "Audio"}) EXPECT_FALSE(saved.HasSection(gone)) << gone;
    EXPECT_TRUE(saved.HasSection("Recent File List"));
    // The old 15000 milliseconds are stored as 15, the unit that the current layout uses.
    EXPECT_EQ(saved.GetInt("Configuration", "Timeout", 0), 15);
    EXPECT_EQ(saved.GetInt("Configuration", "Update Advertisement Time", 0), 60);
    EXPECT_EQ(saved.GetString("Configuration", "WWW Browser"), "oldviewer");
    EXPECT_EQ(saved.GetString("File Types", "Text/Plain"), "notepad");
}

TEST_F(AppTest, DefaultsAndPlaceholders) {
    // Keys that are present but empty, a missing directory and a negative period each have to end
    // in a default.
    WriteFile(ProfilePath(),
              "[INI Version]\nNumber=4\n[Configuration]\nNickName=\nRealName=\nWWW Browser=\n"
              "Receive File Directory=/no/such/dir\nUpdate Advertisement Time=-5\n");
    CKTApp& a = Start();
    const ConnectLink& l = a.GetLink();
    EXPECT_EQ(l.serverHost, "localhost");
    EXPECT_EQ(l.serverPort, 3010);
    EXPECT_EQ(l.useProxy, 0);
    EXPECT_EQ(l.proxyHost, "proxy");
    EXPECT_EQ(l.proxyPort, 3128);
    EXPECT_EQ(l.timeout, 20000);
    // The placeholder's wording is compared exactly as the application spells it, so a change to
    // that text has to be made here too.
    EXPECT_EQ(l.user, "Type you nick name here");
    EXPECT_EQ(l.realName, "Type you real name here");
    EXPECT_EQ(a.GetBrowser(), "Netscape");
    EXPECT_EQ(a.GetReceiveFileDirectory(), GetModuleDirString());
    EXPECT_EQ(a.GetAdvPeriod(), 60000);
    EXPECT_EQ(a.GetAskClear(), 1u);
    EXPECT_EQ(a.GetAskReceive(), 1u);
    EXPECT_EQ(a.GetAskExit(), 1u);
    EXPECT_EQ(a.GetAskLaunch(), 0u);
    // No link: the Connect dialog.
    EXPECT_EQ(log.connects, std::vector<bool>{true});

    // Having no profile differs from having an empty nick: now the system's logon name is used,
    // and the placeholder only if that is empty too.
    std::filesystem::remove(ProfilePath());
    CKTApp& b = Start();
    std::string logon = GetDefaultUserName();
    EXPECT_EQ(b.GetLink().user, logon.empty() ? "Type you nick name here" : logon);
}

TEST_F(AppTest, BrokenHugeAndMissingProfilesStartCleanly) {
    // The port comes before the filler, which grows past 3 MiB, so the case shows that a large
    // file is still read.
    std::string huge = "[Configuration]\nPort=4321\n[Filler]\n";
    while (huge.size() < (3u << 20)) huge += "key" + std::to_string(huge.size()) + "=" + std::string(200, 'v') + "\n";
    // In the broken case the unclosed section and the stray "=3" yield no port; the later
    // "Port=99x" is read up to its first non-digit, giving 99. The binary case is 5000 zero bytes,
    // which is not an empty string, so a file is written.
    struct Case {
        const char* name;
        std::string text;  // empty: no file
        int port;
    } cases[] = {
        {"missing", "", 3010},
        {"broken", "\x01\x02garbage\n[Configuration\nPort\n=3\n[Configuration]\nPort=99x\n\xff\xfe\n", 99},
        {"binary", std::string(5000, '\0'), 3010},
        {"huge", huge, 4321},
    };
    for (const Case& c : cases) {
        // The previous round saved a profile, and the missing case needs it gone.
        std::filesystem::remove(ProfilePath());
        if (!c.text.empty()) WriteFile(ProfilePath(), c.text);
        CKTApp& a = Start();
        EXPECT_EQ(a.GetLink().serverPort, c.port) << c.name;
        EXPECT_EQ(a.GetAssocTable().GetCount(), 21) << c.name;
        a.SaveSettings();
        // Saving over a damaged file must produce one that reads back the same port.
        EXPECT_EQ(Saved().GetInt("Configuration", "Port", 0), c.port) << c.name;
    }
}

// Reports failure and touches neither file, like a rename refused by the file system.
bool FailingRename(const std::string&, const std::string&) { return false; }

TEST_F(AppTest, AnInterruptedWriteKeepsTheOldProfile) {
    WriteFile(ProfilePath(), "[INI Version]\nNumber=4\n[Configuration]\nServer=old.example\n");
    CKTApp& a = Start("kest://u@new.example:1/");
    // The rename function is shared by profiles in this process, so it is put back right after the
    // save; otherwise later saves would fail as well.
    IniProfile::SetRenameFunction(&FailingRename);
    a.SaveSettings();
    IniProfile::SetRenameFunction(nullptr);
    EXPECT_EQ(ReadFile(ProfilePath()), "[INI Version]\nNumber=4\n[Configuration]\nServer=old.example\n");
    // One entry in the folder means that only the profile is there: the new text written before
    // the failed rename has been removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

TEST_F(AppTest, ColoursFollowTheSystemTextColour) {
    const uint32_t sys = CKTApp::SystemTextColor();
    // Tries the forms of a colour: ffffffff for the system's text colour, short hexadecimal, text
    // that is no number, a 0x prefix, and a URL colour without a style. "Private In Messages" is
    // left out to show its default.
    WriteFile(ProfilePath(),
              "[Colors]\nChannel User=ffffffff\nOut Messages=ff\nIn Messages=zz\nPrivate Out Messages=0x123\n"
              "URL=a40000\n");
    Start();
    // The system colour may have bits above the three colour bytes, and these are masked off for
    // comparison with a plain colour.
    EXPECT_EQ(pClient::GetDefaultColor().GetColorRef(), sys & 0xffffff);
    ChatColors& c = GetChatColors();
    EXPECT_EQ(c.ownPublic, 0xffu);
    EXPECT_EQ(c.othersPublic, sys);  // did not parse: kept
    EXPECT_EQ(c.ownPrivate, 0x123u);
    EXPECT_EQ(c.othersPrivate, 0xA4u);
    EXPECT_EQ(c.url, 0xA40000u);
    // No style followed the colour, so the default style stays.
    EXPECT_EQ(c.urlStyle, 4);

    // A colour equal to the system's is saved as ffffffff below, not as its present value, so it
    // goes on following the system after the next start.
    c.ownPublic = sys;
    c.urlStyle = 1;
    app->SaveSettings();
    IniProfile saved = Saved();
    EXPECT_EQ(saved.GetString("Colors", "Channel User"), "ffffffff");
    EXPECT_EQ(saved.GetString("Colors", "Out Messages"), "ffffffff");
    EXPECT_EQ(saved.GetString("Colors", "Private Out Messages"), "00000123");
    EXPECT_EQ(saved.GetString("Colors", "URL"), "00a40000 1");
}

TEST_F(AppTest, FontsStopAtTheFirstGap) {
    gConfig& config = gConfig::Instance();
    // The count and the second name are read before the start, because the configuration is shared
    // and an earlier test may have changed it.
    int count = config.GetFontCount();
    std::string font1 = config.GetFontName(1);
    // Name 0 has 40 characters and name 1 is missing. Reading stops at the gap, so "Two" is not
    // taken, and name 0 is cut to 31 characters.
    WriteFile(ProfilePath(),
              "[INI Version]\nNumber=4\n[Fonts]\nFacename 0=" + std::string(40, 'F') + "\nFacename 2=Two\n");
    Start();
    EXPECT_EQ(config.GetFontName(0), std::string(31, 'F'));
    EXPECT_EQ(config.GetFontName(1), font1);
    EXPECT_EQ(config.GetFontCount(), count);
    EXPECT_EQ(config.GetFontIndex(), 0);
    app->SaveSettings();
    EXPECT_EQ(Saved().GetString("Fonts", "Facename 0"), std::string(31, 'F'));
    // One key is written for each font in the table, including those the profile did not name.
    EXPECT_EQ(Saved().GetKeys("Fonts").size(), static_cast<size_t>(count));
}

TEST_F(AppTest, FileTypesFromTheProfile) {
    // Each value mixes an application and patterns in differing order and with differing
    // separators. Parts with a pattern become extensions, and of several others the last one
    // counts: the quoted "first" gives way to second, and /opt/a to b/run.
    WriteFile(ProfilePath(),
              "[File Types]\nText/Plain=notepad\nImage/Tiff=;*.tif\nVideo/Avi=\nCustom=*.cst,viewer\n"
              "Application/Tool=/opt/a,b/run\nAudio/Mix=\"first\"?second\t*.mx\n");
    Start();
    const KTCAssocTable& t = app->GetAssocTable();
    struct Case {
        const char* type;
        const char* subtype;
        const char* application;
        const char* extensions;
    } cases[] = {
        {"Text", "Plain", "notepad", ""},
        {"Image", "Tiff", "", "*.tif"},
        {"Video", "Avi", "mplayer", "*.avi"},  // empty value: the default stays
        {"Custom", "", "viewer", "*.cst"},
        {"Application", "Tool", "b/run", ""},  // a separator inside a path splits it
        {"Audio", "Mix", "second", "*.mx"},
    };
    for (const Case& c : cases) {
        const KTCFileAssoc* e = t.LookupByType(c.type, c.subtype);
        // Stops before the pointer is used if the type was not taken into the table.
        ASSERT_NE(e, nullptr) << c.type << "/" << c.subtype;
        EXPECT_EQ(e->GetApplication(), c.application) << c.type << "/" << c.subtype;
        EXPECT_EQ(e->GetExtensions(), c.extensions) << c.type << "/" << c.subtype;
    }
    app->SaveSettings();
    IniProfile saved = Saved();
    // A type without a subtype is written with a closing slash, and the application comes before
    // the patterns, whatever the order read. The key "Custom" without the slash must vanish, or
    // the type would be listed twice.
    EXPECT_EQ(saved.GetString("File Types", "Custom/"), "viewer;*.cst");
    // The leading semicolon marks an empty application, so the pattern is not mistaken for one
    // when read again.
    EXPECT_EQ(saved.GetString("File Types", "Image/Tiff"), ";*.tif");
    EXPECT_EQ(saved.GetString("File Types", "Text/Plain"), "notepad");
    EXPECT_FALSE(saved.HasKey("File Types", "Custom"));
}

TEST_F(AppTest, FileTypesPastTheKeyListLimitAreKept) {
    std::string text = "[File Types]\n";
    // The names alone take 10 * 12 + 90 * 13 = 1290 characters, well over the limit checked below.
    for (int i = 0; i < 100; ++i) text += "Kind/Number" + std::to_string(i) + "=tool" + std::to_string(i) + "\n";
    WriteFile(ProfilePath(), text);
    Start();
    const KTCAssocTable& t = app->GetAssocTable();
    // Only the first keys fit in 1023 characters of names.
    EXPECT_NE(t.LookupByType("Kind", "Number0"), nullptr);
    EXPECT_EQ(t.LookupByType("Kind", "Number99"), nullptr);
    app->SaveSettings();
    // The table never held this type, so saving must not treat its absence as a deletion and drop
    // the user's entry.
    EXPECT_EQ(Saved().GetString("File Types", "Kind/Number99"), "tool99");
    EXPECT_EQ(Saved().GetString("File Types", "Kind/Number0"), "tool0");
}

TEST_F(AppTest, CommandLineLinks) {
    std::string linkFile = dir / "link.txt", emptyFile = dir / "empty.txt";
    // Only the first line is taken as the link.
    WriteFile(linkFile, "kest://filed@host:7/join=Room\nsecond line\n");
    WriteFile(emptyFile, "");
    const std::string invalid = LoadAppString(10118);
    // `connects` holds true when the Connect dialog is asked for and false when the link is used
    // directly. Text that is neither a link nor an existing file brings the message and then the
    // dialog; an empty file brings the dialog without a message.
    struct Case {
        std::string commandLine;
        std::vector<bool> connects;
        bool message;
        const char* nick;  // the client's afterwards
    } cases[] = {
        {"", {true}, false, "profile"},
        {"kest://ann@host:7/join=Room", {false}, false, "ann"},
        {linkFile, {false}, false, "filed"},
        {"kest://host:7/", {true}, false, "profile"},  // no user: the dialog
        {"http://www.example.com/", {true}, true, "profile"},
        {"just some words", {true}, true, "profile"},
        {emptyFile, {true}, false, "profile"},
        {dir / "no-such-file", {true}, true, "profile"},
    };
    for (const Case& c : cases) {
        // Puts the nick back to "profile" for each round, so a nick left by an earlier link cannot
        // pass for this round's result.
        WriteFile(ProfilePath(), "[Configuration]\nNickName=profile\n");
        Start(c.commandLine);
        EXPECT_EQ(log.connects, c.connects) << c.commandLine;
        EXPECT_EQ(messages.texts, c.message ? std::vector<std::string>{invalid} : std::vector<std::string>{})
            << c.commandLine;
        EXPECT_EQ(Client().GetNick(), c.nick) << c.commandLine;
    }
    // A file the user gave is never removed.
    EXPECT_TRUE(IsFile(linkFile));
}

TEST_F(AppTest, ASecondInstanceGetsItsLinkWithoutPasswordsInItsArguments) {
    std::string runtime = dir / "run";
    std::filesystem::create_directory(runtime);
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the text that getenv returned. Afterwards the pointer
    // serves only to tell whether the variable was set.
    std::string savedRuntime = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    Start();

    std::vector<std::vector<std::string>> spawned;
    // Starts from the hooks in place and replaces just the path and the spawn call, so the
    // application's other hooks keep working.
    AppHooks hooks = *GetAppHooks();
    hooks.modulePath = "/opt/kestrova/bin/kestrova";
    // Records the arguments and reports success without starting a process.
    hooks.spawn = [&spawned](const std::vector<std::string>& argv) {
        spawned.push_back(argv);
        return true;
    };
    InstallAppHooks(hooks);

    // With no password in it, the link itself can be the argument.
    ConnectLink open;
    open.user = "ann";
    open.serverHost = "h";
    open.channel = "Other";
    ASSERT_TRUE(CKTApp::StartInstance(open));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"/opt/kestrova/bin/kestrova", open.Build()}));

    // The same link with passwords has to travel by a file instead, since other users of the
    // machine can often see a process's arguments.
    ConnectLink secret = open;
    secret.serverPassword = "server-secret";
    secret.channelPassword = "room-secret";
    ASSERT_TRUE(CKTApp::StartInstance(secret));
    ASSERT_EQ(spawned.size(), 2u);
    ASSERT_EQ(spawned[1].size(), 2u);
    // Both passwords contain "secret", so one search covers them; the path in the argument does
    // not.
    for (const std::string& arg : spawned[1]) EXPECT_EQ(arg.find("secret"), std::string::npos) << arg;
    const std::string file = spawned[1][1];
    // Finding the text at position 0 means that the path starts with the runtime folder and the
    // fixed file prefix.
    EXPECT_EQ(file.rfind(runtime + "/" + CKTApp::kLinkFilePrefix, 0), 0u) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits. What remains must let the owner read and write and give
    // nobody else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(file), secret.Build() + "\n");

    // The new instance reads it once.
    ASSERT_TRUE(app->OpenLink(file));
    EXPECT_EQ(app->GetLink().serverPassword, "server-secret");
    EXPECT_EQ(app->GetLink().channelPassword, "room-secret");
    // Gone after reading, in contrast to a link file named by the user, which CommandLineLinks
    // finds still in place.
    EXPECT_FALSE(IsFile(file));

    // A failed start leaves no file behind.
    hooks.spawn = [](const std::vector<std::string>&) { return false; };
    InstallAppHooks(hooks);
    EXPECT_FALSE(CKTApp::StartInstance(secret));
    EXPECT_TRUE(std::filesystem::is_empty(runtime));

    // A variable that was not set is removed again rather than set to an empty text, which other
    // code could tell apart.
    if (oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Runs the event loop until `done` holds or `ms` have passed. It does not say which of the two
// ended it, so the caller has to check the condition again.
void RunEventsUntil(const std::function<bool()>& done, int ms = 3000) {
    QEventLoop loop;
    QTimer poll, limit;
    // The condition is tested about every millisecond from inside the loop, so events go on being
    // handled between two tests.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, [&] { loop.quit(); });
    poll.start(1);
    limit.start(ms);
    loop.exec();
}

TEST_F(AppTest, IdlePassesRunFromTheEventLoop) {
    CKTApp& a = Start();
    // Starting alone runs no idle pass; that needs the event loop.
    EXPECT_EQ(a.GetIdlePassCount(), 0);
    RunEventsUntil([&] { return a.GetIdlePassCount() > 0; });
    EXPECT_GT(a.GetIdlePassCount(), 0);
    // Nothing to pump: the passes stop.
    long passes = a.GetIdlePassCount();
    // The condition never holds, so this simply lets the loop run for 50 ms.
    RunEventsUntil([] { return false; }, 50);
    // One more pass is allowed, as it may already have been due when the count was taken.
    EXPECT_LE(a.GetIdlePassCount(), passes + 1);
}

TEST_F(AppTest, CommandsAndTheAboutDialog) {
    CKTApp& a = Start();
    // The recording parts say at first that nothing can be drawn. The command is then disabled,
    // and calling it anyway must also be refused.
    EXPECT_FALSE(a.IsCommandEnabled(CKTApp::kImportCommand));
    EXPECT_FALSE(a.OnCommand(CKTApp::kImportCommand));
    log.canDraw = true;
    EXPECT_TRUE(a.OnCommand(CKTApp::kImportCommand));
    EXPECT_EQ(log.imports, 1);
    EXPECT_TRUE(a.IsCommandEnabled(CKTApp::kAboutCommand));
    // An id the application does not know counts as disabled.
    EXPECT_FALSE(a.IsCommandEnabled(1));

    // A failed ASSERT inside the lambda leaves only the lambda, so this flag shows that the checks
    // ran to their end.
    bool checked = false;
    // Queued before OnAppAbout, which blocks until the dialog is closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CKTAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "About");
        EXPECT_EQ(dialog->GetVersionLine()->objectName(), "1075");
        EXPECT_EQ(dialog->GetVersionLine()->text().toStdString(), "Version 2.6. (Build 42).");
        dialog->GetMailButton()->click();
        dialog->GetFormButton()->click();
        EXPECT_TRUE(dialog->isVisible());  // neither closes it
        checked = true;
        // The buttons are found by their ids as object names; "1" ends the dialog, and that same
        // number is what OnAppAbout returns.
        dialog->findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(a.OnAppAbout(), 1);
    EXPECT_TRUE(checked);
    // Comparing whole lists also shows that each button acted exactly once.
    EXPECT_EQ(log.mails, std::vector<std::string>{CKTApp::kReportAddress});
    EXPECT_EQ(log.urls, std::vector<std::string>{CKTApp::kReportForm});
}

TEST_F(AppTest, ThePlainWindowWritesTheSettingsWhenClosed) {
    // Built without recording parts, so the application makes its own window. Start always passes
    // recording parts, so its steps are repeated here by hand.
    app = std::make_unique<CKTApp>();
    app->SetProfilePath(ProfilePath());
    ktest::AnswerMessages(messages);
    ASSERT_TRUE(app->InitInstance("kest://ann@127.0.0.1:1/"));
    ASSERT_NE(app->GetMainFrame(), nullptr);
    EXPECT_EQ(app->GetMainFrame()->windowTitle(), "Kestrova");
    EXPECT_EQ(CKTApp::GetApp(), app.get());
    // Nothing here calls SaveSettings; closing the window alone must write the profile.
    app->GetMainFrame()->close();
    EXPECT_EQ(Saved().GetString("Configuration", "NickName"), "ann");
    app.reset();
    // Destroying the application also has to clear the global pointer, or later callers would
    // reach a dead object.
    EXPECT_EQ(CKTApp::GetApp(), nullptr);
    EXPECT_FALSE(AppObjectExists());
}

}  // namespace

// A message quotes names as the wire has them: "jos\xE9" showed as "jos"
// and a replacement mark.
TEST(AppMessages, TextIsOfTheWiresCodePage) {
    ktest::PartsLog log;
    CKTApp app(std::make_unique<ktest::RecordingParts>(log));
    QString shown;
    // The message box blocks its caller, so its text is read and the box closed from a timer
    // queued beforehand.
    QTimer::singleShot(0, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->text();
        box->done(QMessageBox::Ok);
    });
    ShowAppMessage("User jos\xE9 is here", MB_OK);
    // The single byte E9 of the wire's code page is é, which UTF-8 writes as the two bytes C3 A9.
    EXPECT_EQ(shown.toStdString(), "User jos\xC3\xA9 is here");
}

// A logout's signal ends the program with the settings written, as closing
// the window writes them; before, what the session changed was lost.
TEST_F(AppTest, TheSessionsEndWritesTheSettingsAndEndsTheLoop) {
    // Forked, so that the child writes the profile of this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The block runs in the child. SIGTERM's default action would kill it by signal, which does
    // not count as an exit with code 0, so the handler must turn it into a normal end of the loop.
    // _Exit skips destructors, so the child does not remove the folder that the parent reads next.
    EXPECT_EXIT(
        {
            Start("kest://endsession@linkhost:4444/join=lobby");
            plat::WatchSessionEnd([this] { app->EndSession(); });
            ::raise(SIGTERM);
            const int code = QApplication::exec();
            std::_Exit(code == 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
    // Read by the parent, whose own application was never started, so the nick can only have come
    // from the child's save.
    EXPECT_EQ(Saved().GetString("Configuration", "NickName"), "endsession");
}

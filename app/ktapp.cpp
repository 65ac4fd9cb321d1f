/*
 * Starts and ends the program, keeps its settings between runs and turns a command-line link into
 * a connection. The constructor sets default colours and installs the application hooks;
 * InitInstance creates the parts, loads the profile, connects and starts the pump driver that
 * calls OnIdle. SaveSettings writes the settings back, taking names and proxy from the client and
 * the rest from members and shared objects. StartInstance and ReadLinkFile are the two ends of a
 * handover: a link with a password travels in a private file whose path becomes the new instance's
 * argument.
 */
#include "app/ktapp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/base/chatcolors.h"
#include "app/base/wiretext.h"
#include "app/ktaboutdlg.h"
#include "foundation/apphooks.h"
#include "foundation/log.h"
#include "foundation/sysutil.h"
#include "gr/image/gfilter.h"
#include "gr/inc/gconfig.h"
#include "protocol/client/ppumpdriver.h"
#include "widgets/wgstyle.h"

namespace {

// Set by the constructor and cleared by the destructor. The hasMainWindow hook tests this pointer
// instead of capturing the object, so a call after its end finds null.
CKTApp* gApp = nullptr;

constexpr const char* kConfiguration = "Configuration";
constexpr const char* kColors = "Colors";
constexpr const char* kFonts = "Fonts";
constexpr const char* kFileTypes = "File Types";
// Each of these characters ends a token in a stored file-type value. A blank is not among them, so
// a program path with blanks stays whole.
constexpr const char* kFileTypeSeparators = ",;?\t\n\"";
constexpr int kInvalidLinkMessage = 10118;

// The sections of the older layouts, cleared before a current one is written.
constexpr const char* kOldSections[] = {"Configuration", "Settings", "Colors", "Fonts", "Programs", "Application",
                                        "Audio",         "Image",    "Text",   "Video", "Path"};

// A message's text is of the wire's code page, as every name it quotes is;
// a path of this system's goes in through `LocalToWire` first.
int QtMessage(const std::string& text, const std::string& caption, unsigned int style) {
    QMessageBox box;
    box.setWindowTitle(FromWire(caption));
    box.setText(FromWire(text));
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // Pairs Qt's button with the id the caller expects. The order within the list matters, because
    // the default button is given as an index into it.
    struct Button {
        QMessageBox::StandardButton button;
        int id;
    };
    std::vector<Button> buttons;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons) all |= b.button;
    box.setStandardButtons(all);
    // The default button is a zero-based index starting at bit 8: MB_DEFBUTTON2 is 0x100 and gives
    // 1, which is No in a Yes/No box. An index past the end falls back to the first button.
    std::size_t def = (style & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0].button);
    int pressed = box.exec();
    for (const Button& b : buttons)
        if (b.button == pressed) return b.id;
    // Closed without a button: the one Escape stands for.
    for (const Button& b : buttons)
        if (b.id == IDCANCEL || b.id == IDNO) return b.id;
    // Boxes with neither Cancel nor No report their first button, IDABORT or IDOK.
    return buttons.front().id;
}

// Red goes into the lowest byte: red 255, green 128, blue 0 gives 0x000080ff.
uint32_t ToColorRef(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

// "%lx": leading blanks, an optional 0x, hexadecimal digits.
bool ReadHex(const char*& p, uint32_t& value) {
    while (*p == ' ' || *p == '\t') ++p;
    // `p` moves past the number only on success, which lets a caller read several numbers in a
    // row; on failure just the leading blanks are consumed.
    const char* q = p;
    // The prefix counts only with a digit behind it. "0xg" therefore reads as 0 and leaves `p` at
    // the x.
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && std::isxdigit(static_cast<unsigned char>(q[2]))) q += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*q))) return false;
    uint64_t v = 0;
    while (std::isxdigit(static_cast<unsigned char>(*q))) {
        int d = std::isdigit(static_cast<unsigned char>(*q)) ? *q - '0' : (std::tolower(*q) - 'a' + 10);
        // The mask keeps the low 32 bits, so the nine digits 123456789 read as 0x23456789.
        v = ((v << 4) | static_cast<uint64_t>(d)) & 0xffffffffu;
        ++q;
    }
    value = static_cast<uint32_t>(v);
    p = q;
    return true;
}

// In the profile 0xffffffff stands for the system's text colour, so such a colour follows the
// desktop's palette at the next start instead of being frozen at its old value.
uint32_t FromStored(uint32_t value) { return value == 0xffffffffu ? CKTApp::SystemTextColor() : value; }
// The reverse step also turns a colour that merely equals the system's text into the marker: with
// black text, 0 is stored as ffffffff.
uint32_t ToStored(uint32_t value) { return value == CKTApp::SystemTextColor() ? 0xffffffffu : value; }

// Tests the last path component alone, so a folder with the prefix does not count. ReadLinkFile
// uses this before deleting a file; a link file under another name is kept.
bool IsLinkFileName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.rfind(CKTApp::kLinkFilePrefix, 0) == 0;
}

std::string LinkFileDirectory() {
    // The per-user runtime folder is private to the user; the temporary
    // folder is shared, but the file itself is made exclusive and 0600.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && IsDirectory(run)) return run;
    // Reached when the variable is unset, relative or names no existing folder.
    return GetTempDirString();
}

}  // namespace

CKTApp::CKTApp(std::unique_ptr<CKTAppParts> parts) : parts_(parts ? std::move(parts) : CreateDefaultAppParts()) {
    gApp = this;
    assocTable_.SetDefaults();
    // These colours start from the desktop's text colour; LoadSettings later replaces the ones the
    // profile holds.
    uint32_t text = SystemTextColor();
    pClient::CopyDefaultUserColor(gColor(text));
    ChatColors& chat = GetChatColors();
    // GetChatColors returns a shared object, so it is reset here to drop values left by an earlier
    // CKTApp in the same process.
    chat = ChatColors();
    chat.ownPublic = chat.othersPublic = text;

    AppHooks hooks;
    hooks.applicationName = "Kestrova";
    hooks.hasMainWindow = [] { return gApp && gApp->GetMainFrame() != nullptr; };
    hooks.showMessage = QtMessage;
    InstallAppHooks(std::move(hooks));
}

CKTApp::~CKTApp() {
    // The driver was given the parts' client and a callback into this object, so it has to go
    // before the parts.
    idle_.reset();
    parts_.reset();
    RemoveAppHooks();
    // If a newer CKTApp has registered itself since, its pointer is left in place.
    if (gApp == this) gApp = nullptr;
}

CKTApp* CKTApp::GetApp() { return gApp; }

// The palette is read on each call, so the value can differ between loading and saving if the
// desktop's colours change.
uint32_t CKTApp::SystemTextColor() { return ToColorRef(QGuiApplication::palette().color(QPalette::WindowText)); }

// Also null while the destructor tears the parts down, because reset clears the pointer before
// deleting; the hasMainWindow hook then answers false.
QMainWindow* CKTApp::GetMainFrame() const { return parts_ ? parts_->GetMainFrame() : nullptr; }

bool CKTApp::InitInstance(const std::string& commandLine) {
    // A peer that hangs up must give a failed send, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A path set before this call is kept.
    if (profile_.GetPath().empty()) profile_.SetPath(IniProfile::DefaultPath(kProgramName));
    wgStyle::Install();

    // Everything below uses the client and the frame without further checks, so a failure has to
    // end here.
    if (!parts_->Create(*this) || !parts_->GetClient() || !GetMainFrame()) return false;
    GetMainFrame()->showMaximized();

    // Must follow Create, since the settings are applied to the client, and precede connecting,
    // which uses them.
    LoadSettings();

    // No cursor pictures of our own: the desktop's nearest ones.
    selectionCursor_ = QCursor(Qt::PointingHandCursor);
    linkCursor_ = QCursor(Qt::PointingHandCursor);
    crossCursor_ = QCursor(Qt::CrossCursor);

    parts_->AfterCreate();

    // OpenLink returns false for an empty command line, an empty link file and, after its message,
    // an invalid link; in those cases the connection is made here. When it returns true, it has
    // already called Connect.
    if (!OpenLink(commandLine)) parts_->Connect(true);

    // Pumping starts last, when the client has its settings. The fixed 0 passes OnIdle's test, so
    // each call pumps the client.
    idle_ = std::make_unique<pPumpDriver>(*parts_->GetClient(), [this] { return OnIdle(0); });
    return true;
}

// A negative count is still added to idlePasses_ but leaves the client alone and returns false.
bool CKTApp::OnIdle(long count) {
    ++idlePasses_;
    return count >= 0 && parts_->PumpClient();
}

bool CKTApp::OnCommand(int id) {
    // False covers both a disabled command and an id that is not handled here.
    if (!IsCommandEnabled(id)) return false;
    if (id == kImportCommand) {
        parts_->OnImport();
        return true;
    }
    if (id == kAboutCommand) {
        OnAppAbout();
        return true;
    }
    return false;
}

// Import depends on CanDraw and About is always enabled. Any other id counts as disabled, so
// OnCommand refuses it at its first test.
bool CKTApp::IsCommandEnabled(int id) const {
    if (id == kImportCommand) return parts_->CanDraw();
    return id == kAboutCommand;
}

int CKTApp::OnAppAbout() {
    CKTAboutDlg dialog(GetMainFrame(), kReportAddress, kReportForm);
    // Capturing `this` works because the dialog is modal and local: it is gone before this method
    // returns.
    dialog.onMail = [this](const std::string& address) { parts_->MailTo(address); };
    dialog.onForm = [this](const std::string& address) { parts_->OpenUrl(address); };
    return dialog.exec();
}

// ---- Settings ----

void CKTApp::RegisterFilters() { RegisterStandardFilters(); }

void CKTApp::LoadSettings() {
    RegisterFilters();
    profile_.Load();
    // The layout number selects the sections and units for ReadConfiguration. A profile without
    // one reads as 0, the oldest layout.
    int layout = profile_.GetInt("INI Version", "Number", 0);
    ReadConfiguration(layout);
    ReadColors();
    // Font names from an older layout are ignored, so the list already in gConfig stays.
    if (layout >= kLayoutVersion) ReadFonts();
    gConfig::Instance().SetFontIndex(0);
    ReadFileTypes();
}

void CKTApp::ReadConfiguration(int layout) {
    const IniProfile& p = profile_;
    link_.serverHost = p.GetString(kConfiguration, "Server", kDefaultServer);
    link_.serverPort = p.GetInt(kConfiguration, "Port", 3010);
    link_.useProxy = p.GetInt(kConfiguration, "UseProxy", 0);
    link_.proxyHost = p.GetString(kConfiguration, "ProxyServer", "proxy");
    link_.proxyPort = p.GetInt(kConfiguration, "ProxyPort", 3128);
    // The user database is asked only when the profile has no value.
    link_.user = p.HasKey(kConfiguration, "NickName") ? p.GetString(kConfiguration, "NickName") : GetDefaultUserName();
    // Also catches a name that is stored empty or that the user database cannot supply.
    if (link_.user.empty()) link_.user = "Type you nick name here";
    link_.realName =
        p.HasKey(kConfiguration, "RealName") ? p.GetString(kConfiguration, "RealName") : GetRegisteredOwner();
    if (link_.realName.empty()) link_.realName = "Type you real name here";
    link_.email = p.GetString(kConfiguration, "Email", "");
    bool old = layout < 1;
    // The old layout stores milliseconds, the current one seconds. Both defaults come to the same
    // value: 20000, and 20 * 1000.
    link_.timeout = old ? p.GetInt("Settings", "TimeOut", 20000) : p.GetInt(kConfiguration, "Timeout", 20) * 1000;

    link_.Apply(*parts_->GetClient());

    // An absent or vanished folder: the program's own.
    receiveFileDir_ = old ? p.GetString("Path", "Files") : p.GetString(kConfiguration, "Receive File Directory");
    if (!IsDirectory(receiveFileDir_)) receiveFileDir_ = GetModuleDirString();
    receiveAdvDir_ = old ? p.GetString("Path", "Advertisments") : p.GetString(kConfiguration, "Receive Advertisement Directory");
    if (!IsDirectory(receiveAdvDir_)) receiveAdvDir_ = GetModuleDirString();
    // Seconds become milliseconds, in 64 bits so that the product cannot overflow: 60 gives 60000,
    // while 3000000 gives 3000000000, which is too large for an int and is replaced by the
    // default, as are zero and negative values.
    long long period =
        1000LL * (old ? p.GetInt("Settings", "Advertisement change", 60) : p.GetInt(kConfiguration, "Update Advertisement Time", 60));
    advPeriod_ = period <= 0 || period > 0x7fffffffLL ? kDefaultAdvPeriod : static_cast<int>(period);
    browser_ = old ? p.GetString("Programs", "URL Browser", "Netscape") : p.GetString(kConfiguration, "WWW Browser", "Netscape");
    if (browser_.empty()) browser_ = "Netscape";

    askClear_ = static_cast<uint32_t>(p.GetInt(kConfiguration, "Ask clear image", 1));
    askReceive_ = static_cast<uint32_t>(p.GetInt(kConfiguration, "Ask receive image", 1));
    askExit_ = static_cast<uint32_t>(p.GetInt(kConfiguration, "Ask exit program", 1));
    askLaunch_ = static_cast<uint32_t>(p.GetInt(kConfiguration, "Ask launch URL on join", 0));
}

void CKTApp::ReadColors() {
    // An absent key or unreadable text leaves the colour as it was, so the defaults set earlier
    // remain.
    auto read = [this](const char* key, uint32_t& color) {
        if (!profile_.HasKey(kColors, key)) return;
        std::string text = profile_.GetString(kColors, key);
        const char* p = text.c_str();
        uint32_t v = 0;
        if (ReadHex(p, v)) color = FromStored(v);
    };
    uint32_t user = pClient::GetDefaultColor().GetColorRef();
    read("Channel User", user);
    pClient::CopyDefaultUserColor(gColor(user));
    ChatColors& chat = GetChatColors();
    read("Out Messages", chat.ownPublic);
    read("In Messages", chat.othersPublic);
    read("Private Out Messages", chat.ownPrivate);
    read("Private In Messages", chat.othersPrivate);
    if (profile_.HasKey(kColors, "URL")) {
        // The value holds a colour and a style, both hexadecimal. From "00ff0000 1" the first
        // ReadHex takes the colour and leaves `p` before the 1 for the second; without a style, 4
        // is used.
        std::string text = profile_.GetString(kColors, "URL");
        const char* p = text.c_str();
        uint32_t color = 0, style = 0;
        if (ReadHex(p, color)) {
            chat.url = FromStored(color);
            chat.urlStyle = ReadHex(p, style) ? static_cast<int>(style) : 4;
        }
    }
}

void CKTApp::ReadFonts() {
    gConfig& config = gConfig::Instance();
    // The first missing or empty face ends the list: with entries 0, 1 and 3 stored, 3 is not
    // reached.
    for (int i = 0;; ++i) {
        std::string face = profile_.GetString(kFonts, FormatString("Facename %d", i));
        face = face.substr(0, face.find('\n'));
        if (face.empty()) break;
        if (face.size() > kFaceNameLimit) face.resize(kFaceNameLimit);
        // Faces already in the list are replaced in place and further ones appended, so a list
        // longer than the profile's keeps its tail.
        if (i < config.GetFontCount())
            config.SetFontFace(i, face);
        else
            config.AddFontFace(face);
    }
}

void CKTApp::ReadFileTypes() {
    // Only the keys whose names fit the list limit are read; the others are
    // kept for the next save.
    std::vector<std::pair<std::string, std::string>> pairs = profile_.GetPairs(kFileTypes);
    // The number of keys within the limit marks where the pairs are split. With ten pairs and
    // seven such keys, the first seven are parsed and three are set aside. This relies on both
    // calls giving the same order.
    std::size_t read = profile_.GetKeys(kFileTypes, kFileTypeKeysLimit).size();
    unreadFileTypes_.assign(pairs.begin() + static_cast<std::ptrdiff_t>(std::min(read, pairs.size())), pairs.end());
    // Cut after the copy above, because resizing destroys the surplus pairs.
    pairs.resize(std::min(read, pairs.size()));
    for (auto& [key, value] : pairs) {
        std::string type, subtype;
        SplitTypeSubtype(key, type, subtype);
        int icon = assocTable_.GetIconForType(type);
        if (value.size() > kFileTypeValueLimit) value.resize(kFileTypeValueLimit);
        if (value.empty()) continue;
        auto entry = std::make_unique<KTCFileAssoc>(icon, type, subtype);
        std::size_t pos = 0;
        // A value such as "xv;*.gif,*.jpg" gives the application xv and the extensions *.gif and
        // *.jpg; the "*." tells them apart.
        while (pos < value.size()) {
            std::size_t end = value.find_first_of(kFileTypeSeparators, pos);
            if (end == std::string::npos) end = value.size();
            // Separators in a row enclose an empty token, which is skipped.
            if (end > pos) {
                std::string token = value.substr(pos, end - pos);
                if (token.find("*.") != std::string::npos)
                    entry->AddExtension(token);
                else
                    entry->SetApplication(token);
            }
            pos = end + 1;
        }
        assocTable_.Add(std::move(entry));
    }
}

// Saves first, while the client is still there to be asked. exit merely tells the event loop to
// end, so control returns to the caller.
void CKTApp::EndSession() {
    SaveSettings();
    QCoreApplication::exit(0);
}

void CKTApp::SaveSettings() {
    // What others keep in the file (the recent-file list) stays.
    profile_.Load();
    // Runs when the file has an older layout or no number; once the current number is stored,
    // later saves leave these sections standing.
    if (profile_.GetInt("INI Version", "Number", 0) < kLayoutVersion)
        for (const char* section : kOldSections) profile_.DeleteSection(section);
    profile_.WriteInt("INI Version", "Number", kLayoutVersion);

    pClient& client = *parts_->GetClient();
    IniProfile& p = profile_;
    p.WriteString(kConfiguration, "Server", link_.serverHost);
    p.WriteInt(kConfiguration, "Port", link_.serverPort);
    // The proxy and the names are taken from the client and not from link_, so values changed
    // there during the session are the ones kept.
    pServerAttr proxy = client.GetProxy();
    p.WriteInt(kConfiguration, "UseProxy", client.GetUseProxy() ? 1 : 0);
    p.WriteString(kConfiguration, "ProxyServer", proxy.GetHost());
    p.WriteInt(kConfiguration, "ProxyPort", proxy.GetPort());
    p.WriteString(kConfiguration, "NickName", client.GetNick());
    p.WriteString(kConfiguration, "RealName", client.GetRealName());
    p.WriteString(kConfiguration, "Email", client.GetEmail());
    // Back to whole seconds: 20000 becomes 20, and a fraction is dropped, so 1500 becomes 1.
    p.WriteInt(kConfiguration, "Timeout", link_.timeout / 1000);
    p.WriteString(kConfiguration, "Receive File Directory", receiveFileDir_);
    p.WriteString(kConfiguration, "Receive Advertisement Directory", receiveAdvDir_);
    p.WriteInt(kConfiguration, "Update Advertisement Time", advPeriod_ / 1000);
    p.WriteString(kConfiguration, "WWW Browser", browser_);
    p.WriteInt(kConfiguration, "Ask clear image", static_cast<int>(askClear_));
    p.WriteInt(kConfiguration, "Ask receive image", static_cast<int>(askReceive_));
    p.WriteInt(kConfiguration, "Ask exit program", static_cast<int>(askExit_));
    p.WriteInt(kConfiguration, "Ask launch URL on join", static_cast<int>(askLaunch_));

    WriteColors();

    const gConfig& config = gConfig::Instance();
    for (int i = 0; i < config.GetFontCount(); ++i)
        p.WriteString(kFonts, FormatString("Facename %d", i), config.GetFontName(i));

    // The section is rebuilt from the table, so types removed during the session disappear from
    // the file too.
    p.DeleteSection(kFileTypes);
    for (int i = 0; i < assocTable_.GetCount(); ++i) {
        const KTCFileAssoc& e = *assocTable_.GetAt(i);
        std::string value = e.GetApplication();
        // Application first, then the extensions after a semicolon, which is a form ReadFileTypes
        // can split again.
        if (!e.GetExtensions().empty()) value += ";" + e.GetExtensions();
        p.WriteString(kFileTypes, e.GetKeyText(), value);
    }
    // Rewriting the section must not lose the types the list limit hid.
    for (const auto& [key, value] : unreadFileTypes_) {
        std::string type, subtype;
        SplitTypeSubtype(key, type, subtype);
        // If the table has gained the same type meanwhile, its entry was written above and wins
        // over the old value.
        if (!assocTable_.LookupByType(type, subtype)) p.WriteString(kFileTypes, key, value);
    }
    p.Save();
}

void CKTApp::WriteColors() {
    auto write = [this](const char* key, uint32_t color) {
        // Eight hexadecimal digits, as ReadHex expects; the system's text colour goes out as
        // ffffffff.
        profile_.WriteString(kColors, key, FormatString("%.8lx", static_cast<unsigned long>(ToStored(color))));
    };
    const ChatColors& chat = GetChatColors();
    write("Channel User", pClient::GetDefaultColor().GetColorRef());
    write("Out Messages", chat.ownPublic);
    write("In Messages", chat.othersPublic);
    write("Private Out Messages", chat.ownPrivate);
    write("Private In Messages", chat.othersPrivate);
    // The style is written in hexadecimal as well, so 16 appears as 10 and ReadColors gets 16
    // back.
    profile_.WriteString(kColors, "URL",
                         FormatString("%.8lx %x", static_cast<unsigned long>(ToStored(chat.url)),
                                      static_cast<unsigned int>(chat.urlStyle)));
}

// ---- The command-line link ----

bool CKTApp::ReadLinkFile(const std::string& path, std::string& line, bool& empty) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. fstat then examines the
    // opened descriptor, not the path, and anything but a regular file is turned down.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // On false, OpenLink takes the argument itself as the link.
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string text(kLinkFileLineLimit, '\0');
    std::size_t have = 0;
    // read may return less than asked, so the loop goes on until a line end, the end of the file,
    // an error or the size limit; an interrupted call is repeated.
    while (have < text.size()) {
        ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += static_cast<std::size_t>(n);
        // Just the newly read bytes are searched. A miss gives npos, which is larger than `have`,
        // so the loop continues.
        if (text.find('\n', have - static_cast<std::size_t>(n)) < have) break;
    }
    text.resize(have);
    std::size_t lf = text.find('\n');
    if (lf != std::string::npos) text.resize(lf + 1);
    // Decided before the newline is dropped: a file with a bare newline is not empty and its blank
    // line goes on to Parse, while a file without bytes makes OpenLink give up without a message.
    empty = text.empty();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    line = text;
    // A private file handed over by another instance is read once.
    if (IsLinkFileName(path) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 && st.st_nlink == 1)
        ::unlink(path.c_str());
    ::close(fd);
    return true;
}

bool CKTApp::OpenLink(const std::string& commandLine) {
    if (commandLine.empty()) return false;
    std::string text;
    bool empty = false;
    // The argument is tried as a file first; if that fails, it is taken as the link text, cut at
    // kCommandLineLimit.
    if (ReadLinkFile(commandLine, text, empty)) {
        if (empty) return false;
    } else {
        text = commandLine.substr(0, kCommandLineLimit);
    }
    if (!link_.Parse(text)) {
        ShowAppMessageId(kInvalidLinkMessage, MB_OK);
        return false;
    }
    // Applied before Connect so that the client has the link's values when the connection starts.
    link_.Apply(*parts_->GetClient());
    parts_->Connect(!link_.IsValid());
    return true;
}

bool CKTApp::StartInstance(const ConnectLink& link) {
    std::string program = GetModulePathString();
    if (program.empty()) return false;
    std::string argument = link.Build();
    std::string file;
    // A link without a password goes directly on the new instance's command line.
    if (link.HasPassword()) {
        // Any local user can read a process's arguments; the file is the
        // user's alone.
        file = MakeTempFileNameString(LinkFileDirectory(), kLinkFilePrefix, ".txt");
        if (file.empty()) return false;
        // Without O_CREAT the open succeeds only if the temporary file already exists, and
        // O_NOFOLLOW refuses a symbolic link.
        int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        std::string content = argument + "\n";
        // The order matters: the mode is narrowed before the password is written. A partial write
        // counts as failure, and the file is then removed.
        bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 &&
                  ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (fd >= 0) ::close(fd);
        if (!ok) {
            ::unlink(file.c_str());
            return false;
        }
        // The new instance gets the path in place of the link, and its ReadLinkFile deletes the
        // file after reading.
        argument = file;
    }
    std::vector<std::string> argv{program, argument};
    auto hooks = GetAppHooks();
    bool started = hooks && hooks->spawn ? hooks->spawn(argv) : SpawnDetached(argv);
    // After a successful start the file must stay, since the new instance may not have read it
    // yet; after a failed one nobody else would remove it.
    if (!started && !file.empty()) ::unlink(file.c_str());
    return started;
}

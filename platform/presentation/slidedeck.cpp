/*
 * Turns a presentation into a PDF by running an office suite as a child process. SlideDeck::Open
 * looks for the program and hands it to OpenPdfDeck, while ConvertToPdf performs one run: it
 * copies the input, spawns the converter, watches it against the limits and checks the file it
 * left. Runs share one suite profile for the whole process, so ConvertToPdf holds gProfileMutex
 * from start to end and conversions queue behind one another. Input copy and output both stay in
 * the caller's work directory, which ConvertToPdf does not remove.
 */
#include "platform/presentation/slidedeck.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <QUrl>

#include "foundation/sysutil.h"
#include "platform/presentation/slideconvert.h"

extern char** environ;

namespace fs = std::filesystem;

namespace plat {

namespace {

SlideConverterLimits& Limits() {
    static SlideConverterLimits limits;
    return limits;
}

// Owns a directory for its lifetime. A failed creation leaves the path empty, so ok() must be
// checked before path() is used. Copying is off because two owners would both remove the same
// directory.
class PrivateDir {
public:
    explicit PrivateDir(const char* stem) : path_(MakePrivateDir(stem)) {}
    ~PrivateDir() {
        if (!path_.empty()) RemovePrivateDir(path_);
    }
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Macros stay off whatever the document asks; the suite reads this user
// layer when it first fills the profile.
constexpr const char kProfileSettings[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

// One profile for the whole process: filling a new one costs a second of
// every conversion. Runs are serialised, so they never share it at once.
std::mutex gProfileMutex;
// Guarded by gProfileMutex. Being static, it also removes the profile directory at a normal
// process exit.
std::unique_ptr<PrivateDir> gProfile;

// The caller must hold gProfileMutex. The returned reference points into gProfile and dies when
// that is reset; an empty string means no directory could be made.
const std::string& ProfileLocked() {
    static const std::string none;
    // Someone may have cleaned the temporary directory meanwhile.
    std::error_code ec;
    // An error from is_directory also gives false, so a profile that cannot be examined is
    // replaced like a missing one.
    if (gProfile && !fs::is_directory(gProfile->path(), ec)) gProfile.reset();
    if (!gProfile) {
        auto dir = std::make_unique<PrivateDir>("ktoffice");
        if (!dir->ok()) return none;
        fs::create_directories(fs::path(dir->path()) / "user", ec);
        // The temporary stream closes at the end of this statement, before the directory becomes
        // gProfile and a converter can start on it.
        std::ofstream(fs::path(dir->path()) / "user" / "registrymodifications.xcu") << kProfileSettings;
        gProfile = std::move(dir);
    }
    return gProfile->path();
}

// Adds up regular files at every depth. A directory that cannot be opened counts as 0.
uint64_t BytesIn(const std::string& dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->is_regular_file(sec)) total += it->file_size(sec);
    }
    return total;
}

// The converter leads its own process group, so its pid is also the group's id and the negative
// value reaches the whole group. The wait then reaps the converter, which would otherwise stay as
// a zombie.
void KillGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The input under a plain name of our own: the converter reads some
// characters of a path as an address, and names the output after it.
std::string CopyInput(const std::string& path, const std::string& dir) {
    // Keeps an extension of one to five letters or digits, dot not counted: "talk.PPTX" becomes
    // "deck.PPTX", while "talk" or "talk.p-t" becomes "deck.ppt".
    std::string ext = fs::path(path).extension().string();
    bool plain = ext.size() >= 2 && ext.size() <= 6;
    for (size_t i = 1; plain && i < ext.size(); ++i)
        plain = std::isalnum(static_cast<unsigned char>(ext[i])) != 0;
    std::string target = dir + "/deck" + (plain ? ext : std::string(".ppt"));
    std::error_code ec;
    // Without an overwrite option copy_file fails on an existing target, so the work directory
    // must not hold an earlier copy.
    if (!fs::copy_file(path, target, ec)) throw SlideError(kSlideNotConverted);
    return target;
}

}  // namespace

std::string MakePrivateDir(const char* stem) {
    // The stem is joined without a separator, so GetTempDirString() has to end in a slash. mkdtemp
    // fills in the X's in place, hence the writable, terminated buffer.
    std::string pattern = GetTempDirString() + stem + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

void RemovePrivateDir(const std::string& dir) {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void SetSlideConverterLimits(const SlideConverterLimits& limits) { Limits() = limits; }
SlideConverterLimits GetSlideConverterLimits() { return Limits(); }

std::string FindSlideConverter() {
    const char* env = std::getenv("PATH");
    if (!env) return {};
    std::string paths = env;
    // The name is the outer loop: "soffice" in the last PATH entry still wins over "libreoffice"
    // in the first.
    for (const char* name : {"soffice", "libreoffice"}) {
        size_t start = 0;
        // With "/a:/b" the entries start at 0 and 3, then start becomes 6, past the size of 5, and
        // the loop ends.
        while (start <= paths.size()) {
            size_t end = paths.find(':', start);
            if (end == std::string::npos) end = paths.size();
            std::string dir = paths.substr(start, end - start);
            start = end + 1;
            // An empty or relative entry names whatever directory we are in.
            if (dir.empty() || dir[0] != '/') continue;
            std::string candidate = dir + "/" + name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
    }
    return {};
}

std::string ConvertToPdf(const std::string& program, const std::string& input, const std::string& workDir) {
    std::lock_guard<std::mutex> lock(gProfileMutex);
    const std::string& profile = ProfileLocked();
    if (profile.empty()) throw SlideError(kSlideNotConverted);
    const std::string source = CopyInput(input, workDir);
    const std::string outDir = workDir + "/out";
    // mkdir fails if the directory exists, so what is later measured and read there comes from
    // this run.
    if (::mkdir(outDir.c_str(), 0700) != 0) throw SlideError(kSlideNotConverted);

    // The suite takes the profile as a URL; full encoding turns a space in the path into "%20".
    const std::string profileArg =
        "-env:UserInstallation=" + QUrl::fromLocalFile(QString::fromStdString(profile)).toString(QUrl::FullyEncoded).toStdString();
    std::vector<std::string> args = {program,     "--headless", "--invisible", "--norestore", "--nologo",
                                     "--nolockcheck", "--nodefault", profileArg, "--convert-to",
                                     // Hidden slides count as slides, as they did for the program once driven.
                                     "pdf:impress_pdf_Export:{\"ExportHiddenSlides\":{\"type\":\"boolean\",\"value\":\"true\"}}",
                                     "--outdir", outDir, source};
    // These pointers refer into the strings of args, which must not change until the spawn is
    // done.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Its own process group, so a kill reaches every helper it starts.
    posix_spawnattr_setpgroup(&attr, 0);
    // A blocked mask and ignored signals pass on to a new program. The child therefore starts with
    // nothing blocked and these three signals at their defaults; the flags below are what make the
    // attributes take effect.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw SlideError(kSlideNotConverted);

    // One copy serves the whole run. The clock starts after the spawn, so waiting for the mutex
    // and copying the input cost none of the time limit.
    const SlideConverterLimits limits = Limits();
    const auto deadline = std::chrono::steady_clock::now() + limits.timeLimit;
    // Sleeps go 1, 2, 4, 8, 16 and then 20 ms, so a short run is noticed quickly and a long one
    // polled lightly.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        // A result of 0 means still running. The exit status is not looked at; the PDF checked
        // below decides success.
        if (done == pid || (done < 0 && errno != EINTR)) break;
        const char* failure = nullptr;
        if (std::chrono::steady_clock::now() >= deadline)
            failure = kSlideTimedOut;
        else if (BytesIn(outDir) > limits.outputLimit)
            failure = kSlideTooLarge;
        if (failure) {
            KillGroup(pid);
            // A killed run may leave the profile locked or half written.
            gProfile.reset();
            throw SlideError(failure);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    // Helpers that outlived the converter go with it.
    ::kill(-pid, SIGKILL);
    // The converter may have written more between the last poll and its exit.
    if (BytesIn(outDir) > limits.outputLimit) throw SlideError(kSlideTooLarge);
    const std::string pdf = outDir + "/deck.pdf";
    struct stat st {};
    // lstat does not follow links, so only a non-empty regular file under this name is accepted.
    if (::lstat(pdf.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) throw SlideError(kSlideNotConverted);
    return pdf;
}

std::unique_ptr<SlideDeck> SlideDeck::Open(const std::string& path) {
    const std::string program = FindSlideConverter();
    if (program.empty()) return nullptr;
    return OpenPdfDeck(program, path);
}

}  // namespace plat

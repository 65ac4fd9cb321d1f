// File tests, the user's identity, shell calls, memory blocks and the debug
// log. Declared in sysutil.h.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "foundation/sysutil.h"

namespace {

// Follows symbolic links, so a link to a regular file passes. `st` has meaning only when the
// result is true; GetFileLength and GetFileModTime read it only then.
bool StatRegular(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives the buffer forms their all-or-nothing result: the text and its NUL must both fit, so 7
// characters need a size of 8. With a size of 7, or with an empty text, the answer is null and the
// buffer is left as it was.
char* CopyOutText(const std::string& text, std::size_t size, char* buffer) {
    if (!buffer || text.empty() || text.size() >= size) return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped, and a call
// interrupted by a signal is made again. After false, part of the data may already be in the file.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// ---- File tests ----

bool IsFile(const std::string& path) {
    struct stat st;
    return StatRegular(path, st);
}

bool IsDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::string p = path;
    // The length test keeps the root: "/tmp/" becomes "/tmp", but "/" stays "/". A trailing "\"
    // has to go because stat() would take it as part of the name.
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t GetFileLength(const std::string& path) {
    struct stat st;
    return StatRegular(path, st) ? static_cast<int64_t>(st.st_size) : 0;
}

int64_t GetFileModTime(const std::string& path) {
    struct stat st;
    return StatRegular(path, st) ? static_cast<int64_t>(st.st_mtime) : 0;
}

bool RemoveFile(const std::string& path) { return !path.empty() && ::unlink(path.c_str()) == 0; }

namespace {

// The file that is being replaced, when there is one to take after.
bool StatReplaced(const std::string& path, struct stat& st) {
    // lstat, because rename() replaces a symbolic link itself and not its target: a link at `path`
    // is no file to take the mode from.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The new file takes the mode and, where the process may, the owner of the
// file it replaces, so that saving over a private file keeps it private.
// Without the owner the set-id bits are not carried over.
void TakeAfter(int fd, const struct stat& replaced) {
    struct stat own;
    if (::fstat(fd, &own) != 0) return;
    bool owned = own.st_uid == replaced.st_uid && own.st_gid == replaced.st_gid;
    // The owner has to be settled before the mode is set, since a change of owner can clear the
    // set-id bits.
    if (!owned) owned = ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
    // When the full change is refused, the group alone may still be allowed; an owner of -1 leaves
    // the user as it is.
    if (!owned && own.st_gid != replaced.st_gid) ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
    ::fchmod(fd, replaced.st_mode & (owned ? 07777 : 0777));
}

// Flushes the directory holding `path`, so that a rename in it survives a
// crash.
void SyncDirectoryOf(const std::string& path) {
    std::string dir;
    SplitPathString(path, &dir, nullptr, nullptr);
    // A bare name such as "a.txt" has no directory part and lies in the current directory.
    if (dir.empty()) dir = ".";
    // By now the rename has been done, so a directory that can't be opened or flushed is no
    // failure for the caller.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The cross-file-system case of RenameFileReplacing: copy `oldPath` to a new
// file beside `newPath`, rename that onto `newPath`, then remove `oldPath`.
bool MoveAcrossFileSystems(const std::string& oldPath, const std::string& newPath) {
    int in = ::open(oldPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::string dir;
    std::string name;
    std::string ext;
    SplitPathString(newPath, &dir, &name, &ext);
    // The copy must lie in the target's directory, or the final rename would cross file systems
    // again. "/data/a.txt" gives "/data/.a.txt.XXXXXX"; mkostemp writes the real ending over the
    // X's in place, so `temp` then holds the name to rename or unlink.
    std::string temp = dir + "." + name + ext + ".XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char block[65536];
    for (;;) {
        ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        // A read error and the end of the file both leave the loop, but only the error clears
        // `ok`.
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!WriteAll(out, block, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (ok) {
        struct stat replaced;
        // mkostemp creates the file for its owner alone, so the mode has to be set in either case:
        // from the replaced file, else from the source.
        if (StatReplaced(newPath, replaced))
            TakeAfter(out, replaced);
        else
            ::fchmod(out, st.st_mode & 07777);
        // Set after the last write, which would otherwise put the current time in place of the
        // source's.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        ok = ::fsync(out) == 0;
    }
    // close() stands first so that it runs even when `ok` is already false; its own error also
    // stops the rename.
    ok = (::close(out) == 0) && ok;
    if (ok) ok = ::rename(temp.c_str(), newPath.c_str()) == 0;
    // One exit for every failure since the temporary file was made, a refused rename included.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name is flushed before the old file goes, so a crash in between leaves two copies
    // and not none. The result of the unlink doesn't change the answer.
    SyncDirectoryOf(newPath);
    ::unlink(oldPath.c_str());
    SyncDirectoryOf(oldPath);
    return true;
}

}  // namespace

bool RenameFileReplacing(const std::string& oldPath, const std::string& newPath) {
    if (oldPath.empty() || newPath.empty()) return false;
    // On disk before it is named, or a crash could leave the name on an
    // empty file.
    int fd = ::open(oldPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // A path that can't be opened here, or that isn't a regular file, still goes on to rename(),
    // which decides the result.
    if (fd >= 0) {
        struct stat st, replaced;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // When both paths are links to the same file, there is no other file to take the mode
            // and owner from.
            if (StatReplaced(newPath, replaced) && (st.st_dev != replaced.st_dev || st.st_ino != replaced.st_ino))
                TakeAfter(fd, replaced);
            // Giving up before the rename leaves `newPath` untouched.
            if (::fsync(fd) != 0) {
                ::close(fd);
                return false;
            }
        }
        ::close(fd);
    }
    if (::rename(oldPath.c_str(), newPath.c_str()) == 0) {
        SyncDirectoryOf(newPath);
        return true;
    }
    // errno must be read directly after the failed rename, before another call can change it.
    if (errno == EXDEV) return MoveAcrossFileSystems(oldPath, newPath);
    return false;
}

// ---- The user's identity ----

namespace {

// The user's entry of the user database: login name and GECOS field.
bool LookUpUser(std::string* login, std::string* gecos) {
    try {
        long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when it has no fixed limit.
        std::size_t size = hint > 0 ? static_cast<std::size_t>(hint) : 16384;
        for (;;) {
            std::vector<char> buffer(size);
            struct passwd entry;
            struct passwd* found = nullptr;
            int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
            // The entry's texts didn't fit: the size doubles until it reaches 1 MiB, so 16384 can
            // double six times before ERANGE counts as failure.
            if (rc == ERANGE && size < (1u << 20)) {
                size *= 2;
                continue;
            }
            // A result of 0 with `found` null means that the user has no entry.
            if (rc != 0 || !found) return false;
            // The entry's pointers lead into `buffer`, so the texts must be copied out before it
            // goes out of scope.
            if (login) *login = entry.pw_name ? entry.pw_name : "";
            if (gecos) *gecos = entry.pw_gecos ? entry.pw_gecos : "";
            return true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

// "Operator,Room 5" gives "Operator"; a text without a comma is taken whole, and one that starts
// with a comma gives an empty name.
std::string GecosOwnerName(const char* gecos) {
    if (!gecos) return {};
    const char* comma = std::strchr(gecos, ',');
    return comma ? std::string(gecos, static_cast<std::size_t>(comma - gecos)) : std::string(gecos);
}

std::string GetRegisteredOwner() {
    std::string gecos;
    if (!LookUpUser(nullptr, &gecos)) return {};
    return GecosOwnerName(gecos.c_str());
}

char* QueryRegisteredOwner(std::size_t size, char* buffer) { return CopyOutText(GetRegisteredOwner(), size, buffer); }

std::string GetDefaultUserName() {
    std::string login;
    if (!LookUpUser(&login, nullptr)) return {};
    return login;
}

char* QueryDefaultUserName(std::size_t size, char* buffer) { return CopyOutText(GetDefaultUserName(), size, buffer); }

// ---- Shell and memory ----

bool ShellOpen(const std::string& file, const std::string& parameters) {
    if (!AppMainWindowExists()) return false;
    auto hooks = GetAppHooks();
    if (hooks && hooks->shellOpen) return hooks->shellOpen(file, parameters);
    return HeadlessShellOpen(file, parameters);
}

bool ShellOpenFile(const std::string& file) { return ShellOpen(file, std::string()); }

namespace {

// xdg-open as found in PATH, or empty.
std::string FindXdgOpen() {
    const char* env = std::getenv("PATH");
    std::string path = (env && *env) ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find(':', start);
        std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty and relative entries are skipped, so the current directory has no say in which
        // program is found: "/usr/bin::bin" looks only in "/usr/bin".
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = AddTrailingSlashString(dir) + "xdg-open";
            if (IsFile(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (end == std::string::npos) return {};
        start = end + 1;
    }
}

}  // namespace

bool FindAssociatedProgramString(const std::string& document, std::string& program) {
    program.clear();
    if (document.empty()) return false;
    auto hooks = GetAppHooks();
    // A hook's answer is final: when it is empty, PATH is not searched.
    if (hooks && hooks->findProgram)
        program = hooks->findProgram(document);
    else if (IsFile(document))
        program = FindXdgOpen();
    return !program.empty();
}

bool FindAssociatedProgram(const std::string& document, std::size_t size, char* buffer) {
    // A size of 0 has to be turned away here, as size - 1 would wrap around below.
    if (!buffer || size == 0) return false;
    buffer[0] = '\0';
    std::string program;
    if (!FindAssociatedProgramString(document, program)) return false;
    // Unlike CopyOutText, this cuts the text: "/usr/bin/x" with a size of 5 gives "/usr" and true.
    std::size_t n = program.size() < size - 1 ? program.size() : size - 1;
    std::memcpy(buffer, program.data(), n);
    buffer[n] = '\0';
    return true;
}

IconHandle ExtractFileIcon(const std::string& programFile, int index) {
    auto hooks = GetAppHooks();
    if (!hooks || !hooks->extractIcon || programFile.empty()) return nullptr;
    return hooks->extractIcon(programFile, index);
}

void SleepMilliseconds(unsigned int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::unique_ptr<GlobalBlock> DuplicateGlobal(const GlobalBlock* block) {
    if (!block) return nullptr;
    try {
        // The caller owns the copy. An empty block gives an empty block, not null.
        return std::make_unique<GlobalBlock>(*block);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- Debug log ----

namespace {
std::atomic<bool> gHeaderPending{true};
constexpr char kLogHeader[] = "\n******** Log started ********\n\n";
}  // namespace

bool IsDebugLogHeaderPending() { return gHeaderPending.load(); }
void SetDebugLogHeaderPending(bool pending) { gHeaderPending.store(pending); }

std::string GetDebugLogPath() {
    if (!AppObjectExists()) return {};
    std::string base = GetModuleBaseNameString();
    if (base.empty()) return {};
    char temp[kSysPathSize];
    if (!GetTempDir(kSysPathSize - 1, temp)) return {};
    return std::string(temp) + base + ".log";
}

void WriteDebugLogV(const char* format, va_list args) {
    if (!AppObjectExists()) return;
    // This uses up `args`; the caller may only call va_end on it afterwards.
    std::string entry = FormatStringV(512, format, args);
    std::string path = GetDebugLogPath();
    if (path.empty()) return;

    // Tested before the entry is added, so the log can pass the limit by one write: at 32767 bytes
    // it still grows, and the next call deletes it.
    if (GetFileLength(path) >= kDebugLogLimit) {
        RemoveFile(path);
        gHeaderPending.store(false);
    }
    // Never through a symbolic link, never blocking on a planted FIFO, and
    // only into a regular file of our own that no other name shares.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                    0600);
    if (fd < 0) return;
    struct stat st;
    // The test is made on the open descriptor and not on the path, so the file tested is the one
    // written to.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
        ::close(fd);
        return;
    }
    std::string text;
    // Reading and clearing in one step lets only one of several threads write the header. As it
    // comes after the file tests, a refused file leaves the header pending.
    if (gHeaderPending.exchange(false)) text = kLogHeader;
    text += entry;
    text += '\n';
    // Header, entry and line break go out from one buffer, so that with O_APPEND the entries of
    // other writers normally don't land between them.
    WriteAll(fd, text.data(), text.size());
    ::close(fd);
}

void WriteDebugLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteDebugLogV(format, args);
    va_end(args);
}

void LogInternalFault(const char* sourcePath, int line) {
    std::string name = GetAppName();
    // A null path becomes an empty text, as "%s" must not be given null. "a.cpp" and 12 end the
    // entry with "( File: a.cpp, Line: 12 ) !".
    WriteDebugLog("Internal %s Fault ( File: %s, Line: %d ) !", name.c_str(), sourcePath ? sourcePath : "", line);
}

void ReportInternalFault(const char* sourcePath, int line) { LogInternalFault(sourcePath, line); }

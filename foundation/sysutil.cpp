// Message boxes, formatting, trimming, paths, temporary names and the
// program file. File tests, identity, shell calls, memory
// blocks and the debug log are in sysutil_files.cpp.
#include "foundation/sysutil.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/apptexts.h"

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Copies `text` with its NUL into `buffer` when it fits `size`.
char* CopyOut(const std::string& text, std::size_t size, char* buffer) {
    // The NUL needs room too, so a text of 4 characters takes a size of at least 5. A text that
    // does not fit is never cut: the buffer stays untouched and the result is null.
    if (!buffer || text.size() >= size) return nullptr;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

// The length of a NUL-terminated text in a buffer of `size` bytes, or
// `size` when there is no NUL in it.
std::size_t BoundedLength(const char* buffer, std::size_t size) { return strnlen(buffer, size); }

constexpr const char kWhiteSpace[] = " \t\n\v\f\r";

}  // namespace

// ---- Message boxes ----

unsigned int AdjustMessageStyle(unsigned int style) {
    unsigned int set = style & MB_TYPEMASK;
    // The exclamation icon is added only when the caller chose no icon and the button set is one
    // of these four; other styles pass through unchanged.
    if ((style & MB_ICONMASK) == 0 &&
        (set == MB_OK || set == MB_OKCANCEL || set == MB_YESNOCANCEL || set == MB_YESNO))
        style |= MB_ICONEXCLAMATION;
    return style;
}

int ShowAppMessage(const std::string& text, unsigned int style) {
    style = AdjustMessageStyle(style);
    auto hooks = GetAppHooks();
    std::string caption = hooks ? hooks->applicationName : std::string();
    // An installed handler takes the message; without hooks or handler the headless version gets
    // the same text, caption and adjusted style.
    if (hooks && hooks->showMessage) return hooks->showMessage(text, caption, style);
    return HeadlessShowMessage(text, caption, style);
}

int ShowAppMessageId(int id, unsigned int style) {
    const char* text = FindAppString(id);
    // An unknown id is logged, yet the box still appears with an empty text, so the caller gets an
    // answer either way.
    if (!text) WriteDebugLog("No text for string id %d", id);
    return ShowAppMessage(text ? text : "", style);
}

int ShowAppMessageIdFor(int id, const std::string& subject, unsigned int style) {
    const char* found = FindAppString(id);
    if (!found) WriteDebugLog("No text for string id %d", id);
    std::string text = found ? found : "";
    // Plain replacement instead of printf formatting, so percent signs in the subject are copied
    // as they are. Only the first %s is filled; a text without one is shown unchanged.
    if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, subject);
    return ShowAppMessage(text, style);
}

// ---- Formatting and trimming ----

std::string FormatStringV(std::size_t maximum, const char* format, va_list args) {
    if (!format || maximum == 0) return {};
    // Room for 512 characters and the NUL. FormatString passes 512 as its maximum, so it never
    // needs the second pass below.
    char small[513];
    va_list copy;
    // vsnprintf uses up the list it is given; working on a copy keeps args usable for the second
    // pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // This is the length of the full text, even when the small buffer cut it. With a length of
    // 600, a maximum of 512 is served from the small buffer, while a maximum of 1000 needs a
    // second pass that keeps 600.
    std::size_t length = static_cast<std::size_t>(n);
    if (length < sizeof small) return std::string(small, length < maximum ? length : maximum);
    if (maximum < sizeof small) return std::string(small, maximum);
    // Longer than the small buffer and a maximum above it: format again.
    std::size_t keep = length < maximum ? length : maximum;
    std::string out;
    try {
        // The extra byte takes the NUL that vsnprintf writes; the final resize drops it again.
        out.resize(keep + 1);
    } catch (const std::bad_alloc&) {
        return {};
    }
    va_copy(copy, args);
    n = std::vsnprintf(out.data(), out.size(), format, copy);
    va_end(copy);
    if (n < 0) return {};
    out.resize(keep);
    return out;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatStringV(512, format, args);
    va_end(args);
    return s;
}

std::string FormatStringN(std::size_t maximum, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatStringV(maximum, format, args);
    va_end(args);
    return s;
}

std::string TrimLeftString(const std::string& text) {
    std::size_t first = text.find_first_not_of(kWhiteSpace);
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string TrimRightString(const std::string& text) {
    std::size_t last = text.find_last_not_of(kWhiteSpace);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string TrimString(const std::string& text) { return TrimRightString(TrimLeftString(text)); }

// ---- Slashes and paths ----

char* AddTrailingSlash(std::size_t size, char* buffer) {
    if (!buffer || size == 0) return buffer;
    std::size_t length = BoundedLength(buffer, size);
    // The slash and the NUL need two bytes after the text, so a buffer of 8 accepts a slash after
    // at most 6 characters. A full buffer, one without a NUL, and an empty text stay unchanged,
    // and the return value does not tell these cases apart.
    if (length == 0 || length >= size - 1 || IsSeparator(buffer[length - 1])) return buffer;
    buffer[length] = '/';
    buffer[length + 1] = '\0';
    return buffer;
}

std::string AddTrailingSlashString(const std::string& text) {
    // Same limit as for a buffer of kSysPathSize bytes: the result with its NUL still fits one.
    if (text.empty() || text.size() >= kSysPathSize - 1 || IsSeparator(text.back())) return text;
    return text + '/';
}

char* RemoveTrailingSlash(std::size_t size, char* buffer) {
    if (!buffer || size == 0) return buffer;
    std::size_t length = BoundedLength(buffer, size);
    // A length equal to size means no NUL was found, and then nothing is changed. One separator
    // goes at most: "a//" becomes "a/", and "/" becomes empty.
    if (length > 0 && length < size && IsSeparator(buffer[length - 1])) buffer[length - 1] = '\0';
    return buffer;
}

std::string RemoveTrailingSlashString(const std::string& text) {
    if (!text.empty() && IsSeparator(text.back())) return text.substr(0, text.size() - 1);
    return text;
}

// Cuts the path so that the three parts joined give it back: "/usr/lib.d/tool.tar.gz" yields
// "/usr/lib.d/", "tool.tar" and ".gz". A null output is skipped. No output may be the path string
// itself, because the path is read again after the first output is written.
void SplitPathString(const std::string& path, std::string* directory, std::string* name, std::string* extension) {
    std::size_t slash = path.find_last_of("/\\");
    std::size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.rfind('.');
    // A dot inside the directory is no extension: in "/a.b/c" the dot is at 2 and the file starts
    // at 5. Setting dot to the end makes the extension empty. A leading dot does count, so
    // ".profile" has an empty name and is all extension.
    if (dot == std::string::npos || dot < fileStart) dot = path.size();
    if (directory) *directory = path.substr(0, fileStart);
    if (name) *name = path.substr(fileStart, dot - fileStart);
    if (extension) *extension = path.substr(dot);
}

bool SplitPath(const char* path, char* directory, std::size_t directorySize, char* name, std::size_t nameSize,
               char* extension, std::size_t extensionSize) {
    auto clear = [&] {
        if (directory && directorySize) directory[0] = '\0';
        if (name && nameSize) name[0] = '\0';
        if (extension && extensionSize) extension[0] = '\0';
    };
    if (!path) {
        clear();
        return false;
    }
    std::string d, n, e;
    SplitPathString(path, &d, &n, &e);
    // All sizes are checked before anything is copied, so the caller gets either every requested
    // part or empty buffers, never a mix.
    bool ok = (!directory || d.size() < directorySize) && (!name || n.size() < nameSize) &&
              (!extension || e.size() < extensionSize);
    if (!ok) {
        clear();
        return false;
    }
    if (directory) CopyOut(d, directorySize, directory);
    if (name) CopyOut(n, nameSize, name);
    if (extension) CopyOut(e, extensionSize, extension);
    return true;
}

// A null argument keeps the old part, while an empty string removes it. "/a/b.txt" with the new
// extension "log" becomes "/a/b.log". The new name is not split, so "c.x" put into the same path
// gives "/a/c.x.txt".
void MakePathString(std::string& path, const char* newDirectory, const char* newName, const char* newExtension) {
    std::string d, n, e;
    SplitPathString(path, &d, &n, &e);
    if (newDirectory) {
        d = newDirectory;
        // An empty directory gets no slash, which would turn a relative path into an absolute one.
        if (!d.empty() && !IsSeparator(d.back())) d += '/';
    }
    if (newName) n = newName;
    if (newExtension) {
        e = newExtension;
        if (!e.empty() && e[0] != '.') e.insert(e.begin(), '.');
    }
    path = d + n + e;
}

bool MakePath(char* path, std::size_t size, const char* newDirectory, const char* newName,
              const char* newExtension) {
    if (!path || size == 0) return false;
    std::size_t length = BoundedLength(path, size);
    // Without a NUL inside size bytes the buffer holds no valid text to start from.
    if (length >= size) return false;
    std::string p(path, length);
    MakePathString(p, newDirectory, newName, newExtension);
    // The new path is built apart from the buffer, so a result that is too long returns false and
    // leaves the old path in place.
    return CopyOut(p, size, path) != nullptr;
}

// ---- Temporary directory and names ----

namespace {

std::string TempDirPath() {
    const char* env = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both fall back to /tmp/, so dir is never empty when back() is
    // called.
    std::string dir = (env && *env) ? env : "/tmp/";
    if (dir.back() != '/') dir += '/';
    return dir;
}

uint32_t SystemTickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t SystemThreadId() { return static_cast<uint32_t>(gettid()); }

// Null selects the system function. The sources are atomic because they may be replaced while
// other threads read them.
std::atomic<SysCounterSource> gTickSource{nullptr};
std::atomic<SysCounterSource> gThreadIdSource{nullptr};

}  // namespace

char* GetTempDir(std::size_t size, char* buffer) { return CopyOut(TempDirPath(), size, buffer); }

std::string GetTempDirString() { return TempDirPath(); }

uint32_t SysTickCount() {
    // Loaded once, so the null test and the call see the same pointer even if the source is
    // replaced in between.
    SysCounterSource source = gTickSource.load();
    return source ? source() : SystemTickCount();
}

uint32_t SysThreadId() {
    SysCounterSource source = gThreadIdSource.load();
    return source ? source() : SystemThreadId();
}

void SetSysTickCountSource(SysCounterSource source) { gTickSource.store(source); }
void SetSysThreadIdSource(SysCounterSource source) { gThreadIdSource.store(source); }

// Creates an empty file with a new name and returns that name in the buffer, or null on failure.
// The file stays on disk to hold the name, so removing it is up to the caller.
char* MakeTempFileName(const char* directory, const char* prefix, const char* suffix, std::size_t size,
                       char* buffer) {
    if (!buffer || size == 0) return nullptr;
    std::string base;
    if (directory && *directory && IsDirectory(directory)) {
        base = directory;
    } else {
        std::string temp = TempDirPath();
        // A missing or unusable directory argument leads to the temporary directory, then to the
        // program's own. The last is empty when no application object exists, which ends in null
        // below.
        base = IsDirectory(temp) ? temp : GetModuleDirString();
    }
    if (base.empty()) return nullptr;
    if (!IsSeparator(base.back())) base += '/';
    if (!prefix) prefix = "";
    if (!suffix) suffix = "";
    // A prefix or suffix must not lead the name out of the directory.
    for (const char* part : {prefix, suffix})
        if (std::strchr(part, '/') || std::strchr(part, '\\') || std::strstr(part, "..")) return nullptr;

    std::string tried;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        char ids[32];
        // Thread id and tick are joined in hex: 0x1a2b and 0x3c give "1a2b3c". This makes clashes
        // rare but does not exclude them; the exclusive open decides.
        std::snprintf(ids, sizeof ids, "%x%x", static_cast<unsigned>(SysThreadId()),
                      static_cast<unsigned>(SysTickCount()));
        std::string name = base + prefix + ids + suffix;
        // A cut name would lose the suffix and might never change.
        if (name.size() >= size) return nullptr;
        if (name == tried) {
            // Same thread, same millisecond: wait for the tick to move.
            SleepMilliseconds(1);
            continue;
        }
        tried = name;
        // O_EXCL tests and creates in one step, so an existing file or link is never opened and
        // two callers cannot both get the name. Mode 0600 limits access to the owner.
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return CopyOut(name, size, buffer);
        }
        // A taken name or an interrupted call is worth another attempt. Other errors, such as a
        // missing permission, would meet the next name as well.
        if (errno != EEXIST && errno != EINTR) return nullptr;
    }
    return nullptr;
}

std::string MakeTempFileNameString(const std::string& directory, const std::string& prefix,
                                   const std::string& suffix) {
    char buffer[kSysPathSize];
    const char* name = MakeTempFileName(directory.c_str(), prefix.c_str(), suffix.c_str(), sizeof buffer, buffer);
    return name ? std::string(name) : std::string();
}

// ---- Program file ----

namespace {

// A path set in the hooks takes precedence over the link the system keeps for the running program.
std::string ModulePath() {
    auto hooks = GetAppHooks();
    if (hooks && !hooks->modulePath.empty()) return hooks->modulePath;
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return {};
        // readlink cuts silently and adds no NUL, so a result that fills the buffer may be
        // incomplete. Only a shorter one is accepted; otherwise the buffer doubles from 256 up to
        // 65536 bytes before giving up.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return WithoutDeletedMark(path);
        }
        if (path.size() >= (1u << 16)) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace

// Linux appends this mark to the link once the running program's file has been removed or
// replaced. "/opt/app (deleted)" becomes "/opt/app", unless a file with the longer name exists.
std::string WithoutDeletedMark(const std::string& link) {
    static constexpr std::string_view kMark = " (deleted)";
    // A file that truly has such a name stays itself.
    if (link.size() <= kMark.size() || !std::string_view(link).ends_with(kMark) || IsFile(link)) return link;
    return link.substr(0, link.size() - kMark.size());
}

char* GetModulePath(std::size_t size, char* buffer) {
    std::string path = ModulePath();
    return path.empty() ? nullptr : CopyOut(path, size, buffer);
}

char* GetModuleDir(std::size_t size, char* buffer) {
    std::string dir = GetModuleDirString();
    return dir.empty() ? nullptr : CopyOut(dir, size, buffer);
}

char* GetModuleBaseName(std::size_t size, char* buffer) {
    std::string name = GetModuleBaseNameString();
    return name.empty() ? nullptr : CopyOut(name, size, buffer);
}

std::string GetModulePathString() {
    std::string path = ModulePath();
    // A path too long for a kSysPathSize buffer becomes empty instead of being cut, and the
    // directory and base name derived from it are then empty too.
    return path.size() < kSysPathSize ? path : std::string();
}

std::string GetModuleDirString() {
    // Directory and base name need the application object; the full path above does not.
    if (!AppObjectExists()) return {};
    std::string dir;
    // The directory keeps its trailing separator, so a file name can be appended directly.
    SplitPathString(GetModulePathString(), &dir, nullptr, nullptr);
    return dir;
}

std::string GetModuleBaseNameString() {
    if (!AppObjectExists()) return {};
    std::string name;
    // The extension is left out: "/opt/app.bin" gives "app".
    SplitPathString(GetModulePathString(), nullptr, &name, nullptr);
    return name;
}

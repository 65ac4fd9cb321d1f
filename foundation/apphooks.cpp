/*
 * Keeps one process-wide set of application hooks and supplies the defaults that work without a
 * user interface. The set is immutable once installed: installing swaps in a new shared object
 * under a mutex, and readers take a counted copy and call the hooks after the lock is released.
 * Opening a document runs from HeadlessShellOpen through HeadlessShellArgv, which builds or
 * refuses the argument vector, to the `spawn` hook or else SpawnDetached. Messages go to stderr
 * and the debug log and are answered with their default button.
 */
#include "foundation/apphooks.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "foundation/sysutil.h"

extern char** environ;

namespace {
// Function-local statics: usable from the constructors of other globals.
std::mutex& HooksMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const AppHooks>& HooksSlot() {
    static std::shared_ptr<const AppHooks> slot;
    return slot;
}
}  // namespace

void InstallAppHooks(AppHooks hooks) {
    // Built before the lock is taken, so a failed allocation leaves the installed hooks as they
    // were.
    auto p = std::make_shared<const AppHooks>(std::move(hooks));
    std::lock_guard<std::mutex> lock(HooksMutex());
    HooksSlot() = std::move(p);
}

void RemoveAppHooks() {
    // Destroying the hooks runs the destructors of whatever their functions captured. If one of
    // those called GetAppHooks under the lock, it would wait forever on a mutex its own thread
    // holds.
    std::shared_ptr<const AppHooks> old;
    {
        std::lock_guard<std::mutex> lock(HooksMutex());
        old.swap(HooksSlot());
    }
    // `old` is released here, outside the lock.
}

std::shared_ptr<const AppHooks> GetAppHooks() {
    std::lock_guard<std::mutex> lock(HooksMutex());
    return HooksSlot();
}

bool AppObjectExists() { return GetAppHooks() != nullptr; }

bool AppMainWindowExists() {
    auto hooks = GetAppHooks();
    return hooks && hooks->hasMainWindow && hooks->hasMainWindow();
}

std::string GetAppName() {
    auto hooks = GetAppHooks();
    return hooks ? hooks->applicationName : std::string();
}

int DefaultMessageButton(unsigned int style) {
    static constexpr int kSets[6][3] = {
        {IDOK, 0, 0},                    // MB_OK
        {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                // MB_YESNO
        {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
    };
    unsigned int set = style & MB_TYPEMASK;
    if (set > MB_RETRYCANCEL) set = MB_OK;
    // For 0x223 the set is 3 and the index 2, which gives IDCANCEL. For 0x204 the third entry of
    // the yes/no set is 0, so the answer falls back to IDYES.
    unsigned int index = (style & MB_DEFMASK) >> 8;
    if (index > 2 || kSets[set][index] == 0) index = 0;
    return kSets[set][index];
}

int HeadlessShowMessage(const std::string& text, const std::string& caption, unsigned int style) {
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    WriteDebugLog("Message: %s", text.c_str());
    return DefaultMessageButton(style);
}

std::vector<std::string> HeadlessShellArgv(const std::string& file, const std::string& parameters) {
    // A leading "-" would be read as an option by the started program, and a NUL would cut the
    // argument short once it is passed as a C string.
    auto unsafe = [](const std::string& arg) {
        return arg.empty() || arg[0] == '-' || arg.find('\0') != std::string::npos;
    };
    if (unsafe(file)) return {};
    if (parameters.empty()) return {"xdg-open", file};
    std::string param = parameters;
    // The callers quote a document for the Windows command line
    // ("\"C:\\x y.txt\""); as one argument element the quotes would be part
    // of the name.
    if (param.size() >= 2 && param.front() == '"' && param.back() == '"' &&
        param.find('"', 1) == param.size() - 1)
        param = param.substr(1, param.size() - 2);
    // Tested after the quotes are gone, so "\"-x\"" and "\"\"" are refused too. A text such as
    // "\"a\" \"b\"" holds more than one pair and stays whole.
    if (unsafe(param)) return {};
    return {file, param};
}

bool HeadlessShellOpen(const std::string& file, const std::string& parameters) {
    std::vector<std::string> argv = HeadlessShellArgv(file, parameters);
    if (argv.empty()) return false;
    // Only `spawn` is looked up here, not `shellOpen`, so a shellOpen hook can call this function
    // without coming back to itself.
    auto hooks = GetAppHooks();
    if (hooks && hooks->spawn) return hooks->spawn(argv);
    return SpawnDetached(argv);
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // The pointers refer to the strings in `argv`, which must stay unchanged until posix_spawnp
    // returns; the list has to end with a null.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) return false;
    sigset_t none, defaults;
    // A child inherits the blocked and ignored signals of its parent, even across exec. Clearing
    // the mask and resetting these two gives the program the usual behaviour.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return false;

    // The caller does not wait (the shell's "open" doesn't); a small thread
    // collects the child's exit so that no zombie is left behind.
    try {
        // `pid` is captured by value because the thread outlives this call. Waiting for that one
        // pid leaves the program's other children to their own waiters.
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: the child stays a zombie until the program ends.
    }
    return true;
}

// What the foundation needs from the application: whether the
// application object and its main window exist, the application's name, a
// message box, the shell's "open", the program registered for a document and
// a program file's icon. The application fills an AppHooks at
// start-up and installs it; from then on "the application object exists".
// Before that, and in tests and tools, the headless defaults below apply.
//
// No user-interface library is used here: the application puts its own
// presenter (a message box over the main window) and shell handler into the
// hooks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Message-box styles and results, with the system's numbers.
// Button sets (mask MB_TYPEMASK):
constexpr unsigned int MB_OK = 0x00000000u;
constexpr unsigned int MB_OKCANCEL = 0x00000001u;
constexpr unsigned int MB_ABORTRETRYIGNORE = 0x00000002u;
constexpr unsigned int MB_YESNOCANCEL = 0x00000003u;
constexpr unsigned int MB_YESNO = 0x00000004u;
constexpr unsigned int MB_RETRYCANCEL = 0x00000005u;
constexpr unsigned int MB_TYPEMASK = 0x0000000Fu;
// Icons (mask MB_ICONMASK):
constexpr unsigned int MB_ICONHAND = 0x00000010u;
constexpr unsigned int MB_ICONERROR = MB_ICONHAND;
constexpr unsigned int MB_ICONSTOP = MB_ICONHAND;
constexpr unsigned int MB_ICONQUESTION = 0x00000020u;
constexpr unsigned int MB_ICONEXCLAMATION = 0x00000030u;
constexpr unsigned int MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr unsigned int MB_ICONASTERISK = 0x00000040u;
constexpr unsigned int MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr unsigned int MB_ICONMASK = 0x000000F0u;
// Default button (mask MB_DEFMASK):
constexpr unsigned int MB_DEFBUTTON1 = 0x00000000u;
constexpr unsigned int MB_DEFBUTTON2 = 0x00000100u;
constexpr unsigned int MB_DEFBUTTON3 = 0x00000200u;
constexpr unsigned int MB_DEFMASK = 0x00000F00u;

// The pressed button.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// An icon of the application layer, opaque here; null is "no icon".
using IconHandle = void*;

struct AppHooks {
    // The application's name: the caption of every message box and the
    // name in the internal-fault line of the debug log.
    std::string applicationName;

    // Whether the main window exists now. Null: never.
    std::function<bool()> hasMainWindow;

    // Shows a message box owned by the main window (or by none) and returns
    // the pressed button (IDOK .. IDNO). The style has already been through
    // AdjustMessageStyle. Null: the headless default.
    std::function<int(const std::string& text, const std::string& caption, unsigned int style)> showMessage;

    // The shell's "open" of a document, address or program with parameters
    // (empty: none); true when it started. Null: the headless default, which
    // runs xdg-open (or the program) through `spawn`.
    std::function<bool(const std::string& file, const std::string& parameters)> shellOpen;

    // The program that opens a document; empty when none. Null: the
    // default, xdg-open from PATH for an existing file.
    std::function<std::string(const std::string& document)> findProgram;

    // The icon `index` of a program file, or null. Null: no icons.
    std::function<IconHandle(const std::string& programFile, int index)> extractIcon;

    // Starts a program with this argument vector (argv[0] is looked up in
    // PATH unless it holds a "/"), without a shell and without waiting;
    // true when it started. Used by the headless shell handler. Null: the
    // system's posix_spawnp. Tests put a recorder here.
    std::function<bool(const std::vector<std::string>& argv)> spawn;

    // The program file's full path. Empty: the running executable
    // (/proc/self/exe). Tests put a made-up path here.
    std::string modulePath;
};

// Installs the hooks; from now on the application object exists.
void InstallAppHooks(AppHooks hooks);
// Removes them; from now on there is no application object.
void RemoveAppHooks();
// The installed hooks, or null when there is no application object. The
// returned pointer stays valid while the caller holds it, even when the hooks
// are replaced meanwhile (a hook may call back into the foundation).
std::shared_ptr<const AppHooks> GetAppHooks();

// "The application object exists": hooks are installed.
bool AppObjectExists();
// "The main window exists": hooks are installed and their hasMainWindow says so.
bool AppMainWindowExists();
// The application's name; empty when there is no application object.
std::string GetAppName();

// The button a message box of this style answers when nobody presses one:
// its default button (MB_DEFBUTTON1..3 of its button set; the first button
// when the set has fewer). The headless presenter answers with it.
int DefaultMessageButton(unsigned int style);

// The headless defaults, also callable by an application that wants them.
int HeadlessShowMessage(const std::string& text, const std::string& caption, unsigned int style);
// Builds the argument vector and spawns it: {"xdg-open", file} without
// parameters, {file, parameters} with them (one element; one pair of
// enclosing double quotes is taken off). Refuses (false, nothing spawned)
// an empty file, an argument that starts with "-" or holds a NUL.
bool HeadlessShellOpen(const std::string& file, const std::string& parameters);
std::vector<std::string> HeadlessShellArgv(const std::string& file, const std::string& parameters);
// posix_spawnp without a shell; the child is reaped when it ends.
bool SpawnDetached(const std::vector<std::string>& argv);

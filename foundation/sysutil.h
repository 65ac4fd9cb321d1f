// The utility functions of the foundation library: message
// boxes by text and by string id, printf-style formatting into strings,
// trimming, slashes and paths, the temporary directory and temporary file
// names, the program file's path, file tests, the user's identity, shell
// calls, a copy of a memory block, and the debug log file.
//
// Every function that can fail reports it by its result (null, empty string,
// false or 0); none throws and none shows a message. Most come in two forms:
// a buffer form that fills a caller's buffer of a given size and returns it
// (null on failure), and a string form that returns a std::string (empty
// where the buffer form gives null).
//
// Paths: both "/" and "\" count as separators where a function looks for
// one; "/" is the one that is written. Path buffers are kSysPathSize bytes,
// the Linux path limit.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/apphooks.h"

// Bytes of a path buffer of the string forms, the terminating NUL included.
constexpr std::size_t kSysPathSize = 4096;

// ---- Message boxes ----

// The style a message box is shown with: when `style` has no icon bits and
// its button set is OK, OK/Cancel, Yes/No/Cancel or Yes/No, the exclamation
// icon is added; Abort/Retry/Ignore and Retry/Cancel get none.
unsigned int AdjustMessageStyle(unsigned int style);
// Shows `text` captioned with the application name, owned by the main
// window, and returns the pressed button (IDOK .. IDNO). Without a presenter
// hook (or without an application object) the text goes to standard error
// and the debug log, and the answer is the style's default button.
int ShowAppMessage(const std::string& text, unsigned int style = MB_OK);
// The same with the text of string id `id` (apptexts.h).
int ShowAppMessageId(int id, unsigned int style = MB_OK);
// The same with the text's "%s" replaced by `subject`, such as a path.
int ShowAppMessageIdFor(int id, const std::string& subject, unsigned int style = MB_OK);

// ---- Formatting and trimming ----

// printf-style formatting into a string of at most `maximum` bytes; longer
// output is cut at `maximum`. An invalid format gives an empty string.
std::string FormatStringV(std::size_t maximum, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
// FormatStringV with maximum 512.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// FormatStringV with the caller's maximum.
std::string FormatStringN(std::size_t maximum, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Copies without leading, trailing, or leading and trailing white space
// (space, tab, line feed, vertical tab, form feed, carriage return).
std::string TrimLeftString(const std::string& text);
std::string TrimRightString(const std::string& text);
std::string TrimString(const std::string& text);

// ---- Slashes and paths ----

// Appends "/" when the text is not empty, its length is below size - 1 and
// its last character is neither "/" nor "\". A null buffer is left alone.
char* AddTrailingSlash(std::size_t size, char* buffer);
// The same on a copy (at most kSysPathSize - 1 bytes; a longer text is
// returned unchanged).
std::string AddTrailingSlashString(const std::string& text);
// Removes the last character when it is "/" or "\".
char* RemoveTrailingSlash(std::size_t size, char* buffer);
std::string RemoveTrailingSlashString(const std::string& text);

// Splits a path into its directory (everything up to and including the last
// "/" or "\"), its file name without extension, and its extension (from the
// last "." of the file name on, with the "."). Each output may be null.
void SplitPathString(const std::string& path, std::string* directory, std::string* name, std::string* extension);
// The same into sized buffers (each may be null, with any size); false and
// every given buffer empty when a part does not fit its buffer.
bool SplitPath(const char* path, char* directory, std::size_t directorySize, char* name, std::size_t nameSize,
               char* extension, std::size_t extensionSize);
// Splits `path` and writes back directory + name + extension, taking each
// given (non-null) part in place of the old one. A new directory that ends in
// no separator gets a "/"; a new extension that does not start with "." gets
// one.
void MakePathString(std::string& path, const char* newDirectory, const char* newName, const char* newExtension);
// The same on a buffer of `size` bytes; false (buffer unchanged) when the
// result does not fit.
bool MakePath(char* path, std::size_t size, const char* newDirectory, const char* newName,
              const char* newExtension);

// ---- Temporary directory and names ----

// The temporary directory: $TMPDIR when set and not empty, else "/tmp/";
// always ending in "/". Null when it does not fit `size`.
char* GetTempDir(std::size_t size, char* buffer);
std::string GetTempDirString();

// Creates a new, empty temporary file (exclusively, mode 0600, never through
// a symbolic link) and returns its name in the buffer, or null.
// The directory is `directory` when it names an existing directory, else the
// temporary directory when that exists, else the program file's directory;
// a "/" is added. The name is "%s%s%x%x%s" of the directory, the prefix, the
// current thread's id, the millisecond tick count and the suffix (a null
// prefix or suffix counts as empty). A name that is taken is tried again with
// the next tick, a bounded number of times. Null when no directory is found,
// when the name does not fit `size`, when the file cannot be created, or when
// every try found its name taken.
char* MakeTempFileName(const char* directory, const char* prefix, const char* suffix, std::size_t size,
                       char* buffer);
// The same into a string; empty on failure. An empty directory means none.
std::string MakeTempFileNameString(const std::string& directory = {}, const std::string& prefix = {},
                                   const std::string& suffix = {});
// How often MakeTempFileName tries before it gives up.
constexpr int kTempNameAttempts = 100;

// The millisecond tick count (32 bits, wrapping) and the current thread's
// id, as MakeTempFileName uses them. Both can be replaced for tests; null
// puts the system's back.
using SysCounterSource = uint32_t (*)();
uint32_t SysTickCount();
uint32_t SysThreadId();
void SetSysTickCountSource(SysCounterSource source);
void SetSysThreadIdSource(SysCounterSource source);

// ---- Program file ----

// The full path of the program file (AppHooks::modulePath when set, else
// the running executable); null when it does not fit.
char* GetModulePath(std::size_t size, char* buffer);
// Its directory, ending in "/"; null without an application object or when
// it does not fit.
char* GetModuleDir(std::size_t size, char* buffer);
// Its file name without extension; null as for GetModuleDir.
char* GetModuleBaseName(std::size_t size, char* buffer);
std::string GetModulePathString();
std::string GetModuleDirString();
std::string GetModuleBaseNameString();
// The executable's link names a program file replaced or removed since the
// start (an upgrade, a rebuild) with " (deleted)" behind it; the program's
// path is the one without. Any other path comes back as it is.
std::string WithoutDeletedMark(const std::string& link);

// ---- File tests ----

// True when the path exists and is a regular file.
bool IsFile(const std::string& path);
// False for an empty path; one trailing "/" or "\" is ignored; true when the
// path exists and is a directory.
bool IsDirectory(const std::string& path);
// Size in bytes of a regular file; 0 when absent or not a regular file.
int64_t GetFileLength(const std::string& path);
// Last modification time (seconds since 1970) of a regular file; 0 when
// absent or not a regular file.
int64_t GetFileModTime(const std::string& path);
// Deletes the file; true on success.
bool RemoveFile(const std::string& path);
// Renames `oldPath` to `newPath`, replacing `newPath` at once when it exists
// (one atomic rename). Across file systems the file is copied beside
// `newPath` and renamed onto it, then `oldPath` is removed. `newPath` is
// never deleted: after a failure it is as it was. True when it was renamed.
// The file is flushed to disk before the rename and its directory after,
// so a crash leaves the old file or the new one. A file that replaces
// another takes its mode and, where the process may, its owner. Every
// write-beside-then-rename goes through here.
bool RenameFileReplacing(const std::string& oldPath, const std::string& newPath);

// ---- The user's identity (the registry's logon values) ----

// The registered owner: the first comma field of the user's full-name
// (GECOS) field in the user database; null or empty when unknown.
char* QueryRegisteredOwner(std::size_t size, char* buffer);
std::string GetRegisteredOwner();
// The login name from the user database; null or empty when unknown.
char* QueryDefaultUserName(std::size_t size, char* buffer);
std::string GetDefaultUserName();
// The first comma field of a GECOS text (null counts as empty).
std::string GecosOwnerName(const char* gecos);

// ---- Shell and memory ----

// The shell's "open" of `file` (a document, an address, or a program that
// gets `parameters`). False at once without a main window; else the
// application's shell hook, or the headless one (xdg-open through an
// argument vector, never a shell; an argument starting with "-" is refused).
bool ShellOpen(const std::string& file, const std::string& parameters);
bool ShellOpenFile(const std::string& file);
// The program that opens `document` (cut at size - 1 bytes) and true, or an
// empty buffer and false. Without a hook: xdg-open from PATH, for an
// existing regular file.
bool FindAssociatedProgram(const std::string& document, std::size_t size, char* buffer);
bool FindAssociatedProgramString(const std::string& document, std::string& program);
// The icon `index` of a program file through the application's hook; null
// without one, or when there is no such icon.
IconHandle ExtractFileIcon(const std::string& programFile, int index);
// Blocks the calling thread.
void SleepMilliseconds(unsigned int milliseconds);

// A memory block as the clipboard code hands it around.
using GlobalBlock = std::vector<std::byte>;
// A new block of the same size holding a copy of the contents; null for a
// null block or when the memory cannot be had.
std::unique_ptr<GlobalBlock> DuplicateGlobal(const GlobalBlock* block);

// ---- Debug log ----

// The debug log's path: the temporary directory + the program file's base
// name + ".log"; empty without an application object.
std::string GetDebugLogPath();
// Appends one printf-style entry (at most 512 bytes) and a line break to the
// debug log, opening and closing the file for it. Nothing happens without an
// application object. A log of kDebugLogLimit bytes or more is deleted first.
// The first entry a run writes is preceded by the header line, unless the log
// was deleted for its size before. The file is created with mode 0600 and
// written only when it is a regular file of the user's own, reached without a
// symbolic link; else the entry is dropped.
void WriteDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void WriteDebugLogV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
constexpr int64_t kDebugLogLimit = 32768;
// The process-wide header-pending flag: set at start, cleared by the first
// header written and by a deletion for size. Tests set it again.
bool IsDebugLogHeaderPending();
void SetDebugLogHeaderPending(bool pending);

// Writes "Internal <application name> Fault ( File: <path>, Line: <line> ) !"
// to the debug log and returns; the program goes on.
void LogInternalFault(const char* sourcePath, int line);
// Forwards to LogInternalFault.
void ReportInternalFault(const char* sourcePath, int line);

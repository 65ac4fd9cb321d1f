/*
 * Collects pieces of text into lines and passes each finished line to the channel's sinks. The
 * write functions append to pending_ until a line feed arrives; WriteLine then expands the percent
 * escapes in prefix and text and calls the sinks in the order they were added. Calling WriteLine
 * directly bypasses pending_, so unfinished text stays there for a later line.
 */
#include "foundation/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

LogChannel::LogChannel(int level, const char* name) : name_(name ? name : ""), level_(level) {}

// The channel keeps the bare pointer and does not delete it, so a sink must outlive its last use
// here. A sink added twice gets each line twice.
void LogChannel::AddSink(LogSink* sink) {
    if (sink) sinks_.push_back(sink);
}

void LogChannel::SetPrefix(const char* text) { prefix_ = text ? text : ""; }

void LogChannel::Printf(const char* format, ...) {
    if (sinks_.empty()) return;
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
}

void LogChannel::VPrintf(const char* format, va_list args) {
    if (sinks_.empty()) return;
    char buffer[2048];
    // Text beyond 2047 characters is cut. The result still goes through ExpandEscapes, so a caller
    // writes "%%m" to get the errno text and "%%%%" for one percent sign.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) buffer[0] = 0;
    WriteText(buffer);
    WriteChar('\n');
}

void LogChannel::WriteText(const char* text) {
    if (sinks_.empty()) return;
    if (!text) {
        pending_ += "(null)";
        return;
    }
    const char* p = text;
    // With "x" pending, "ab\ncd" sends the line "xab" and leaves "cd" pending.
    while (const char* nl = std::strchr(p, '\n')) {
        pending_.append(p, static_cast<size_t>(nl - p));
        std::string line;
        // pending_ is emptied before the sinks run, so whatever a sink writes back to this channel
        // starts a new line.
        line.swap(pending_);
        WriteLine(line.c_str());
        p = nl + 1;
    }
    pending_ += p;
}

void LogChannel::WriteChar(char c) {
    if (sinks_.empty()) return;
    if (c == '\n') {
        std::string line;
        line.swap(pending_);
        WriteLine(line.c_str());
    } else {
        pending_ += c;
    }
}

namespace {
template <typename T>
std::string Format(const char* format, T value) {
    char buffer[64];
    // The result is the full length without the NUL, even when the buffer was too small. 1e100
    // needs 108 characters, so it takes the second pass with a string of 109, from which the NUL's
    // place is then cut.
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    // Large doubles print long.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), format, value);
    s.resize(static_cast<size_t>(n));
    return s;
}
}  // namespace

void LogChannel::WriteLong(int32_t value) {
    if (!sinks_.empty()) pending_ += Format("%li", static_cast<long>(value));
}
void LogChannel::WriteUnsigned(uint32_t value) {
    if (!sinks_.empty()) pending_ += Format("%lu", static_cast<unsigned long>(value));
}
void LogChannel::WriteDouble(double value) {
    if (!sinks_.empty()) pending_ += Format("%lf", value);
}
void LogChannel::WriteFloat(float value) {
    if (!sinks_.empty()) pending_ += Format("%f", static_cast<double>(value));
}

void LogChannel::WriteLine(const char* text) {
    // A blank line reaches no sink, not even with a prefix set.
    if (!text || !*text) return;
    // The prefix's date lookup may change errno before the text's %m.
    const int error = errno;
    std::string line;
    ExpandEscapes(line, prefix_.c_str(), error);
    ExpandEscapes(line, text, error);
    for (LogSink* sink : sinks_) sink->Write(this, line);
    // Restores the caller's errno after the sinks, so logging does not disturb error handling that
    // follows.
    errno = error;
}

namespace {
std::string LocalTimeText(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[128];
    // A result that does not fit the buffer gives n = 0 and so an empty text.
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}
}  // namespace

// Appends to output, which lets WriteLine join prefix and text. Inserted values are not scanned
// again, so a percent sign in the channel's name stays as it is.
void LogChannel::ExpandEscapes(std::string& output, const char* pattern, int error) const {
    if (!pattern) return;
    const char* p = pattern;
    while (*p) {
        const char* pct = std::strchr(p, '%');
        if (!pct) {
            output += p;
            return;
        }
        output.append(p, static_cast<size_t>(pct - p));
        char c = pct[1];
        // A lone percent sign at the end is kept; stepping two characters on would pass the
        // terminator.
        if (c == 0) {
            output += '%';
            return;
        }
        switch (c) {
        case 'd': output += LocalTimeText("%x"); break;
        case 't': output += LocalTimeText("%X"); break;
        case 'm': {
            char buffer[256];
            // The GNU form returns the text, which may not be the buffer.
            output += strerror_r(error, buffer, sizeof buffer);
            break;
        }
        case 'n': output += name_; break;
        case 'p': output += LongToDecimalString(static_cast<int32_t>(getpid())); break;
        // An unknown escape loses its percent sign, which also turns "%%" into "%".
        default: output += c; break;
        }
        p = pct + 2;
    }
}

LogSet::LogSet(LogSink* errSink, LogSink* warnSink, LogSink* infoSink, LogSink* dbgSink) {
    err.AddSink(errSink);
    warn.AddSink(warnSink);
    info.AddSink(infoSink);
    dbg.AddSink(dbgSink);
}

void LogSet::SetPrefix(const char* text) {
    err.SetPrefix(text);
    warn.SetPrefix(text);
    info.SetPrefix(text);
    dbg.SetPrefix(text);
}

// The step through uint32_t stops sign extension where long has 64 bits: -1 gives 37777777777,
// eleven digits.
std::string LongToOctalString(int32_t value) { return Format("%lo", static_cast<unsigned long>(static_cast<uint32_t>(value))); }
std::string LongToDecimalString(int32_t value) { return Format("%ld", static_cast<long>(value)); }
std::string LongToHexString(int32_t value) { return Format("%lx", static_cast<unsigned long>(static_cast<uint32_t>(value))); }

// Built on the first call, which makes it usable from other static initialisers. AddSink ignores
// the null pointers, so the set starts silent.
LogSet& ProcessLogSet() {
    static LogSet set(nullptr, nullptr, nullptr, nullptr);
    return set;
}

// Bound during static initialisation; code that logs before main() should
// go through ProcessLogSet(), which is built on first use.
LogChannel* const Err = &ProcessLogSet().err;
LogChannel* const Warn = &ProcessLogSet().warn;
LogChannel* const Info = &ProcessLogSet().info;
LogChannel* const Dbg = &ProcessLogSet().dbg;

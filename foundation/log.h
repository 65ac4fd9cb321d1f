// Four-channel log: "Err", "Warn", "Info" and "Dbg". Code writes to a
// channel unconditionally; a channel without sinks drops everything before
// any formatting, which is the normal state of the program.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class LogChannel;

class LogSink {
public:
    virtual ~LogSink() = default;
    // One finished, expanded line of the given channel.
    virtual void Write(LogChannel* channel, const std::string& line) = 0;
};

class LogChannel {
public:
    LogChannel(int level, const char* name);
    virtual ~LogChannel() = default;
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    void AddSink(LogSink* sink);
    void SetPrefix(const char* text);

    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VPrintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    void WriteText(const char* text);
    void WriteText(const std::string& text) { WriteText(text.c_str()); }
    void WriteChar(char c);
    void WriteLong(int32_t value);
    void WriteUnsigned(uint32_t value);
    void WriteDouble(double value);
    void WriteFloat(float value);
    void WriteLine(const char* text);
    // error is the errno of the line, saved once for all its parts.
    void ExpandEscapes(std::string& output, const char* pattern, int error) const;

    bool HasSinks() const { return !sinks_.empty(); }
    const std::string& GetName() const { return name_; }
    int GetLevel() const { return level_; }
    const std::string& GetPending() const { return pending_; }

private:
    std::vector<LogSink*> sinks_;
    std::string name_;
    std::string prefix_;
    int level_;
    std::string pending_;
};

class LogSet {
public:
    LogSet(LogSink* err, LogSink* warn, LogSink* info, LogSink* dbg);
    virtual ~LogSet() = default;
    void SetPrefix(const char* text);

    LogChannel err{0, "Err"};
    LogChannel warn{1, "Warn"};
    LogChannel info{2, "Info"};
    LogChannel dbg{3, "Dbg"};
};

// A 32-bit long, as the wire's peers have it, into a new string.
std::string LongToOctalString(int32_t value);
std::string LongToDecimalString(int32_t value);
std::string LongToHexString(int32_t value);

// The process-wide set, built with no sinks.
LogSet& ProcessLogSet();
extern LogChannel* const Err;
extern LogChannel* const Warn;
extern LogChannel* const Info;
extern LogChannel* const Dbg;

// A sink that records every line of one channel of the process-wide log.
// Sinks can't be removed, so each channel gets one recorder for the whole
// test program; tests clear it before use.
#pragma once

#include <string>
#include <vector>

#include "foundation/log.h"

class LogRecorder : public LogSink {
public:
    void Write(LogChannel*, const std::string& line) override { lines.push_back(line); }
    void Clear() { lines.clear(); }
    std::vector<std::string> lines;
};

// Attaches on first use and returns the channel's recorder, cleared.
LogRecorder& RecordDbg();
LogRecorder& RecordErr();

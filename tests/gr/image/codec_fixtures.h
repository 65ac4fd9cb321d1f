// Helpers shared by the codec tests: capturing the image messages and the
// progress reports, reading a picture's pixels, and a file-size limit that
// makes writes fail as on a full disk.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "gr/image/gdib.h"
#include "gr/image/graster.h"

namespace codectest {

// Collects every text the image library shows while it lives.
class MessageLog {
public:
    MessageLog() : previous_(SetImageMessageCallback(&Capture)) { Texts().clear(); }
    ~MessageLog() { SetImageMessageCallback(previous_); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    const std::vector<std::string>& texts() const { return Texts(); }

private:
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static void Capture(const std::string& text) { Texts().push_back(text); }
    gImageMessageCallback previous_;
};

inline std::vector<int>& ProgressReports() {
    static std::vector<int> reports;
    return reports;
}
inline int RecordProgress(int percent) {
    ProgressReports().push_back(percent);
    return 0;
}

// Every pixel, row by row from the top: colours (0x00BBGGRR), or palette
// indices when `indices` is set.
inline std::vector<int> Pixels(gDIB& dib, bool indices = false) {
    gDIBDevice dev(dib);
    std::vector<int> out;
    if (!dev.IsValid()) return out;
    std::vector<int> row(static_cast<size_t>(dev.GetWidth()));
    for (int y = 0; y < dev.GetHeight(); ++y) {
        if (indices)
            dev.GetIndexRow(0, y, dev.GetWidth(), row.data());
        else
            dev.GetRow(0, y, dev.GetWidth(), row.data());
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The colour table of an 8-bit picture as 0x00BBGGRR values.
inline std::vector<uint32_t> Table(gDIB& dib) {
    gPalette p;
    std::vector<uint32_t> out;
    if (dib.PaletteFromImage(p))
        for (const gPaletteEntry& e : p.entries) out.push_back(e.ToColorRef());
    return out;
}

// Writes beyond `bytes` fail with EFBIG while this lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit l = old_;
        l.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    sighandler_t oldHandler_;
};

}  // namespace codectest

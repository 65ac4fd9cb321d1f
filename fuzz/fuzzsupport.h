// What the fuzz programs share: a scratch file of their own that is gone
// when the program ends, the offscreen toolkit, and the size cap that keeps
// picture inputs quick.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <QGuiApplication>

#include "gr/image/gdib.h"
#include "gr/image/graster.h"

namespace fuzzing {

// A picture declaring tens of megapixels would make every input take a
// second; the decoders are explored, not the allocator.
constexpr int64_t kPicturePixels = int64_t(4) << 20;

inline void CapPictures() {
    SetImageMessageCallback(nullptr);
    SetImagePixelLimit(kPicturePixels);
}

// A file in a directory of this program's own (under TMPDIR, which the fuzz
// script points into the build tree), removed with it at exit.
class ScratchFile {
public:
    explicit ScratchFile(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/kt-fuzz-XXXXXX";
        if (::mkdtemp(dir.data())) {
            dir_ = dir;
            path_ = dir + "/" + name;
        }
    }
    ~ScratchFile() {
        if (dir_.empty()) return;
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Writes the input as the whole file; false when it could not be.
    bool Write(const uint8_t* data, size_t size) const {
        if (path_.empty()) return false;
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return bool(out);
    }
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// The offscreen toolkit, made once and never destroyed: at exit the
// toolkit's own globals may already be gone.
inline void StartGui(const char* program) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static std::string name = program;
    static char* argv[] = {name.data(), nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

}  // namespace fuzzing

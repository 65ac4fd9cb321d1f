// Arbitrary bytes as a swapped whiteboard frame: the gzip reader, the
// bitmap reader, and a frame brought back from such a file at its recorded
// size, under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gr/inc/gpicture.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz_swapfile_XXXXXX";
        const char* made = ::mkdtemp(dir);
        return std::string(made ? made : "/tmp") + "/frame.gz";
    }();
    return path;
}

void Write(const uint8_t* data, size_t size) {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Write(data, size);
    QImage image;
    (void)ReadSwapFile(ScratchFile(), image);

    // The frame owns its file and removes it when it goes.
    gMultiFrame frames;
    const int id = frames.AddFrameFromFile(ScratchFile(), -1);
    frames.SetFrameSize(id, QSize(37, 23));
    if (gImage* picture = frames.SelectFrame(id, nullptr)) (void)picture->GetSize();
    return 0;
}

// GIF reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzsupport.h"
#include "gr/image/ggif.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Runs once before the first input, so the pixel limit already holds for every picture
    // decoded.
    fuzzing::CapPictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gGIF g;
    g.LoadMemory(data, size);
    return 0;
}

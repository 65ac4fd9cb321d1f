// TARGA reader: any input either fails or gives a picture that the writer
// encodes and the reader gives back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "gr/image/gtarga.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::CapPictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gTARGA t;
    if (!t.LoadMemory(data, size)) return 0;
    std::vector<uint8_t> file;
    if (!t.Encode(file)) std::abort();
    gTARGA back;
    if (!back.LoadMemory(file.data(), file.size())) std::abort();
    if (back.GetDIB().GetHandle() != t.GetDIB().GetHandle()) std::abort();
    return 0;
}

// JPEG files through the JPEG library. A colour picture becomes an 8-bit
// picture of at most 256 colours (the library's two-pass quantiser), a
// grey one an 8-bit picture with a grey ramp; saving writes JFIF at
// quality 75 from the picture's colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gr/image/gdibcodec.h"
#include "gr/image/gdib.h"
#include "gr/image/graster.h"

class gJPEG : public gDIBCodec {
    SYS_DECLARE_DYNAMIC(gJPEG, gRaster)

    gJPEG() = default;
    ~gJPEG() override = default;

    // Both refuse at once while this object's library run is under way
    // (the progress callback may start another load meanwhile).
    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);
    bool IsBusy() const { return busy_ != 0; }

    static bool IsJPEGFile(const std::string& path);
    // The content test on the first 16 bytes (or fewer) of a file.
    static bool IsJPEGHeader(const uint8_t* head, size_t size);

private:
    int busy_ = 0;
};

// PNG files through the PNG library. Palette files become 8-bit pictures
// with their palette, all others 24-bit; saving writes a palette file from
// an 8-bit picture and an RGB file otherwise, at compression level 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gr/image/gdibcodec.h"
#include "gr/image/gdib.h"
#include "gr/image/graster.h"

class gPNG : public gDIBCodec {
    SYS_DECLARE_DYNAMIC(gPNG, gRaster)

    gPNG() = default;
    ~gPNG() override = default;

    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);

    static bool IsPNGFile(const std::string& path);
};

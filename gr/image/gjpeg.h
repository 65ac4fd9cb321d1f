// JPEG files through the JPEG library. A colour picture becomes an 8-bit
// picture of at most 256 colours (the library's two-pass quantiser), a
// grey one an 8-bit picture with a grey ramp; saving writes JFIF at
// quality 75 from the picture's colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gr/image/gdib.h"
#include "gr/image/graster.h"

class gJPEG : public gRaster {
    SYS_DECLARE_DYNAMIC(gJPEG, gRaster)

    gJPEG() = default;
    ~gJPEG() override = default;

    // Both refuse at once while this object's library run is under way
    // (the progress callback may start another load meanwhile).
    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    bool FromBitmap(const QImage& bitmap, const gPalette* palette) override;
    bool ToBitmap(QImage& bitmap, gPalette& palette) override;
    QSize GetSize() override;
    bool PaletteToImage(const gPalette& palette) override;
    bool PaletteFromImage(gPalette& palette) override;

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);
    bool IsBusy() const { return busy_ != 0; }

    gDIB& GetDIB() { return dib_; }

    static bool IsJPEGFile(const std::string& path);
    // The content test on the first 16 bytes (or fewer) of a file.
    static bool IsJPEGHeader(const uint8_t* head, size_t size);

private:
    gDIB dib_;
    int busy_ = 0;
};

// Enhanced metafiles and placeable Windows metafiles, played by the
// platform's metafile player. A placeable metafile is taken as the
// picture its placeable header describes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "gr/image/graster.h"
#include "platform/metafile/metafile.h"

class gWMF : public gRaster {
    SYS_DECLARE_DYNAMIC(gWMF, gRaster)

    static constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF" at byte 40
    static constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;  // at byte 0

    gWMF() = default;
    ~gWMF() override = default;

    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    bool FromBitmap(const QImage& bitmap, const gPalette* palette) override;
    // Plays the metafile onto white at GetSize().
    bool ToBitmap(QImage& bitmap, gPalette& palette) override;
    bool GetFromClipboard() override;
    bool PutToClipboard() override { return false; }
    // The header's bounds (right - left, bottom - top); the default size
    // when they give no picture.
    QSize GetSize() override;
    bool PaletteToImage(const gPalette&) override { return false; }
    bool PaletteFromImage(gPalette&) override { return false; }

    // Replaces the metafile with a copy of the given one; returns the copy.
    const plat::Metafile* SetMetafile(const plat::Metafile& metafile);
    const plat::Metafile* GetMetafile() const { return metafile_ ? &*metafile_ : nullptr; }

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);

    static bool IsWMFFile(const std::string& path);
    static bool IsClipboardEMFAvailable();

private:
    std::optional<plat::Metafile> metafile_;
};

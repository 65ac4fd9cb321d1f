// The presentation codec: one page per slide. The slides are drawn by the
// platform's slide layer into picture files that the program's own codecs
// read back.
#pragma once

#include <memory>
#include <string>

#include "gr/image/graster.h"

namespace plat {
class SlideDeck;
}

// Holds the open presentation for one import; deleting it ends the
// presentation program.
class PowerPointHandler : public sysObj {
    SYS_DECLARE_DYNAMIC(PowerPointHandler, sysObj)

    PowerPointHandler();
    ~PowerPointHandler() override;
    PowerPointHandler(const PowerPointHandler&) = delete;
    PowerPointHandler& operator=(const PowerPointHandler&) = delete;

    // False when there is no presentation program; throws plat::SlideError
    // when the presentation cannot be opened.
    bool Open(const std::string& path);

    // Null until Open succeeded.
    plat::SlideDeck* GetSlides() const { return slides_.get(); }

private:
    std::unique_ptr<plat::SlideDeck> slides_;
};

class gPPT : public gMultiRaster {
    SYS_DECLARE_DYNAMIC(gPPT, gMultiRaster)

    gPPT();
    ~gPPT() override;

    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    bool FromBitmap(const QImage& bitmap, const gPalette* palette) override;
    // Renders the current slide.
    bool ToBitmap(QImage& bitmap, gPalette& palette) override;
    QSize GetSize() override { return GetDefaultSize(); }
    bool PaletteToImage(const gPalette& palette) override;
    // Leaves the palette alone: slides bring none.
    bool PaletteFromImage(gPalette&) override { return true; }

    // The slide count; 0 before a successful Load.
    int GetPageCount() override;

    // A compound document whose root storage holds a stream named
    // "PowerPoint Document" or, failing that, "PP40".
    static bool IsPPTFile(const std::string& path);

private:
    std::unique_ptr<PowerPointHandler> handler_;
};

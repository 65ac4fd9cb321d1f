// What the codecs that decode into a bitmap store have in common: the store
// itself and the operations that only hand on to it. Not a class of its own
// in the run-time class chain; each codec names gRaster as its base there.
#pragma once

#include "gr/image/gdib.h"
#include "gr/image/graster.h"

class gDIBCodec : public gRaster {
public:
    bool FromBitmap(const QImage& bitmap, const gPalette* palette) override { return dib_.FromBitmap(bitmap, palette); }
    bool ToBitmap(QImage& bitmap, gPalette& palette) override { return dib_.ToBitmap(bitmap, palette); }
    QSize GetSize() override { return dib_.GetSize(); }
    bool PaletteToImage(const gPalette& palette) override { return dib_.PaletteToImage(palette); }
    bool PaletteFromImage(gPalette& palette) override { return dib_.PaletteFromImage(palette); }

    gDIB& GetDIB() { return dib_; }

protected:
    gDIB dib_;
};

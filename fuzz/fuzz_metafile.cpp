// Metafile player: the bytes as an enhanced or a placeable Windows
// metafile, whichever their signature says, played into a small surface
// with text enabled.
#include <cstddef>
#include <cstdint>

#include <QImage>
#include <QPainter>

#include "fuzz/fuzzsupport.h"
#include "gr/image/gwmf.h"
#include "platform/metafile/metafile.h"

// The font configuration library keeps what it allocates for each new
// font name in caches of its own that the leak checker cannot see.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartGui("fuzz_metafile");
    fuzzing::CapPictures();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gWMF codec;
    if (!codec.LoadMemory(data, size)) return 0;
    QImage img(96, 64, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    codec.GetMetafile()->Play(painter, QRect(0, 0, 96, 64));
    // Lets the font cache's timer trim the fonts of earlier inputs.
    QCoreApplication::processEvents();
    return 0;
}

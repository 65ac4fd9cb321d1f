// Metafile player: the bytes as an enhanced or a placeable Windows
// metafile, whichever their signature says, played into a small surface
// with text enabled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "gr/image/gwmf.h"
#include "platform/metafile/metafile.h"

// The font configuration library keeps what it allocates for each new
// font name in caches of its own that the leak checker cannot see.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit the toolkit's own globals may already be
    // gone.
    static int argc = 1;
    static char name[] = "fuzz_metafile";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    SetImageMessageCallback(nullptr);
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

// Pictures another program put on the clipboard: the first byte picks the
// kind ("image/bmp", "image/emf" or "image/x-emf"), the rest is the data.
// The bitmap and metafile codecs take it from there, as does the filter
// table's clipboard test, and each makes a bitmap of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include "fuzz/fuzzsupport.h"
#include "gr/image/gfilter.h"
#include "gr/image/gpalette.h"
#include "gr/image/gwmf.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartGui("fuzz_clipboard");
    fuzzing::CapPictures();
    RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    RegisterFilter(gWMFFilter::GetName(), std::make_unique<gWMFFilter>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kKinds[] = {"image/bmp", "image/emf", "image/x-emf"};
    auto* mime = new QMimeData;
    mime->setData(kKinds[data[0] % 3], QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    QGuiApplication::clipboard()->setMimeData(mime);

    QImage bitmap;
    gPalette palette;
    gDIB dib;
    if (dib.GetFromClipboard()) dib.ToBitmap(bitmap, palette);
    gWMF wmf;
    if (wmf.GetFromClipboard()) wmf.ToBitmap(bitmap, palette);
    if (std::unique_ptr<gRaster> raster = CreateRasterFromClipboard()) raster->GetFromClipboard();
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    return 0;
}

// The filters of the metafile, JPEG, GIF, TARGA and PNG codecs.
#include "gr/image/gfilter.h"
#include "gr/image/ggif.h"
#include "gr/image/gjpeg.h"
#include "gr/image/gpng.h"
#include "gr/image/gtarga.h"
#include "gr/image/gwmf.h"

// Each filter ties a format name to its raster class. GetName is static, so
// RegisterStandardFilters can ask for the name before a filter object exists.
std::string gWMFFilter::GetName() { return "WMF"; }
// Gives a new default-constructed raster on each call; the caller owns it and has still to load a
// picture into it.
std::unique_ptr<gRaster> gWMFFilter::CreateRaster() { return std::make_unique<gWMF>(); }
// The test for the format lives in the raster class, so a change to what counts as such a file
// belongs there.
bool gWMFFilter::IsFormatFile(const std::string& path) { return gWMF::IsWMFFile(path); }
// Of the filters defined here, only this one asks the clipboard; the others answer false whatever
// it holds.
bool gWMFFilter::IsClipboardFormatAvailable() { return gWMF::IsClipboardEMFAvailable(); }

std::string gJPEGFilter::GetName() { return "JPEG"; }
std::unique_ptr<gRaster> gJPEGFilter::CreateRaster() { return std::make_unique<gJPEG>(); }
bool gJPEGFilter::IsFormatFile(const std::string& path) { return gJPEG::IsJPEGFile(path); }
bool gJPEGFilter::IsClipboardFormatAvailable() { return false; }

std::string gGIFFilter::GetName() { return "GIF"; }
std::unique_ptr<gRaster> gGIFFilter::CreateRaster() { return std::make_unique<gGIF>(); }
bool gGIFFilter::IsFormatFile(const std::string& path) { return gGIF::IsGIFFile(path); }
bool gGIFFilter::IsClipboardFormatAvailable() { return false; }

std::string gTARGAFilter::GetName() { return "TARGA"; }
std::unique_ptr<gRaster> gTARGAFilter::CreateRaster() { return std::make_unique<gTARGA>(); }
bool gTARGAFilter::IsFormatFile(const std::string& path) { return gTARGA::IsTARGAFile(path); }
bool gTARGAFilter::IsClipboardFormatAvailable() { return false; }

std::string gPNGFilter::GetName() { return "PNG"; }
std::unique_ptr<gRaster> gPNGFilter::CreateRaster() { return std::make_unique<gPNG>(); }
bool gPNGFilter::IsFormatFile(const std::string& path) { return gPNG::IsPNGFile(path); }
bool gPNGFilter::IsClipboardFormatAvailable() { return false; }

// Creates one object per filter and hands over its ownership together with its name. A new filter
// class must be added here too, or this function won't register it.
void RegisterStandardFilters() {
    RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    RegisterFilter(gWMFFilter::GetName(), std::make_unique<gWMFFilter>());
    RegisterFilter(gJPEGFilter::GetName(), std::make_unique<gJPEGFilter>());
    RegisterFilter(gGIFFilter::GetName(), std::make_unique<gGIFFilter>());
    RegisterFilter(gPNGFilter::GetName(), std::make_unique<gPNGFilter>());
    RegisterFilter(gTARGAFilter::GetName(), std::make_unique<gTARGAFilter>());
    RegisterFilter(gPPTFilter::GetName(), std::make_unique<gPPTFilter>());
}

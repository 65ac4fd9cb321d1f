/*
 * Opens a presentation and turns its current slide into a bitmap by way of a temporary picture
 * file. Load fills the handler that page counting and rendering depend on; ToBitmap then has the
 * slide layer export the page set with SetCurrentPage, at the default size, and the codec found
 * for that file decodes it. A page must be set first, since the initial index of -1 is refused.
 * Saving and taking in a bitmap or palette only show a message and fail.
 */
#include "gr/image/gppt.h"

#include <unistd.h>

#include <vector>

#include "foundation/sysutil.h"
#include "gr/image/gfilter.h"
#include "platform/compound/compoundfile.h"
#include "platform/presentation/slidedeck.h"

namespace {

constexpr const char kNotImplemented[] = "Sorry. This function is not implemented yet.";

}  // namespace

PowerPointHandler::PowerPointHandler() = default;
PowerPointHandler::~PowerPointHandler() = default;

bool PowerPointHandler::Open(const std::string& path) {
    slides_ = plat::SlideDeck::Open(path);
    return slides_ != nullptr;
}

gPPT::gPPT() = default;
gPPT::~gPPT() = default;

bool gPPT::Load(const std::string& path) {
    // The old presentation goes first, so a failed load leaves none and the page count is 0.
    handler_.reset();
    auto handler = std::make_unique<PowerPointHandler>();
    try {
        if (!handler->Open(path)) return false;
    } catch (const plat::SlideError& e) {
        ShowImageMessage(e.what());
        return false;
    }
    // Stored only after Open succeeded, so a non-null handler_ also means non-null slides, which
    // GetPageCount and ToBitmap dereference unchecked.
    handler_ = std::move(handler);
    return true;
}

int gPPT::GetPageCount() { return handler_ ? handler_->GetSlides()->Count() : 0; }

bool gPPT::ToBitmap(QImage& bitmap, gPalette& palette) {
    if (!handler_) return false;
    plat::SlideDeck& slides = *handler_->GetSlides();
    const int page = GetCurrentPage();
    if (page < 0 || page >= slides.Count()) return false;

    // Each format only when a codec can read it back.
    static const struct {
        const char* format;
        const char* filter;
    } kFormats[] = {{"wmf", "WMF"}, {"png", "PNG"}, {"gif", "GIF"}, {"jpg", "JPEG"}, {"bmp", "DIB"}};
    std::vector<const char*> formats;
    for (const auto& f : kFormats)
        if (HasFilter(f.filter)) formats.push_back(f.format);

    // The name is held (created empty) while the slide is written beside it.
    const std::string base = MakeTempFileNameString({}, "pp", {});
    if (base.empty()) return false;
    std::string exported;
    for (const char* format : formats) {
        try {
            // Pages count from 0 here but from 1 in Export: page 0 is slide 1.
            slides.Export(page + 1, base, format, GetDefaultSize().width(), GetDefaultSize().height());
        } catch (const plat::SlideError&) {
            // A failed format shows no message; the next one in table order is tried, and exported
            // stays empty when none works.
            continue;
        }
        exported = base + "." + format;
        break;
    }

    // A slide that could not be exported is skipped; the clipboard is never
    // asked, as it may hold something of the user's instead of the slide.
    bool ok = false;
    if (!exported.empty()) {
        if (std::unique_ptr<gRaster> codec = CreateRasterForFile(exported); codec && codec->Load(exported))
            ok = codec->ToBitmap(bitmap, palette);
        ::unlink(exported.c_str());
    }
    ::unlink(base.c_str());
    return ok;
}

bool gPPT::Save(const std::string&) {
    ShowImageMessage(kNotImplemented);
    return false;
}

bool gPPT::FromBitmap(const QImage&, const gPalette*) {
    ShowImageMessage(kNotImplemented);
    return false;
}

bool gPPT::PaletteToImage(const gPalette&) {
    ShowImageMessage(kNotImplemented);
    return false;
}

bool gPPT::IsPPTFile(const std::string& path) {
    return plat::CompoundFile::HasRootStream(path, "PowerPoint Document") ||
           plat::CompoundFile::HasRootStream(path, "PP40");
}

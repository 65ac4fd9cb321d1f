// Slides of a presentation rendered to picture files, standing in for the
// presentation program the image library once drove by automation.
// An office suite run headless turns the whole presentation into a PDF
// once; each page of that PDF is then rendered on request.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

// A failure the user is told of, with its text.
struct SlideError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds on one conversion run: its wall time and the bytes it may write
// to its output directory. The converter is killed when it passes either.
struct SlideConverterLimits {
    std::chrono::milliseconds timeLimit{120000};
    uint64_t outputLimit = uint64_t(256) << 20;
};
void SetSlideConverterLimits(const SlideConverterLimits& limits);
SlideConverterLimits GetSlideConverterLimits();

// The converter program found in PATH now ("soffice", else "libreoffice"),
// as an absolute path; empty when there is none.
std::string FindSlideConverter();

class SlideDeck {
public:
    // Converts the presentation. Null when no converter is installed (the
    // caller stays silent, as when the presentation program is missing);
    // throws SlideError when the file cannot be converted, when the
    // converter times out or writes too much, or when the result cannot be
    // read.
    static std::unique_ptr<SlideDeck> Open(const std::string& path);

    SlideDeck() = default;
    SlideDeck(const SlideDeck&) = delete;
    SlideDeck& operator=(const SlideDeck&) = delete;
    // Removes the deck's work directory.
    virtual ~SlideDeck() = default;

    virtual int Count() const = 0;
    // Renders slide `slide1` (from 1) into a new file named `target` + "."
    // + `format` (created exclusively, never through a link), `width` x
    // `height` pixels; 0 x 0 is the slide's size at 96 dpi. Formats are
    // "png", "jpg" and "bmp"; throws SlideError for any other, for a slide
    // out of range, a size too large or a failed write.
    virtual void Export(int slide1, const std::string& target, std::string_view format, int width,
                        int height) = 0;
};

}  // namespace plat

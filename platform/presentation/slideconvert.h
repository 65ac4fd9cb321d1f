// Inside the slide layer: the conversion run and the PDF reader behind it.
#pragma once

#include <memory>
#include <string>

#include "platform/presentation/slidedeck.h"

namespace plat {

inline constexpr const char kSlideNotConverted[] = "The presentation could not be converted.";
inline constexpr const char kSlideTimedOut[] = "The presentation could not be converted in time.";
inline constexpr const char kSlideTooLarge[] = "The converted presentation is too large.";
inline constexpr const char kSlideUnreadable[] = "The converted presentation could not be read.";
inline constexpr const char kSlideNoRenderer[] = "Sorry. This function is not implemented yet.";

// A new directory under the temporary directory that only this process may
// enter, named `stem` and six random characters; empty on failure.
std::string MakePrivateDir(const char* stem);
// Removes it with everything in it.
void RemovePrivateDir(const std::string& dir);

// Runs `program` on a copy of `input` inside `workDir` and returns the PDF
// it wrote there; throws SlideError.
std::string ConvertToPdf(const std::string& program, const std::string& input, const std::string& workDir);

// Converts and opens the result; throws SlideError.
std::unique_ptr<SlideDeck> OpenPdfDeck(const std::string& program, const std::string& input);

}  // namespace plat

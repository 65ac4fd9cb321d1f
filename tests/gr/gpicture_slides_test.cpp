// A presentation read onto the board: one frame per slide, through the
// picture's own loader and the office converter.
#include "gr/inc/gpicture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gr/image/gfilter.h"
#include "gr/image/gimage.h"
#include "tests/support/slide_fixture.h"

namespace {

// Loads a three-slide presentation through the picture's file loader and checks that the slides
// are appended in order, one frame each, behind the frame the picture already has. The filters are
// registered outside the picture, so the test notes which ones it added itself and takes only
// those out again at the end.
TEST(PresentationFrames, EachSlideBecomesAFrameOfItsOwn) {
    if (slidetest::ThreeSlides().empty()) GTEST_SKIP() << "no office suite installed";
    std::vector<std::string> added;
    const auto add = [&](const std::string& name, std::unique_ptr<gRasterFilter> filter) {
        if (HasFilter(name)) return;
        RegisterFilter(name, std::move(filter));
        added.push_back(name);
    };
    add(gPPTFilter::GetName(), std::make_unique<gPPTFilter>());
    add(gPNGFilter::GetName(), std::make_unique<gPNGFilter>());
    add(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());

    gPicture picture(QSize(64, 48));
    const int before = picture.GetFrameCount();
    ASSERT_TRUE(picture.LoadFile(slidetest::ThreeSlides(), nullptr));
    ASSERT_EQ(picture.GetFrameCount(), before + 3);
    // Red, green (hidden from the show, still a slide), blue.
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        gImage* frame = picture.SelectFrame(picture.GetFrameId(before + i), nullptr);
        ASSERT_NE(frame, nullptr) << i;
        const QImage& bitmap = frame->GetBitmap();
        ASSERT_FALSE(bitmap.isNull()) << i;
        // The centre pixel keeps clear of the slide's edges, and the mask drops the alpha byte,
        // which qRgb sets to 255 but the loaded bitmap may hold differently.
        EXPECT_EQ(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) & 0xFFFFFF, colours[i] & 0xFFFFFF) << i;
    }
    for (const std::string& name : added) UnregisterFilter(name);
}

}  // namespace

/*
 * Plays enhanced and Windows metafiles into small images and checks single pixels. The builders
 * Emf and Wmf put records together, the Metafile factories accept or refuse the bytes, and Render
 * plays the result onto a white surface. Most playback tests are tables: a case adds records to a
 * fresh metafile, and its probes name pixels inside and outside the expected shape. The remaining
 * tests cover header checks, conversion to enhanced metafile bytes, and coordinates far outside
 * the device.
 */
#include "platform/metafile/metafile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <utility>
#include <vector>

#include "tests/support/gui_environment.h"
#include "tests/support/metafile_builder.h"

using namespace mftest;
using plat::Metafile;

namespace {

// QImage::pixel gives an RGB32 pixel with alpha 0xFF, so these constants need the opaque top byte
// to compare equal.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
// COLORREF values (0x00BBGGRR) and what they look like on the surface.
constexpr uint32_t kRedRef = 0x0000FF, kGreenRef = 0x00FF00, kBlueRef = 0xFF0000;
// The same colours as the COLORREF values above with red and blue changed round: 0x0000FF in a
// record shows as 0xFFFF0000.
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// The white fill makes kWhite mean untouched in every probe. The target rectangle covers the whole
// image, so the picture's bounds are stretched to size.
QImage Render(const Metafile& m, QSize size = QSize(100, 100)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    EXPECT_TRUE(m.Play(p, QRect(QPoint(0, 0), size)));
    return img;
}

QImage RenderEmf(const Bytes& bytes, QSize size = QSize(100, 100)) {
    std::optional<Metafile> m = Metafile::FromEmf(bytes);
    EXPECT_TRUE(m.has_value());
    // Refused bytes give a null image, so callers can fail their case instead of using an empty
    // optional.
    return m ? Render(*m, size) : QImage();
}

// A fresh 100 x 100 metafile with a solid brush in slot 1 and a null pen
// selected, so that shapes show as plain fills.
Emf Canvas(uint32_t brush = kRedRef) {
    Emf e(0, 0, 100, 100);
    // The first select takes the brush from slot 1; 0x80000008 names the built-in null pen and
    // needs no slot. Cases put their own objects in slots from 2 up, which leaves the red brush in
    // place.
    e.Rec(39, {1, 0, brush, 0}).Rec(37, {1}).Rec(37, {0x80000008});
    return e;
}

// One pixel and the colour it must have. A white probe matters as much as a coloured one: it
// catches a shape that is too large or in the wrong place.
struct Probe {
    int x, y;
    QRgb colour;
};

// An ASSERT leaves only this helper, so after a null image the caller's loop goes on with the next
// case. The text in what tells the failing case.
void ExpectProbes(const QImage& img, const std::vector<Probe>& probes, const char* what) {
    ASSERT_FALSE(img.isNull()) << what;
    for (const Probe& p : probes)
        EXPECT_EQ(img.pixel(p.x, p.y), p.colour) << what << " at (" << p.x << "," << p.y << ")";
}

// Each case starts from its own Canvas, where one unit is one pixel, so coordinates in records and
// probes can be compared directly until a case changes the mapping. The anisotropic case maps a
// window of 10 onto a viewport of 100: its rectangle from 1 to 5 covers 10 to 50, which makes
// (30,30) red and (5,5) white.
TEST(EmfPlay, ShapesAndStateRecords) {
    struct Case {
        const char* what;
        std::function<void(Emf&)> records;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle", [](Emf& e) { e.Rec(43, {10, 10, 50, 50}); }, {{30, 30, kRed}, {5, 5, kWhite}, {60, 30, kWhite}}},
        {"ellipse", [](Emf& e) { e.Rec(42, {0, 0, 100, 100}); }, {{50, 50, kRed}, {3, 3, kWhite}}},
        {"polygon, 16-bit points",
         [](Emf& e) { e.Rec(86, {0, 0, 0, 0, 3, Pt16(10, 10), Pt16(90, 10), Pt16(10, 90)}); },
         {{20, 20, kRed}, {80, 80, kWhite}}},
        {"polygon, 32-bit points", [](Emf& e) { e.Rec(3, {0, 0, 0, 0, 3, 10, 10, 90, 10, 10, 90}); },
         {{20, 20, kRed}, {80, 80, kWhite}}},
        {"poly-polygon of two squares",
         [](Emf& e) {
             // After the bounds come the number of polygons, 2, the total of points, 8, and the
             // points in each, 4 and 4. The white probe at (40,40) lies between the squares and
             // would be hit if all eight points were joined into one shape.
             e.Rec(91, {0, 0, 0, 0, 2, 8, 4, 4, Pt16(0, 0), Pt16(20, 0), Pt16(20, 20), Pt16(0, 20), Pt16(60, 60),
                        Pt16(80, 60), Pt16(80, 80), Pt16(60, 80)});
         },
         {{10, 10, kRed}, {70, 70, kRed}, {40, 40, kWhite}}},
        {"wide pen on a 16-bit polyline",
         [](Emf& e) { e.Rec(38, {2, 0, 9, 0, kBlueRef}).Rec(37, {2}).Rec(87, {0, 0, 0, 0, 2, Pt16(10, 50), Pt16(90, 50)}); },
         {{50, 50, kBlue}, {50, 53, kBlue}, {50, 60, kWhite}}},
        {"move and line",
         [](Emf& e) { e.Rec(38, {2, 0, 5, 0, kGreenRef}).Rec(37, {2}).Rec(27, {50, 0}).Rec(54, {50, 100}); },
         {{50, 40, kGreen}, {40, 40, kWhite}}},
        {"pie, upper right quarter",
         [](Emf& e) { e.Rec(47, {0, 0, 100, 100, 100, 50, 50, 0}); }, {{70, 30, kRed}, {30, 70, kWhite}, {30, 30, kWhite}}},
        {"path filled", [](Emf& e) { e.Rec(59, {}).Rec(43, {20, 20, 40, 40}).Rec(60, {}).Rec(62, {0, 0, 0, 0}); },
         {{30, 30, kRed}, {50, 50, kWhite}}},
        {"save and restore the brush",
         [](Emf& e) {
             // Blue is selected after the save, and 0xFFFFFFFF is -1, the state saved last. The
             // rectangle is red only if the restore brings back the brush along with the rest.
             e.Rec(39, {2, 0, kBlueRef, 0}).Rec(33, {}).Rec(37, {2}).Rec(34, {0xFFFFFFFF}).Rec(43, {0, 0, 50, 50});
         },
         {{25, 25, kRed}}},
        {"stock black brush", [](Emf& e) { e.Rec(37, {0x80000004}).Rec(43, {0, 0, 50, 50}); }, {{25, 25, kBlack}}},
        {"a deleted selected brush stays in use", [](Emf& e) { e.Rec(40, {1}).Rec(43, {0, 0, 50, 50}); },
         {{25, 25, kRed}}},
        {"intersect clip rectangle", [](Emf& e) { e.Rec(30, {0, 0, 50, 100}).Rec(43, {0, 0, 100, 100}); },
         {{25, 50, kRed}, {75, 50, kWhite}}},
        {"clip region, then removed",
         [](Emf& e) {
             // The region data is 48 bytes: a 32-byte header, bounds included, and one rectangle
             // of 16 bytes. The clip keeps the red fill within 0 to 50.
             e.Rec(75, {48, 5, 32, 1, 1, 16, 0, 0, 50, 50, 0, 0, 50, 50}).Rec(43, {0, 0, 100, 100});
             // A region of zero bytes takes the clip away. The blue square lies wholly outside the
             // old clip, so it shows only if that worked.
             e.Rec(75, {0, 5}).Rec(39, {3, 0, kBlueRef, 0}).Rec(37, {3}).Rec(43, {80, 80, 100, 100});
         },
         {{25, 25, kRed}, {75, 25, kWhite}, {90, 90, kBlue}}},
        {"anisotropic window and viewport",
         [](Emf& e) { e.Rec(17, {8}).Rec(9, {10, 10}).Rec(11, {100, 100}).Rec(43, {1, 1, 5, 5}); },
         {{30, 30, kRed}, {5, 5, kWhite}, {60, 30, kWhite}}},
        {"world transform scales by two",
         [](Emf& e) {
             // The rectangle from 5 to 25 becomes 10 to 50. Without the scale the probe at (40,40)
             // would stay white.
             e.Rec(35, {Float(2), 0, 0, Float(2), 0, 0}).Rec(43, {5, 5, 25, 25});
         },
         {{40, 40, kRed}, {60, 60, kWhite}}},
        {"world transform multiplied on the left",
         [](Emf& e) {
             // Starting from the identity, the shift by 50 moves the rectangle from 0..20 to
             // 50..70 across.
             e.Rec(36, {Float(1), 0, 0, Float(1), Float(50), 0, 2}).Rec(43, {0, 0, 20, 20});
         },
         {{60, 10, kRed}, {10, 10, kWhite}}},
        {"pattern copy without a source",
         [](Emf& e) { e.Rec(76, {0, 0, 0, 0, 0, 0, 40, 40, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
         {{20, 20, kRed}, {60, 60, kWhite}}},
        {"blackness",
         [](Emf& e) { e.Rec(76, {0, 0, 0, 0, 50, 50, 40, 40, 0x00000042, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}); },
         {{70, 70, kBlack}, {30, 30, kWhite}}},
        {"unknown records are skipped", [](Emf& e) { e.Rec(0x1234, {1, 2, 3}).Rec(70, {4, 0}).Rec(43, {0, 0, 50, 50}); },
         {{25, 25, kRed}}},
    };
    for (const Case& c : cases) {
        Emf e = Canvas();
        c.records(e);
        ExpectProbes(RenderEmf(e.Build()), c.probes, c.what);
    }
}

TEST(EmfPlay, StretchedBitmapKeepsItsOrientation) {
    // 2 x 2: red, green on top; blue, white below.
    Bytes dib = Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    Bytes rec;
    // Offsets count from the start of the record: 8 bytes of type and size and these 18 values of
    // 4 bytes put the bitmap header at 80, and its 40 bytes put the pixels at 120. The target is
    // 80 x 80 at (10,10), so a source pixel becomes a 40-pixel square, with the borders at 50.
    for (uint32_t x : {0u, 0u, 0u, 0u, 10u, 10u, 0u, 0u, 2u, 2u, 80u, 40u, 120u, uint32_t(dib.size() - 40), 0u,
                       0x00CC0020u, 80u, 80u})
        Put32(rec, x);
    rec.insert(rec.end(), dib.begin(), dib.end());
    Emf e = Canvas();
    e.Raw(81, rec);
    ExpectProbes(RenderEmf(e.Build()), {{20, 20, kRed}, {70, 20, kGreen}, {20, 70, kBlue}, {70, 70, kWhite}, {5, 5, kWhite}},
                 "stretched 2 x 2");
}

// Ink inside and outside the box where "HI" from (20, 10) at 60 pixels
// belongs; options as the text record gives them.
std::pair<int, int> TextInk(uint32_t options) {
    // The bounds have the size of the image rendered below, so the position and the height of the
    // text can be read as pixels.
    Emf e(0, 0, 200, 100);
    Bytes font;
    for (uint32_t x : {5u, uint32_t(-60), 0u, 0u, 0u, 700u}) Put32(font, x);
    for (int i = 0; i < 8; ++i) font.push_back(0);
    // The loop over the literal includes its terminating zero, which ends the face name.
    for (char16_t ch : u"DejaVu Sans") Put16(font, ch);
    // 12 - 8 + 92 is 96: 4 bytes for the slot number and 92 for the font description. The name is
    // filled up with zeros to its full field.
    font.resize(12 - 8 + 92, 0);
    e.Raw(82, font).Rec(37, {5}).Rec(24, {kBlueRef}).Rec(18, {1});
    Bytes text;
    // These 17 values and the 8 bytes of type and size make 76, the offset given for the string,
    // so the two letters must follow directly. The 2 before it is their count.
    for (uint32_t x : {0u, 0u, 0u, 0u, 1u, 0u, 0u, 20u, 10u, 2u, 76u, options, 0u, 0u, 0u, 0u, 0u}) Put32(text, x);
    Put16(text, 'H');
    Put16(text, 'I');
    e.Raw(84, text);
    QImage img = RenderEmf(e.Build(), QSize(200, 100));
    int inked = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // Anything not pure white counts as ink, so the soft edges of the letters are
            // included.
            if (img.pixel(x, y) == kWhite) continue;
            // The box leaves 5 pixels around the reference point (20,10) at the left and top,
            // enough for small differences in how the font is drawn.
            if (x >= 15 && x < 150 && y >= 5 && y < 85)
                ++inked;
            else
                ++outside;
        }
    return {inked, outside};
}

TEST(EmfPlay, TextIsDrawnWithTheSelectedFont) {
    auto [inked, outside] = TextInk(0);
    EXPECT_GT(inked, 100) << "the two letters";
    EXPECT_EQ(outside, 0);
    // Glyph indices of the recording system's font are not characters.
    EXPECT_EQ(TextInk(0x10), std::make_pair(0, 0));
}

// What decides is the size field. If it is no multiple of four, below the 8 bytes of type and
// size, or past the end, the next record cannot be located and playback stops. If the size holds
// and only the contents are wrong, the record alone is dropped. It must also leave the state
// alone: after the transform of infinities the square still has to land in its place.
TEST(EmfPlay, BrokenRecordsAreSkippedOrEndPlayback) {
    // Each case puts a broken record before a blue square; `drawn` says
    // whether playback still reaches the square.
    auto blueSquare = [](Emf& e) { e.Rec(39, {3, 0, kBlueRef, 0}).Rec(37, {3}).Rec(43, {60, 60, 90, 90}); };
    Bytes dib = Dib24(2, 2, {0, 0, 0, 0});
    struct Case {
        const char* what;
        std::function<void(Emf&)> broken;
        bool drawn;
    } cases[] = {
        {"size not a multiple of four", [](Emf& e) { e.Raw(43, {0, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}, 22); }, false},
        {"size past the end", [](Emf& e) { e.Raw(43, Bytes(16, 0), 4000); }, false},
        {"size below eight", [](Emf& e) { e.Raw(43, Bytes(16, 0), 4); }, false},
        {"object index past the table", [](Emf& e) { e.Rec(39, {500, 0, 0, 0}).Rec(37, {500}).Rec(40, {70000}); }, true},
        {"point count past the record", [](Emf& e) { e.Rec(86, {0, 0, 0, 0, 1000000, Pt16(1, 1)}); }, true},
        {"huge point count", [](Emf& e) { e.Rec(3, {0, 0, 0, 0, 0xFFFFFFFF, 1, 1}); }, true},
        {"polygon counts past the total", [](Emf& e) { e.Rec(91, {0, 0, 0, 0, 2, 3, 3, 3, Pt16(0, 0), Pt16(1, 1), Pt16(2, 2)}); },
         true},
        {"bitmap offsets outside the record",
         [&](Emf& e) {
             Bytes rec;
             // Offset 0xFFFFFFF0 plus length 16 is 0 in 32 bits, so a range check on the wrapped
             // sum would let this pass.
             for (uint32_t x : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 2u, 80u, 40u, 0xFFFFFFF0u, 16u, 0u, 0x00CC0020u, 50u,
                                50u})
                 Put32(rec, x);
             rec.insert(rec.end(), dib.begin(), dib.end());
             e.Raw(81, rec);
         },
         true},
        {"bitmap larger than its pixels",
         [&](Emf& e) {
             Bytes big = dib;
             // Bytes 4 and 5 are the low half of the width, low byte first: 0x3FFF. A row would
             // then take 49152 bytes with padding, while the record has 16 bytes of pixels in all.
             big[4] = 0xFF;
             big[5] = 0x3F;  // 16383 wide
             Bytes rec;
             for (uint32_t x : {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u, 2u, 80u, 40u, 120u, 16u, 0u, 0x00CC0020u, 50u, 50u})
                 Put32(rec, x);
             rec.insert(rec.end(), big.begin(), big.end());
             e.Raw(81, rec);
         },
         true},
        {"text longer than the record", [](Emf& e) { e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0}); },
         true},
        {"region count past the data", [](Emf& e) { e.Rec(75, {48, 1, 32, 1, 0x10000000, 16, 0, 0, 1, 1, 0, 0, 1, 1}); }, true},
        {"transform of infinities", [](Emf& e) { e.Rec(35, {0x7F800000, 0, 0, 0x7F800000, 0x7FC00000, 0}); }, true},
        {"restore with nothing saved", [](Emf& e) { e.Rec(34, {uint32_t(-5)}).Rec(34, {7}); }, true},
        {"header record repeated", [](Emf& e) { e.Rec(1, {0, 0, 0, 0}); }, true},
    };
    // The broken record comes after the canvas setup and before the square, so the pixel at
    // (75,75) answers one question: was the rest still played?
    for (const Case& c : cases) {
        Emf e = Canvas();
        c.broken(e);
        blueSquare(e);
        QImage img = RenderEmf(e.Build());
        ASSERT_FALSE(img.isNull()) << c.what;
        EXPECT_EQ(img.pixel(75, 75), c.drawn ? kBlue : kWhite) << c.what;
    }
}

TEST(EmfHeader, ValidatedBeforeUse) {
    Bytes good = Emf(0, 0, 10, 20).Build();
    // Returns a copy of the valid header with one 32-bit field overwritten, low byte first. The
    // original stays intact for the next case.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b.at(at + size_t(i)) = uint8_t(v >> (8 * i));
        return b;
    };
    std::optional<Metafile> m = Metafile::FromEmf(good);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->GetKind(), Metafile::Kind::Enhanced);
    EXPECT_EQ(m->Bounds().left(), 0);
    EXPECT_EQ(m->Bounds().right(), 10);
    EXPECT_EQ(m->Bounds().bottom(), 20);
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"record type not 1", with(0, 2)},
        {"signature", with(40, 0x464D4521)},
        {"header smaller than its fields", with(4, 80)},
        {"header larger than the data", with(4, 4096)},
        {"total size past the data", with(48, uint32_t(good.size() + 4))},
        {"total size below the header", with(48, 40)},
        {"short", Bytes(good.begin(), good.begin() + 60)},
        {"empty", Bytes{}},
    };
    // Each case differs from the accepted bytes in one field or in length, so a refusal points to
    // one check.
    for (const Case& c : cases) EXPECT_FALSE(Metafile::FromEmf(c.bytes).has_value()) << c.what;
}

TEST(WmfPlay, RecordsMapTheWindowOntoTheTarget) {
    struct Case {
        const char* what;
        std::function<void(Wmf&)> records;
        std::vector<Probe> probes;
    } cases[] = {
        {"rectangle in the window's units",
         [](Wmf& w) {
             // Windows metafile records list their parameters last one first: the rectangle is
             // bottom, right, top, left. A colour is split into two 16-bit halves, the low one
             // first. The window of 1000 units falls on 100 pixels, so 500 units end at pixel 50.
             w.Rec(0x020B, {0, 0}).Rec(0x020C, {1000, 1000}).Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0});
             w.Rec(0x012D, {0}).Rec(0x041B, {500, 500, 0, 0});
         },
         {{25, 25, kRed}, {75, 75, kWhite}}},
        {"window origin moved",
         [](Wmf& w) {
             // With the origin at 500 the rectangle from 500 to 1000 lands on pixels 0 to 50, the
             // same place as in the case before.
             w.Rec(0x020B, {500, 500}).Rec(0x020C, {1000, 1000});
             w.Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0}).Rec(0x012D, {0}).Rec(0x041B, {1000, 1000, 500, 500});
         },
         {{25, 25, kRed}, {75, 75, kWhite}}},
        {"objects take the first free slot",
         [](Wmf& w) {
             w.Rec(0x020C, {1000, 1000});
             w.Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0});    // slot 0
             w.Rec(0x02FC, {0, int(kGreenRef & 0xFFFF), int(kGreenRef >> 16), 0});  // slot 1
             w.Rec(0x01F0, {0});                                                   // slot 0 freed
             w.Rec(0x00F7, {0x300, 0});                                            // a palette takes it
             // The palette is not drawn with, but it has to occupy slot 0. If it were passed over,
             // the blue brush would go there and the select of slot 2 would find nothing.
             w.Rec(0x02FC, {0, int(kBlueRef & 0xFFFF), int(kBlueRef >> 16), 0});   // slot 2
             w.Rec(0x012D, {2}).Rec(0x041B, {500, 500, 0, 0}).Rec(0x012D, {1}).Rec(0x041B, {1000, 1000, 500, 500});
         },
         {{25, 25, kBlue}, {75, 75, kGreen}}},
        {"polygon",
         [](Wmf& w) {
             w.Rec(0x020C, {1000, 1000}).Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0}).Rec(0x012D, {0});
             // Here the order is plain: the count, then x and y of each point, giving (0,0),
             // (1000,0) and (0,1000).
             w.Rec(0x0324, {3, 0, 0, 1000, 0, 0, 1000});
         },
         {{10, 10, kRed}, {90, 90, kWhite}}},
        {"broken records skipped",
         [](Wmf& w) {
             // The polygon claims 30000 points and brings one, and slot 40 was never filled. The
             // brush created afterwards must still get slot 0.
             w.Rec(0x020C, {1000, 1000}).Rec(0x0324, {30000, 0, 0}).Rec(0x012D, {40}).Rec(0x0538, {2, 9, 9, 0});
             w.Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0}).Rec(0x012D, {0}).Rec(0x041B, {500, 500, 0, 0});
         },
         {{25, 25, kRed}}},
    };
    for (const Case& c : cases) {
        Wmf w(0, 0, 1000, 1000, 1000);
        c.records(w);
        std::optional<Metafile> m = Metafile::FromPlaceableWmf(w.Build());
        ASSERT_TRUE(m.has_value()) << c.what;
        ExpectProbes(Render(*m), c.probes, c.what);
    }
}

TEST(WmfPlay, StretchedBitmap) {
    Wmf w(0, 0, 100, 100, 96);
    w.Rec(0x020C, {100, 100});
    Bytes params;
    // The operation 0x00CC0020 comes as two halves, low first, and the sizes and positions run
    // height before width and y before x. There are no offsets as in the enhanced record; the
    // bitmap follows these 11 values directly.
    for (int v : {0x0020, 0x00CC, 0, 2, 2, 0, 0, 80, 80, 10, 10}) Put16(params, uint32_t(v));
    Bytes dib = Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    params.insert(params.end(), dib.begin(), dib.end());
    w.Raw(0x0F43, params);
    std::optional<Metafile> m = Metafile::FromPlaceableWmf(w.Build());
    ASSERT_TRUE(m.has_value());
    ExpectProbes(Render(*m), {{20, 20, kRed}, {70, 20, kGreen}, {20, 70, kBlue}, {70, 70, kWhite}}, "stretched 2 x 2");
}

TEST(WmfHeader, ValidatedAndSizedFromThePlaceableBox) {
    Bytes good = Wmf(0, 0, 1440, 720, 1440).Build();
    std::optional<Metafile> m = Metafile::FromPlaceableWmf(good);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->GetKind(), Metafile::Kind::PlaceableWmf);
    // 1440 by 720 units at 1440 to the inch is 1 by 0.5 inch, which at 96 pixels to the inch gives
    // 96 by 48.
    EXPECT_EQ(m->Bounds().right() - m->Bounds().left(), 96);
    EXPECT_EQ(m->Bounds().bottom() - m->Bounds().top(), 48);
    // The offsets run over two headers: the placeable one takes 22 bytes, so 24 and 28 lie in the
    // header that follows it.
    auto with16 = [&](size_t at, uint32_t v) {
        Bytes b = good;
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
        return b;
    };
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"key", with16(0, 0x1234)},
        {"zero units per inch", with16(14, 0)},
        {"size in words past the data", with16(28, 0x7FFF)},
        {"header size too small", with16(24, 3)},
        {"placeable header only", Bytes(good.begin(), good.begin() + 22)},
    };
    for (const Case& c : cases) EXPECT_FALSE(Metafile::FromPlaceableWmf(c.bytes).has_value()) << c.what;
}

TEST(MetafileBytes, PictureRecordedAndWindowsMetafileConverted) {
    QImage src(7, 5, QImage::Format_RGB32);
    // Red differs by column and green by row, so no two pixels are alike and a shifted or swapped
    // pixel breaks the comparison. The largest values, 180, 200 and 100, fit a byte.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) src.setPixel(x, y, qRgb(x * 30, y * 50, (x + y) * 10));
    std::optional<Metafile> m = Metafile::FromImage(src);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(Render(*m, src.size()), src);
    std::optional<Metafile> again = Metafile::FromEmf(m->EmfBytes());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(Render(*again, src.size()), src);
    EXPECT_FALSE(Metafile::FromImage(QImage()).has_value());

    Wmf w(0, 0, 100, 100, 96);
    w.Rec(0x020C, {100, 100}).Rec(0x02FC, {0, int(kRedRef & 0xFFFF), int(kRedRef >> 16), 0}).Rec(0x012D, {0});
    w.Rec(0x041B, {50, 50, 0, 0});
    std::optional<Metafile> wmf = Metafile::FromPlaceableWmf(w.Build());
    ASSERT_TRUE(wmf.has_value());
    std::optional<Metafile> converted = Metafile::FromEmf(wmf->EmfBytes());
    ASSERT_TRUE(converted.has_value());
    // Both sides are rendered by the same code, so this compares the converted records with the
    // originals over the whole picture and not at a few probes.
    EXPECT_EQ(Render(*converted), Render(*wmf));
}

// Clip records under transforms that throw coordinates far outside the
// device: the region is built from the part inside it, so playback stays
// small and the clip still means what it says.
TEST(EmfPlay, FarOffClipsAreCutToTheDevice) {
    // 1e19 is beyond even a signed 64-bit integer, about 9.2e18, so the coordinates have to be cut
    // down before they are turned into integers.
    const uint32_t huge = Float(1e19f);
    auto farScale = [huge](Emf& e) { e.Rec(35, {huge, 0, 0, huge, 0, 0}); };
    // A path around the origin, selected as the clip after the scale.
    auto clipPathAround = [&](uint32_t mode) {
        // Captured by value, since mode is gone by the time the returned function runs.
        return [=](Emf& e) {
            // Recorded at -1 to 1, the path would cover hardly a pixel. That the square is
            // expected with mode 1 means the path follows the transform in force when it is
            // selected.
            e.Rec(59, {}).Rec(43, {uint32_t(-1), uint32_t(-1), 1, 1}).Rec(60, {});
            farScale(e);
            e.Rec(67, {mode});
        };
    };
    struct Case {
        const char* what;
        std::function<void(Emf&)> records;
        bool drawn;
    } cases[] = {
        {"intersect with a rectangle around the device",
         [&](Emf& e) {
             farScale(e);
             // Scaled, the rectangle surrounds the device, so intersecting with it leaves
             // everything visible.
             e.Rec(30, {uint32_t(-1), uint32_t(-1), 1, 1});
         },
         true},
        {"exclude a rectangle around the device",
         [&](Emf& e) {
             farScale(e);
             // The same rectangle taken out of the clip leaves nothing to draw on.
             e.Rec(29, {uint32_t(-1), uint32_t(-1), 1, 1});
         },
         false},
        {"clip path around the device, and", clipPathAround(1), true},
        {"clip path around the device, diff", clipPathAround(4), false},
        {"clip path with too many points is ignored",
         [&](Emf& e) {
             e.Rec(59, {});
             Bytes poly;
             for (uint32_t w : {0u, 0u, 0u, 0u, 20000u}) Put32(poly, w);
             for (int i = 0; i < 20000; ++i) {
                 // A zigzag (0,0), (1,0), (0,1), (1,1) and so on down to y 9999. Used as the clip
                 // it would leave a strip one unit wide, and the square at 60 to 90 would vanish;
                 // drawn means it was ignored.
                 Put32(poly, uint32_t(i % 2 ? 1 : 0));
                 Put32(poly, uint32_t(i / 2));
             }
             e.Raw(3, poly);
             e.Rec(60, {});
             e.Rec(67, {5});
         },
         true},
    };
    for (const Case& c : cases) {
        Emf e = Canvas();
        c.records(e);
        e.Rec(36, {0, 0, 0, 0, 0, 0, 1});  // back to the identity
        // The square uses plain coordinates, so the scale must be gone by now, while the clip set
        // under it stays in force.
        e.Rec(39, {3, 0, kBlueRef, 0}).Rec(37, {3}).Rec(43, {60, 60, 90, 90});
        QImage img = RenderEmf(e.Build());
        ASSERT_FALSE(img.isNull()) << c.what;
        EXPECT_EQ(img.pixel(75, 75), c.drawn ? kBlue : kWhite) << c.what;
    }
}

// A header, one extreme world transform and one intersect-clip record: the
// clip once kept coordinates near 1e20 and scan-converted billions of rows.
const uint8_t kClipOom[] = {
    0x01, 0x00, 0x00, 0x00, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x3c, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x33, 0x06, 0x00, 0x00, 0x22, 0x04, 0x00, 0x00, 0x20, 0x45, 0x4d, 0x46, 0x00, 0x00, 0x01, 0x00,
    0x98, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x6c, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x03, 0x00, 0x00, 0xc0, 0x03, 0x00, 0x00,
    0xfe, 0x00, 0x00, 0x00, 0xfe, 0x00, 0x00, 0x00, 0x23, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0xf0, 0x00, 0x04, 0x17, 0xa5, 0x00, 0x00, 0xfc,
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x32, 0x00, 0x02, 0x00, 0x14, 0x00, 0x26, 0x00,
    0x1e, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00,
};

TEST(EmfPlay, ExtremeTransformClipPlaysInBoundedWork) {
    // Success is that playback comes to an end and gives a picture. No pixel is checked, as the
    // outcome of such a clip is not the point.
    EXPECT_FALSE(RenderEmf(Bytes(std::begin(kClipOom), std::end(kClipOom))).isNull());
}

}  // namespace

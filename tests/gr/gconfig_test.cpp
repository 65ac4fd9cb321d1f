/*
 * Drives gConfig through its setters and checks two things: the values it reports, and the Qt pen,
 * brush and font it builds from them. Many tests use a subclass that counts the rebuilds, set up a
 * starting state, clear the counts and then make the one call under test, so the counts belong to
 * that call alone. The colour and width setters skip needless rebuilds, while the font setters do
 * not. The last tests pass bad indexes and read the log to see that they were refused.
 */
#include "gr/inc/gconfig.h"

#include <string>
#include <vector>

#include <QColor>

#include <gtest/gtest.h>

#include "gr/inc/gevent.h"
#include "tests/foundation/sysutil_env.h"

namespace {

// Counts the rebuilds of the drawing objects after construction.
class CountingConfig : public gConfig {
public:
    // The overrides still call the base, so the pen, brush and font stay real and can be checked
    // next to the counts. Calls made by gConfig's own constructor do not reach them, because C++
    // dispatches those to the base class.
    void RecreatePen() override {
        ++pens;
        gConfig::RecreatePen();
    }
    void RecreateBrush() override {
        ++brushes;
        gConfig::RecreateBrush();
    }
    void RecreateFont() override {
        ++fonts;
        gConfig::RecreateFont();
    }
    // Call this after the setup steps and before the call under test, or the rebuilds of the setup
    // are counted too.
    void ResetCounts() { pens = brushes = fonts = 0; }

    int pens = 0;
    int brushes = 0;
    int fonts = 0;
};

const gColor kRed(0xAA, 0x00, 0x00);  // palette entry 4

TEST(gConfigDefaults, AfterConstruction) {
    gConfig config;
    EXPECT_EQ(config.GetTool(), 0);
    EXPECT_EQ(config.GetColorIndex(), 0);
    EXPECT_EQ(config.GetPenColor(), gColor());
    EXPECT_EQ(config.GetBrushColor(), gColor());
    EXPECT_EQ(config.GetTextColor(), gColor());
    EXPECT_EQ(config.GetPenWidth(), 1);

    EXPECT_EQ(config.GetFontIndex(), 0);
    EXPECT_EQ(config.GetCurrentFontName(), "Courier New");
    // The height is kept with its sign, while the QFont below gets the size 17 without it.
    EXPECT_EQ(config.GetFontHeight(), -17);
    // The flags are combined with a bitwise or, so the result is 0 only when all four are 0.
    EXPECT_EQ(config.GetBold() | config.GetItalic() | config.GetUnderline() | config.GetStrikeOut(), 0);
    std::vector<std::string> faces;
    for (int i = 0; i < config.GetFontCount(); ++i) faces.push_back(config.GetFontName(i));
    EXPECT_EQ(faces, (std::vector<std::string>{"Courier New", "Arial", "Times New Roman", "Symbol"}));

    EXPECT_EQ(config.GetPen().style(), Qt::SolidLine);
    EXPECT_EQ(config.GetPen().width(), 1);
    EXPECT_EQ(config.GetPen().color(), QColor(Qt::black));
    EXPECT_EQ(config.GetBrush().style(), Qt::SolidPattern);
    EXPECT_EQ(config.GetBrush().color(), QColor(Qt::black));
    EXPECT_EQ(config.GetFont().family(), "Courier New");
    EXPECT_EQ(config.GetFont().pixelSize(), 17);
    EXPECT_EQ(config.GetFont().weight(), QFont::Normal);

    EXPECT_EQ(config.GetDrawingTarget(), nullptr);
    EXPECT_EQ(config.GetCanvasView(), nullptr);
    EXPECT_EQ(config.GetClient(), nullptr);
}

TEST(gConfigDefaults, PaletteIsTheSixteenReferenceColours) {
    // These are colour words with red in the low byte, not the usual RGB notation: entry 1,
    // 0xAA0000, is blue, entry 4, 0x0000AA, is red, and entry 6, 0x0055AA, has red 0xAA and green
    // 0x55.
    const uint32_t expected[gConfig::kPaletteSize] = {
        0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA, 0x0055AA, 0xAAAAAA,
        0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
    };
    gConfig config;
    for (int i = 0; i < gConfig::kPaletteSize; ++i)
        EXPECT_EQ(config.GetPaletteColor(i).GetColorRef(), expected[i]) << "entry " << i;
}

TEST(gConfigDefaults, RuntimeClassNames) {
    gConfig config;
    gEvent event;
    EXPECT_STREQ(config.GetRuntimeClassName(), "gConfig");
    EXPECT_STREQ(gColor().GetRuntimeClassName(), "gColor");
    EXPECT_STREQ(event.GetRuntimeClassName(), "gEvent");
    EXPECT_STREQ(gEventMan::Instance().GetRuntimeClassName(), "gEventMan");
}

TEST(gConfigDefaults, InstanceIsOneObject) { EXPECT_EQ(&gConfig::Instance(), &gConfig::Instance()); }

// The pen and the brush are rebuilt only when their own colour changes.
TEST(gConfigPalette, SetPaletteIndexRebuildsOnlyWhatChanged) {
    // The step in before makes one colour differ from the others. With the pen already red, entry
    // 4 finds nothing to do for the pen and rebuilds the brush alone. The text colour has no
    // drawing object, so taking it from red back to black rebuilds nothing.
    struct Case {
        const char* name;
        void (*before)(gConfig&);
        int index;
        int pens, brushes;
    } cases[] = {
        {"same entry", [](gConfig&) {}, 0, 0, 0},
        {"new entry", [](gConfig&) {}, 4, 1, 1},
        {"pen already red", [](gConfig& c) { c.SetPenColor(kRed); }, 4, 0, 1},
        {"brush already red", [](gConfig& c) { c.SetBrushColor(kRed); }, 4, 1, 0},
        {"text colour only differs", [](gConfig& c) { c.SetTextColor(kRed); }, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingConfig config;
        c.before(config);
        // The setup step may itself have rebuilt a pen or brush, as SetPenColor(kRed) does, and
        // that must not count.
        config.ResetCounts();
        config.SetPaletteIndex(c.index);
        EXPECT_EQ(config.pens, c.pens);
        EXPECT_EQ(config.brushes, c.brushes);
        EXPECT_EQ(config.fonts, 0);
        gColor entry = config.GetPaletteColor(c.index);
        // The index and all three colours must follow the entry even in the cases where no object
        // was rebuilt.
        EXPECT_EQ(config.GetColorIndex(), c.index);
        EXPECT_EQ(config.GetPenColor(), entry);
        EXPECT_EQ(config.GetBrushColor(), entry);
        EXPECT_EQ(config.GetTextColor(), entry);
        EXPECT_EQ(config.GetPen().color(), entry.ToQColor());
        EXPECT_EQ(config.GetBrush().color(), entry.ToQColor());
    }
}

TEST(gConfigPalette, ColourSettersCompareBeforeRebuilding) {
    CountingConfig config;
    config.ResetCounts();
    // Black is already the colour of both after construction, so neither call may rebuild.
    config.SetPenColor(gColor());
    config.SetBrushColor(gColor());
    EXPECT_EQ(config.pens + config.brushes, 0);

    config.SetPenColor(gColor(1, 2, 3));
    config.SetBrushColor(gColor(4, 5, 6));
    EXPECT_EQ(config.pens, 1);
    EXPECT_EQ(config.brushes, 1);
    EXPECT_EQ(config.GetPen().color(), QColor(1, 2, 3));
    EXPECT_EQ(config.GetBrush().color(), QColor(4, 5, 6));
    // Setting colours directly leaves the palette index alone.
    EXPECT_EQ(config.GetColorIndex(), 0);
}

// The distance is the sum of the absolute channel differences. Grey 0x80 is 3 * 42 = 126 from
// entry 7 and 3 * 43 = 129 from entry 8, so 7 wins; for 0x7F the two sums change places. The
// colour C0 C0 20 is 161 from entry 6 and 179 from entry 14, though squared differences would
// favour 14. In the first tie, 00 00 55 is 85 from both black and entry 1, and the lower index is
// kept.
TEST(gConfigPalette, SelectNearestPaletteColor) {
    struct Case {
        gColor colour;
        int index;
    } cases[] = {
        {gColor(0x00, 0x00, 0x00), 0},  {gColor(0xAA, 0x00, 0x00), 4},  {gColor(0xFF, 0xFF, 0x55), 14},
        {gColor(0xFF, 0xFF, 0xFF), 15},
        // Nearest by the sum of the three differences.
        {gColor(0x80, 0x80, 0x80), 7},  {gColor(0x7F, 0x7F, 0x7F), 8},  {gColor(0xFE, 0xFE, 0xFE), 15},
        {gColor(0x00, 0xAA, 0x56), 3},  {gColor(0xC0, 0xC0, 0x20), 6},  {gColor(0xFF, 0x00, 0x00), 4},
        // Ties go to the lower index, entry 0 included.
        {gColor(0x00, 0x00, 0x55), 0},  {gColor(0x55, 0x00, 0x00), 0},  {gColor(0x00, 0xAA, 0x55), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.colour.GetColorRef());
        gConfig config;
        // Starts away from entry 0, so that a result of 0 has to come from the search and not from
        // the default.
        config.SetPaletteIndex(9);
        config.SelectNearestPaletteColor(c.colour);
        EXPECT_EQ(config.GetColorIndex(), c.index);
        EXPECT_EQ(config.GetPenColor(), config.GetPaletteColor(c.index));
        EXPECT_EQ(config.GetTextColor(), config.GetPaletteColor(c.index));
    }
}

TEST(gConfigPen, SetPenWidth) {
    // The requested width is compared with the current one as given, and only then raised to at
    // least 1. So 1 -> 0 rebuilds although the width stays 1, and 2 -> -4 ends at 1 with one
    // rebuild.
    struct Case {
        int start, width;
        int result, rebuilds;
    } cases[] = {
        {1, 0, 1, 1},  // 0 is not the current width, so the pen is rebuilt once
        {3, 0, 1, 1},  {1, 1, 1, 0}, {3, 3, 3, 0}, {1, 5, 5, 1}, {2, -4, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.width);
        CountingConfig config;
        // Goes through the setter under test, so a start other than 1 causes a rebuild of its own,
        // which the reset below removes.
        config.SetPenWidth(c.start);
        config.ResetCounts();
        config.SetPenWidth(c.width);
        EXPECT_EQ(config.GetPenWidth(), c.result);
        EXPECT_EQ(config.GetPen().width(), c.result);
        EXPECT_EQ(config.pens, c.rebuilds);
        EXPECT_EQ(config.brushes + config.fonts, 0);
    }
}

TEST(gConfigPen, ThinLinesLeaveOutTheEndPixelWideOnesEndRound) {
    gConfig config;
    EXPECT_EQ(config.GetPen().capStyle(), Qt::FlatCap);
    // The colour is set before the width, so the last checks also show that the rebuild for the
    // new width keeps the colour.
    config.SetPenColor(gColor(0, 0, 0xAA));
    config.SetPenWidth(4);
    EXPECT_EQ(config.GetPen().capStyle(), Qt::RoundCap);
    EXPECT_EQ(config.GetPen().style(), Qt::SolidLine);
    EXPECT_EQ(config.GetPen().color(), QColor(0, 0, 0xAA));
}

TEST(gConfigFonts, FontListEntries) {
    CountingConfig config;
    config.ResetCounts();
    // A new face goes to the end and its index is returned. The four built-in faces hold 0 to 3,
    // so the first one added gets 4.
    EXPECT_EQ(config.AddFontFace("Verdana"), 4);
    EXPECT_EQ(config.AddFontFace("Tahoma"), 5);
    EXPECT_EQ(config.GetFontCount(), 6);
    EXPECT_EQ(config.GetFontName(5), "Tahoma");

    // Replacing the current entry does not change the face in use.
    config.SetFontFace(0, "Courier");
    EXPECT_EQ(config.GetFontName(0), "Courier");
    EXPECT_EQ(config.GetCurrentFontName(), "Courier New");
    EXPECT_EQ(config.fonts, 0);

    // The name in use is taken from the list at the moment an index is set, which is why the
    // renamed entry 0 had no effect above and this call has.
    config.SetFontIndex(5);
    EXPECT_EQ(config.GetFontIndex(), 5);
    EXPECT_EQ(config.GetCurrentFontName(), "Tahoma");
    EXPECT_EQ(config.GetFont().family(), "Tahoma");
    EXPECT_EQ(config.fonts, 1);
}

TEST(gConfigFonts, SelectFontByNameIsExactAndCaseSensitive) {
    struct Case {
        const char* name;
        int index;  // -1: nothing selected
    } cases[] = {
        {"Arial", 1}, {"Symbol", 3}, {"Courier New", 0}, {"arial", -1}, {"ARIAL", -1},
        {"Arial ", -1}, {"Aria", -1}, {"", -1},
        {"Tahoma", 4},  // the first of two equal entries
    };
    // Tahoma is added twice, as entries 4 and 5, and the search must stop at 4. Index 2 is
    // selected first because no case names that face: if it is still current afterwards, nothing
    // was selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingConfig config;
        config.AddFontFace("Tahoma");
        config.AddFontFace("Tahoma");
        config.SetFontIndex(2);
        config.ResetCounts();
        config.SelectFontByName(c.name);
        if (c.index < 0) {
            EXPECT_EQ(config.GetFontIndex(), 2);
            EXPECT_EQ(config.GetCurrentFontName(), "Times New Roman");
            EXPECT_EQ(config.fonts, 0);
        } else {
            EXPECT_EQ(config.GetFontIndex(), c.index);
            // A match has to update the index and the name together, with a single rebuild for
            // both.
            EXPECT_EQ(config.GetCurrentFontName(), c.name);
            EXPECT_EQ(config.fonts, 1);
        }
    }
}

// What a received text sets, and the settings put back afterwards: every
// font setter rebuilds, also with the value it already has.
TEST(gConfigFonts, EverySetterRebuildsTheFont) {
    struct Case {
        const char* name;
        void (*set)(gConfig&);
    } cases[] = {
        {"height", [](gConfig& c) { c.SetFontHeight(-17); }},
        {"bold", [](gConfig& c) { c.SetBold(0); }},
        {"italic", [](gConfig& c) { c.SetItalic(0); }},
        {"underline", [](gConfig& c) { c.SetUnderline(0); }},
        {"strikeout", [](gConfig& c) { c.SetStrikeOut(0); }},
        {"face", [](gConfig& c) { c.SetFaceName("Courier New"); }},
        {"index", [](gConfig& c) { c.SetFontIndex(0); }},
    };
    // The values in the table are the ones a new gConfig already has, such as height -17 and index
    // 0. A setter that compared before rebuilding would leave the count at 0 here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingConfig config;
        config.ResetCounts();
        c.set(config);
        EXPECT_EQ(config.fonts, 1);
        EXPECT_EQ(config.pens + config.brushes, 0);
    }
}

TEST(gConfigFonts, FontFollowsTheSettings) {
    gConfig config;
    config.SetFontIndex(1);
    config.SetFontHeight(-30);
    // Flags arrive as masked style bits and are kept as given.
    config.SetBold(1);
    // For the font any nonzero flag means on. The getters must return 2, 4 and 8 unchanged, not
    // reduced to 1, so that a caller can read a setting and put the same value back later.
    config.SetItalic(2);
    config.SetUnderline(4);
    config.SetStrikeOut(8);
    EXPECT_EQ(config.GetItalic(), 2);
    EXPECT_EQ(config.GetUnderline(), 4);
    EXPECT_EQ(config.GetStrikeOut(), 8);
    const QFont& font = config.GetFont();
    EXPECT_EQ(font.family(), "Arial");
    EXPECT_EQ(font.pixelSize(), 30);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    // The style strategy is a set of bits, so only the one in question is tested and others may be
    // set beside it.
    EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, QFont::NoAntialias);

    // Clears the flags again to show that a rebuilt font does not keep bold or italic from the one
    // before.
    config.SetBold(0);
    config.SetItalic(0);
    config.SetUnderline(0);
    config.SetStrikeOut(0);
    config.SetFaceName("Times New Roman");
    EXPECT_EQ(config.GetFontIndex(), 1);  // a face set by name leaves the index
    EXPECT_EQ(config.GetFont().family(), "Times New Roman");
    EXPECT_EQ(config.GetFont().weight(), QFont::Normal);
    EXPECT_FALSE(config.GetFont().italic() || config.GetFont().underline() || config.GetFont().strikeOut());
}

// The sign is dropped for the pixel size, so -30 and 30 would give the same font. QFont needs a
// size above 0, so height 0 falls back to the default size, while GetFontHeight still returns the
// 0 that was set.
TEST(gConfigFonts, HeightToPixelSize) {
    struct Case {
        int height, pixels;
    } cases[] = {
        {-17, 17}, {-1, 1}, {-255, 255}, {25, 25}, {0, gConfig::kDefaultFontPixels},
    };
    for (const Case& c : cases) {
        gConfig config;
        config.SetFontHeight(c.height);
        EXPECT_EQ(config.GetFontHeight(), c.height);
        EXPECT_EQ(config.GetFont().pixelSize(), c.pixels) << c.height;
    }
}

// Indexes outside the palette or the font list are refused and logged
// instead of reading past the end.
class gConfigBadIndex : public testing::Test {
protected:
    // GoogleTest constructs the fixture, config_ included, before it calls SetUp, so config_
    // already exists when Install runs.
    void SetUp() override { env_.Install(); }
    std::string Log() const { return SysTestEnv::ReadFile(env_.Dir() + "KT.log"); }
    // Counts the fault lines by their fixed opening words. Each search starts one character past
    // the last hit, since starting on it would find the same hit for ever.
    int Faults() const {
        std::string log = Log();
        int n = 0;
        for (size_t at = log.find("Internal KT Fault"); at != std::string::npos; at = log.find("Internal KT Fault", at + 1))
            ++n;
        return n;
    }

    SysTestEnv env_;
    CountingConfig config_;
};

TEST_F(gConfigBadIndex, PaletteColourNamesTheConfigHeader) {
    // 16 is the first index past the palette and -1 the last one before it. Both give black, the
    // value of a default gColor.
    EXPECT_EQ(config_.GetPaletteColor(16), gColor());
    EXPECT_EQ(config_.GetPaletteColor(-1), gColor());
    // The whole log is compared: its heading once, then the same line for each of the two calls.
    // The text includes a line number, so this string has to change whenever the reported number
    // does.
    std::string line = "Internal KT Fault ( File: gr/inc/gconfig, Line: 103 ) !\n";
    EXPECT_EQ(Log(), "\n******** Log started ********\n\n" + line + line);
}

TEST_F(gConfigBadIndex, SettersChangeNothing) {
    // Moves away from the defaults first, so a setter that fell back to entry 0 would be noticed
    // as well as one that took the bad index.
    config_.SetPaletteIndex(3);
    config_.SetFontIndex(1);
    config_.ResetCounts();

    config_.SetPaletteIndex(16);
    config_.SetPaletteIndex(-1);
    config_.SetFontIndex(4);
    config_.SetFontIndex(-1);
    // Index 4 is one past the last face. Setting it must not append, so the count below stays at
    // 4; only AddFontFace makes the list longer.
    config_.SetFontFace(4, "Nowhere");
    EXPECT_EQ(config_.GetFontName(4), "");

    // Two faults come from the palette index, two from the font index, and one each from
    // SetFontFace and GetFontName.
    EXPECT_EQ(Faults(), 6);
    EXPECT_EQ(config_.GetColorIndex(), 3);
    EXPECT_EQ(config_.GetPenColor(), config_.GetPaletteColor(3));
    EXPECT_EQ(config_.GetFontIndex(), 1);
    EXPECT_EQ(config_.GetCurrentFontName(), "Arial");
    EXPECT_EQ(config_.GetFontCount(), 4);
    EXPECT_EQ(config_.pens + config_.brushes + config_.fonts, 0);
}

}  // namespace

#include "gr/inc/gconfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QColor>
#include <QString>

#include "foundation/sysutil.h"
#include "gr/inc/gevent.h"

namespace {

// Red, green, blue. The screen is true-colour, so these colours are the
// palette itself.
constexpr uint8_t kReferencePalette[gConfig::kPaletteSize][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

const char* const kDefaultFaces[] = {"Courier New", "Arial", "Times New Roman", "Symbol"};

void Fault(int line) { LogInternalFault("gr/gconfig.cpp", line); }

bool IsPaletteIndex(int index) { return index >= 0 && index < gConfig::kPaletteSize; }

int Distance(const gColor& a, const gColor& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

}  // namespace

gConfig& gConfig::Instance() {
    static gConfig config;
    return config;
}

gConfig::gConfig() {
    RecreatePen();
    RecreateBrush();
    RecreateFont();
    for (int i = 0; i < kPaletteSize; ++i)
        palette_[i].Set(kReferencePalette[i][0], kReferencePalette[i][1], kReferencePalette[i][2]);
    SetPaletteIndex(0);
    for (const char* face : kDefaultFaces) AddFontFace(face);
    SetFontIndex(0);
}

void gConfig::SetTool(int id) {
    if (id == tool_) return;
    gEventMan& events = gEventMan::Instance();
    // The old handler still sees its own id as current while it winds down.
    if (gEvent* old = events.GetEvent(tool_)) old->Deactivate();
    tool_ = id;
    if (gEvent* next = events.GetEvent(id)) next->Activate();
}

void gConfig::SetPaletteIndex(int index) {
    if (!IsPaletteIndex(index)) {
        Fault(__LINE__);
        return;
    }
    paletteIndex_ = index;
    SetPenColor(palette_[index]);
    SetBrushColor(palette_[index]);
    SetTextColor(palette_[index]);
}

gColor gConfig::GetPaletteColor(int index) const {
    if (!IsPaletteIndex(index)) {
        // The line the log has always shown for this check.
        LogInternalFault("gr/inc/gconfig", 103);
        return gColor();
    }
    return palette_[index];
}

void gConfig::SelectNearestPaletteColor(const gColor& c) {
    int best = 0;
    int bestDistance = Distance(palette_[0], c);
    for (int i = 0; i < kPaletteSize; ++i) {
        if (palette_[i] == c) {
            best = i;
            break;
        }
        // Strictly smaller: on a tie the lower index stays.
        int d = Distance(palette_[i], c);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    SetPaletteIndex(best);
}

void gConfig::SetPenColor(const gColor& c) {
    if (c == penColor_) return;
    penColor_ = c;
    RecreatePen();
}

void gConfig::SetBrushColor(const gColor& c) {
    if (c == brushColor_) return;
    brushColor_ = c;
    RecreateBrush();
}

void gConfig::SetPenWidth(int width) {
    if (width == penWidth_) return;
    // A negative width has no meaning for the pen either; both become 1.
    penWidth_ = width < 1 ? 1 : width;
    RecreatePen();
}

void gConfig::SetFontIndex(int index) {
    if (index < 0 || index >= GetFontCount()) {
        Fault(__LINE__);
        return;
    }
    fontIndex_ = index;
    faceName_ = fontList_[index];
    RecreateFont();
}

void gConfig::SelectFontByName(const std::string& name) {
    for (int i = 0; i < GetFontCount(); ++i) {
        if (fontList_[i] == name) {
            SetFontIndex(i);
            return;
        }
    }
}

void gConfig::SetFaceName(const std::string& face) {
    faceName_ = face;
    RecreateFont();
}

void gConfig::SetFontValue(int& field, int value) {
    field = value;
    RecreateFont();
}

std::string gConfig::GetFontName(int index) const {
    if (index < 0 || index >= GetFontCount()) {
        Fault(__LINE__);
        return std::string();
    }
    return fontList_[index];
}

int gConfig::AddFontFace(const std::string& face) {
    fontList_.push_back(face);
    return GetFontCount() - 1;
}

void gConfig::SetFontFace(int index, const std::string& face) {
    if (index < 0 || index >= GetFontCount()) {
        Fault(__LINE__);
        return;
    }
    fontList_[index] = face;
}

void gConfig::RecreatePen() {
    // A one-pixel line leaves out its end pixel; wider lines end round.
    bool thin = penWidth_ <= 1;
    pen_ = QPen(penColor_.ToQColor(), penWidth_, Qt::SolidLine, thin ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
}

void gConfig::RecreateBrush() { brush_ = QBrush(brushColor_.ToQColor(), Qt::SolidPattern); }

void gConfig::RecreateFont() {
    QFont font(QString::fromStdString(faceName_));
    // A negative height is the character height, a positive one the cell
    // height; both map to a pixel size.
    long long pixels = std::min<long long>(std::llabs(fontHeight_), INT_MAX);
    font.setPixelSize(pixels ? static_cast<int>(pixels) : kDefaultFontPixels);
    font.setWeight(bold_ ? QFont::Bold : QFont::Normal);
    font.setItalic(italic_ != 0);
    font.setUnderline(underline_ != 0);
    font.setStrikeOut(strikeOut_ != 0);
    // Text must be drawn in exactly the text colour, for the fill and the
    // colour pick.
    font.setStyleStrategy(QFont::NoAntialias);
    font_ = font;
}

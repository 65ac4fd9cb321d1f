/*
 * Shows the tool, colour and size held in a gConfig and lets the user change them. A tool click
 * restores the colour and size remembered for the tool's group; it runs through OnColorClicked and
 * ApplySize, so the tool's handler is notified twice. UpdatePreview also reads the drawing state
 * back into the group memory, so values changed elsewhere are remembered once it runs. The
 * buttons, preview and arrows must all exist before OnInitDialog.
 */
#include "app/cktpalettedlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gevent.h"
#include "widgets/wgattribute.h"
#include "widgets/wgbitmap.h"
#include "widgets/wgbutton.h"

namespace {

struct ToolPlace {
    const char* caption;
    int x, y;
};

// By tool id; the pointer tool (15) sits apart, left of the preview.
constexpr ToolPlace kToolPlaces[CKTPaletteDlg::kToolCount] = {
    {"pen", 0, 0},    {"line", 18, 0},  {"rect", 36, 0},   {"rectf", 54, 0},  {"circ", 0, 16},  {"circf", 18, 16},
    {"ells", 36, 16}, {"ellsf", 54, 16}, {"plin", 0, 32},  {"pgon", 18, 32},  {"pgonf", 36, 32}, {"text", 54, 32},
    {"fill", 0, 48},  {"erase", 18, 48}, {"pick", 36, 48}, {"curs", 2, 135},  {"sel", 54, 48},
};

// OnVScroll tests these pen limits before it adds or takes 2, so odd widths run from 1 to 49 and
// even ones from 2 to 50.
constexpr int kWidthLow = 2;
constexpr int kWidthHigh = 49;

// The tool glyphs, drawn once when no other art was registered.
QImage ToolGlyph(int tool) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(192, 192, 192));
    QPainter p(&image);
    p.setPen(Qt::black);
    const QBrush solid(Qt::black);
    switch (tool) {
        case 0: p.drawPolyline(QPolygon({QPoint(2, 12), QPoint(5, 6), QPoint(9, 10), QPoint(13, 3)})); break;
        case 1: p.drawLine(2, 13, 13, 2); break;
        case 2: p.drawRect(2, 3, 11, 9); break;
        case 3: p.fillRect(2, 3, 12, 10, solid); break;
        case 4: p.drawEllipse(2, 2, 11, 11); break;
        case 5: p.setBrush(solid); p.drawEllipse(2, 2, 11, 11); break;
        case 6: p.drawEllipse(1, 4, 13, 7); break;
        case 7: p.setBrush(solid); p.drawEllipse(1, 4, 13, 7); break;
        case 8: p.drawPolyline(QPolygon({QPoint(2, 13), QPoint(5, 3), QPoint(10, 11), QPoint(13, 2)})); break;
        case 10: p.setBrush(solid); [[fallthrough]];
        case 9: p.drawPolygon(QPolygon({QPoint(2, 13), QPoint(7, 2), QPoint(13, 8), QPoint(9, 13)})); break;
        case 11: p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A")); break;
        case 12: p.fillRect(3, 6, 8, 7, solid); p.drawLine(11, 6, 13, 10); break;
        case 13: p.drawRect(3, 5, 9, 6); p.fillRect(3, 5, 4, 7, solid); break;
        case 14: p.drawLine(3, 13, 10, 6); p.fillRect(10, 2, 4, 4, solid); break;
        case 15: p.setBrush(solid); p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(4, 13), QPoint(7, 10), QPoint(11, 10)})); break;
        case 16: p.setPen(Qt::DashLine); p.drawRect(2, 2, 11, 11); break;
        default: break;
    }
    return image;
}

// Names that already have a bitmap are left alone, so registered art wins over the drawn glyphs.
// This must run before OnInitDialog has the buttons load their bitmaps.
void RegisterToolGlyphs() {
    for (int t = 0; t < CKTPaletteDlg::kToolCount; ++t) {
        const QString name = QString::fromLatin1(kToolPlaces[t].caption);
        if (wgLoadResourceBitmap(name).isNull()) wgRegisterBitmap(name, ToolGlyph(t));
    }
}

}  // namespace

QRect DialogUnitsToPixels(const QWidget& dialog, int x, int y, int width, int height) {
    // Measured once for a font: the palette places some forty controls.
    static QString measured;
    static int baseX = 0, baseY = 0;
    const QFont& font = dialog.font();
    // baseY is 0 until the first call measures; after that a changed font key measures again,
    // since all callers share the cache.
    if (!baseY || font.key() != measured) {
        measured = font.key();
        const QFontMetrics fm(font);
        const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The 52 letters divided by 26 give twice the average width, and adding 1 before halving
        // rounds it: 338 pixels give 13, then 7.
        baseX = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
        baseY = fm.height();
    }
    // Each value is cut to whole pixels by itself: with bases 7 and 16, a width of 18 units
    // becomes 31 pixels, while x 36 lands on 63, not 62.
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

CKTPaletteDlg::CKTPaletteDlg(QWidget* owner, gConfig* config)
    : IdDialog(IDD, QStringLiteral("Palette"), owner), config_(config ? *config : gConfig::Instance()) {
    setWindowFlag(Qt::Tool);
    setModal(false);
    RegisterToolGlyphs();
    for (int t = 0; t < kToolCount; ++t) {
        auto* b = new wgButton(QString::fromLatin1(kToolPlaces[t].caption), this);
        b->setGeometry(DialogUnitsToPixels(*this, kToolPlaces[t].x, kToolPlaces[t].y, 18, 16));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, t] { OnToolClicked(t); });
        SetDlgItem(IDC_FIRST_TOOL + t, b);
        tools_[t] = b;
    }
    for (int i = 0; i < kColorCount; ++i) {
        auto* b = new wgButton(this);
        b->setGeometry(DialogUnitsToPixels(*this, (i % 4) * 18, 68 + (i / 4) * 16, 18, 16));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { OnColorClicked(i); });
        SetDlgItem(IDC_FIRST_COLOR + i, b);
        colors_[i] = b;
    }
    preview_ = new wgAttribute(this);
    preview_->setGeometry(DialogUnitsToPixels(*this, 24, 135, 30, 16));
    SetDlgItem(IDC_PREVIEW, preview_);

    // A scroll bar cannot disable one arrow alone, so two arrow buttons
    // stand in its place.
    auto* arrows = new QWidget(this);
    arrows->setGeometry(DialogUnitsToPixels(*this, 58, 135, 10, 16));
    SetDlgItem(IDC_SIZE_ARROWS, arrows);
    const int half = arrows->height() / 2;
    up_ = new QToolButton(arrows);
    up_->setArrowType(Qt::UpArrow);
    up_->setGeometry(0, 0, arrows->width(), half);
    down_ = new QToolButton(arrows);
    down_->setArrowType(Qt::DownArrow);
    down_->setGeometry(0, half, arrows->width(), arrows->height() - half);
    for (QToolButton* b : {up_, down_}) b->setFocusPolicy(Qt::NoFocus);
    connect(up_, &QToolButton::clicked, this, [this] { OnVScroll(SB_LINEUP); });
    connect(down_, &QToolButton::clicked, this, [this] { OnVScroll(SB_LINEDOWN); });

    const QRect whole = DialogUnitsToPixels(*this, 0, 0, 72, 155);
    setFixedSize(whole.size());
    // Comes last because it uses the buttons, the preview and both arrows. Called from the
    // constructor, it runs this class's version, not one from a derived class.
    OnInitDialog();
}

CKTPaletteDlg::Group CKTPaletteDlg::GroupOfTool(int tool) {
    if (tool == kTextTool) return kTextGroup;
    if (tool == kEraserTool) return kEraserGroup;
    return kDrawingGroup;
}

// Decides the arrows as well as the picture: UpdatePreview gives kLine, kDot and kFont a size to
// step, and switches the arrows off for kColor and kNone.
int CKTPaletteDlg::PreviewKindOfTool(int tool) {
    switch (tool) {
        case 0: case 1: case 2: case 4: case 6: case 8: case 9: return wgAttribute::kLine;
        case 3: case 5: case 7: case 10: case 12: return wgAttribute::kColor;
        case kTextTool: return wgAttribute::kFont;
        case kEraserTool: return wgAttribute::kDot;
        default: return wgAttribute::kNone;
    }
}

// lower_bound finds the first table entry not below points. 12 gives 11 and 14, and 13, which is
// not in the table, gives 12 and 14. The end entries are their own neighbours, so 8 gives 8 and 9;
// sizes past an end give that end twice, as 100 gives 72 and 72.
std::pair<int, int> CKTPaletteDlg::TableNeighbours(int points) {
    const auto& t = kTextPointSizes;
    const auto at = std::lower_bound(t.begin(), t.end(), points);
    if (at != t.end() && *at == points) {
        const int lower = at == t.begin() ? t.front() : *(at - 1);
        const int upper = at + 1 == t.end() ? t.back() : *(at + 1);
        return {lower, upper};
    }
    if (at == t.begin()) return {t.front(), t.front()};
    if (at == t.end()) return {t.back(), t.back()};
    return {*(at - 1), *at};
}

int CKTPaletteDlg::CurrentTool() const {
    const int tool = config_.GetTool();
    return tool >= 0 && tool < kToolCount ? tool : 0;
}

void CKTPaletteDlg::OnInitDialog() {
    for (int t = 0; t < kToolCount; ++t) tools_[t]->LoadBitmap();
    for (int i = 0; i < kColorCount; ++i) colors_[i]->SetColor(config_.GetPaletteColor(i).GetColorRef());

    // The group memories are filled before OnToolClicked, which copies the current tool's colour
    // and size from them into the drawing state.
    groups_[kEraserGroup] = {15, 6};
    groups_[kTextGroup] = {0, config_.GetFontHeight()};
    const int index = config_.GetColorIndex();
    groups_[kDrawingGroup] = {index >= 0 && index < kColorCount ? index : 0, config_.GetPenWidth()};

    const int tool = CurrentTool();
    OnToolClicked(tool);
    OnColorClicked(groups_[GroupOfTool(tool)].index);
    const int size = std::abs(groups_[GroupOfTool(tool)].size);
    if (PreviewKindOfTool(tool) == wgAttribute::kNone || PreviewKindOfTool(tool) == wgAttribute::kColor)
        DisableArrows();
    else
        EnableArrows(size);
}

void CKTPaletteDlg::OnToolClicked(int tool) {
    if (tool < 0 || tool >= kToolCount) return;
    // CurrentTool still gives the old tool until SetTool runs. Releasing before pushing keeps the
    // button down when the same tool is clicked again.
    tools_[CurrentTool()]->SetPushed(false);
    tools_[tool]->SetPushed(true);
    config_.SetTool(tool);
    // A copy is needed: OnColorClicked reaches UpdatePreview, which can write the pen width still
    // in force into the group. Going from the eraser at 6 to a line at 2, the group briefly holds
    // 6, and ApplySize puts back the copied 2.
    const GroupMemory memory = groups_[GroupOfTool(tool)];
    OnColorClicked(memory.index);
    ApplySize(memory.size);
}

void CKTPaletteDlg::OnColorClicked(int index) {
    if (index < 0 || index >= kColorCount) return;
    const int old = config_.GetColorIndex();
    if (old >= 0 && old < kColorCount) colors_[old]->SetPushed(false);
    colors_[index]->SetPushed(true);
    config_.SetPaletteIndex(index);
    UpdatePreview();
    NotifyHandler();
    groups_[GroupOfTool(CurrentTool())].index = index;
}

void CKTPaletteDlg::ApplySize(int size) {
    const int tool = CurrentTool();
    if (tool == kTextTool) {
        // Font heights go to the drawing state as negative numbers, so 16 from OnVScroll is set as
        // -16. UpdatePreview then stores the height without its sign in the group, so a remembered
        // text size can have either sign and is read through abs.
        if (size > 0) size = -size;
        groups_[kTextGroup].size = size;
        config_.SetFontHeight(size);
    } else {
        groups_[GroupOfTool(tool)].size = size;
        config_.SetPenWidth(size);
    }
    NotifyHandler();
    UpdatePreview();
}

void CKTPaletteDlg::OnVScroll(int code) {
    const int tool = CurrentTool();
    int v = std::abs(groups_[GroupOfTool(tool)].size);
    if (code != SB_LINEUP && code != SB_LINEDOWN) {
        ApplySize(groups_[GroupOfTool(tool)].size);
        return;
    }
    if (tool == kTextTool) {
        // Text is stored in pixels but stepped in points through the table, so from 12 points an
        // arrow leads to 14 or 11. The result is turned back into pixels for EnableArrows and
        // ApplySize.
        int c = PixelsToPoints(v, this);
        const auto [lower, upper] = TableNeighbours(c);
        if (code == SB_LINEUP && c < upper) c = upper;
        if (code == SB_LINEDOWN && c > lower) c = lower;
        v = std::abs(PointsToPixels(c, this));
    } else {
        if (code == SB_LINEUP && v < kWidthHigh) v += 2;
        if (code == SB_LINEDOWN && v > kWidthLow) v -= 2;
    }
    EnableArrows(v);
    ApplySize(v);
}

// size is in pixels for the text tool, so the table's end sizes are converted before comparing;
// otherwise it is a pen width. At width 49 the up arrow goes off, at 2 or 1 the down arrow.
void CKTPaletteDlg::EnableArrows(int size) {
    int low = kWidthLow, high = kWidthHigh;
    if (CurrentTool() == kTextTool) {
        low = std::abs(PointsToPixels(kTextPointSizes.front(), this));
        high = std::abs(PointsToPixels(kTextPointSizes.back(), this));
    }
    down_->setEnabled(size > low);
    up_->setEnabled(size < high);
}

void CKTPaletteDlg::DisableArrows() {
    up_->setEnabled(false);
    down_->setEnabled(false);
}

void CKTPaletteDlg::NotifyHandler() const {
    if (gEvent* handler = gEventMan::Instance().GetEvent(CurrentTool())) handler->OnConfigChange();
}

// Follows a tool set elsewhere without restoring its group's colour or size. The number is used
// unclamped, so one out of range leaves every button released.
void CKTPaletteDlg::SyncToolButtons() {
    const int tool = config_.GetTool();
    for (int t = 0; t < kToolCount; ++t) tools_[t]->SetPushed(t == tool);
}

// Also records the colour for the current tool's group, so the next click on a tool of that group
// brings it back.
void CKTPaletteDlg::SyncColorButtons() {
    const int index = config_.GetColorIndex();
    for (int i = 0; i < kColorCount; ++i) colors_[i]->SetPushed(i == index);
    if (index >= 0 && index < kColorCount) groups_[GroupOfTool(CurrentTool())].index = index;
}

void CKTPaletteDlg::UpdatePreview() {
    const int tool = CurrentTool();
    const int kind = PreviewKindOfTool(tool);
    const COLORREF color = config_.GetPenColor().GetColorRef();
    const int index = config_.GetColorIndex();
    if (index >= 0 && index < kColorCount) groups_[GroupOfTool(tool)].index = index;
    if (kind == wgAttribute::kFont) {
        const int height = config_.GetFontHeight();
        preview_->SetFontAttributes(kind, color, height, QString::fromStdString(config_.GetCurrentFontName()),
                                    config_.GetBold() != 0, config_.GetItalic() != 0, false, false);
        groups_[kTextGroup].size = std::abs(height);
        EnableArrows(std::abs(height));
    } else if (kind == wgAttribute::kLine || kind == wgAttribute::kDot) {
        const int width = config_.GetPenWidth();
        preview_->SetAttributes(kind, color, width);
        groups_[GroupOfTool(tool)].size = width;
        EnableArrows(width);
    } else {
        // Tools without a size leave the remembered width alone, so it is there for the next tool
        // of the group that uses it.
        preview_->SetAttributes(kind, color, 0);
        DisableArrows();
    }
    preview_->repaint();
}

// Enter and Escape are swallowed, since QDialog would press a default button or call reject.
void CKTPaletteDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            IdDialog::keyPressEvent(event);
    }
}

// QDialog's own handler closes through reject, which is empty here, and would leave the palette
// open, so it is hidden directly.
void CKTPaletteDlg::closeEvent(QCloseEvent* event) {
    hide();
    event->accept();
}

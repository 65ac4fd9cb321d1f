/*
 * Draws a labelled arrow over the picture and lets the user move it with the mouse. The handler
 * takes colour and label from the client when it is activated, moves the arrow during a drag and
 * sends its position on release. Each move repaints the old and the new area, and the view calls
 * back into DrawFeedback to draw the arrow there.
 */
#include "gr/inc/gcursor.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "gr/inc/gclientlink.h"
#include "gr/inc/gprim.h"


namespace {
constexpr int kW = gCursor::kArrowWidth;
constexpr int kHalf = gCursor::kArrowHeight / 2;
constexpr int kSixth = gCursor::kArrowHeight / 6;

QString LabelText(const std::string& label) { return DecodeText(label); }
}  // namespace

// Built on first use and shared, so that measuring and drawing work with the same font.
const QFont& gCursor::LabelFont() {
    static const QFont font = [] {
        QFont f("DejaVu Sans");
        f.setPixelSize(13);
        f.setBold(true);
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }();
    return font;
}

// The base is default constructed and only the cursor's own fields are taken over by the
// assignment.
gCursor::gCursor(const gCursor& other) : sysObj() { *this = other; }

gCursor& gCursor::operator=(const gCursor& other) {
    if (this == &other) return *this;
    SetColor(other.color_);
    label_ = other.label_;
    pos_ = other.pos_;
    prev_ = other.prev_;
    return *this;
}

void gCursor::SetColor(const gColor& color) {
    if (color != color_) color_ = color;
}

void gCursor::MoveTo(int x, int y) {
    prev_ = pos_;
    pos_ = QPoint(x, y);
}

// With the tip a full arrow height above the top edge, the arrow reaches down only half of that
// and the label sits higher still, so nothing shows even if a long label extends past x = 0.
void gCursor::Hide() {
    prev_ = pos_;
    pos_ = QPoint(-kArrowWidth, -kArrowHeight);
}

// Never narrower than the arrow, so an empty label still leaves a shaft to draw.
int gCursor::LabelWidth() const {
    return std::max(kW, QFontMetrics(LabelFont()).horizontalAdvance(LabelText(label_)));
}

// Uses the same width as Draw; change the two together, because a move repaints only this area.
QRect gCursor::GetLabelRect(int x, int y) const {
    const int w = LabelWidth();
    const int h = QFontMetrics(LabelFont()).height();
    const int left = x - 1, top = y - kHalf - h, right = x + kW + w + 3, bottom = y + kHalf + h;
    return QRect(left, top, right - left, bottom - top);
}

void gCursor::Draw(QPainter& dc) const {
    const int x = pos_.x(), y = pos_.y();
    const int w = LabelWidth();
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setRenderHint(QPainter::TextAntialiasing, false);
    // Bottom and centre aligned: centred on cx, the cell's bottom on y - 4.
    const QFontMetrics metrics(LabelFont());
    const QString text = LabelText(label_);
    // For a label 40 wide, and wider than the arrow, cx is x + kW + 21 and the text starts 20 to
    // the left, at x + kW + 1.
    const int cx = x + kW + w / 2 + 1;
    dc.setFont(LabelFont());
    dc.setPen(QColor(color_.red, color_.green, color_.blue));
    dc.drawText(QPoint(cx - metrics.horizontalAdvance(text) / 2, y - kSixth - metrics.descent()), text);
    // From here on the pixels underneath are inverted; the black brush only marks the area.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.setPen(Qt::NoPen);
    dc.setBrush(Qt::black);
    // The three pieces meet only along their edges. Where two overlapped, the second inversion
    // would undo the first.
    const QPoint upper[] = {{x, y}, {x + kW, y - kHalf}, {x + kW, y - kSixth}, {x + 13 + w, y - kSixth}, {x + 11 + w, y}};
    const QPoint lower[] = {{x, y}, {x + kW, y + kHalf}, {x + kW, y + kSixth}, {x + 13 + w, y + kSixth}, {x + 11 + w, y}};
    const QPoint end[] = {{x + 11 + w, y}, {x + 13 + w, y - kSixth}, {x + 14 + w, y - kSixth}, {x + 14 + w, y + kSixth},
                          {x + 13 + w, y + kSixth}};
    for (const QPoint* part : {upper, lower, end}) dc.drawPolygon(part, 5);
    dc.restore();
}

void gEventCurs::Activate() {
    if (gClientLink* client = GetClient()) {
        cursor_.SetColor(client->GetColor());
        cursor_.SetLabel(client->GetNick());
    }
}

// Returns false and changes nothing when the point is off the frame, which also keeps OnLButtonUp
// from sending it.
bool gEventCurs::MovePointer(const QPoint& clientPoint) {
    if (!IsInFrame(clientPoint)) return false;
    cursor_.MoveTo(ClientToPicture(clientPoint));
    InvalidatePictureRect(cursor_.GetLabelRect(cursor_.GetPrevPosition()));
    InvalidatePictureRect(cursor_.GetLabelRect(cursor_.GetPosition()));
    RepaintNow();
    return true;
}

// Moves only the local arrow; the position is sent when the button is released.
void gEventCurs::OnDragMove(const QPoint& point, int flags) { MovePointer(point); }

void gEventCurs::OnLButtonUp(const QPoint& point, int flags) {
    if (MovePointer(point)) SendPosition(cursor_.GetPosition());
}

void gEventCurs::DrawFeedback(QPainter& dc) { cursor_.Draw(dc); }

void gEventCurs::SendPosition(const QPoint& q) {
    if (gClientLink* client = GetClient()) client->SendPointer(q.x(), q.y());
}

void gEventCurs::HidePointer() {
    // Must come before Hide, while the current position is still the visible one.
    InvalidatePictureRect(cursor_.GetLabelRect(cursor_.GetPosition()));
    cursor_.Hide();
    RepaintNow();
    SendPosition(cursor_.GetPosition());
}

/*
 * Draws a small preview of a line, dot, colour or font inside a frame. The setters store values
 * and do not repaint; paintEvent lets QFrame draw first and then calls Paint, which can also draw
 * into any other painter.
 */
#include "widgets/wgattribute.h"

#include <QApplication>
#include <QPainter>

#include <cstdlib>

wgAttribute::wgAttribute(QWidget* parent) : QFrame(parent) {}

void wgAttribute::SetAttributes(int kind, COLORREF color, int size) {
    kind_ = kind;
    color_ = color;
    size_ = size;
}

void wgAttribute::SetFontAttributes(int kind, COLORREF color, int size, const QString& face, bool bold, bool italic,
                                    bool underline, bool strikeOut) {
    SetAttributes(kind, color, size);
    face_ = face;
    fontFlags_ = 0;
    SetBold(bold);
    SetItalic(italic);
    SetUnderline(underline);
    SetStrikeOut(strikeOut);
}

QFont wgAttribute::SampleFont() const {
    // Without a face the application font is used as it is, and size and style flags are ignored.
    if (face_.isEmpty()) return QApplication::font();
    LOGFONT lf;
    // A negative LOGFONT height means the character height without leading; abs lets callers pass
    // either sign.
    lf.lfHeight = -std::abs(size_);
    lf.lfWeight = (fontFlags_ & kBold) ? 700 : 400;
    lf.lfItalic = (fontFlags_ & kItalic) != 0;
    lf.lfUnderline = (fontFlags_ & kUnderline) != 0;
    lf.lfStrikeOut = (fontFlags_ & kStrikeOut) != 0;
    QFont font = wgFontFromLogFont(lf);
    font.setFamily(face_);
    return font;
}

void wgAttribute::Paint(QPainter& painter, const wgRect& client) const {
    wgRect r = client;
    r.Deflate(1);
    if (r.IsEmpty()) return;
    const COLORREF window = wgGetSysColor(COLOR_WINDOW);
    COLORREF back;
    // The sample sits on the window colour. If its own colour is that very colour it would vanish,
    // so the window text colour goes behind it.
    if (kind_ == kColor)
        back = color_;
    else
        back = color_ == window ? wgGetSysColor(COLOR_WINDOWTEXT) : window;
    painter.fillRect(r.ToQRect(), wgToQColor(back));
    r.Deflate(1);
    if (r.IsEmpty()) return;
    painter.save();
    painter.setClipRect(r.ToQRect());
    const QColor color = wgToQColor(color_);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // With size 3 and cy 10 the bar covers rows 9 to 11; the clip cuts off sizes larger than the
    // box.
    if (kind_ == kLine && size_ > 0) {
        // A pen of that width centred on the middle row.
        painter.fillRect(QRect(r.left, cy - size_ / 2, r.Width(), size_), color);
    } else if (kind_ == kDot && size_ > 0) {
        painter.fillRect(QRect(cx - size_ / 2, cy - size_ / 2, size_, size_), color);
    } else if (kind_ == kFont) {
        const QFont font = SampleFont();
        const QFontMetrics fm(font, painter.device());
        const QString sample = QStringLiteral("Abc");
        const int width = fm.horizontalAdvance(sample);
        const int x = cx - width / 2;
        const int y = (r.top + r.bottom - fm.height()) / 2;
        painter.fillRect(QRect(x, y, width, fm.height()), wgToQColor(back));
        painter.setFont(font);
        painter.setPen(color);
        // drawText takes the baseline, so the ascent is added to the top of the text cell.
        painter.drawText(x, y + fm.ascent(), sample);
    }
    painter.restore();
}

void wgAttribute::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    Paint(painter, wgRect::FromQRect(rect()));
}

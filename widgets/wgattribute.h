// A preview of one drawing attribute: a line of a width, a dot, a colour
// or the font sample "Abc".
#pragma once

#include <QFrame>
#include <QString>

#include "widgets/wgrect.h"

class wgAttribute : public QFrame {
    Q_OBJECT

public:
    enum Kind : int { kNone = 0, kLine = 1, kDot = 2, kColor = 3, kFont = 4 };
    enum : uint8_t { kBold = 0x1, kItalic = 0x2, kUnderline = 0x4, kStrikeOut = 0x8 };

    explicit wgAttribute(QWidget* parent = nullptr);

    // Each stores only; callers redraw.
    void SetColor(COLORREF color) { color_ = color; }
    void SetSize(int size) { size_ = size; }
    void SetFaceName(const QString& face) { face_ = face; }
    void SetBold(bool on) { SetFlag(kBold, on); }
    void SetItalic(bool on) { SetFlag(kItalic, on); }
    void SetUnderline(bool on) { SetFlag(kUnderline, on); }
    void SetStrikeOut(bool on) { SetFlag(kStrikeOut, on); }
    void SetAttributes(int kind, COLORREF color, int size);
    void SetFontAttributes(int kind, COLORREF color, int size, const QString& face, bool bold, bool italic,
                           bool underline, bool strikeOut);

    int GetKind() const { return kind_; }
    uint8_t GetFontFlags() const { return fontFlags_; }
    // The font the sample is drawn in.
    QFont SampleFont() const;
    void Paint(QPainter& painter, const wgRect& client) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetFlag(uint8_t bit, bool on) { fontFlags_ = on ? (fontFlags_ | bit) : (fontFlags_ & ~bit); }

    int kind_ = 0;
    COLORREF color_ = 0;
    int size_ = 0;
    QString face_;
    uint8_t fontFlags_ = 0;
};

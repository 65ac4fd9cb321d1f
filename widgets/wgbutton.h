// A 3-D push button showing a bitmap or a colour swatch, latchable in the
// pushed state; the palette's tool and colour buttons.
#pragma once

#include <QImage>
#include <QPushButton>

#include "widgets/wgrect.h"

class wgButton : public QPushButton {
    Q_OBJECT

public:
    explicit wgButton(QWidget* parent = nullptr);
    explicit wgButton(const QString& text, QWidget* parent = nullptr);

    // The bitmap of that name, or of the button's text when none is given.
    bool LoadBitmap(const QString& name = QString());
    void SizeToBitmap();
    void SetColor(COLORREF color) { swatch_ = color; }
    COLORREF GetColor() const { return swatch_; }
    void SetPushed(bool pushed);
    bool IsPushed() const { return pushed_; }
    const QImage& GetBitmap() const { return bitmap_; }

    // One owner-draw request (ODS_* state) into any painter.
    void DrawButton(QPainter& painter, const wgRect& rect, unsigned state) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage bitmap_;
    bool pushed_ = false;
    COLORREF swatch_;
};

#pragma once

#include <QIcon>
#include <QProxyStyle>

#include <functional>

// Draws an icon into the square it is given, at whatever size is asked.
using wgIconPainter = std::function<void(QPainter&, const QRect&)>;

// An icon drawn when a size of it is first shown, instead of pictures
// decoded up front at every size.
QIcon wgDrawnIcon(wgIconPainter paint);

// The program's drawn icon for a standard one; null when it has none.
QIcon wgStandardIcon(QStyle::StandardPixmap which);

// Pictures of the program's own commands, drawn like the standard ones.
enum class wgPicture { Board, Globe, Scissors, Pages, Clipboard, RecordDot };
QIcon wgPictureIcon(wgPicture which);

// The application style with the program's own drawn icons, and scroll
// bars and main window bars drawn in plain fills. The style's pictures are
// decoded at every size and probed through every image plugin when asked
// for; its gradients and translucent lines on a tall or long control are
// split over pool threads, and the hand-offs cost far more than the
// drawing, at every paint of a scroll bar.
class wgStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // Makes it the application's style, once.
    static void Install();
};

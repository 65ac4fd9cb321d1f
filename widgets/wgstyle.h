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

// The application style with the program's own drawn icons: the style's
// pictures are decoded at every size and probed through every image plugin
// when asked for, which made a good part of a start.
class wgStyle : public QProxyStyle {
public:
    wgStyle();
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Makes it the application's style, once.
    static void Install();
};

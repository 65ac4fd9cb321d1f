/*
 * Converts a colour to Qt's type, channel by channel and opaque.
 */
#include "gr/inc/gcolor.h"

#include <QColor>

QColor gColor::ToQColor() const { return QColor(red, green, blue); }

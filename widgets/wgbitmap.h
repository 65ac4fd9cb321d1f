// Bitmaps by resource id or name. The program registers its own images;
// the system's predefined bitmaps are drawn here, among them the check mark
// under 32760 that the user list shows.
#pragma once

#include <QImage>
#include <QString>

enum : int { OBM_CHECK = 32760 };

// The program's bitmap of that id or name; null when none is registered.
void wgRegisterBitmap(int id, const QImage& image);
void wgRegisterBitmap(const QString& name, const QImage& image);
void wgUnregisterBitmap(int id);
QImage wgLoadResourceBitmap(int id);
QImage wgLoadResourceBitmap(const QString& name);
// The system's predefined bitmap of that id; null when there is none.
QImage wgLoadSystemBitmap(int id);

/*
 * Keeps the program's images in two process-wide tables, by number and by name, and draws the
 * predefined check mark in code.
 */
#include "widgets/wgbitmap.h"

#include <QHash>
#include <QPainter>

namespace {

QHash<int, QImage>& ById() {
    // Created on first use, so images can be registered even while other static objects are being
    // set up.
    static QHash<int, QImage> map;
    return map;
}
QHash<QString, QImage>& ByName() {
    static QHash<QString, QImage> map;
    return map;
}

// A 13 x 13 black tick on white, the size of the platform's own.
QImage MakeCheckMark() {
    QImage image(13, 13, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Each entry is a column and its middle row; the loop blackens one pixel above and below too,
    // so {3, 6} paints rows 5 to 7.
    static constexpr int kTick[][2] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
    for (const auto& p : kTick)
        for (int dy = 0; dy < 3; ++dy) image.setPixel(p[0], p[1] + dy - 1, 0xFF000000);
    return image;
}

}  // namespace

void wgRegisterBitmap(int id, const QImage& image) { ById().insert(id, image); }
void wgRegisterBitmap(const QString& name, const QImage& image) { ByName().insert(name, image); }
void wgUnregisterBitmap(int id) { ById().remove(id); }
QImage wgLoadResourceBitmap(int id) { return ById().value(id); }
QImage wgLoadResourceBitmap(const QString& name) { return ByName().value(name); }

QImage wgLoadSystemBitmap(int id) {
    if (id == OBM_CHECK) {
        static const QImage check = MakeCheckMark();
        return check;
    }
    return {};
}

/*
 * Translates platform-style colour indexes and font records to Qt's palette and fonts, and fonts
 * back to records. The functions share no state, and the font pair loses detail, since weight is
 * reduced to bold or normal.
 */
#include "widgets/wgrect.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>

COLORREF wgGetSysColor(int index) {
    struct Row {
        int index;
        QPalette::ColorRole role;
    };
    static constexpr Row kRoles[] = {
        {COLOR_WINDOW, QPalette::Base},           {COLOR_WINDOWFRAME, QPalette::Shadow},
        {COLOR_WINDOWTEXT, QPalette::Text},       {COLOR_HIGHLIGHT, QPalette::Highlight},
        {COLOR_HIGHLIGHTTEXT, QPalette::HighlightedText}, {COLOR_BTNFACE, QPalette::Button},
        {COLOR_BTNSHADOW, QPalette::Dark},        {COLOR_BTNTEXT, QPalette::ButtonText},
        {COLOR_BTNHIGHLIGHT, QPalette::Light},
    };
    // Read on each call, so a palette change takes effect at once; an index not in the table
    // yields 0, which is black.
    const QPalette palette = QGuiApplication::palette();
    for (const Row& r : kRoles)
        if (r.index == index) return wgFromQColor(palette.color(QPalette::Active, r.role));
    return 0;
}

QFont wgFontFromLogFont(const wgLogFont& lf) {
    QFont font;
    // One byte longer than the field and zeroed, so a name filling the whole field still ends in a
    // null.
    char face[sizeof lf.lfFaceName + 1] = {};
    std::memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
    if (face[0]) font.setFamily(QString::fromLatin1(face));
    if (lf.lfHeight != 0) font.setPixelSize(std::max(1, lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight));
    font.setBold(lf.lfWeight >= 700);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

wgLogFont wgLogFontFromFont(const QFont& font) {
    wgLogFont lf;
    // pixelSize is -1 for a font sized in points, which is then converted at 96 dots per inch and
    // rounded: 10 points give 13.33, stored as -13.
    lf.lfHeight = font.pixelSize() > 0 ? -font.pixelSize() : -int(font.pointSizeF() * 96.0 / 72.0 + 0.5);
    lf.lfWeight = font.bold() ? 700 : 400;
    lf.lfItalic = font.italic();
    lf.lfUnderline = font.underline();
    lf.lfStrikeOut = font.strikeOut();
    const QByteArray face = font.family().toLatin1().left(sizeof lf.lfFaceName - 1);
    std::memcpy(lf.lfFaceName, face.constData(), size_t(face.size()));
    return lf;
}

/*
 * Cuts a chat line into tokens for display and draws the small pictures that the emoticon tokens
 * refer to. Each NextToken call looks only at the text from position_ on, measures one word, lets
 * an emoticon and then an address claim an earlier start, and advances position_ by what it
 * returned. The bitmap ids in the table are among those RegisterChatBitmaps fills, so a new id has
 * to be added in both places.
 */
#include "app/base/ktcstringparser.h"

#include <QImage>
#include <QPainter>

#include "app/base/wiretext.h"
#include "foundation/url.h"
#include "widgets/wgbitmap.h"

const KTCEmoticon kEmoticons[kEmoticonCount] = {
    {":-]", 506}, {":-O", 512}, {":-)", 507}, {":->", 507}, {";-)", 516}, {";->", 516}, {":-/", 508}, {":-\\", 508},
    {":-|", 513}, {":-<", 504}, {":-d", 515}, {":-P", 518}, {"8-|", 509}, {"8-(", 509}, {":-(", 504},
};

// The result is at least 1 for non-empty text, even when it is all blanks, and NextToken relies on
// this to move forward. Two blanks, "hi", two blanks and "x" give 6.
int KTCStringParser::SkipWord(const QString& text) {
    const int n = int(text.size());
    int i = 0;
    while (i < n && text[i] == u' ') ++i;
    while (i < n && text[i] != u' ') ++i;
    while (i < n && text[i] == u' ') ++i;
    return i;
}

bool KTCStringParser::FindEmoticon(const QString& text, int& pos, int& len, int& bitmapId) {
    for (const KTCEmoticon& e : kEmoticons) {
        const QString pattern = QString::fromLatin1(e.text);
        const qsizetype at = text.indexOf(pattern);
        if (at >= 0) {
            pos = int(at);
            len = int(pattern.size());
            bitmapId = e.bitmapId;
            return true;
        }
    }
    pos = -1;
    len = 0;
    bitmapId = -1;
    return false;
}

bool KTCStringParser::FindUrl(const QString& text, int& pos, int& len) {
    pos = -1;
    len = 0;
    // One byte per character, so the scanner's indexes are the text's.
    UrlScanner scanner(ToWire(text));
    const UrlScanner::Index start = scanner.Find();
    if (start < 0) return false;
    pos = int(start);
    // GetMatchEnd is the index of the last matched character, hence the + 1.
    len = int(scanner.GetMatchEnd() - start + 1);
    return len > 0;
}

int KTCStringParser::NextToken(QString& token, int& bitmapId) {
    token.clear();
    bitmapId = -1;
    if (position_ >= int(text_.size())) return -1;
    const QString rest = text_.mid(position_);
    const int w = SkipWord(rest);
    if (w < 1) return -1;
    int start = w, length = w, kind = kTokenPlain, face = -1;
    int pos = 0, len = 0, id = -1;
    // A match beyond the current word is left for a later call. One that begins exactly at its end
    // also passes, but the test for start != 0 below turns it into plain text.
    if (FindEmoticon(rest, pos, len, id) && pos <= start) {
        start = pos;
        length = len;
        kind = kTokenEmoticon;
        face = id;
    }
    // By now start may be the emoticon's, so an address wins when it begins at the same place or
    // before it.
    if (FindUrl(rest, pos, len) && pos <= start) {
        start = pos;
        length = len;
        kind = kTokenAddress;
    }
    // Text before the match goes out first as a plain token, and the next call finds the match
    // again at 0. "hi :-) x" gives "hi ", then ":-)" with 507, then " x".
    if (start != 0) {
        length = start;
        kind = kTokenPlain;
    }
    if (kind == kTokenEmoticon) bitmapId = face;
    token = rest.left(length);
    position_ += length;
    return kind;
}

namespace {

QImage Face(int mouth, bool wink, bool glasses) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 220, 0));
    p.drawEllipse(0, 0, 11, 11);
    if (glasses) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 3, 2, 2);
        p.drawRect(7, 3, 2, 2);
    } else {
        p.drawPoint(4, 4);
        if (wink)
            p.drawLine(6, 4, 8, 4);  // the closed eye, wider than the open one
        else
            p.drawPoint(7, 4);
    }
    // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: 200 to 340
    // degrees is the lower half, 20 to 160 the upper.
    switch (mouth) {
    case 0: p.drawArc(3, 5, 6, 4, 200 * 16, 140 * 16); break;  // smile
    case 1: p.drawArc(3, 7, 6, 4, 20 * 16, 140 * 16); break;   // frown
    case 2: p.drawLine(4, 8, 7, 8); break;                     // flat
    case 3: p.drawLine(4, 9, 7, 7); break;                     // skew
    case 4: p.drawEllipse(5, 7, 2, 2); break;                  // open
    case 5: p.drawLine(3, 7, 8, 7), p.drawLine(4, 9, 7, 9); break;  // grin
    case 6: p.drawLine(4, 8, 7, 8), p.drawPoint(6, 9); break;  // tongue
    default: p.drawLine(3, 8, 8, 8); break;                     // wide
    }
    return image;
}

QImage Mark(QColor color, bool filled) {
    QImage image(12, 12, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(color);
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawRect(2, 2, 7, 7);
    return image;
}

// An id that already loads a bitmap is left alone, so calling RegisterChatBitmaps again replaces
// nothing.
void RegisterOnce(int id, const QImage& image) {
    if (wgLoadResourceBitmap(id).isNull()) wgRegisterBitmap(id, image);
}

}  // namespace

void RegisterChatBitmaps() {
    RegisterOnce(504, Face(1, false, false));
    RegisterOnce(506, Face(7, false, false));
    RegisterOnce(507, Face(0, false, false));
    RegisterOnce(508, Face(3, false, false));
    RegisterOnce(509, Face(2, false, true));
    RegisterOnce(512, Face(4, false, false));
    RegisterOnce(513, Face(2, false, false));
    RegisterOnce(515, Face(5, false, false));
    RegisterOnce(516, Face(0, true, false));
    RegisterOnce(518, Face(6, false, false));
    // Privileged / not, read-only / read-write.
    RegisterOnce(163, Mark(QColor(200, 0, 0), true));
    RegisterOnce(166, Mark(QColor(160, 160, 160), false));
    RegisterOnce(164, Mark(QColor(0, 0, 200), true));
    RegisterOnce(165, Mark(QColor(0, 160, 0), false));
}

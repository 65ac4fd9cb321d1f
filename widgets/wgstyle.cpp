/*
 * Draws icons from code into cached pixmaps, and paints scroll bars and tool bars in solid fills
 * through a proxy style. An icon painter is wrapped in an icon engine, which runs it once for each
 * size and mode asked for; standard shapes and command pictures both take this path and draw in
 * 16-unit coordinates that Unit maps to the real square. The style tries a drawn icon first and
 * turns to the style beneath it for whatever has none, as it does for controls it does not paint.
 */
#include "widgets/wgstyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QStyleOption>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Finished pixmaps stay in made_ for the engine's life, found by size and mode. The on or off
// state is no part of the key, since both look the same.
class DrawnIconEngine : public QIconEngine {
public:
    explicit DrawnIconEngine(wgIconPainter paint) : paint_(std::move(paint)) {}

    // Painting goes through pixmap() so that it shares the cache with callers that ask for a
    // pixmap directly.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // An empty size gets a null pixmap, as a painter cannot be opened on one.
        if (size.isEmpty()) return {};
        for (const Made& made : made_)
            if (made.size == size && made.mode == mode) return made.pixmap;
        QPixmap pixmap(size);
        // A new pixmap's content is undefined, so it is cleared before the shape is drawn over it.
        pixmap.fill(Qt::transparent);
        {
            // The block closes the painter before the pixmap is handed to the style or copied into
            // the cache.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            // Centred in the largest square that fits.
            const int side = std::min(size.width(), size.height());
            // A 20 by 16 request gives a side of 16 at offset (2, 0), so shapes keep their
            // proportions.
            paint_(painter, QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side));
        }
        // These two modes are made from the normal drawing by the application's style, so painters
        // need not know about modes. Active is drawn like normal.
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption option;
            option.palette = QApplication::palette();
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        made_.push_back({size, mode, pixmap});
        return pixmap;
    }

    // Shapes scale to whatever is asked, so no size has to be rounded to an available one.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // The copy takes the painter but starts with an empty cache.
    QIconEngine* clone() const override { return new DrawnIconEngine(paint_); }
    QString key() const override { return QStringLiteral("wgDrawnIcon"); }

private:
    struct Made {
        QSize size;
        QIcon::Mode mode;
        QPixmap pixmap;
    };
    wgIconPainter paint_;
    std::vector<Made> made_;
};

// Shapes are given in a 16-unit square and scaled to the one drawn.
class Unit {
public:
    // The translation comes first so that the offset stays in pixels and is not scaled. In a
    // 32-pixel square the scale is 2, so (8, 8) lands on pixel (16, 16), and pen widths double as
    // well. The transform is left on the painter, so make one Unit for each painter.
    Unit(QPainter& p, const QRect& r) : p_(p) {
        p_.translate(r.topLeft());
        p_.scale(r.width() / 16.0, r.height() / 16.0);
    }
    void Fill(const QPolygonF& shape, QColor colour) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawPolygon(shape);
    }
    void Stroke(const QPainterPath& path, QColor colour, double width) {
        p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(path);
    }
    // The edge is one unit wide and centred on the rectangle's border, half a unit to each side.
    // Coordinates ending in .5 therefore put it on whole units: a left side at 1.5 covers 1 to 2.
    void Box(const QRectF& r, QColor fill, QColor edge) {
        p_.setPen(QPen(edge, 1));
        p_.setBrush(fill);
        p_.drawRect(r);
    }
    void Disc(QColor colour) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawEllipse(QRectF(1, 1, 14, 14));
    }
    QPainter& Painter() { return p_; }

private:
    QPainter& p_;
};

const QColor kInk(50, 50, 50);
const QColor kArrow(30, 90, 170);
const QColor kRed(210, 64, 64);
const QColor kGreen(30, 140, 40);

// Either way x is the left end of a shape 6 units wide, so callers place both directions by the
// same rule.
QPolygonF Triangle(double x, bool right) {
    return right ? QPolygonF({{x, 3}, {x + 6, 8}, {x, 13}}) : QPolygonF({{x + 6, 3}, {x, 8}, {x + 6, 13}});
}

// Each pair is a subpath of its own, so separate strokes are not linked; where one begins at
// another's end, the round caps hide the seam.
QPainterPath Lines(std::initializer_list<std::pair<QPointF, QPointF>> lines) {
    QPainterPath path;
    for (const auto& [from, to] : lines) {
        path.moveTo(from);
        path.lineTo(to);
    }
    return path;
}

// An arrow pointing along (dx, dy), one of the four directions.
void Arrow(Unit& u, int dx, int dy) {
    QPolygonF right({{2, 6.5}, {8, 6.5}, {8, 3}, {14, 8}, {8, 13}, {8, 9.5}, {2, 9.5}});
    // QTransform applies the last call first: points move to the origin, turn, and move back. With
    // y pointing down, 90 degrees turns right into down: the tip (14, 8) becomes (6, 0), then (0,
    // 6), then (8, 14).
    QTransform turn;
    turn.translate(8, 8);
    turn.rotate(dx > 0 ? 0 : dx < 0 ? 180 : dy > 0 ? 90 : 270);
    turn.translate(-8, -8);
    u.Fill(turn.map(right), kArrow);
}

void Chevrons(Unit& u, bool down) {
    QPainterPath path;
    // The two marks start at 4 and 9 and reach 3 units further, so their tips lie at 7 and 12. The
    // moveTo in each pass keeps them apart.
    for (double at : {4.0, 9.0}) {
        if (down) {
            path.moveTo(4, at);
            path.lineTo(8, at + 3);
            path.lineTo(12, at);
        } else {
            path.moveTo(at, 4);
            path.lineTo(at + 3, 8);
            path.lineTo(at, 12);
        }
    }
    u.Stroke(path, kInk, 1.5);
}

// Each standard icon the program draws, in the 16-unit square; null for
// those left to the style.
using Shape = void (*)(Unit&);
// The lambdas capture nothing, which is what lets them convert to a plain function pointer; a
// shape that needs data of its own would not fit this table.
Shape StandardShape(QStyle::StandardPixmap which) {
    switch (which) {
        case QStyle::SP_ArrowBack:
        case QStyle::SP_ArrowLeft: return [](Unit& u) { Arrow(u, -1, 0); };
        case QStyle::SP_ArrowForward:
        case QStyle::SP_ArrowRight: return [](Unit& u) { Arrow(u, 1, 0); };
        case QStyle::SP_ArrowUp: return [](Unit& u) { Arrow(u, 0, -1); };
        case QStyle::SP_ArrowDown: return [](Unit& u) { Arrow(u, 0, 1); };
        case QStyle::SP_BrowserStop:
            return [](Unit& u) {
                u.Disc(kRed);
                u.Stroke(Lines({{{5, 5}, {11, 11}}, {{11, 5}, {5, 11}}}), Qt::white, 2);
            };
        case QStyle::SP_BrowserReload:
            return [](Unit& u) {
                QPainterPath arc;
                // Path angles are in degrees, counterclockwise from three o'clock. The arc runs
                // from 60 through 280 degrees to 340, leaving a gap of 80 at the right, and the
                // arrowhead sits on the end at 60.
                arc.arcMoveTo(QRectF(3, 3, 10, 10), 60);
                arc.arcTo(QRectF(3, 3, 10, 10), 60, 280);
                u.Stroke(arc, kGreen, 2);
                u.Fill(QPolygonF({{9.5, 1}, {14, 3.5}, {10, 7}}), kGreen);
            };
        case QStyle::SP_DialogOpenButton:
            return [](Unit& u) {
                u.Fill(QPolygonF({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}), QColor(190, 140, 40));
                // The lighter front goes over the darker back, so the order of the two fills
                // matters.
                u.Fill(QPolygonF({{3, 7}, {15, 7}, {13, 13}, {1, 13}}), QColor(240, 200, 90));
            };
        case QStyle::SP_DialogSaveButton:
            return [](Unit& u) {
                u.Box(QRectF(2, 2, 12, 12), QColor(40, 70, 150), QColor(20, 40, 100));
                u.Box(QRectF(4.5, 2.5, 7, 4.5), Qt::white, Qt::white);
                u.Box(QRectF(5, 10, 6, 4), QColor(200, 200, 200), QColor(200, 200, 200));
            };
        case QStyle::SP_FileIcon:
            return [](Unit& u) {
                u.Fill(QPolygonF({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}}), QColor(120, 120, 120));
                // The white sheet lies inside the grey one, which shows around it as the page's
                // edge.
                u.Fill(QPolygonF({{4, 2}, {9.5, 2}, {12, 4.5}, {12, 14}, {4, 14}}), Qt::white);
                u.Stroke(Lines({{{5.5, 7}, {10.5, 7}}, {{5.5, 9.5}, {10.5, 9.5}}, {{5.5, 12}, {10.5, 12}}}),
                         QColor(150, 150, 150), 1);
            };
        case QStyle::SP_MediaPlay: return [](Unit& u) { u.Fill(QPolygonF({{4, 2}, {13, 8}, {4, 14}}), kInk); };
        case QStyle::SP_MediaStop: return [](Unit& u) { u.Fill(QPolygonF(QRectF(3, 3, 10, 10)), kInk); };
        case QStyle::SP_MediaPause:
            return [](Unit& u) {
                u.Fill(QPolygonF(QRectF(3, 2, 3.5, 12)), kInk);
                u.Fill(QPolygonF(QRectF(9.5, 2, 3.5, 12)), kInk);
            };
        case QStyle::SP_MediaSeekForward:
            return [](Unit& u) {
                u.Fill(Triangle(2, true), kInk);
                u.Fill(Triangle(8, true), kInk);
            };
        case QStyle::SP_MediaSeekBackward:
            return [](Unit& u) {
                u.Fill(Triangle(2, false), kInk);
                u.Fill(Triangle(8, false), kInk);
            };
        case QStyle::SP_MediaSkipForward:
            return [](Unit& u) {
                // The triangle ends at 10 and the bar starts at 10.5, a gap of half a unit; the
                // backward icon mirrors this with its bar ending at 5.5 and its triangle starting
                // at 6.
                u.Fill(Triangle(4, true), kInk);
                u.Fill(QPolygonF(QRectF(10.5, 3, 2, 10)), kInk);
            };
        case QStyle::SP_MediaSkipBackward:
            return [](Unit& u) {
                u.Fill(QPolygonF(QRectF(3.5, 3, 2, 10)), kInk);
                u.Fill(Triangle(6, false), kInk);
            };
        case QStyle::SP_MediaVolume:
            return [](Unit& u) {
                u.Fill(QPolygonF({{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}}), kInk);
                QPainterPath waves;
                // From -50 a sweep of 100 ends at 50, so each wave is even above and below the
                // speaker's middle. The second arcMoveTo keeps a line from joining the waves.
                waves.arcMoveTo(QRectF(7, 5, 6, 6), -50);
                waves.arcTo(QRectF(7, 5, 6, 6), -50, 100);
                waves.arcMoveTo(QRectF(6, 2.5, 10, 11), -50);
                waves.arcTo(QRectF(6, 2.5, 10, 11), -50, 100);
                u.Stroke(waves, kInk, 1.2);
            };
        case QStyle::SP_DialogYesButton:
            return [](Unit& u) {
                u.Stroke(Lines({{{3, 8.5}, {6.5, 12}}, {{6.5, 12}, {13, 4}}}), kGreen, 2.5);
            };
        case QStyle::SP_DialogNoButton:
            return [](Unit& u) { u.Stroke(Lines({{{4, 4}, {12, 12}}, {{12, 4}, {4, 12}}}), kRed, 2.5); };
        case QStyle::SP_ToolBarHorizontalExtensionButton: return [](Unit& u) { Chevrons(u, false); };
        case QStyle::SP_ToolBarVerticalExtensionButton: return [](Unit& u) { Chevrons(u, true); };
        case QStyle::SP_MessageBoxInformation:
            return [](Unit& u) {
                u.Disc(kArrow);
                u.Fill(QPolygonF(QRectF(7, 3, 2, 2)), Qt::white);
                u.Fill(QPolygonF(QRectF(7, 6.5, 2, 6.5)), Qt::white);
            };
        case QStyle::SP_MessageBoxQuestion:
            return [](Unit& u) {
                u.Disc(kArrow);
                QPainterPath hook;
                // The negative sweep runs clockwise from 170, over the top and down the right side
                // to -70, where the line leads on to the stem above the dot.
                hook.arcMoveTo(QRectF(5, 3, 6, 5.5), 170);
                hook.arcTo(QRectF(5, 3, 6, 5.5), 170, -240);
                hook.lineTo(8, 9.5);
                u.Stroke(hook, Qt::white, 1.8);
                u.Fill(QPolygonF(QRectF(7.1, 11, 1.8, 1.8)), Qt::white);
            };
        default: return nullptr;
    }
}

void DrawPicture(wgPicture which, QPainter& p, const QRect& r) {
    Unit u(p, r);
    switch (which) {
        case wgPicture::Board:
            // The legs are drawn first so that the board covers their upper ends.
            u.Stroke(Lines({{{5, 11}, {3, 15}}, {{11, 11}, {13, 15}}}), QColor(120, 80, 40), 1.5);
            u.Box(QRectF(1.5, 2.5, 13, 9), Qt::white, kInk);
            u.Stroke(Lines({{{4, 8}, {7, 5}}, {{7, 5}, {9, 7.5}}, {{9, 7.5}, {12, 4.5}}}), kArrow, 1.2);
            break;
        case wgPicture::Globe: {
            QPainterPath globe;
            globe.addEllipse(QRectF(2, 2, 12, 12));
            globe.addEllipse(QRectF(5.5, 2, 5, 12));
            // The line across starts with its own moveTo, so it is not tied to the ellipses before
            // it.
            globe.moveTo(2, 8);
            globe.lineTo(14, 8);
            u.Stroke(globe, kArrow, 1.1);
            break;
        }
        case wgPicture::Scissors: {
            u.Stroke(Lines({{{5, 10}, {11, 1.5}}, {{11, 10}, {5, 1.5}}}), kInk, 1.3);
            QPainterPath rings;
            rings.addEllipse(QRectF(2, 10, 4.5, 4.5));
            rings.addEllipse(QRectF(9.5, 10, 4.5, 4.5));
            u.Stroke(rings, kRed, 1.3);
            break;
        }
        case wgPicture::Pages:
            u.Box(QRectF(2.5, 1.5, 8, 10), Qt::white, kInk);
            // Drawn second, so the front page hides the part of the other one behind it.
            u.Box(QRectF(5.5, 4.5, 8, 10), Qt::white, kInk);
            break;
        case wgPicture::Clipboard:
            u.Box(QRectF(2.5, 2.5, 11, 12), QColor(190, 140, 70), QColor(120, 80, 40));
            u.Box(QRectF(4.5, 5, 7, 8), Qt::white, Qt::white);
            u.Box(QRectF(5.5, 1.5, 5, 2.5), QColor(150, 150, 150), kInk);
            break;
        case wgPicture::RecordDot:
            u.Painter().setPen(Qt::NoPen);
            u.Painter().setBrush(QColor(200, 0, 0));
            u.Painter().drawEllipse(QRectF(4.5, 4.5, 7, 7));
            break;
    }
}

// A frame of one pixel in solid fills, which the raster engine does at once.
void Outline(QPainter& p, const QRect& r, const QColor& colour) {
    // QRect's bottom() and right() are the last pixels inside, so all four lines stay within r.
    // The corners are filled twice, which does not show with an opaque colour.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// A small solid triangle in the button, pointing along the bar.
void ScrollArrow(QPainter& p, const QRect& r, bool horizontal, bool forward, const QColor& colour) {
    // Half the triangle's width is a third of the button's shorter side, at least 2. A 17 by 17
    // button gives half 5: forward, the base is at -2 and the tip at 3; backward, they are at 2
    // and -3. The sides lie 5 either way across the bar.
    const int half = std::max(2, std::min(r.width(), r.height()) / 3);
    // Along the bar and across it, from the button's centre.
    auto at = [c = r.center(), horizontal](int along, int across) {
        return horizontal ? QPoint(c.x() + along, c.y() + across) : QPoint(c.x() + across, c.y() + along);
    };
    const int base = forward ? -half / 2 : half / 2;
    const int point = forward ? half / 2 + 1 : -half / 2 - 1;
    const QPolygon tip({at(base, -half), at(point, 0), at(base, half)});
    // The painter is the caller's, so its pen, brush and render hints are put back after the
    // triangle.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(tip);
    p.restore();
}

}  // namespace

// The icon owns the engine. Each call starts a new cache, while copies of the returned icon share
// one, so keep the icon to reuse its pixmaps.
QIcon wgDrawnIcon(wgIconPainter paint) { return QIcon(new DrawnIconEngine(std::move(paint))); }

QIcon wgStandardIcon(QStyle::StandardPixmap which) {
    const Shape shape = StandardShape(which);
    if (!shape) return {};
    // The shape pointer is captured by value because the painter runs later, when a size is first
    // needed.
    return wgDrawnIcon([shape](QPainter& p, const QRect& r) {
        Unit u(p, r);
        shape(u);
    });
}

QIcon wgPictureIcon(wgPicture which) {
    return wgDrawnIcon([which](QPainter& p, const QRect& r) { DrawPicture(which, p, r); });
}

QIcon wgStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const {
    QIcon icon = wgStandardIcon(which);
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
}

// Paints from back to front: the track over the whole bar, a pressed page area, the end buttons,
// then the slider. Other controls, and options that are not slider options, go to the base style.
void wgStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::drawComplexControl(control, option, painter, widget);
    const QPalette& palette = bar->palette;
    const bool enabled = bar->state & State_Enabled;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QColor face = palette.color(QPalette::Button);
    const QColor edge = palette.color(QPalette::Mid);
    const QColor track = palette.color(QPalette::Window).darker(112);
    // An active part may merely be under the mouse; only together with the sunken state does it
    // count as pressed.
    auto pressed = [&](SubControl part) { return (bar->activeSubControls & part) && (bar->state & State_Sunken); };
    // Geometry still comes from the style beneath, so the painted parts match the places where the
    // scroll bar takes clicks.
    auto rect = [&](SubControl part) { return subControlRect(control, bar, part, widget); };

    painter->fillRect(bar->rect, track);
    for (SubControl page : {SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if ((bar->subControls & page) && pressed(page)) painter->fillRect(rect(page), track.darker(115));
    // On a disabled bar the arrows take the edge colour and so look faded.
    const QColor ink = enabled ? palette.color(QPalette::ButtonText) : edge;
    for (SubControl line : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
        if (!(bar->subControls & line)) continue;
        const QRect r = rect(line);
        // A style may give a bar no end buttons, and then their rectangles are empty.
        if (r.isEmpty()) continue;
        painter->fillRect(r, pressed(line) ? face.darker(115) : face);
        Outline(*painter, r, edge);
        // Right to left, a horizontal bar runs the other way.
        const bool forward = (line == SC_ScrollBarAddLine) != (horizontal && bar->direction == Qt::RightToLeft);
        ScrollArrow(*painter, r, horizontal, forward, ink);
    }
    // With maximum equal to minimum there is nowhere to scroll, so the track is left bare, as on a
    // disabled bar.
    if ((bar->subControls & SC_ScrollBarSlider) && enabled && bar->maximum > bar->minimum) {
        const QRect r = rect(SC_ScrollBarSlider);
        if (!r.isEmpty()) {
            const bool over = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_MouseOver);
            // Pressed wins over hovered, so a slider being dragged keeps its darker face.
            painter->fillRect(r, pressed(SC_ScrollBarSlider) ? face.darker(110) : over ? face.lighter(104) : face);
            Outline(*painter, r, edge);
        }
    }
}

// Takes over only the tool bar background. A bar whose parent is not a main window is left
// unpainted, so what lies behind it shows; without a widget to ask, the bar is painted as a main
// window's.
void wgStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    if (element != CE_ToolBar) return QProxyStyle::drawControl(element, option, painter, widget);
    // Only a main window's bars stand out from what holds them.
    if (widget && !qobject_cast<const QMainWindow*>(widget->parentWidget())) return;
    // The window colour with a light line above and a dark one below.
    const QRect r = option->rect;
    const QColor window = option->palette.color(QPalette::Window);
    // The fill comes first, as the two edge lines lie on top of it.
    painter->fillRect(r, window);
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), window.lighter(104));
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), window.darker(110));
}

// Bars and panes move at once, as the desktop's own do: every layout of a
// main window made an animation object per bar even when it did not
// animate.
int wgStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const {
    // Zero serves both hints: a duration of no milliseconds, and a flag that is off.
    if (hint == SH_Widget_Animation_Duration || hint == SH_Widget_Animate) return 0;
    // Lists drop below their box, as the desktop's own do; the menu-like
    // list over the box was also built for every editable box at start.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void wgStyle::Install() {
    // The application takes ownership of the style. The cast makes a second call do nothing, so
    // the installed object stays in place.
    if (!dynamic_cast<wgStyle*>(QApplication::style())) QApplication::setStyle(new wgStyle);
}

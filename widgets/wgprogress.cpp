#include "widgets/wgprogress.h"

#include <QAbstractEventDispatcher>
#include <QPainter>

wgProgress::wgProgress(QWidget* parent) : QFrame(parent) {
    cell_.flags = WGIF_HIDETEXT | WGIF_PERCENT;
    // Erased before each paint: the cell leaves the two pixels around its
    // bar to whatever lies beneath, which was stale after a resize.
    setAutoFillBackground(true);
}

int wgProgress::SetPos(int percent) {
    if (percent < 0) percent = 0;
    if (unsigned(percent) == cell_.percent) return 0;
    if (cell_.flags & WGIF_PERCENT) cell_.SetText(QString::asprintf("%d%%", percent));
    cell_.percent = unsigned(percent);
    repaint();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->processEvents(QEventLoop::AllEvents) ? 1 : 0;
}

void wgProgress::Paint(QPainter& painter, const wgRect& client) {
    cell_.SetRect(client);
    wgPaintContext ctx(0, this, &painter, &client, TA_CENTER, 0);
    ctx.SetBkColor(wgGetSysColor(COLOR_BTNFACE));
    cell_.Draw(ctx);
}

void wgProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, wgRect::FromQRect(rect()));
}

/*
 * Keeps panes at wanted sizes and lets mouse and arrow keys move the bars only while tracking is
 * on. Wanted sizes go from ideal_ through RecalcLayout to setSizes, when set and at each resize; a
 * user's move comes back through splitterMoved and replaces them. Handles read the owner's flag at
 * each event, so EnableTracking only has to refresh their cursors.
 */
#include "widgets/wgsplitterwnd.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>

namespace {

// A stock handle keeps its split cursor even when disabled, so the handle
// itself drops the cursor and the mouse while tracking is off.
class TrackingHandle : public QSplitterHandle {
public:
    TrackingHandle(Qt::Orientation o, wgSplitterWnd* parent) : QSplitterHandle(o, parent), owner_(parent) {
        setFocusPolicy(Qt::NoFocus);
    }
    void Refresh() {
        if (owner_->IsTracking())
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (owner_->IsTracking()) QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (owner_->IsTracking()) QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (owner_->IsTracking()) QSplitterHandle::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (owner_->IsTracking()) QSplitterHandle::mouseDoubleClickEvent(e);
    }
    // Arrows along the bar's travel move it 8 pixels, or 1 with Ctrl. Other keys are ignored so
    // that the parent gets them, Return and Escape after giving up the focus.
    void keyPressEvent(QKeyEvent* e) override {
        const int step = (e->modifiers() & Qt::ControlModifier) ? 1 : 8;
        int delta = 0;
        const bool across = orientation() == Qt::Horizontal;
        if (e->key() == (across ? Qt::Key_Left : Qt::Key_Up)) delta = -step;
        if (e->key() == (across ? Qt::Key_Right : Qt::Key_Down)) delta = step;
        if (!owner_->IsTracking() || delta == 0) {
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Escape) clearFocus();
            e->ignore();
            return;
        }
        const int index = owner_->indexOf(this);
        QList<int> sizes = owner_->sizes();
        if (index > 0 && index < sizes.size()) {
            int pos = 0;
            for (int i = 0; i < index; ++i) pos += sizes[i];
            moveSplitter(pos + delta);
        }
        e->accept();
    }

private:
    wgSplitterWnd* owner_;
};

}  // namespace

wgSplitterWnd::wgSplitterWnd(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    // setSizes does not emit this signal, so a layout squeezed by a small window leaves the wanted
    // sizes as they were.
    connect(this, &QSplitter::splitterMoved, this, [this] {
        if (!ideal_.isEmpty()) ideal_ = sizes();
    });
}

void wgSplitterWnd::SetIdealSizes(const QList<int>& sizes) {
    ideal_ = sizes;
    RecalcLayout();
}

// Wanted sizes {100, 50, 80} in 130 pixels give 100, 30 and 0; in 300 they give 100, 50 and 150,
// the last pane's own wish playing no part.
void wgSplitterWnd::RecalcLayout() {
    if (ideal_.isEmpty()) return;
    const QList<int> now = sizes();
    int room = 0;
    for (int size : now) room += size;
    QList<int> laid;
    for (int i = 0; i < now.size(); ++i) {
        const int wanted = i < ideal_.size() ? std::max(0, ideal_[i]) : 0;
        const int size = i + 1 < now.size() ? std::min(wanted, room) : room;
        laid.push_back(size);
        room -= size;
    }
    if (laid != now) setSizes(laid);
}

void wgSplitterWnd::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    RecalcLayout();
}

QSplitterHandle* wgSplitterWnd::createHandle() {
    auto* handle = new TrackingHandle(orientation(), this);
    handle->Refresh();
    return handle;
}

void wgSplitterWnd::EnableTracking(bool enable) {
    tracking_ = enable;
    for (int i = 0; i < count(); ++i)
        if (auto* h = dynamic_cast<TrackingHandle*>(handle(i))) h->Refresh();
}

bool wgSplitterWnd::DoKeyboardSplit() {
    if (!tracking_ || count() < 2) return false;
    // Handle 0 of a QSplitter is hidden, so the first visible bar is handle 1.
    QSplitterHandle* h = handle(1);
    h->setFocusPolicy(Qt::StrongFocus);
    h->setFocus(Qt::OtherFocusReason);
    return true;
}

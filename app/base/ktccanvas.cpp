/*
 * Shows the drawing target in a scrollable viewport and feeds mouse and key input to the current
 * tool's handler. Damage in picture coordinates is gathered into one pending rectangle, passed on
 * to the base view's invalid region, rendered to its surface and copied to the screen in
 * paintEvent. Input first makes the canvas's document active, and PassesGate then decides whether
 * the handler sees it. Pasting an image switches to the selection tool for a while; the input
 * handlers check afterwards whether the selection is gone and, if so, bring the earlier tool back.
 */
#include "app/base/ktccanvas.h"

#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include "app/base/ktcdocument.h"
#include "app/base/progressbox.h"
#include "app/base/wiretext.h"
#include "gr/image/gfilter.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gcursor.h"
#include "gr/inc/gevent.h"
#include "gr/inc/geventsel.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pclient.h"

namespace {

// These numbers are compared with the tool in gConfig, and two of them also fetch handlers from
// gEventMan, so they must agree with the numbering used there.
constexpr int kEraserTool = 13;
constexpr int kPickTool = 14;
constexpr int kPointerTool = 15;
constexpr int kSelectionTool = 16;
constexpr int kTextTool = 11;

// Null when the registered handler is missing or of another type, hence the checks at the callers.
gEventSel* SelectionHandler() { return dynamic_cast<gEventSel*>(gEventMan::Instance().GetEvent(kSelectionTool)); }
gEvent* CurrentHandler() { return gEventMan::Instance().GetCurrentEvent(); }

// An open hand: the view is disabled.
QCursor MakeHandCursor() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRoundedRect(3, 6, 9, 8, 2, 2);
    for (int x : {3, 6, 9}) p.drawRect(x, 1, 2, 6);
    p.drawRect(12, 5, 2, 5);
    return QCursor(pixmap, 7, 7);
}

// A thin cross with its hot spot in the middle.
QCursor MakeCrossCursor() {
    QPixmap pixmap(17, 17);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.drawLine(8, 0, 8, 16);
    p.drawLine(0, 8, 16, 8);
    return QCursor(pixmap, 8, 8);
}

}  // namespace

KTCCanvas::KTCCanvas(QWidget* parent)
    : QAbstractScrollArea(parent),
      gCanvasView(QSize(1, 1)),
      savedTool_(gConfig::Instance().GetTool()),
      disabledCursor_(MakeHandCursor()),
      moveCursor_(Qt::SizeAllCursor),
      textCursor_(Qt::IBeamCursor),
      drawingCursor_(MakeCrossCursor()),
      outsideCursor_(Qt::ArrowCursor),
      noCursor_(Qt::BlankCursor) {
    setObjectName("KTCCanvas");
    // Without tracking, Qt sends moves only while a button is held, and the cursor and the status
    // coordinates would not follow the mouse.
    viewport()->setMouseTracking(true);
    // Qt then does not clear the background before a paint; paintEvent must cover its whole region
    // from the surface.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The menu opens on the release, never on the press.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    setFocusPolicy(Qt::StrongFocus);
}

KTCCanvas::~KTCCanvas() {
    gConfig& config = gConfig::Instance();
    // Cleared only if it still points here, as another canvas may have become the view since.
    if (config.GetCanvasView() == this) config.SetCanvasView(nullptr);
}

// ---- Layout and painting ----

QSize KTCCanvas::FrameClientSize() const {
    const gPicture* picture = gConfig::Instance().GetDrawingTarget();
    if (!picture) return QSize(0, 0);
    return picture->GetFrameSize(picture->GetCurrentFrame());
}

void KTCCanvas::UpdateScrollBars() {
    const QSize frame = FrameClientSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, view.width() / 100));
    verticalScrollBar()->setSingleStep(std::max(1, view.height() / 100));
    // A frame 800 wide in a view of 500 scrolls from 0 to 300; a frame that fits gets the range 0
    // to 0.
    horizontalScrollBar()->setRange(0, std::max(0, frame.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, frame.height() - view.height()));
    // Setting a range can clamp the bar's value, so the position is read back only after both
    // ranges are set.
    SetScrollPosition(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void KTCCanvas::OnInitialUpdate() {
    UpdateScrollBars();
    InvalidateAll();
}

void KTCCanvas::RepaintAll() {
    // The pending rectangle can be dropped because the whole view is invalidated next.
    pending_ = QRect();
    InvalidateAll();
    gCanvasView::RepaintNow();
}

void KTCCanvas::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Keeps the client size at 1 by 1 or more even when the viewport has collapsed.
    SetClientSize(viewport()->size().expandedTo(QSize(1, 1)));
    UpdateScrollBars();
    // Shown, the paint that follows renders it.
    if (!isVisible()) gCanvasView::RepaintNow();
}

void KTCCanvas::scrollContentsBy(int, int) {
    SetScrollPosition(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    gCanvasView::RepaintNow();
}

void KTCCanvas::InvalidatePicture(const QRect& pictureRect) {
    if (pictureRect.isEmpty()) return;
    // Subtracting the scroll position turns picture coordinates into viewport ones; the rectangle
    // then grows by one pixel on each side.
    const QRect r = NormalizeImageRect(pictureRect.translated(-GetScrollPosition())).adjusted(-1, -1, 1, 1);
    if (pending_.isNull()) {
        pending_ = r;
        return;
    }
    const QRect u = pending_.united(r);
    const auto area = [](const QRect& q) { return qint64(q.width()) * q.height(); };
    // Merged while the union wastes little more than a small square.
    if (area(u) <= area(pending_) + area(r) + 32 * 32) {
        pending_ = u;
        return;
    }
    Invalidate(pending_);
    pending_ = r;
}

void KTCCanvas::FlushDamage() {
    if (pending_.isNull()) return;
    Invalidate(pending_);
    pending_ = QRect();
}

void KTCCanvas::RepaintNow() {
    FlushDamage();
    gCanvasView::RepaintNow();
}

void KTCCanvas::RequestRepaint() {
    if (pending_.isNull() && GetInvalidRegion().isEmpty()) return;
    // A long list of rectangles is rendered at once so that it stops growing, and a hidden canvas
    // does not wait for the timer either.
    if (GetInvalidRegion().rectCount() > kMaxPendingRects || !isVisible()) {
        RepaintNow();
        return;
    }
    if (repaintPending_) return;
    repaintPending_ = true;
    // A zero timer runs once control is back in the event loop, so requests made until then share
    // one repaint. With the viewport as context, the callback is dropped if the viewport is
    // destroyed first.
    QTimer::singleShot(0, viewport(), [this] {
        repaintPending_ = false;
        RepaintNow();
    });
}

void KTCCanvas::SurfaceChanged(const QRegion& region) {
    // While paintEvent renders, it works out by itself what still needs an update; asking here too
    // would schedule needless paints.
    if (!painting_) viewport()->update(region);
}

void KTCCanvas::paintEvent(QPaintEvent* event) {
    // Whatever is still damaged is rendered before it is shown.
    painting_ = true;
    FlushDamage();
    // Taken after the flush, so that it includes the pending rectangle, and before the rendering,
    // so that it still describes what is about to be drawn.
    const QRegion damaged = GetInvalidRegion();
    gCanvasView::RepaintNow();
    painting_ = false;
    QPainter p(viewport());
    // Damage outside this paint's region was rendered too and must show.
    if (!(damaged - event->region()).isEmpty()) viewport()->update(damaged - event->region());
    for (const QRect& r : event->region()) p.drawImage(r.topLeft(), GetSurface(), r);
    if (IsCaretShown()) {
        // XOR with white inverts the pixels below, which keeps the caret visible on both dark and
        // light ground.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(QRect(GetCaretPos(), GetCaretSize()), Qt::white);
    }
}

void KTCCanvas::DrawPointers(QPainter& dc) {
    KTCDocument* doc = GetDocument();
    pClient* client = doc ? doc->GetClient() : nullptr;
    pChannel* channel = client ? client->GetCurrentChannel() : nullptr;
    if (!channel) return;
    channel->DrawPointers(dc);
    // The pointer tool draws the own pointer as its feedback already.
    if (gConfig::Instance().GetTool() != kPointerTool)
        if (gEvent* own = gEventMan::Instance().GetEvent(kPointerTool)) {
            // Whatever the handler changes in the painter's state is undone for the code that
            // draws after it.
            dc.save();
            own->DrawFeedback(dc);
            dc.restore();
        }
}

// ---- Cursor and position ----

const QCursor& KTCCanvas::CursorAt(const QPoint& p) const {
    // The order of the tests sets the priority: a disabled view wins over everything, and a
    // selection under the mouse wins over the frame, so the move cursor can also appear outside
    // it.
    if (!isEnabled()) return disabledCursor_;
    const int tool = gConfig::Instance().GetTool();
    if (tool == kSelectionTool)
        if (gEventSel* sel = SelectionHandler(); sel && sel->IsOverSelection(p)) return moveCursor_;
    const gPicture* picture = gConfig::Instance().GetDrawingTarget();
    if (picture && picture->IsInFrame(picture->GetCurrentFrame(), p, this)) {
        if (tool == kTextTool) return textCursor_;
        if (tool == kEraserTool) return noCursor_;
        return drawingCursor_;
    }
    return outsideCursor_;
}

void KTCCanvas::UpdateCursor(const QPoint& clientPoint) { viewport()->setCursor(CursorAt(clientPoint)); }

void KTCCanvas::ShowPointerPosition(const QPoint& p) {
    const gPicture* picture = gConfig::Instance().GetDrawingTarget();
    if (picture && picture->IsInFrame(picture->GetCurrentFrame(), p, this)) {
        const QPoint q = picture->ClientToPicturePoint(p, this);
        SetStatusCoordinates(q.x(), q.y());
    } else {
        // The pair -1, -1 stands for a point outside the frame or a missing picture.
        SetStatusCoordinates(-1, -1);
    }
}

// ---- Input ----

bool KTCCanvas::PassesGate() const {
    const KTCDocument* doc = GetDocument();
    if (!doc) return false;
    const int tool = gConfig::Instance().GetTool();
    // The pointer tool depends on CanMovePointer alone. Other tools need CanDraw or a running
    // selection mode, so a pasted image can still be handled when CanDraw is false.
    const bool pass = doc->CanDraw() || selectionMode_ || tool == kPointerTool;
    return pass && (tool != kPointerTool || doc->CanMovePointer());
}

void KTCCanvas::ActivateDocument() {
    KTCDocument* doc = GetDocument();
    if (doc && KTCDocument::GetActive() != doc) doc->MakeActive();
}

// Runs after the handler has had the event, because that event may have dropped the selection.
void KTCCanvas::CheckSelectionMode() {
    if (!selectionMode_) return;
    gEventSel* sel = SelectionHandler();
    if (!sel || !sel->HasSelection()) EndSelectionMode();
}

void KTCCanvas::mousePressEvent(QMouseEvent* event) {
    ActivateDocument();
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    if (!PassesGate()) return;
    if (gEvent* handler = CurrentHandler()) handler->OnLButtonDown(event->position().toPoint(), 0);
    // Set only for a press that passed the gate; moves and the release look at it to tell whether
    // they belong to such a press.
    buttonDown_ = 1;
    CheckSelectionMode();
}

void KTCCanvas::mouseReleaseEvent(QMouseEvent* event) {
    ActivateDocument();
    if (event->button() == Qt::RightButton) {
        if (isEnabled()) {
            const QPoint s = viewport()->mapToGlobal(event->position().toPoint());
            ShowContextMenu(s.x(), s.y());
        }
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    // Every release ends the press, also one the gate refuses: the flag
    // must not pair a later release with this press.
    const bool pressed = buttonDown_ != 0;
    buttonDown_ = 0;
    if (!PassesGate()) return;
    if (pressed) {
        if (gEvent* handler = CurrentHandler()) handler->OnLButtonUp(event->position().toPoint(), 0);
        // The handler gets the release first, and OnColorPicked follows it.
        if (gConfig::Instance().GetTool() == kPickTool) OnColorPicked();
    }
    CheckSelectionMode();
}

void KTCCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    ActivateDocument();
    if (event->button() != Qt::LeftButton || !PassesGate()) return;
    // Qt sends this event in place of the second press. The flag stays 0 here, so a drag or
    // release that follows does not reach the handler.
    if (gEvent* handler = CurrentHandler()) handler->OnLButtonDblClk(event->position().toPoint(), 0);
    CheckSelectionMode();
}

void KTCCanvas::mouseMoveEvent(QMouseEvent* event) {
    ActivateDocument();
    const QPoint p = event->position().toPoint();
    UpdateCursor(p);
    ShowPointerPosition(p);
    if (!PassesGate()) return;
    gEvent* handler = CurrentHandler();
    if (!handler) return;
    // With the left button held but its press refused, neither call is made.
    if (!(event->buttons() & Qt::LeftButton))
        handler->OnMouseMove(p, 0);
    else if (buttonDown_)
        handler->OnDragMove(p, 0);
}

void KTCCanvas::keyPressEvent(QKeyEvent* event) {
    ActivateDocument();
    // Stays -1 for keys that give no single character, such as the arrows, and these go to the
    // base class below.
    int c = -1;
    switch (event->key()) {
    case Qt::Key_Backspace: c = 8; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: c = 13; break;
    case Qt::Key_Escape: c = 27; break;
    default:
        if (event->text().size() == 1) c = ToWireChar(event->text().at(0));
        break;
    }
    // Of the control codes only 8, 13 and 27 go on to the tool; another one, such as 9, is left to
    // the scroll area.
    if (c < 0 || (c < 32 && c != 8 && c != 13 && c != 27)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (!PassesGate()) return;
    gEvent* handler = CurrentHandler();
    if (!handler) return;
    // A key event carries no position, so the handlers get the mouse's place in viewport
    // coordinates.
    const QPoint q = viewport()->mapFromGlobal(QCursor::pos());
    switch (c) {
    case 8: handler->OnBackspace(q, 0); break;
    case 13: handler->OnEnter(); break;
    case 27: handler->OnCancel(q, 0); break;
    default: handler->OnChar(static_cast<char>(c)); break;
    }
    CheckSelectionMode();
}

bool KTCCanvas::viewportEvent(QEvent* event) {
    // Enabling or disabling comes without a mouse move, so the cursor is chosen anew here.
    if (event->type() == QEvent::EnabledChange) UpdateCursor(viewport()->mapFromGlobal(QCursor::pos()));
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- Edit operations ----

bool KTCCanvas::HasSelection() const {
    const gEventSel* sel = SelectionHandler();
    return sel && sel->HasSelection();
}

void KTCCanvas::CopySelection() {
    // The leading :: picks the free function; the plain name would find this member, which takes
    // no argument.
    if (gEventSel* sel = SelectionHandler()) ::CopySelection(*sel);
}

void KTCCanvas::CutSelection() {
    if (gEventSel* sel = SelectionHandler()) ::CutSelection(*sel);
}

bool KTCCanvas::CanPaste() const { return IsClipboardImageAvailable(); }

void KTCCanvas::Paste() {
    // Each override cursor needs one restore, so the code up to the restore must not return early.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<gRaster> raster = CreateRasterFromClipboard();
    if (raster && raster->GetFromClipboard()) {
        gImage image;
        // The document gets the image only if the clipboard was read, the conversion worked and
        // the result is not empty.
        if (image.FromRaster(*raster) && !image.IsEmpty())
            if (KTCDocument* doc = GetDocument()) {
                doc->InsertImage(image);
                doc->RealizePalette(false);
                gCanvasView::RepaintNow();
            }
    }
    QApplication::restoreOverrideCursor();
}

void KTCCanvas::PasteImage(const gImage& image) {
    // Saved before the switch, since EndSelectionMode puts this tool back.
    savedTool_ = gConfig::Instance().GetTool();
    gConfig::Instance().SetTool(kSelectionTool);
    OnToolChanged();
    // The selection tool is already set at this point, and the image is placed at the point (0,0).
    if (gEventSel* sel = SelectionHandler()) sel->PasteImage(QPoint(0, 0), image);
    selectionMode_ = 1;
}

void KTCCanvas::EndSelectionMode() {
    // The tool is set before OnToolChanged, so that code run from there reads the restored tool
    // from gConfig.
    gConfig::Instance().SetTool(savedTool_);
    OnToolChanged();
    selectionMode_ = 0;
}

/*
 * Lets the user drag out a rectangle over the picture, copy its pixels, and move a pasted image
 * about before laying it down. A button press picks a mode, later moves pass through Track, and
 * EndTracking turns the tracked rectangle into the selection held by tracker_. The copied or
 * pasted pixels live in floating_; the tracker merely points at that bitmap, so its pointer has to
 * be cleared when floating_ goes. grabbed_ marks pixels copied by a band, droppable_ a pasted
 * image not yet drawn into the picture. Activate must come first, since the handlers do nothing
 * while tracker_ is null.
 */
#include "gr/inc/geventsel.h"

#include <algorithm>
#include <cstdlib>

#include <QPainter>

#include "gr/image/gdib.h"
#include "gr/image/gimage.h"
#include "gr/inc/gcanvasview.h"
#include "gr/inc/gclientlink.h"
#include "gr/inc/gpicture.h"


namespace {

gSelectionDropHook g_dropHook = nullptr;

// The 1-pixel border of a rectangle's pixels.
QRect Border(const QRect& r) { return QRect(r.x(), r.y(), r.width() - 1, r.height() - 1); }

// Writes the edges lo < hi back into a pair of edges, in its own order.
void PutBack(int& first, int& second, int lo, int hi) {
    // A rectangle dragged leftwards or upwards keeps its reversed edges. With first 30 and second
    // 10, the new edges 40 and 60 are stored as first 60 and second 40, so the dragged corner
    // stays on its own side.
    if (second < first) {
        first = hi;
        second = lo;
    } else {
        first = lo;
        second = hi;
    }
}

}  // namespace

// One hook serves every selection, and DropSelection calls it after drawing the image. The former
// hook is returned so that a caller can put it back later; nullptr turns the call off.
gSelectionDropHook SetSelectionDropHook(gSelectionDropHook hook) {
    gSelectionDropHook old = g_dropHook;
    g_dropHook = hook;
    return old;
}

// ---- gTrackRect, SelectionTracker ----

gTrackRect gTrackRect::Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

QRect gTrackRect::ToRect() const {
    const gTrackRect n = Normalized();
    return QRect(n.left, n.top, n.right - n.left, n.bottom - n.top);
}

void SelectionTracker::DrawSelection(QPainter& dc, const gTrackRect& r) const {
    const QRect box = r.ToRect();
    if (box.isEmpty()) return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    if (bitmap_ && !bitmap_->isNull()) {
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(box.topLeft(), *bitmap_, QRect(QPoint(0, 0), box.size()));
        dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The outline lies just outside the rectangle, inside the true one.
    dc.setPen(QPen(Qt::black, 1, Qt::DotLine, Qt::FlatCap));
    dc.setBrush(Qt::NoBrush);
    // QPainter's drawRect with a one-pixel pen covers one pixel more than the given width and
    // height, which is why Border takes one off each.
    dc.drawRect(Border(TrueRect(r)));
    dc.restore();
}

// Stretching first enforces kMinSize, growing to the side the drag went. The whole rectangle is
// then shifted, at unchanged size, just far enough to touch the bounds: with bounds 0 to 100,
// edges 120 and 150 get dx = -20 and become 100 and 130. One that still overlaps the bounds is
// left alone, so a selection may hang over the frame's edge.
void SelectionTracker::AdjustRect(bool stretching, gTrackRect& r) const {
    if (stretching) {
        if (std::abs(r.right - r.left) < kMinSize) r.right = r.left + (r.right < r.left ? -kMinSize : kMinSize);
        if (std::abs(r.bottom - r.top) < kMinSize) r.bottom = r.top + (r.bottom < r.top ? -kMinSize : kMinSize);
    }
    if (bounds_.isEmpty()) return;
    const gTrackRect b = gTrackRect::FromRect(bounds_);
    gTrackRect n = r.Normalized();
    int dx = 0, dy = 0;
    if (n.left > b.right)
        dx = b.right - n.left;
    else if (n.right < b.left)
        dx = b.left - n.right;
    if (n.top > b.bottom)
        dy = b.bottom - n.top;
    else if (n.bottom < b.top)
        dy = b.top - n.bottom;
    if (dx == 0 && dy == 0) return;
    n = n.Translated(dx, dy);
    PutBack(r.left, r.right, n.left, n.right);
    PutBack(r.top, r.bottom, n.top, n.bottom);
}

// ---- gEventSel ----

gEventSel::gEventSel() = default;
gEventSel::~gEventSel() = default;

void gEventSel::Activate() { tracker_ = std::make_unique<SelectionTracker>(); }

bool gEventSel::HasSelection() const { return tracker_ && !tracker_->rect.Normalized().IsEmpty(); }

bool gEventSel::IsOverSelection(const QPoint& clientPoint) const {
    // After a band has been drawn grabbed_ is set, so a press inside it starts a new band; a
    // pasted image, with grabbed_ at 0, can be dragged.
    if (grabbed_ || !tracker_) return false;
    return SelectionTracker::TrueRect(tracker_->rect).contains(ClientToPicture(clientPoint));
}

QRect gEventSel::GetTrackerRect() const { return tracker_ ? tracker_->rect.ToRect() : QRect(); }

void gEventSel::ClearTracker() {
    if (!tracker_) return;
    if (!tracker_->rect.Normalized().IsEmpty()) InvalidatePictureRect(SelectionTracker::TrueRect(tracker_->rect));
    tracker_->rect = {};
}

// Needs a live tracker_. ClearTracker runs first because it invalidates the old place, which can
// no longer be found once rect is overwritten.
void gEventSel::SetTrackerRect(const gTrackRect& r) {
    ClearTracker();
    tracker_->rect = r;
    InvalidatePictureRect(SelectionTracker::TrueRect(r));
}

// The result still belongs to floating_ and dies with the next press, paste or cancel that
// replaces it. With grab the pixels under the rectangle are erased as well, and the rectangle is
// read before ClearTracker empties it.
gImage* gEventSel::GetSelection(bool grab) {
    if (!tracker_ || !floating_) return nullptr;
    if (grab) {
        EraseRect(tracker_->rect.ToRect());
        ClearTracker();
        RepaintNow();
    }
    return floating_.get();
}

void gEventSel::PasteImage(const QPoint& clientPoint, const gImage& image) {
    if (!tracker_) return;
    // An earlier pasted image is drawn into the picture before the new one takes its place. The
    // tracker's pointer is cleared before floating_ is replaced, as it would otherwise point into
    // a freed bitmap.
    DropSelection();
    ClearTracker();
    tracker_->SetBitmap(nullptr);
    floating_ = std::make_unique<gImage>();
    if (!floating_->CopyFrom(image) || floating_->IsEmpty()) {
        floating_.reset();
        return;
    }
    const QSize size = floating_->GetSize();
    const QPoint p = ClientToPicture(clientPoint);
    SetTrackerRect({p.x(), p.y(), p.x() + size.width(), p.y() + size.height()});
    grabbed_ = 0;
    tracker_->SetBitmap(&floating_->GetBitmap());
    RepaintNow();
    droppable_ = 1;
}

// Draws the pasted image where the tracker rectangle stands, so callers must not clear the
// rectangle first. True means that an image was waiting; droppable_ then falls to 0, which keeps a
// second call from drawing it again. Freeing floating_ is left to the caller.
bool gEventSel::DropSelection() {
    if (!floating_ || !droppable_ || !tracker_) return false;
    const gTrackRect n = tracker_->rect.Normalized();
    const QPoint q(n.left, n.top);
    if (gPicture* target = GetTarget()) target->DrawImageAt(GetCurrentFrame(), q, *floating_, 0);
    if (gCanvasView* view = GetView()) view->InvalidateAll();
    if (g_dropHook) g_dropHook(*floating_, q);
    droppable_ = 0;
    return true;
}

void gEventSel::OnLButtonDown(const QPoint& point, int flags) {
    if (!tracker_ || mode_ != Mode::None || !IsInFrame(point)) return;
    const QSize frame = GetFrameSize();
    tracker_->SetBounds(QRect(0, 0, frame.width(), frame.height()));
    const QPoint q = ClientToPicture(point);
    if (IsOverSelection(point) && floating_) {
        tracker_->SetBitmap(&floating_->GetBitmap());
        mode_ = Mode::Move;
        start_ = tracked_ = tracker_->rect;
    } else {
        const bool dropped = DropSelection();
        floating_.reset();
        tracker_->SetBitmap(nullptr);
        ClearTracker();
        RepaintNow();
        // A press that laid down a pasted image ends there; it takes another press to start a
        // band.
        if (dropped) return;
        mode_ = Mode::Band;
        start_ = tracked_ = {q.x(), q.y(), q.x(), q.y()};
    }
    anchor_ = q;
    moved_ = false;
    // A band starts with zero size and has no outline to show yet; Track draws its first one.
    if (mode_ == Mode::Move) ToggleDragOutline();
}

void gEventSel::Track(const QPoint& clientPoint) {
    const QPoint q = ClientToPicture(clientPoint);
    gTrackRect r;
    // Each position is worked out from the press, not from the last step, so the shifts made by
    // AdjustRect don't add up. With start_ at left 10, anchor_ x 20 and the pointer at 50, the
    // left edge is 40.
    if (mode_ == Mode::Move) {
        r = start_.Translated(q.x() - anchor_.x(), q.y() - anchor_.y());
        tracker_->AdjustRect(false, r);
    } else {
        r = {anchor_.x(), anchor_.y(), q.x(), q.y()};
        tracker_->AdjustRect(true, r);
    }
    if (q != anchor_) moved_ = true;
    if (r == tracked_ && outlineShown_) return;
    // The old outline is wiped by drawing it again, so this must happen before tracked_ changes.
    if (outlineShown_) ToggleDragOutline();
    tracked_ = r;
    ToggleDragOutline();
}

void gEventSel::OnDragMove(const QPoint& point, int flags) {
    if (mode_ != Mode::None) Track(point);
}

void gEventSel::OnLButtonUp(const QPoint& point, int flags) {
    if (mode_ == Mode::None) return;
    Track(point);
    EndTracking(true, point);
}

void gEventSel::EndTracking(bool apply, const QPoint& clientPoint) {
    if (outlineShown_) ToggleDragOutline();
    const Mode mode = mode_;
    mode_ = Mode::None;
    if (mode == Mode::Move) {
        const QRect oldTrue = SelectionTracker::TrueRect(tracker_->rect);
        if (apply && moved_ && !(tracked_ == start_)) SetTrackerRect(tracked_.Normalized());
        InvalidatePictureRect(oldTrue);
        RepaintNow();
        return;
    }
    if (!apply || !moved_) return;
    const gTrackRect r = tracked_.Normalized();
    SetTrackerRect(r);
    if (!floating_) floating_ = std::make_unique<gImage>();
    gPicture* target = GetTarget();
    gImage* frame = target ? target->SelectFrame(GetCurrentFrame(), nullptr) : nullptr;
    // Only the part over the frame can be copied.
    const QRect area = frame ? r.ToRect() & QRect(QPoint(0, 0), frame->GetSize()) : QRect();
    // A band may run over the frame's edge: from 750 to 850 in a frame 800 wide, 50 columns are
    // copied while the rectangle keeps its full width. If nothing can be copied, floating_ is null
    // although the rectangle remains.
    if (area.isEmpty() || !floating_->CopyFromRect(*frame, area)) floating_.reset();
    grabbed_ = 1;
    RepaintNow();
}

// The first cancel in mid-drag just ends the drag. Otherwise the selection is thrown away, and a
// pasted image with it, whereas a double click or Deactivate draws it into the picture.
void gEventSel::OnCancel(const QPoint& point, int flags) {
    if (mode_ != Mode::None) {
        EndTracking(false, point);
        return;
    }
    if (!tracker_) return;
    ClearTracker();
    RepaintNow();
    tracker_->SetBitmap(nullptr);
    floating_.reset();
    grabbed_ = 0;
    droppable_ = 0;
}

void gEventSel::OnLButtonDblClk(const QPoint& point, int flags) {
    if (!tracker_ || !IsInFrame(point)) return;
    if (mode_ != Mode::None) EndTracking(false, point);
    DropSelection();
    tracker_->SetBitmap(nullptr);
    floating_.reset();
    ClearTracker();
    RepaintNow();
    grabbed_ = 0;
}

void gEventSel::Deactivate() {
    if (!tracker_) return;
    if (mode_ != Mode::None) EndTracking(false, QPoint());
    DropSelection();
    tracker_->SetBitmap(nullptr);
    floating_.reset();
    grabbed_ = 0;
    ClearTracker();
    RepaintNow();
    tracker_.reset();
}

void gEventSel::DrawDragOutline(QPainter& dc) const {
    const QRect box = PictureToClient(tracked_.ToRect());
    if (box.width() < 1 || box.height() < 1) return;
    dc.save();
    dc.resetTransform();
    dc.setRenderHint(QPainter::Antialiasing, false);
    // Inverting the same pixels twice brings back the old ones, so one routine both shows and
    // wipes the outline.
    dc.setCompositionMode(QPainter::RasterOp_NotDestination);
    dc.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(Border(box));
    dc.restore();
}

void gEventSel::ToggleDragOutline() {
    outlineShown_ = !outlineShown_;
    gCanvasView* view = GetView();
    if (!view) return;
    QPainter dc(&view->GetSurface());
    DrawDragOutline(dc);
    dc.end();
    view->NotifyDrawn(QRegion(PictureToClient(tracked_.ToRect())));
}

void gEventSel::DrawFeedback(QPainter& dc) {
    if (!tracker_) return;
    dc.save();
    dc.resetTransform();
    gTrackRect client = tracker_->rect;
    const QPoint shift = PictureToClient(QPoint(0, 0));
    client = client.Translated(shift.x(), shift.y());
    tracker_->DrawSelection(dc, client);
    dc.restore();
    // A repaint in mid-drag must leave the drag outline where the next
    // move expects it.
    if (outlineShown_) DrawDragOutline(dc);
}

// ---- Edit commands ----

namespace {
bool PutOnClipboard(const gImage& image) {
    gDIB dib;
    if (!dib.FromBitmap(image.GetBitmap(), &image.GetPalette())) return false;
    dib.PutToClipboard();
    return true;
}
}  // namespace

bool CopySelection(gEventSel& selection) {
    if (!selection.HasSelection()) return false;
    gImage* image = selection.GetSelection(false);
    return image && PutOnClipboard(*image);
}

bool CutSelection(gEventSel& selection) {
    if (!selection.HasSelection()) return false;
    // Read before GetSelection(true), which leaves the tracker rectangle empty.
    const QRect rect = selection.GetTrackerRect();
    gImage* image = selection.GetSelection(true);
    if (!image || !PutOnClipboard(*image)) return false;
    if (gClientLink* client = selection.GetClient()) client->SendClearRect(rect);
    return true;
}

/*
 * Turns mouse input into shapes for the selected tool. The manager maps tool ids to handlers; a
 * handler collects points in picture coordinates, shows the unfinished shape as a rubber band
 * directly on the view's surface, and on completion draws it into the picture and sends it to the
 * client link. View, picture and client are fetched from gConfig on each use and may be absent.
 * The band is drawn a second time to erase it, so each change of a shape in progress is framed by
 * such a pair or followed by a repaint.
 */
#include "gr/inc/gevent.h"

#include <cstdlib>

#include <QPainter>

#include "gr/image/gimage.h"
#include "gr/inc/gcanvasview.h"
#include "gr/inc/gclientlink.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gcursor.h"
#include "gr/inc/geventsel.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"


namespace {
// In client coordinates and shared by the handlers: a press at exactly this point is ignored, so
// the click that ended a shape does not begin another.
QPoint g_lastFinish(0, 0);
}

// ---- gEventMan ----

gEventMan& gEventMan::Instance() {
    static gEventMan events;
    return events;
}

// owned_ keeps the handlers alive and table_ only points at them. Several tools share a handler,
// which asks gConfig for the current tool when it needs a new shape.
gEventMan::gEventMan() {
    owned_[0] = std::make_unique<gEventPrim>();
    owned_[1] = std::make_unique<gEventDrag>();
    owned_[2] = std::make_unique<gEventText>();
    owned_[3] = std::make_unique<gEventPick>();
    owned_[4] = std::make_unique<gEventCurs>();
    owned_[5] = std::make_unique<gEventSel>();
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12}) table_[id] = owned_[0].get();
    table_[0] = table_[13] = owned_[1].get();
    table_[11] = owned_[2].get();
    table_[14] = owned_[3].get();
    table_[15] = owned_[4].get();
    table_[16] = owned_[5].get();
}

gEventMan::~gEventMan() = default;

// Gives null for an id outside the table, so callers test the result.
gEvent* gEventMan::GetEvent(int id) const { return id >= 0 && id < kToolCount ? table_[id] : nullptr; }

gEvent* gEventMan::GetCurrentEvent() const { return GetEvent(gConfig::Instance().GetTool()); }

// Returns the replaced handler so that the caller can put it back. The table does not take
// ownership: a handler must outlive its entry. Neither handler is activated or deactivated here.
gEvent* gEventMan::SetEvent(int id, gEvent* handler) {
    if (id < 0 || id >= kToolCount) return nullptr;
    gEvent* old = table_[id];
    table_[id] = handler;
    return old;
}

// ---- gEvent ----

QPoint gEvent::GetLastFinishPoint() { return g_lastFinish; }
void gEvent::SetLastFinishPoint(const QPoint& point) { g_lastFinish = point; }

// The numbers are the tool ids, passed in straight from gConfig. Tools 14 to 16 make no shape and
// get null.
std::unique_ptr<gPrim> gEvent::CreatePrim(int type) {
    switch (type) {
    case 0: return std::make_unique<gPrPencil>();
    case 1: return std::make_unique<gPrLine>();
    case 2: return std::make_unique<gPrRect>(false);
    case 3: return std::make_unique<gPrRect>(true);
    case 4: return std::make_unique<gPrCircle>(false);
    case 5: return std::make_unique<gPrCircle>(true);
    case 6: return std::make_unique<gPrEllipse>(false);
    case 7: return std::make_unique<gPrEllipse>(true);
    case 8: return std::make_unique<gPrPolyline>();
    case 9: return std::make_unique<gPrPolygon>(false);
    case 10: return std::make_unique<gPrPolygon>(true);
    case 11: return std::make_unique<gPrText>();
    case 12: return std::make_unique<gPrFill>();
    case 13: return std::make_unique<gPrElastic>();
    default: return nullptr;
    }
}

// A shape counts when it has points and yields at least one packet; a fill needs only the points.
bool gEvent::WouldCommit(const gPrim& prim) {
    if (prim.GetCount() == 0) return false;
    if (dynamic_cast<const gPrFill*>(&prim)) return true;
    const int count = prim.GetPacketCount();
    for (int i = 0; i < count; ++i)
        if (prim.CreatePacket(i)) return true;
    return false;
}

// Draws into the picture first, then sends. Returns the area to repaint, or an empty rectangle
// when nothing was committed. The shape still belongs to the caller.
QRect gEvent::CommitPrim(gPrim* prim) {
    if (!prim || !WouldCommit(*prim)) return QRect();
    const QRect rect = prim->GetBoundingRect(true);
    if (gPicture* target = GetTarget()) target->DrawPrimitive(GetCurrentFrame(), *prim);
    if (gClientLink* client = GetClient()) client->SendPackets(*prim);
    return rect;
}

// Only marks the area; it shows after RepaintNow.
void gEvent::InvalidatePictureRect(const QRect& rect) {
    gCanvasView* view = GetView();
    if (!view || rect.isEmpty()) return;
    const QRect r = NormalizeImageRect(PictureToClient(rect));
    // One pixel more on every side: a 10 by 10 area at 5,5 becomes 12 by 12 at 4,4.
    view->Invalidate(r.adjusted(-1, -1, 1, 1));
}

gCanvasView* gEvent::GetView() const { return gConfig::Instance().GetCanvasView(); }
gPicture* gEvent::GetTarget() const { return gConfig::Instance().GetDrawingTarget(); }
gClientLink* gEvent::GetClient() const { return gConfig::Instance().GetClient(); }

// Without a picture only the scroll offset counts: scrolled by 30, client x 10 becomes 40.
// PictureToClient is the reverse and must stay so.
void gEvent::ClientToPicture(int& x, int& y) const {
    if (gPicture* target = GetTarget())
        target->ClientToPicture(x, y, GetView());
    else if (gCanvasView* view = GetView()) {
        x += view->GetScrollPosition().x();
        y += view->GetScrollPosition().y();
    }
}

void gEvent::PictureToClient(int& x, int& y) const {
    if (gPicture* target = GetTarget())
        target->PictureToClient(x, y, GetView());
    else if (gCanvasView* view = GetView()) {
        x -= view->GetScrollPosition().x();
        y -= view->GetScrollPosition().y();
    }
}

QPoint gEvent::ClientToPicture(const QPoint& point) const {
    int x = point.x(), y = point.y();
    ClientToPicture(x, y);
    return QPoint(x, y);
}

QPoint gEvent::PictureToClient(const QPoint& point) const {
    int x = point.x(), y = point.y();
    PictureToClient(x, y);
    return QPoint(x, y);
}

// Maps the origin and shifts the rectangle by it, which holds only while the mapping is a pure
// shift without scaling.
QRect gEvent::ClientToPicture(const QRect& rect) const { return rect.translated(ClientToPicture(QPoint(0, 0))); }
QRect gEvent::PictureToClient(const QRect& rect) const { return rect.translated(PictureToClient(QPoint(0, 0))); }

void gEvent::ClientToPicture(int count, QPoint* points) const {
    for (int i = 0; i < count; ++i) points[i] = ClientToPicture(points[i]);
}

void gEvent::PictureToClient(int count, QPoint* points) const {
    for (int i = 0; i < count; ++i) points[i] = PictureToClient(points[i]);
}

// False without a picture, which makes the handlers ignore presses and moves.
bool gEvent::IsInFrame(const QPoint& clientPoint) const {
    gPicture* target = GetTarget();
    return target && target->IsInFrame(GetCurrentFrame(), clientPoint, GetView());
}

int gEvent::GetCurrentFrame() const {
    gPicture* target = GetTarget();
    return target ? target->GetCurrentFrame() : -1;
}

QSize gEvent::GetFrameSize() const {
    gPicture* target = GetTarget();
    return target ? target->GetFrameSize(GetCurrentFrame()) : QSize(0, 0);
}

void gEvent::EraseRect(const QRect& rect) {
    if (gPicture* target = GetTarget()) target->EraseRect(GetCurrentFrame(), rect);
}

// Paints on the surface at once, without invalidating anything. A null shape or a missing view is
// ignored, so callers may pass the result of CreatePrim untested.
void gEvent::DrawPrim(gPrim* prim, bool rubber) {
    gCanvasView* view = GetView();
    if (!prim || !view) return;
    const QSize frame = GetFrameSize();
    int right = frame.width(), bottom = frame.height();
    PictureToClient(right, bottom);
    // right and bottom lie one past the frame, while QRect's corner is inclusive: a frame 200 wide
    // scrolled by 50 gives right = 150 and a last column of 149.
    const QRect clip = QRect(QPoint(0, 0), QPoint(right - 1, bottom - 1)) & view->GetSurface().rect();
    if (clip.isEmpty()) return;
    // The picture is shifted by the scroll position rather than each point,
    // which draws the same pixels.
    QPainter dc(&view->GetSurface());
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setClipRect(clip);
    dc.translate(PictureToClient(QPoint(0, 0)));
    prim->Draw(dc, rubber);
    // The painter is finished before the view is told that its surface changed.
    dc.end();
    view->NotifyDrawn(QRegion(clip));
}

// Expects dc in picture coordinates. Intersecting keeps the clip region that the view's Render has
// already set.
void gEvent::ClipToFrame(QPainter& dc) const {
    // As the rubber bands drawn during input are, or a repaint would leave
    // half of one behind.
    dc.setClipRect(QRect(QPoint(0, 0), GetFrameSize()), Qt::IntersectClip);
}

void gEvent::RepaintNow() {
    if (gCanvasView* view = GetView()) view->RepaintNow();
}

void gEvent::RepaintAll() {
    if (gCanvasView* view = GetView()) {
        view->InvalidateAll();
        view->RepaintNow();
    }
}

// ---- gEventPrim ----

gEventPrim::~gEventPrim() = default;

// Tells a drag from an unsteady click: from the last fixed point, 2 pixels on either axis are not
// yet a move, 3 are.
bool gEventPrim::HasMoved(const QPoint& clientPoint) const {
    const QPoint p = ClientToPicture(clientPoint);
    return std::abs(p.x() - lastFixed_.x()) > 2 || std::abs(p.y() - lastFixed_.y()) > 2;
}

// The caller must have checked prim_. The first draw erases the band at the old point, so it has
// to come before the point changes.
void gEventPrim::MoveFloatingPoint(const QPoint& clientPoint) {
    DrawPrim(prim_.get(), true);
    prim_->SetCurrentPoint(ClientToPicture(clientPoint));
    DrawPrim(prim_.get(), true);
}

void gEventPrim::OnLButtonDown(const QPoint& point, int flags) {
    if (point == GetLastFinishPoint() || !IsInFrame(point)) return;
    if (!prim_) prim_ = CreatePrim(gConfig::Instance().GetTool());
    if (!prim_) return;
    lastFixed_ = ClientToPicture(point);
    prim_->AddPoint(lastFixed_);
    DrawPrim(prim_.get(), true);
    // A shape that can take no more points is finished at once, without waiting for a double
    // click.
    if (prim_->IsFull()) OnLButtonDblClk(point, flags);
}

void gEventPrim::OnMouseMove(const QPoint& point, int flags) {
    if (prim_ && IsInFrame(point)) MoveFloatingPoint(point);
}

void gEventPrim::OnDragMove(const QPoint& point, int flags) {
    if (prim_ && HasMoved(point) && IsInFrame(point)) MoveFloatingPoint(point);
}

void gEventPrim::OnLButtonUp(const QPoint& point, int flags) {
    // A release away from the last point counts as another press, so a line can be made by
    // dragging or by two clicks. The qualified call bypasses a derived class's own OnLButtonDown.
    if (prim_ && IsInFrame(point) && HasMoved(point)) gEventPrim::OnLButtonDown(point, flags);
}

void gEventPrim::OnLButtonDblClk(const QPoint& point, int flags) {
    if (!prim_) return;
    // A shape that would send nothing (a rectangle of one point) is not
    // drawn only here, where the others would never see it.
    if (!WouldCommit(*prim_)) {
        Abandon();
        return;
    }
    const QRect rect = CommitPrim(prim_.get());
    // Dropped before the repaint, because DrawFeedback would otherwise draw the finished shape
    // again as a band.
    prim_.reset();
    SetLastFinishPoint(point);
    InvalidatePictureRect(rect);
    RepaintNow();
}

// Takes back the last point. The band is erased first, and both extents are repainted because the
// shape may shrink; the repaint brings back what remains through DrawFeedback.
void gEventPrim::OnBackspace(const QPoint& point, int flags) {
    if (!prim_) return;
    DrawPrim(prim_.get(), true);
    const QRect before = prim_->GetBoundingRect(true);
    prim_->RemoveLast();
    const QRect after = prim_->GetBoundingRect(true);
    InvalidatePictureRect(before);
    InvalidatePictureRect(after);
    RepaintNow();
}

// Discards the shape without drawing it into the picture or sending it. prim_ must be set, and the
// finish point stays as it was.
void gEventPrim::Abandon() {
    DrawPrim(prim_.get(), true);
    const QRect rect = prim_->GetBoundingRect(true);
    prim_->Clear();
    prim_.reset();
    InvalidatePictureRect(rect);
    RepaintNow();
}

void gEventPrim::OnCancel(const QPoint& point, int flags) {
    if (prim_) Abandon();
}

void gEventPrim::DrawFeedback(QPainter& dc) {
    if (!prim_) return;
    // Final mode draws only what is fixed: a shape still following the
    // pointer would leave its outline in the real pen after the next move.
    gPrim* p = prim_.get();
    ClipToFrame(dc);
    const bool twoPoint = dynamic_cast<gPrLine*>(p) || dynamic_cast<gPrShape*>(p);
    const bool openPolygon = dynamic_cast<gPrPolygon*>(p) && p->GetCount() < 2;
    // An unfinished line, or a polygon with one fixed point, gets only the band; from two points
    // on, the polygon's fixed part is drawn in the real pen as well.
    if (p->IsFull() || !(twoPoint || openPolygon)) p->Draw(dc, false);
    prim_->Draw(dc, true);
}

// ---- gEventDrag ----

void gEventDrag::Activate() {
    // A shape already under way is kept. Otherwise one is made before any button goes down, so
    // that it can follow the pointer.
    if (prim_) return;
    prim_ = CreatePrim(gConfig::Instance().GetTool());
    DrawPrim(prim_.get(), true);
}

void gEventDrag::Deactivate() {
    if (prim_) Abandon();
}

void gEventDrag::OnLButtonDown(const QPoint& point, int flags) {
    if (point == GetLastFinishPoint() || !IsInFrame(point)) return;
    Activate();
    if (!prim_) return;
    lastFixed_ = ClientToPicture(point);
    prim_->AddPoint(lastFixed_);
}

// Each move adds a fixed point instead of shifting a floating one. The distance is measured from
// where the button went down, since lastFixed_ does not change during the drag.
void gEventDrag::OnDragMove(const QPoint& point, int flags) {
    if (!prim_ || !HasMoved(point) || !IsInFrame(point)) return;
    DrawPrim(prim_.get(), true);
    prim_->AddPoint(ClientToPicture(point));
    DrawPrim(prim_.get(), true);
}

void gEventDrag::OnLButtonUp(const QPoint& point, int flags) {
    if (!prim_ || !IsInFrame(point)) return;
    DrawPrim(prim_.get(), true);
    const QRect rect = CommitPrim(prim_.get());
    prim_.reset();
    SetLastFinishPoint(point);
    InvalidatePictureRect(rect);
    RepaintNow();
    // Made only after the repaint: had it existed earlier, DrawFeedback would have drawn its band
    // and the draw below would have erased it.
    prim_ = CreatePrim(gConfig::Instance().GetTool());
    if (!prim_) return;
    prim_->SetCurrentPoint(ClientToPicture(point));
    DrawPrim(prim_.get(), true);
}

void gEventDrag::OnMouseMove(const QPoint& point, int flags) {
    if (prim_ && IsInFrame(point)) MoveFloatingPoint(point);
}

// Drops the stroke but keeps the emptied shape under the pointer, unlike the base class, which
// discards it.
void gEventDrag::OnCancel(const QPoint& point, int flags) {
    if (!prim_) return;
    DrawPrim(prim_.get(), true);
    const QRect rect = prim_->GetBoundingRect(true);
    prim_->Clear();
    prim_->SetCurrentPoint(ClientToPicture(point));
    // Drawn before the repaint, which restores the band only inside rect; any part outside must
    // already be on the surface.
    DrawPrim(prim_.get(), true);
    InvalidatePictureRect(rect);
    RepaintNow();
}

void gEventDrag::OnLButtonDblClk(const QPoint& point, int flags) {
    // Without points the shape is merely following the pointer, and finishing it would only
    // abandon it.
    if (!prim_ || prim_->GetCount() == 0) return;
    gEventPrim::OnLButtonDblClk(point, flags);
    Activate();
}

// The waiting shape may look different under the new settings, so the whole view is repainted
// instead of the old band being erased.
void gEventDrag::OnConfigChange() {
    if (prim_) RepaintAll();
}

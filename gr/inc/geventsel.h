// The selection tool (16): a rectangle drawn with the mouse holds a copy of
// that area of the displayed frame for Copy and Cut; a pasted image floats
// in a dotted rectangle until it is dragged into place and dropped into the
// frame. `SelectionTracker` is the rectangle with its outline and its move
// and rubber-band tracking.
//
// Tracking is a state machine driven by the view's drag and release calls
// rather than a loop of its own: a press starts it, drags move it, the
// release ends it and Esc cancels it. User-interface thread only.
#pragma once

#include <memory>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "gr/inc/gevent.h"

class gImage;

// Called after a pasted image was dropped into the frame, with the image
// and its top-left corner in picture coordinates.
using gSelectionDropHook = void (*)(const gImage& image, const QPoint& point);
// Returns the hook it replaces; null removes it.
gSelectionDropHook SetSelectionDropHook(gSelectionDropHook hook);

// A rectangle by its edges, right and bottom outside; it keeps the
// direction it was drawn in until normalised.
struct gTrackRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    gTrackRect Normalized() const;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // (x, y, width, height) of the normalised rectangle.
    QRect ToRect() const;
    static gTrackRect FromRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    gTrackRect Translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    bool operator==(const gTrackRect&) const = default;
};

class SelectionTracker {
public:
    // Stretched rectangles are kept at least this large.
    static constexpr int kMinSize = 16;

    SelectionTracker() = default;
    virtual ~SelectionTracker() = default;

    // The bitmap shown inside the rectangle, not owned; null for none.
    void SetBitmap(const QImage* bitmap) { bitmap_ = bitmap; }
    const QImage* GetBitmap() const { return bitmap_; }
    void SetBounds(const QRect& bounds) { bounds_ = bounds.normalized(); }
    const QRect& GetBounds() const { return bounds_; }
    // The dotted outline and the bitmap, at `rect` (client coordinates).
    void DrawSelection(QPainter& dc, const gTrackRect& rect) const;
    // Keeps a tracked rectangle touching the bounds; `stretching` applies
    // the minimum size in the direction of the drag first.
    virtual void AdjustRect(bool stretching, gTrackRect& r) const;
    // The rectangle with its outline.
    static QRect TrueRect(const gTrackRect& rect) { return rect.Normalized().ToRect().adjusted(-1, -1, 1, 1); }

    gTrackRect rect;

private:
    QRect bounds_;
    const QImage* bitmap_ = nullptr;
};

class gEventSel : public gEvent {
    SYS_DECLARE_DYNAMIC(gEventSel, gEvent)

    gEventSel();
    ~gEventSel() override;

    void Activate() override;
    void Deactivate() override;
    void OnLButtonDown(const QPoint& point, int flags) override;
    void OnDragMove(const QPoint& point, int flags) override;
    void OnLButtonUp(const QPoint& point, int flags) override;
    void OnCancel(const QPoint& point, int flags) override;
    void OnLButtonDblClk(const QPoint& point, int flags) override;
    void DrawFeedback(QPainter& dc) override;

    bool HasSelection() const;
    bool IsOverSelection(const QPoint& clientPoint) const;
    // Picture coordinates.
    QRect GetTrackerRect() const;
    // The floating image, still the handler's; with `grab` the area under
    // it is first erased from the frame.
    gImage* GetSelection(bool grab);
    void PasteImage(const QPoint& clientPoint, const gImage& image);
    bool DropSelection();

    bool IsGrabbed() const { return grabbed_ != 0; }
    bool IsDroppable() const { return droppable_ != 0; }
    bool IsTracking() const { return mode_ != Mode::None; }

private:
    enum class Mode { None, Move, Band };

    void ClearTracker();
    // r in picture coordinates.
    void SetTrackerRect(const gTrackRect& r);
    void EndTracking(bool apply, const QPoint& clientPoint);
    // The inverted drag outline, on and off.
    void ToggleDragOutline();
    void DrawDragOutline(QPainter& dc) const;
    void Track(const QPoint& clientPoint);

    std::unique_ptr<SelectionTracker> tracker_;
    std::unique_ptr<gImage> floating_;
    int grabbed_ = 0;
    int droppable_ = 0;

    Mode mode_ = Mode::None;
    QPoint anchor_;         // picture point of the press
    gTrackRect start_;      // the rectangle when tracking began
    gTrackRect tracked_;    // where the drag outline is
    bool moved_ = false;
    bool outlineShown_ = false;
};

// The Edit commands on the selection: Copy puts the floating image on the
// clipboard as a bitmap; Cut also erases its area in the frame and asks the
// client to clear that rectangle at every member. False when there was
// nothing to put on the clipboard.
bool CopySelection(gEventSel& selection);
bool CutSelection(gEventSel& selection);

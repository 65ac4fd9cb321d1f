// The tool handlers: `gEventMan` finds the handler of a tool id, `gEvent` is
// the handler base with what every tool shares, and the handlers of the
// drawing, text and colour-pick tools. The own-pointer tool is in
// gcursor.h, the selection tool in geventsel.h.
//
// The canvas view turns each input into one call on the current tool's
// handler, with points in client coordinates; primitives hold picture
// coordinates. Handlers reach the picture, the view and the client only
// through gConfig. User-interface thread only.
#pragma once

#include <array>
#include <memory>

#include <QPoint>
#include <QRect>
#include <QSize>

#include "foundation/sysobj.h"

class QPainter;
class gPrim;
class gPicture;
class gCanvasView;
class gClientLink;

class gEvent : public sysObj {
    SYS_DECLARE_DYNAMIC(gEvent, sysObj)

    gEvent() = default;
    ~gEvent() override = default;

    // The tool becomes current / stops being current (the latter abandons
    // what is in progress).
    virtual void Activate() {}
    virtual void Deactivate() { OnCancel(QPoint(), 0); }
    virtual void OnLButtonDown(const QPoint& point, int flags) {}
    // Moved with the left button held after a press on the canvas.
    virtual void OnDragMove(const QPoint& point, int flags) {}
    virtual void OnLButtonUp(const QPoint& point, int flags) {}
    virtual void OnBackspace(const QPoint& point, int flags) {}
    // Esc.
    virtual void OnCancel(const QPoint& point, int flags) {}
    virtual void OnLButtonDblClk(const QPoint& point, int flags) {}
    // Moved with no button held.
    virtual void OnMouseMove(const QPoint& point, int flags) {}
    virtual void OnChar(char c) {}
    virtual void OnEnter() {}
    // Colour, width or font changed.
    virtual void OnConfigChange() {}
    // The tool's live state during a repaint; the painter is in picture
    // coordinates.
    virtual void DrawFeedback(QPainter& dc) {}

    // A new empty primitive for a tool id, none outside 0-13.
    virtual std::unique_ptr<gPrim> CreatePrim(int type);
    // Draws the primitive into the displayed frame and queues its packets;
    // the inflated bounding rectangle, empty when nothing was committed.
    virtual QRect CommitPrim(gPrim* prim);
    virtual void InvalidatePictureRect(const QRect& rect);
    virtual gCanvasView* GetView() const;
    virtual gPicture* GetTarget() const;
    virtual gClientLink* GetClient() const;
    virtual void ClientToPicture(int count, QPoint* points) const;
    virtual QRect ClientToPicture(const QRect& rect) const;
    virtual QPoint ClientToPicture(const QPoint& point) const;
    virtual void ClientToPicture(int& x, int& y) const;
    virtual void PictureToClient(int count, QPoint* points) const;
    virtual QRect PictureToClient(const QRect& rect) const;
    virtual QPoint PictureToClient(const QPoint& point) const;
    virtual void PictureToClient(int& x, int& y) const;
    virtual bool IsInFrame(const QPoint& clientPoint) const;
    virtual int GetCurrentFrame() const;
    virtual QSize GetFrameSize() const;
    virtual void EraseRect(const QRect& rect);
    // Draws straight into the view, clipped to the displayed frame.
    virtual void DrawPrim(gPrim* prim, bool rubber);

    // Limits feedback to the displayed frame (painter in picture coordinates).
    void ClipToFrame(QPainter& dc) const;
    // Re-renders what is invalid in the view at once.
    void RepaintNow();
    void RepaintAll();
    // A commit would draw or send something: a primitive that yields no
    // packet is abandoned, except the fill, which is local by design.
    static bool WouldCommit(const gPrim& prim);

    // Where the last shape was finished, client coordinates; a press on it
    // is ignored by the shape tools.
    static QPoint GetLastFinishPoint();
    static void SetLastFinishPoint(const QPoint& point);
};

// Shape tools 1-10 and 12: point by point.
class gEventPrim : public gEvent {
    SYS_DECLARE_DYNAMIC(gEventPrim, gEvent)

    ~gEventPrim() override;

    void OnLButtonDown(const QPoint& point, int flags) override;
    void OnMouseMove(const QPoint& point, int flags) override;
    void OnDragMove(const QPoint& point, int flags) override;
    void OnLButtonUp(const QPoint& point, int flags) override;
    void OnLButtonDblClk(const QPoint& point, int flags) override;
    void OnBackspace(const QPoint& point, int flags) override;
    void OnCancel(const QPoint& point, int flags) override;
    void DrawFeedback(QPainter& dc) override;

    const gPrim* GetPrim() const { return prim_.get(); }

protected:
    // More than 2 pixels from the last fixed point, picture coordinates.
    bool HasMoved(const QPoint& clientPoint) const;
    // Rubber band off, the floating point to p, rubber band on.
    void MoveFloatingPoint(const QPoint& clientPoint);
    // Removes the rubber band and what it covered, and drops the shape.
    void Abandon();

    std::unique_ptr<gPrim> prim_;
    QPoint lastFixed_{0, 0};
};

// Pencil 0 and eraser 13: freehand, with a primitive ready between strokes.
class gEventDrag : public gEventPrim {
    SYS_DECLARE_DYNAMIC(gEventDrag, gEventPrim)

    void Activate() override;
    void Deactivate() override;
    void OnLButtonDown(const QPoint& point, int flags) override;
    void OnDragMove(const QPoint& point, int flags) override;
    void OnLButtonUp(const QPoint& point, int flags) override;
    void OnMouseMove(const QPoint& point, int flags) override;
    void OnCancel(const QPoint& point, int flags) override;
    void OnConfigChange() override;
    // Commits a stroke in progress; the empty ready one stays ready.
    void OnLButtonDblClk(const QPoint& point, int flags) override;
};

// Text 11: typed into a line anchored where the user clicked.
class gEventText : public gEvent {
    SYS_DECLARE_DYNAMIC(gEventText, gEvent)

    ~gEventText() override;

    void Deactivate() override;
    void OnLButtonUp(const QPoint& point, int flags) override;
    void OnChar(char c) override;
    void OnBackspace(const QPoint& point, int flags) override;
    void OnEnter() override;
    void OnCancel(const QPoint& point, int flags) override;
    void OnConfigChange() override;
    void DrawFeedback(QPainter& dc) override;

    const gPrim* GetPrim() const;

private:
    // The caret at the text box's top-right corner, shown.
    void PlaceCaret(bool create);

    std::unique_ptr<gPrim> text_;
};

// Colour pick 14: the pixel as shown becomes the drawing colour.
class gEventPick : public gEvent {
    SYS_DECLARE_DYNAMIC(gEventPick, gEvent)

    void OnLButtonUp(const QPoint& point, int flags) override;
};

class gEventMan : public sysObj {
    SYS_DECLARE_DYNAMIC(gEventMan, sysObj)

    // Tool ids 0-16, shared with gConfig and the primitive type codes.
    static constexpr int kToolCount = 17;

    // Built on first use, so that its order against gConfig and the
    // application object does not depend on static initialisation.
    static gEventMan& Instance();

    // Builds one handler of each class and fills the table with them.
    gEventMan();
    ~gEventMan() override;
    gEventMan(const gEventMan&) = delete;
    gEventMan& operator=(const gEventMan&) = delete;

    // The handler of tool `id`; null for an id without one.
    virtual gEvent* GetEvent(int id) const;
    // The handler of gConfig's current tool.
    virtual gEvent* GetCurrentEvent() const;

    // Puts `handler` (not owned; may be null) in the table for `id` and
    // returns the one it replaces. An id outside 0-16 changes nothing.
    gEvent* SetEvent(int id, gEvent* handler);

private:
    std::array<gEvent*, kToolCount> table_{};
    std::array<std::unique_ptr<gEvent>, 6> owned_;
};

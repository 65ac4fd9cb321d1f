// Remote pointers: `gCursor` is one member's pointer on the whiteboard, an
// arrow pointing left at its position with the member's name above its
// shaft, and `gEventCurs` the own-pointer tool (15) that moves the user's
// own one and sends where it was put. User-interface thread only.
#pragma once

#include <string>

#include <QFont>
#include <QPoint>
#include <QRect>

#include "foundation/sysobj.h"
#include "gr/inc/gcolor.h"
#include "gr/inc/gevent.h"

class QPainter;

class gCursor : public sysObj {
    SYS_DECLARE_DYNAMIC(gCursor, sysObj)

    // The arrow, set once for the process.
    static constexpr int kArrowWidth = 12;
    static constexpr int kArrowHeight = 24;

    gCursor() = default;
    gCursor(const gCursor& other);
    gCursor& operator=(const gCursor& other);
    ~gCursor() override = default;

    void SetColor(const gColor& color);
    gColor GetColor() const { return color_; }
    void SetLabel(const std::string& label) { label_ = label; }
    const std::string& GetLabel() const { return label_; }
    void MoveTo(const QPoint& p) { MoveTo(p.x(), p.y()); }
    void MoveTo(int x, int y);
    // Off the board at (-12, -24).
    void Hide();
    QPoint GetPosition() const { return pos_; }
    QPoint GetPrevPosition() const { return prev_; }
    // Both coordinates negative.
    bool IsHidden() const { return pos_.x() < 0 && pos_.y() < 0; }
    // What the pointer covers with its tip at (x, y), label included.
    QRect GetLabelRect(int x, int y) const;
    QRect GetLabelRect(const QPoint& p) const { return GetLabelRect(p.x(), p.y()); }
    // The label in the colour; the arrow inverts what lies under it. The
    // painter is in picture coordinates.
    void Draw(QPainter& dc) const;

    // The one font pointer labels are measured and drawn in.
    static const QFont& LabelFont();

private:
    int LabelWidth() const;

    gColor color_;
    std::string label_;
    QPoint pos_{-1000, -1000};
    QPoint prev_{-1000, -1000};
};

class gEventCurs : public gEvent {
    SYS_DECLARE_DYNAMIC(gEventCurs, gEvent)

    void Activate() override;
    // The own pointer stays where it is.
    void Deactivate() override {}
    void OnDragMove(const QPoint& point, int flags) override;
    void OnLButtonUp(const QPoint& point, int flags) override;
    void OnCancel(const QPoint& point, int flags) override { HidePointer(); }
    void OnConfigChange() override { Activate(); }
    void DrawFeedback(QPainter& dc) override;

    virtual void SendPosition(const QPoint& q);
    void HidePointer();
    bool IsPointerShown() const { return !cursor_.IsHidden(); }
    const gCursor& GetPointer() const { return cursor_; }

private:
    // Moves the own pointer to the picture point of p and repaints both
    // places; false outside the frame.
    bool MovePointer(const QPoint& clientPoint);

    gCursor cursor_;
};

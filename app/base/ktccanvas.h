// `KTCCanvas`: the whiteboard view. It shows the displayed frame in a
// scrolling window and turns mouse and key input into calls on the current
// tool's handler, after asking the document whether the user may draw or
// move the pointer.
//
// The client area is the graphics library's surface (gCanvasView): a
// repaint renders only the damaged region into it, frame first, then the
// tool's feedback, the members' pointers and the own pointer; the widget
// then copies that region to the screen and draws the text caret over it.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>

#include "app/base/ktcpanes.h"
#include "gr/inc/gcanvasview.h"

class KTCDocument;
class gImage;

class KTCCanvas : public QAbstractScrollArea, public gCanvasView, public KTCDocView {
public:
    explicit KTCCanvas(QWidget* parent = nullptr);
    ~KTCCanvas() override;

    virtual void ShowPointerPosition(const QPoint& clientPoint);
    virtual void OnToolChanged() = 0;
    virtual void OnColorPicked() = 0;
    virtual void ShowContextMenu(int screenX, int screenY) = 0;
    virtual KTCDocument* GetDocument() const = 0;

    // Edit operations.
    bool HasSelection() const;
    void CopySelection();
    void CutSelection();
    bool CanPaste() const;
    void Paste();
    void PasteImage(const gImage& image);
    void EndSelectionMode();
    bool IsSelectionMode() const { return selectionMode_ != 0; }

    // KTCDocView: the scroll sizes follow the displayed frame.
    void OnInitialUpdate() override;
    void RepaintNow() override;
    // Everything drawn anew.
    void RepaintAll();
    // What is damaged is rendered when the window next paints, within the
    // same turn of the event loop; a burst of received shapes costs one
    // render instead of one each.
    void RequestRepaint();
    // Damage in picture coordinates, merged with the damage before it while
    // the two lie close, so a stroke arriving in pieces is one rectangle.
    void InvalidatePicture(const QRect& pictureRect);

    // The cursor the view shows at a client point.
    const QCursor& CursorAt(const QPoint& clientPoint) const;
    // Whether an input passes the gate now.
    bool PassesGate() const;
    bool IsButtonDown() const { return buttonDown_ != 0; }

protected:
    void DrawPointers(QPainter& dc) override;
    void SurfaceChanged(const QRegion& region) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // Input reaches the tools of this view's document.
    void ActivateDocument();
    void CheckSelectionMode();
    void UpdateScrollBars();
    void UpdateCursor(const QPoint& clientPoint);
    QSize FrameClientSize() const;

    // A region of more rectangles than this is rendered at once rather
    // than grown further.
    static constexpr int kMaxPendingRects = 128;

    // Hands the merged damage to the surface.
    void FlushDamage();

    QRect pending_;
    bool painting_ = false;
    bool repaintPending_ = false;
    int buttonDown_ = 0;
    int savedTool_;
    int selectionMode_ = 0;
    QCursor disabledCursor_;
    QCursor moveCursor_;
    QCursor textCursor_;
    QCursor drawingCursor_;
    QCursor outsideCursor_;
    QCursor noCursor_;
};

// What the capture window needs of the display: its size, a copy of an
// area, and the windows of every program (which one lies under a point,
// where it is, raising and activating it). On X11 this goes through xcb;
// elsewhere (Wayland, offscreen) windows cannot be picked and the picking
// operations fail cleanly. Tests give a fixed picture of their own.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>

class ScreenAccess {
public:
    // A window of any program; 0 is none.
    using WindowId = uint32_t;

    virtual ~ScreenAccess() = default;

    // Whether windows under a point can be found.
    virtual bool CanPick() const = 0;
    virtual QSize ScreenSize() const = 0;
    // The pixels of an area of the screen; null on failure.
    virtual QImage CopyScreen(const QRect& area) = 0;
    // The whole screen's window: what a point over no window lies on.
    virtual WindowId Desktop() const = 0;
    // The top-most visible window under the point, leaving out `skip` and
    // the top-level window that holds it; the desktop when none.
    virtual WindowId WindowAt(const QPoint& screenPoint, WindowId skip) = 0;
    virtual bool IsWindow(WindowId window) = 0;
    // In screen coordinates; empty when the window is gone.
    virtual QRect WindowRect(WindowId window) = 0;
    // The window itself when it is top-level.
    virtual WindowId TopLevelOf(WindowId window) = 0;
    // Stacks the window directly below `above` and shows it, unmoved.
    virtual void PlaceBelow(WindowId window, WindowId above) = 0;
    virtual WindowId GetForeground() = 0;
    virtual void SetForeground(WindowId window) = 0;
    // Returns once windows just hidden have left the screen and what they
    // uncovered has been drawn again, as far as a short wait allows: other
    // programs draw in their own time.
    virtual void Settle() {}
};

// X11 when the application runs on it, else one that copies the screen
// through Qt and picks nothing.
std::unique_ptr<ScreenAccess> CreateScreenAccess();

/*
 * Captures the screen and finds, stacks and activates windows behind the ScreenAccess interface.
 * CreateScreenAccess picks one of two implementations: one talks to the X server over Qt's own
 * connection, the other offers only capture and screen size. Both take pixels through GrabScreen
 * from the primary screen. In the X11 class, queries wait for the server's reply, while changes
 * are only queued until a flush sends them. Window id 0 stands for no window throughout.
 */
#include "platform/screen/screenaccess.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <vector>

#ifdef KT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace {

// Window 0 makes Qt grab the screen itself. The result is a null image when there is no screen or
// the area is empty.
QImage GrabScreen(const QRect& area) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || area.isEmpty()) return {};
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

QSize PrimarySize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

// Used where other programs' windows cannot be reached. CanPick tells callers so, and the window
// methods do nothing or answer with neutral values.
class QtScreenAccess : public ScreenAccess {
public:
    bool CanPick() const override { return false; }
    QSize ScreenSize() const override { return PrimarySize(); }
    QImage CopyScreen(const QRect& area) override { return GrabScreen(area); }
    WindowId Desktop() const override { return 0; }
    WindowId WindowAt(const QPoint&, WindowId) override { return 0; }
    bool IsWindow(WindowId) override { return false; }
    QRect WindowRect(WindowId) override { return {}; }
    WindowId TopLevelOf(WindowId window) override { return window; }
    void PlaceBelow(WindowId, WindowId) override {}
    WindowId GetForeground() override { return 0; }
    void SetForeground(WindowId) override {}
};

#ifdef KT_HAVE_XCB

// Replies of xcb are malloc'ed.
template <typename T>
struct Reply {
    T* p;
    explicit Reply(T* r) : p(r) {}
    // Freeing null is harmless, so a failed request needs no special case. Copying is off because
    // two owners would free the same reply.
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

class X11ScreenAccess : public ScreenAccess {
public:
    // Long enough for a program to draw a window again, short beside the
    // captures' own waits.
    static constexpr int kSettleMs = 150;

    // Uses the first screen of the connection only. With no root window CanPick is false.
    X11ScreenAccess(xcb_connection_t* c) : c_(c) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        root_ = it.data ? it.data->root : 0;
        activeAtom_ = Atom("_NET_ACTIVE_WINDOW");
    }

    bool CanPick() const override { return root_ != 0; }
    QSize ScreenSize() const override { return PrimarySize(); }
    QImage CopyScreen(const QRect& area) override {
        // Sends the queued mapping and stacking requests before the pixels are read.
        xcb_flush(c_);
        return GrabScreen(area);
    }
    void Settle() override {
        // Once the server has taken the unmapping, the programs under the
        // window are told to draw again; without a compositor the old
        // pixels stay until they have.
        xcb_flush(c_);
        // The focus itself is not wanted. The server handles a connection's requests in order, so
        // this reply proves that all earlier ones were carried out.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        // A local event loop, not a sleep, lets this program's own windows repaint during the 150
        // ms. User input is held back so that it cannot start something else meanwhile.
        QEventLoop loop;
        QTimer::singleShot(kSettleMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    WindowId Desktop() const override { return root_; }

    WindowId WindowAt(const QPoint& p, WindowId skip) override {
        // The skipped window may sit inside a window manager's frame, and the root's children are
        // the frames, so its top level is skipped as well.
        const WindowId skipTop = skip ? TopLevelOf(skip) : 0;
        const std::vector<WindowId> children = Children(root_);
        // Children come bottom to top.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it == skip || *it == skipTop || !Viewable(*it)) continue;
            if (WindowRect(*it).contains(p)) return *it;
        }
        return root_;
    }

    bool IsWindow(WindowId w) override {
        if (!w) return false;
        Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        return bool(r);
    }

    QRect WindowRect(WindowId w) override {
        if (!w) return {};
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr));
        if (!g) return {};
        // The geometry is relative to the parent, perhaps a frame, so the origin is translated to
        // the root. That point lies inside the border: origin (102, 52), border 2 and size 300 x
        // 200 give (100, 50), 304 x 204.
        Reply<xcb_translate_coordinates_reply_t> t(
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, root_, 0, 0), nullptr));
        if (!t) return {};
        const int border = g->border_width;
        return QRect(t->dst_x - border, t->dst_y - border, g->width + 2 * border, g->height + 2 * border);
    }

    WindowId TopLevelOf(WindowId w) override {
        // Climbs to the ancestor directly under the root, usually the window manager's frame. Each
        // step is a round trip to the server, and 64 steps bound the climb. A failed query returns
        // the last window reached.
        for (int depth = 0; w && w != root_ && depth < 64; ++depth) {
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
            if (!tree) return w;
            if (tree->parent == root_ || tree->parent == 0) return w;
            w = tree->parent;
        }
        return w;
    }

    void PlaceBelow(WindowId w, WindowId above) override {
        if (!w || w == root_) return;
        // Stacking works only between siblings, so both windows are replaced by their top levels.
        // With no window above, w is merely mapped.
        w = TopLevelOf(w);
        above = above ? TopLevelOf(above) : 0;
        xcb_map_window(c_, w);
        if (above && above != w) {
            // The values must follow the order of the mask bits, sibling before stack mode.
            const uint32_t values[] = {above, XCB_STACK_MODE_BELOW};
            xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
        xcb_flush(c_);
    }

    WindowId GetForeground() override {
        if (activeAtom_) {
            Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
            // Four bytes are one window id. Without the property, the window with the input focus
            // is used instead.
            if (r && xcb_get_property_value_length(r.p) >= 4)
                return *static_cast<const uint32_t*>(xcb_get_property_value(r.p));
        }
        Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        return f ? f->focus : 0;
    }

    void SetForeground(WindowId w) override {
        if (!w || w == root_) return;
        // Raising acts on the frame, while the message below names w itself, since the window
        // manager is asked to activate the client window.
        const WindowId top = TopLevelOf(w);
        const uint32_t raise[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c_, top, XCB_CONFIG_WINDOW_STACK_MODE, raise);
        if (activeAtom_) {
            // Asks the window manager, as a pager would.
            xcb_client_message_event_t ev{};
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = w;
            ev.type = activeAtom_;
            ev.data.data32[0] = 2;
            // Window managers select substructure redirection on the root, so an event sent there
            // with these masks reaches them.
            xcb_send_event(c_, 0, root_,
                           XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                           reinterpret_cast<const char*>(&ev));
        }
        xcb_flush(c_);
    }

private:
    xcb_atom_t Atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : 0;
    }
    std::vector<WindowId> Children(WindowId w) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr));
        if (!tree) return {};
        const xcb_window_t* kids = xcb_query_tree_children(tree.p);
        // Copied because the list lies inside the reply, which is freed on return.
        return std::vector<WindowId>(kids, kids + xcb_query_tree_children_length(tree.p));
    }
    bool Viewable(WindowId w) {
        Reply<xcb_get_window_attributes_reply_t> r(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr));
        // Viewable means the window and all its ancestors are mapped. Input-only windows show
        // nothing, so picking passes through them.
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE && r->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
    }

    // Borrowed from Qt's application object and never closed here, so this object must not be used
    // after the application is gone.
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t activeAtom_ = 0;
};

#endif

}  // namespace

std::unique_ptr<ScreenAccess> CreateScreenAccess() {
#ifdef KT_HAVE_XCB
    // The interface is null when there is no application yet or Qt runs on another platform than
    // X11; the plain Qt version is then returned.
    if (auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* c = app->connection()) return std::make_unique<X11ScreenAccess>(c);
#endif
    return std::make_unique<QtScreenAccess>();
}

// The whiteboard view: the input gate, the pop-up menu, the cursors, the
// pointer position and the palette hooks.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "app/base/progressbox.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gevent.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"
#include "tests/support/app/docfixture.h"

using namespace doctest;

namespace {

// A peer logs in to a loop server and joins its lobby, so the view works with a real channel whose
// rights the tests then change. The channel must be listed before the login, and the log is
// cleared after it so that tests see their own entries.
class ViewTest : public testing::Test {
protected:
    void SetUp() override {
        server.channels = {Channel("lobby")};
        peer = std::make_unique<Peer>("alice");
        ASSERT_TRUE(peer->Login(server, "lobby"));
        peer->doc->MakeActive();
        peer->log.clear();
        messages = std::make_unique<MessageScript>(peer->log);
        messages->answer = IDNO;
    }
    void TearDown() override {
        gConfig::Instance().SetTool(0);
        messages.reset();
        peer.reset();
    }
    CKTView& View() const { return *peer->view; }
    // A reference into the client's own channel, so a right changed here counts at once, with no
    // message from the server.
    pChannelDesc& Desc() const { return peer->Client().GetCurrentChannel()->GetDesc(); }
    // What the line tool holds after the input.
    const gPrim* LineInProgress() const {
        // Tool 1 is looked up in the shared event manager. Null means either that its event draws
        // no primitive or that no line has been started.
        auto* line = dynamic_cast<gEventPrim*>(gEventMan::Instance().GetEvent(1));
        return line ? line->GetPrim() : nullptr;
    }

    LoopServer server;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<MessageScript> messages;
};

}  // namespace

TEST_F(ViewTest, InputGateFollowsTheRightsAndTheTool) {
    struct Case {
        const char* name;
        bool readOnly;
        int Graph, Cursors;
        int tool;
        bool passes;
    };
    const Case cases[] = {
        {"drawing allowed", false, 1, 1, 1, true},
        {"read-only may not draw", true, 1, 1, 1, false},
        {"read-only may not move the pointer", true, 1, 1, 15, false},
        {"no graphics: no drawing", false, 0, 1, 1, false},
        {"no graphics: the pointer still moves", false, 0, 1, 15, true},
        {"no pointers: the pointer tool is refused", false, 1, 0, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->Client().SetReadOnlyMode(c.readOnly);
        Desc().Graph = c.Graph;
        Desc().Cursors = c.Cursors;
        gConfig::Instance().SetTool(c.tool);
        // The gate is checked twice: by asking it, and by a real press that must reach the tool
        // exactly when the gate is open.
        EXPECT_EQ(View().PassesGate(), c.passes);
        Mouse(View(), QEvent::MouseButtonPress, {30, 30}, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(View().IsButtonDown(), c.passes);
        if (c.tool == 1) {
            EXPECT_EQ(LineInProgress() != nullptr, c.passes);
        }
        // The tool goes back before the button comes up, since the next case counts on finding no
        // line left over from this one.
        gConfig::Instance().SetTool(0);
        Mouse(View(), QEvent::MouseButtonRelease, {30, 30}, Qt::LeftButton, Qt::NoButton);
    }
}

TEST_F(ViewTest, SelectionModeLetsAReadOnlyUserPlaceThePastedPicture) {
    gImage small;
    small.Create(QSize(20, 20));
    small.GetBitmap().fill(0xFF00FF00);
    // Inserted while drawing is still allowed; the user turns read-only with the picture already
    // floating.
    peer->doc->InsertImage(small);
    ASSERT_TRUE(View().IsSelectionMode());
    peer->Client().SetReadOnlyMode(true);
    EXPECT_TRUE(View().PassesGate());
    EXPECT_EQ(peer->log, (Log{"UpdateToolButtons(16)"}));
    // Esc drops the floating picture; the mode ends and the tool comes back.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QCoreApplication::sendEvent(&View(), &esc);
    EXPECT_FALSE(View().IsSelectionMode());
    EXPECT_EQ(gConfig::Instance().GetTool(), 0);
    // With the selection mode over, the read-only rule holds again.
    EXPECT_FALSE(View().PassesGate());
}

TEST_F(ViewTest, AReleaseWithoutAPressReachesNoTool) {
    gConfig::Instance().SetTool(1);
    Mouse(View(), QEvent::MouseButtonRelease, {40, 40}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(LineInProgress(), nullptr);
    // The right button never reaches the tool.
    Mouse(View(), QEvent::MouseButtonPress, {40, 40}, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(LineInProgress(), nullptr);
    EXPECT_FALSE(View().IsButtonDown());
}

TEST_F(ViewTest, PopupMenuDependsOnFramesAndRights) {
    // One frame offers one command, and a second frame adds 32829. Read-only then empties the menu
    // although both frames are still there.
    EXPECT_EQ(View().ContextMenuCommands(), (std::vector<int>{32828}));
    peer->doc->GetPicture()->AddFrame(new gImage(), -1);
    EXPECT_EQ(View().ContextMenuCommands(), (std::vector<int>{32828, 32829}));
    peer->Client().SetReadOnlyMode(true);
    EXPECT_TRUE(View().ContextMenuCommands().empty());
}

TEST_F(ViewTest, ColourPickUpdatesThePaletteAtOnce) {
    gConfig::Instance().SetPaletteIndex(3);
    gConfig::Instance().SetTool(14);
    // Setting the index and the tool may log updates of their own; what is counted below must come
    // from the click.
    peer->log.clear();
    Mouse(View(), QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    Mouse(View(), QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    // Press and release together give one update. ASSERT guards the access to the first entry.
    ASSERT_EQ(peer->log.size(), 1u);
    EXPECT_EQ(peer->log[0], "UpdateColorButtons(" + std::to_string(gConfig::Instance().GetColorIndex()) + ")");
}

TEST_F(ViewTest, CursorAndPositionFollowTheFrame) {
    const QSize frame = peer->doc->GetPicture()->GetFrameSize(peer->doc->GetCurrentFrame());
    const QPoint inside(10, 10), outside(frame.width() + 5, 5);
    const struct {
        int tool;
        Qt::CursorShape in;
    } cases[] = {{13, Qt::BlankCursor}, {11, Qt::IBeamCursor}, {1, Qt::BitmapCursor}};
    for (const auto& c : cases) {
        gConfig::Instance().SetTool(c.tool);
        EXPECT_EQ(View().CursorAt(inside).shape(), c.in) << c.tool;
        EXPECT_EQ(View().CursorAt(outside).shape(), Qt::ArrowCursor) << c.tool;
    }
    // The view reports real positions or -1, -1, so this start value shows up a call that never
    // came.
    std::pair<int, int> shown(-2, -2);
    SetStatusBarTarget(nullptr, [&](int x, int y) { shown = {x, y}; });
    Mouse(View(), QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(shown, std::make_pair(10, 10));
    Mouse(View(), QEvent::MouseMove, outside, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(shown, std::make_pair(-1, -1));
    // The target refers to a local variable and must be gone before the test returns.
    SetStatusBarTarget(nullptr, nullptr);
    View().setEnabled(false);
    EXPECT_EQ(View().CursorAt(inside).shape(), Qt::BitmapCursor);
    View().setEnabled(true);
}

TEST_F(ViewTest, FrameSizeSetsTheScrollRange) {
    // The channel's board is 320 x 240 and the view 360 x 280 less its
    // frame: nothing to scroll. A larger board scrolls.
    EXPECT_EQ(View().horizontalScrollBar()->maximum(), 0);
    peer->doc->GetPicture()->SetSize(QSize(1000, 800));
    // The new picture size reaches the scroll bars through this call. With 1000 pixels in a view
    // of at most 360, at least 640 are left to scroll.
    View().OnInitialUpdate();
    EXPECT_GT(View().horizontalScrollBar()->maximum(), 600);
    View().horizontalScrollBar()->setValue(100);
    EXPECT_EQ(View().GetScrollPosition().x(), 100);
}

TEST_F(ViewTest, PasteFloatsTheClipboardsPictureAndCutClearsItAtTheMembers) {
    // Smaller than the channel's board both ways, so the pasted picture floats instead of being
    // drawn.
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(0xFF00FF00);
    QGuiApplication::clipboard()->setImage(picture);
    if (!View().CanPaste()) GTEST_SKIP() << "no clipboard on this platform";
    View().Paste();
    ASSERT_TRUE(View().IsSelectionMode());
    ASSERT_TRUE(View().HasSelection());
    // Cut takes it away again and asks the client to clear its place.
    const size_t queued = peer->Client().GetSendQueue().GetCount();
    // The place is cleared by a request to the client, so one more packet must be waiting in the
    // send queue.
    View().CutSelection();
    EXPECT_FALSE(View().HasSelection());
    EXPECT_EQ(peer->Client().GetSendQueue().GetCount(), queued + 1);
}

TEST_F(ViewTest, ABurstOfReceivedShapesIsShownWhole) {
    gConfig::Instance().SetPaletteIndex(0);
    // Scrolled, so client and picture coordinates differ.
    peer->doc->GetPicture()->SetSize(QSize(800, 600));
    View().OnInitialUpdate();
    View().horizontalScrollBar()->setValue(50);
    View().verticalScrollBar()->setValue(30);
    const QPoint scroll = View().GetScrollPosition();
    ASSERT_EQ(scroll, QPoint(50, 30));
    // Every fiftieth stroke jumps: i = 50 goes to x = 60 + 1850 % 250 = 160 and y = 40 + 2650 %
    // 200 = 90. The others move at most 5 pixels across and 4 down, e.g. i = 1 by (2, 1).
    QPoint at(80, 60);
    for (int i = 0; i < 400; ++i) {
        // Strokes that wander and jump, so damage both merges and splits.
        const QPoint next = i % 50 == 0 ? QPoint(60 + (i * 37) % 250, 40 + (i * 53) % 200)
                                        : at + QPoint((i * 7) % 11 - 5, (i * 5) % 9 - 4);
        gPrLine line;
        line.AddPoint(at);
        line.AddPoint(next);
        peer->doc->OnRemotePrimitive(nullptr, &line, -1);
        at = next;
    }
    // Received shapes only mark damage until a repaint, so the surface is brought up to date
    // before it is compared.
    View().RepaintNow();
    const QImage& frame = peer->doc->GetCurrentImage()->GetBitmap();
    const QSize client = View().GetClientSize();
    // Surface pixel (0, 0) must equal picture pixel (50, 30), and so on over the client area. A
    // damaged piece that was forgotten or drawn at the wrong offset makes the images differ.
    EXPECT_EQ(View().GetSurface().copy(0, 0, client.width(), client.height()),
              frame.copy(scroll.x(), scroll.y(), client.width(), client.height()));
}

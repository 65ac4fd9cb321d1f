// Two documents with their views joined to one channel of the loopback
// server: what one member draws with the mouse, imports or sends reaches
// the other pixel for pixel, and a read-only member's input goes nowhere.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>

#include <fstream>

#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "tests/support/app/docfixture.h"
#include "tests/support/gif_builder.h"
#include "tests/support/metafile_builder.h"

using namespace doctest;

namespace {

// Press at a, drag through to b, release at b.
void Drag(CKTView& view, QPoint a, QPoint b) {
    Mouse(view, QEvent::MouseMove, a, Qt::NoButton, Qt::NoButton);
    Mouse(view, QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, (a + b) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    Mouse(view, QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

void Click(CKTView& view, QPoint p) { Drag(view, p, p); }

void Type(CKTView& view, const QString& text) {
    for (QChar c : text) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&view, &e);
    }
}

void Key(CKTView& view, int key, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&view, &e);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

class WhiteboardLoopTest : public testing::Test {
protected:
    void SetUp() override {
        server.channels = {Channel("lobby")};
        alice = std::make_unique<Peer>("alice");
        bob = std::make_unique<Peer>("bob");
        ASSERT_TRUE(alice->Login(server, "lobby"));
        ASSERT_TRUE(bob->Login(server, "lobby"));
        ASSERT_TRUE(Pump([&] { return MemberOf(*alice, "bob") && MemberOf(*bob, "alice"); }));
        // Both members say Yes to every question (send, receive, clear).
        messages = std::make_unique<MessageScript>(questions);
        messages->answer = IDYES;
        gConfig::Instance().SetPaletteIndex(0);
        gConfig::Instance().SetPenWidth(3);
    }
    void TearDown() override {
        gConfig::Instance().SetTool(0);
        messages.reset();
    }

    static pUser* MemberOf(const Peer& p, const char* nick) {
        pChannel* c = p.Client().GetCurrentChannel();
        return c ? c->FindUser(nick) : nullptr;
    }
    bool Pump(const std::function<bool()>& done, int ms = 10000) {
        return Peer::Pump({alice.get(), bob.get()}, done, ms);
    }
    static const QImage& Frame(const Peer& p) { return p.doc->GetCurrentImage()->GetBitmap(); }
    // Pumps until bob's displayed frame equals alice's.
    bool Same() {
        return Pump([&] { return Frame(*alice) == Frame(*bob); });
    }
    void UseTool(int tool) {
        alice->doc->MakeActive();
        gConfig::Instance().SetTool(tool);
    }

    LoopServer server;
    std::unique_ptr<Peer> alice, bob;
    Log questions;
    std::unique_ptr<MessageScript> messages;
};

}  // namespace

TEST_F(WhiteboardLoopTest, ShapesDrawnWithTheMouseAppearAtTheOtherMember) {
    const QImage blank = Frame(*bob);
    UseTool(1);
    Drag(*alice->view, {20, 20}, {150, 90});
    EXPECT_NE(Frame(*alice), blank);
    ASSERT_TRUE(Same()) << "line";

    UseTool(2);
    Drag(*alice->view, {40, 110}, {120, 200});
    ASSERT_TRUE(Same()) << "rectangle";

    UseTool(11);
    Click(*alice->view, {180, 60});
    Type(*alice->view, "Hi there");
    Key(*alice->view, Qt::Key_Return, "\r");
    ASSERT_TRUE(Same()) << "text";
    EXPECT_NE(Frame(*bob), blank);
    // Bob's view shows his frame.
    bob->view->RepaintAll();
    EXPECT_EQ(bob->view->GetSurface().copy(0, 0, 320, 240), Frame(*bob).copy(0, 0, 320, 240));
}

TEST_F(WhiteboardLoopTest, FillStaysLocalUntilTheWhiteboardIsSent) {
    UseTool(2);
    Drag(*alice->view, {40, 40}, {120, 120});
    ASSERT_TRUE(Same());
    gConfig::Instance().SetPaletteIndex(9);
    UseTool(12);
    Click(*alice->view, {80, 80});
    Pump([] { return false; }, 100);
    EXPECT_NE(Frame(*alice), Frame(*bob));

    alice->doc->SendWhiteboard();
    EXPECT_EQ(questions.front(), "Message(Are you sure you want to send the whiteboard?)");
    ASSERT_TRUE(Same());
}

TEST_F(WhiteboardLoopTest, PointerMovesShowTheMembersNamedPointer) {
    UseTool(15);
    Drag(*alice->view, {100, 100}, {200, 150});
    ASSERT_TRUE(Pump([&] {
        const pUser* a = MemberOf(*bob, "alice");
        return a && a->GetPointer().GetPosition() == QPoint(200, 150);
    }));
    EXPECT_EQ(MemberOf(*bob, "alice")->GetPointer().GetLabel(), "alice");
    // Bob's view draws the pointer over the frame there.
    bob->view->RepaintAll();
    const QImage shown = bob->view->GetSurface().copy(180, 120, 80, 40);
    EXPECT_NE(shown, Frame(*bob).copy(180, 120, 80, 40));
}

TEST_F(WhiteboardLoopTest, ClearingTheBoardAndARegionReachTheOtherMember) {
    UseTool(3);
    Drag(*alice->view, {20, 20}, {200, 200});
    ASSERT_TRUE(Same());
    const QRgb ink = Frame(*bob).pixel(30, 30);
    const QRgb paper = Frame(*bob).pixel(300, 220);
    ASSERT_NE(ink, paper);

    const QRect region(50, 50, 40, 40);
    ASSERT_EQ(alice->Client().SendClearBoard(&region), 1);
    ASSERT_TRUE(Pump([&] { return Frame(*bob).pixel(60, 60) == paper; }));
    EXPECT_EQ(Frame(*bob).pixel(30, 30), ink);

    questions.clear();
    ASSERT_EQ(alice->Client().SendClearBoard(nullptr), 1);
    ASSERT_TRUE(Pump([&] { return Frame(*bob).pixel(30, 30) == paper; }));
    EXPECT_EQ(questions,
              (Log{"Message(User alice clear the whiteboard.\nAre you sure you want to clear the whiteboard?)"}));
}

TEST_F(WhiteboardLoopTest, AddingAndSwitchingFramesSendsTheShownFrame) {
    gPicture& picture = *alice->doc->GetPicture();
    auto* image = new gImage();
    ASSERT_TRUE(image->Create(QSize(320, 240)));
    image->GetBitmap().fill(0xFF00FF00);
    const int id = picture.AddFrame(image, -1);
    ASSERT_EQ(picture.GetFrameCount(), 2);
    alice->doc->MakeActive();
    alice->doc->ShowFrame(id);
    EXPECT_EQ(alice->doc->GetCurrentFrame(), id);
    ASSERT_TRUE(Same());
    EXPECT_EQ(Frame(*bob).pixel(5, 5), 0xFF00FF00u);
}

TEST_F(WhiteboardLoopTest, ImportedPicturesOfEveryFormatReachTheOtherMember) {
    const std::string dir = GetTempDirString();
    gImage source;
    ASSERT_TRUE(source.Create(QSize(320, 240)));
    source.GetBitmap().fill(0xFF3366CC);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) source.GetBitmap().setPixel(x, y, 0xFFFFCC00);
    std::vector<std::pair<std::string, std::string>> files;  // path, what
    for (auto [format, ext] : {std::pair{"DIB", ".bmp"}, {"JPEG", ".jpg"}, {"PNG", ".png"}, {"TARGA", ".tga"}}) {
        const std::string path = dir + "kt-import-" + format + ext;
        ASSERT_TRUE(source.SaveFile(path, format, nullptr)) << format;
        files.emplace_back(path, format);
    }
    giftest::Frame frame;
    frame.w = 320;
    frame.h = 240;
    frame.indices.assign(320 * 240, 1);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) frame.indices[size_t(y * 320 + x)] = 0;
    const std::string gif = dir + "kt-import.gif";
    WriteBytes(gif, giftest::Gif(320, 240, {0xFFCC00, 0x3366CC}, {frame}));
    files.emplace_back(gif, "GIF");
    // 2 x 1 inches with a red left half.
    mftest::Wmf wmf(0, 0, 2880, 1440, 1440);
    wmf.Rec(0x020C, {1440, 2880}).Rec(0x02FC, {0, 0x00FF, 0, 0}).Rec(0x012D, {0}).Rec(0x041B, {1440, 1440, 0, 0});
    // The codec reads the first 100 bytes to tell the format.
    for (int i = 0; i < 4; ++i) wmf.Rec(0x020B, {0, 0});
    const std::string meta = dir + "kt-import.wmf";
    WriteBytes(meta, wmf.Build());
    files.emplace_back(meta, "WMF");

    for (const auto& [path, what] : files) {
        SCOPED_TRACE(what);
        questions.clear();
        alice->log.clear();
        alice->dialogs->importMode = 0;  // Overwrite
        alice->doc->MakeActive();
        alice->doc->ImportImageFiles({path});
        EXPECT_EQ(alice->log.front(), "AskImportModeInsert(0)");
        EXPECT_EQ(questions, (Log{"Message(Are you sure you want to send the whiteboard?)"}));
        EXPECT_EQ(alice->doc->GetPicture()->GetFrameCount(), 1);
        EXPECT_EQ(alice->doc->GetPathName(), path);
        if (what == "WMF") {
            EXPECT_EQ(Frame(*alice).pixel(10, 10), 0xFFFF0000u);
        } else {
            EXPECT_EQ(Frame(*alice).pixel(10, 10) & 0xFFF0F0F0u, 0xFFF0C000u);
            EXPECT_EQ(Frame(*alice).pixel(300, 200) & 0xFFF0F0F0u, 0xFF3060C0u);
        }
        ASSERT_TRUE(Same());
        std::remove(path.c_str());
    }
}

// Made read-only by a moderator after joining, a member may no longer draw:
// what it drew would reach nobody.
TEST_F(WhiteboardLoopTest, AMemberMadeReadOnlyByAModeratorStopsDrawing) {
    ASSERT_TRUE(bob->doc->CanDraw());
    alice->Client().SetReadOnly(true, "bob", "");
    ASSERT_TRUE(Pump([&] { return bob->Client().IsOwnReadOnly(); }));
    EXPECT_FALSE(bob->Client().IsReadOnly()) << "the mode asked at connecting is unchanged";
    EXPECT_FALSE(bob->doc->CanDraw());
    EXPECT_FALSE(bob->doc->CanMovePointer());
    const QImage bobBefore = Frame(*bob);
    bob->doc->MakeActive();
    gConfig::Instance().SetTool(1);
    Drag(*bob->view, {20, 20}, {150, 90});
    EXPECT_EQ(Frame(*bob), bobBefore);

    alice->Client().SetReadOnly(false, "bob", "");
    ASSERT_TRUE(Pump([&] { return !bob->Client().IsOwnReadOnly(); }));
    EXPECT_TRUE(bob->doc->CanDraw());
}

TEST_F(WhiteboardLoopTest, AReadOnlyMemberNeitherDrawsNorMovesThePointer) {
    bob->Client().SetReadOnlyMode(true);
    EXPECT_FALSE(bob->doc->CanDraw());
    EXPECT_FALSE(bob->doc->CanMovePointer());
    const QImage before = Frame(*alice);
    const QImage bobBefore = Frame(*bob);
    bob->doc->MakeActive();
    gConfig::Instance().SetTool(1);
    Drag(*bob->view, {20, 20}, {150, 90});
    EXPECT_EQ(Frame(*bob), bobBefore);
    gConfig::Instance().SetTool(15);
    Drag(*bob->view, {100, 100}, {200, 150});
    Pump([] { return false; }, 150);
    EXPECT_EQ(Frame(*alice), before);
    EXPECT_NE(MemberOf(*alice, "bob")->GetPointer().GetPosition(), QPoint(200, 150));
}

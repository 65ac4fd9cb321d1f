// The splitter, the rebar and the folder dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include "widgets/wgfolderdialog.h"
#include "widgets/wgrebar.h"
#include "widgets/wgsplitterwnd.h"

namespace {

// All three events are delivered directly, so the handle has dealt with them when this returns.
// Positions are relative to the handle, and a negative dy drags upwards.
void Drag(QWidget* handle, int dy) {
    const QPointF start(2, 2), end(2, 2 + dy);
    QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, end, handle->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}

TEST(wgSplitterWnd, DraggingMovesTheBarOnlyWhileTracking) {
    wgSplitterWnd splitter(Qt::Vertical);
    splitter.addWidget(new QLabel("top"));
    splitter.addWidget(new QLabel("bottom"));
    splitter.resize(100, 200);
    splitter.setSizes({100, 100});
    splitter.show();
    QCoreApplication::processEvents();
    // Handle 0 belongs to the first pane and Qt keeps it hidden; the bar between the two panes is
    // handle 1.
    QSplitterHandle* handle = splitter.handle(1);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitVCursor);

    splitter.EnableTracking(false);
    EXPECT_EQ(handle->cursor().shape(), Qt::ArrowCursor);
    const QList<int> before = splitter.sizes();
    Drag(handle, 30);
    EXPECT_EQ(splitter.sizes(), before);
    EXPECT_FALSE(splitter.DoKeyboardSplit());

    splitter.EnableTracking(true);
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitVCursor);
    Drag(handle, 30);
    EXPECT_GT(splitter.sizes()[0], before[0]);
    EXPECT_TRUE(splitter.DoKeyboardSplit());
}

// A pane squeezed by a small splitter gets its size back when the splitter
// grows; a drag by the user is what is wanted from then on. The middle pane
// was left with what the small size gave it.
TEST(wgSplitterWnd, SqueezedPanesComeBackAndTheUsersMoveIsKept) {
    wgSplitterWnd splitter(Qt::Vertical);
    // With collapsing allowed and minimum sizes of 0, a pane can be squeezed to nothing, as the
    // bottom one is below.
    splitter.setChildrenCollapsible(true);
    for (const char* text : {"top", "middle", "bottom"}) {
        auto* pane = new QLabel(text);
        pane->setMinimumSize(0, 0);
        splitter.addWidget(pane);
    }
    splitter.resize(100, 310);
    splitter.show();
    QCoreApplication::processEvents();
    splitter.SetIdealSizes({150, 100, 50});
    const auto rooms = [&] {
        QCoreApplication::processEvents();
        return splitter.sizes();
    };
    // The bars take part of the 310 pixels, so the space left for panes is added up. Top and
    // middle get their ideal sizes and the bottom takes the rest; its ideal of 50 is met only if
    // the room is 300.
    const int room = rooms()[0] + rooms()[1] + rooms()[2];
    EXPECT_EQ(rooms(), QList<int>({150, 100, room - 250}));
    splitter.resize(100, 180);
    const QList<int> small = rooms();
    // Space is taken from the end: the bottom pane goes to 0, the middle one shrinks, and the top
    // one keeps its size.
    EXPECT_EQ(small[0], 150);
    EXPECT_LT(small[1], 100);
    EXPECT_EQ(small[2], 0);
    splitter.resize(100, 310);
    EXPECT_EQ(rooms(), QList<int>({150, 100, room - 250}));

    Drag(splitter.handle(1), -40);
    const QList<int> moved = rooms();
    EXPECT_LT(moved[0], 150);
    // The drag replaces the ideal sizes, so the later growth to 400 goes to the bottom pane and
    // leaves the other two as the user set them.
    EXPECT_EQ(splitter.GetIdealSizes(), moved);
    splitter.resize(100, 400);
    EXPECT_EQ(rooms()[0], moved[0]);
    EXPECT_EQ(rooms()[1], moved[1]);
}

TEST(wgReBar, BandsAreFoundAddedOnceAndRemovedByTheirChild) {
    QMainWindow frame;
    wgReBar rebar(&frame);
    auto* box = new QLineEdit;
    QLineEdit stranger;
    EXPECT_EQ(rebar.FindBar(nullptr), -1);
    EXPECT_EQ(rebar.FindBar(box), -1);
    EXPECT_TRUE(rebar.AddBarOnce(box, "Location :", {}, wgReBar::RBBS_BREAK));
    // A second add for the same child reports success but makes no new band.
    EXPECT_TRUE(rebar.AddBarOnce(box, "Location :", {}, 0));
    EXPECT_EQ(rebar.GetBandCount(), 1);
    EXPECT_EQ(rebar.FindBar(box), 0);
    EXPECT_EQ(rebar.GetBand(0)->windowTitle(), "Location :");

    // Qt counts a band as visible only while its frame is shown, so this has to come before the
    // visibility checks.
    frame.show();
    EXPECT_TRUE(rebar.SetBandVisible(box, false));
    EXPECT_FALSE(rebar.GetBand(0)->isVisible());
    EXPECT_TRUE(rebar.SetBandVisible(box, true));
    EXPECT_TRUE(rebar.GetBand(0)->isVisible());
    // A child without a band: success, nothing changes.
    EXPECT_TRUE(rebar.SetBandVisible(&stranger, false));
    EXPECT_TRUE(rebar.RemoveBar(&stranger));
    EXPECT_EQ(rebar.GetBandCount(), 1);

    EXPECT_TRUE(rebar.RemoveBar(box));
    EXPECT_EQ(rebar.GetBandCount(), 0);
    EXPECT_EQ(box->parentWidget(), &frame) << "the child outlives its band";
    EXPECT_TRUE(rebar.AddBarOnce(box, "again", {}, 0));
    // Deleting the child takes its band away too, so no band is left for a dead widget.
    delete box;
    EXPECT_EQ(rebar.GetBandCount(), 0);
}

TEST(wgFolderDialog, ReturnsTheFolderWithItsSeparator) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    wgFolderDialog dialog(dir.path(), "Export", QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(dialog.windowTitle(), "Export");
    EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog.testOption(QFileDialog::ShowDirsOnly));
    // exec blocks, so the accept is queued beforehand and runs from its loop. QFileDialog::accept
    // is protected, which is why it is called by name.
    QTimer::singleShot(0, &dialog, [&] { QMetaObject::invokeMethod(&dialog, "accept"); });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // QTemporaryDir gives its path without a trailing separator, so the slash comes from the
    // dialog.
    EXPECT_EQ(dialog.GetFolderPath(), dir.path() + "/");
}

}  // namespace

/*
 * Links the canvas to its document and the main frame: tool and colour changes update the frame's
 * buttons, and the pop-up menu's choice is posted to the frame as a command.
 */
#include "app/ktview.h"

#include <QMenu>

#include "app/base/ktcdocument.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"

CKTView::CKTView(KTCDocument* doc, QWidget* parent) : KTCCanvas(parent), doc_(doc) {
    setObjectName("CKTView");
    // The document may be null, so each later use tests it; the destructor undoes this
    // registration.
    if (doc_) doc_->AddView(this);
    gConfig::Instance().SetCanvasView(this);
}

CKTView::~CKTView() {
    if (doc_) doc_->RemoveView(this);
}

void CKTView::OnToolChanged() {
    if (KTCFrameLink* frame = doc_ ? doc_->GetFrameLink() : nullptr)
        frame->UpdateToolButtons(gConfig::Instance().GetTool());
}

void CKTView::OnColorPicked() {
    if (KTCFrameLink* frame = doc_ ? doc_->GetFrameLink() : nullptr)
        frame->UpdateColorButtons(gConfig::Instance().GetColorIndex());
}

std::vector<int> CKTView::ContextMenuCommands() const {
    // Receiving cannot be paused here, so that entry never shows.
    if (!doc_ || !doc_->CanDraw()) return {};
    const gPicture* picture = doc_->GetPicture();
    // A single frame cannot be deleted, so only adding is offered.
    if (picture && picture->GetFrameCount() <= 1) return {kAddFrameCommand};
    return {kAddFrameCommand, kDeleteFrameCommand};
}

void CKTView::ShowContextMenu(int x, int y) {
    const std::vector<int> commands = ContextMenuCommands();
    if (commands.empty()) return;
    QMenu menu(this);
    for (int id : commands) {
        QAction* action = menu.addAction(id == kAddFrameCommand ? "&Add new frame" : "&Delete frame...");
        action->setData(id);
    }
    // exec takes screen coordinates and returns null when the menu is dismissed. A non-empty
    // command list already proves that doc_ is set.
    QAction* chosen = menu.exec(QPoint(x, y));
    if (!chosen) return;
    // The commands are the main frame's.
    if (KTCFrameLink* frame = doc_->GetFrameLink()) frame->PostCommand(chosen->data().toInt());
}

/*
 * Keeps one progress box and one pair of status bar callbacks for the whole program, each in a
 * function's static variable created on first use. A long operation calls ShowProgress, then
 * SetProgress as it advances, then HideProgress; the wait cursor is set and restored together with
 * the box.
 */
#include "app/base/progressbox.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

#include "widgets/wgprogress.h"

namespace {

std::unique_ptr<ProgressBox>& Box() {
    static std::unique_ptr<ProgressBox> box;
    return box;
}

struct StatusTarget {
    std::function<void(int)> percent;
    std::function<void(int, int)> coordinates;
};
StatusTarget& Status() {
    static StatusTarget target;
    return target;
}

}  // namespace

ProgressBox::ProgressBox(QWidget* owner) : IdDialog(528, QStringLiteral("Progress"), owner) {
    auto* layout = new QVBoxLayout(this);
    gauge_ = new wgProgress(this);
    gauge_->setMinimumSize(200, 20);
    SetDlgItem(kGauge, gauge_);
    layout->addWidget(gauge_);
}

void ShowProgress() {
    // Returning here also keeps the override cursors balanced: Qt stacks them, and HideProgress
    // pops just one.
    if (Box()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Box() = std::make_unique<ProgressBox>();
    Box()->Create();
}

int SetProgress(int percent) {
    ProgressBox* box = Box().get();
    if (!box || !box->isVisible()) return 0;
    return box->GetGauge()->SetPos(percent);
}

void HideProgress() {
    if (!Box()) return;
    Box().reset();
    QApplication::restoreOverrideCursor();
}

ProgressBox* GetProgressBox() { return Box().get(); }

// The functions are kept until the next call, so whatever they capture must live that long; empty
// ones switch the reports off.
void SetStatusBarTarget(std::function<void(int)> percent, std::function<void(int, int)> coordinates) {
    Status().percent = std::move(percent);
    Status().coordinates = std::move(coordinates);
}

int SetStatusProgress(int percent) {
    if (Status().percent) Status().percent(percent);
    return 0;
}

void SetStatusCoordinates(int x, int y) {
    if (Status().coordinates) Status().coordinates(x, y);
}

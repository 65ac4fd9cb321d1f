#include "widgets/wgrebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>

wgReBar::wgReBar(QMainWindow* frame) : QObject(frame), frame_(frame) {}

wgReBar::~wgReBar() = default;

bool wgReBar::AddBar(QWidget* child, const QString& text, const QImage& bitmap, unsigned style) {
    if (!child || !frame_) return false;
    if (style & RBBS_BREAK) frame_->addToolBarBreak();
    auto* bar = new QToolBar(text, frame_);
    bar->setObjectName(text.isEmpty() ? QStringLiteral("band") : text);
    bar->setMovable(true);
    if (!bitmap.isNull()) {
        auto* image = new QLabel(bar);
        image->setPixmap(QPixmap::fromImage(bitmap));
        bar->addWidget(image);
    }
    if (!text.isEmpty()) bar->addWidget(new QLabel(text, bar));
    // The tool bar owns what it holds; a holder of ours keeps the child
    // ours, so removing the band can hand it back alive.
    auto* holder = new QWidget(bar);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    bar->addWidget(holder);
    child->show();
    frame_->addToolBar(Qt::TopToolBarArea, bar);
    bands_.push_back({child, bar});
    // A child deleted elsewhere leaves no band behind to be found.
    connect(child, &QObject::destroyed, this, [this, child] {
        for (size_t i = 0; i < bands_.size(); ++i)
            if (bands_[i].child == child) {
                bands_[i].bar->deleteLater();
                bands_.erase(bands_.begin() + long(i));
                return;
            }
    });
    return true;
}

bool wgReBar::AddBarOnce(QWidget* child, const QString& text, const QImage& bitmap, unsigned style) {
    if (FindBar(child) != -1) return true;
    return AddBar(child, text, bitmap, style);
}

int wgReBar::FindBar(QWidget* child) const {
    if (!child) return -1;
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i].child == child) return int(i);
    return -1;
}

bool wgReBar::RemoveBar(QWidget* child) {
    const int index = FindBar(child);
    if (index < 0) return true;
    Band band = bands_[size_t(index)];
    bands_.erase(bands_.begin() + index);
    disconnect(child, &QObject::destroyed, this, nullptr);
    // The child goes back to the frame, as a band's removal leaves it alive.
    child->hide();
    child->setParent(frame_);
    frame_->removeToolBar(band.bar);
    delete band.bar;
    return true;
}

bool wgReBar::SetBandVisible(QWidget* child, bool show) {
    const int index = FindBar(child);
    if (index < 0) return true;
    bands_[size_t(index)].bar->setVisible(show);
    return true;
}

QToolBar* wgReBar::GetBand(int index) const {
    return index >= 0 && index < GetBandCount() ? bands_[size_t(index)].bar : nullptr;
}

/*
 * Builds the bar in two steps: Create makes the window once, then the derived class fills it with
 * a row of switches and sliders and keeps pointers to them.
 */
#include "app/cktaudiobar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QStyle>
#include <QWidget>

KTCAudioBar::~KTCAudioBar() = default;

bool KTCAudioBar::Create(QWidget* parent) {
    if (window_) return false;
    window_ = new QWidget(parent);
    // Virtual, so it is called from here and not from a constructor, where the derived version
    // could not run yet.
    FillControls(window_);
    return true;
}

bool KTCAudioBar::IsVisible() const { return window_ && window_->isVisible(); }

void CKTAudioBar::FillControls(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    auto add = [row](int id, QWidget* control) {
        // The decimal id becomes the object name, "1514" for the microphone.
        control->setObjectName(QString::number(id));
        row->addWidget(control);
    };
    auto check = [&](int id) {
        auto* box = new QCheckBox(bar);
        box->setIcon(bar->style()->standardIcon(QStyle::SP_MediaVolume));
        add(id, box);
        return box;
    };
    auto volume = [&](int id) {
        auto* slider = new QSlider(Qt::Horizontal, bar);
        slider->setRange(0, 100);
        slider->setValue(0);
        add(id, slider);
        return slider;
    };
    microphone_ = check(kMicrophone);
    input_ = volume(kInputVolume);
    speaker_ = check(kSpeaker);
    output_ = volume(kOutputVolume);
}

// The modeless progress box of long image operations, with the progress
// callback handed to them, and the status bar's gauge and coordinates.
#pragma once

#include <functional>

#include "app/base/iddialog.h"

class wgProgress;

class ProgressBox : public IdDialog {
    Q_OBJECT

public:
    enum : int { kGauge = 1500 };
    explicit ProgressBox(QWidget* owner = nullptr);
    wgProgress* GetGauge() const { return gauge_; }

private:
    wgProgress* gauge_;
};

// At most one box at a time; a second ShowProgress is ignored.
void ShowProgress();
// The shape of the image library's progress callback.
int SetProgress(int percent);
void HideProgress();
// The box now open, or null.
ProgressBox* GetProgressBox();

// The main frame's status bar installs where these go.
void SetStatusBarTarget(std::function<void(int percent)> percent, std::function<void(int x, int y)> coordinates);
int SetStatusProgress(int percent);
void SetStatusCoordinates(int x, int y);

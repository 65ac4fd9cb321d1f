// `KTCStatusBar`: the main window's status bar. Pane 0 shows the command
// prompts and "Ready" when idle, pane 1 a percent gauge, pane 2 the
// pointer's coordinates on the whiteboard.
#pragma once

#include <QStatusBar>

class QLabel;
class wgProgress;

class KTCStatusBar : public QStatusBar {
public:
    static constexpr int kWindowId = 59393;
    static constexpr int kGaugeWidth = 200;
    static constexpr int kCoordinatesWidth = 100;

    explicit KTCStatusBar(QWidget* parent = nullptr);

    bool Create(QWidget* parent);
    // 1 to 99 show "%d%%"; anything else empties the gauge.
    void SetPercent(int percent);
    // A negative x or y empties the pane.
    void SetCoordinates(int x, int y);
    void PaintGauge();

    int GetPercent() const;
    QString GetCoordinatesText() const;
    QString GetPromptText() const { return currentMessage(); }

private:
    wgProgress* gauge_;
    QLabel* coordinates_;
};

// A splitter whose panes the user may resize only while tracking is on.
#pragma once

#include <QSplitter>
#include <QSplitterHandle>

class wgSplitterWnd : public QSplitter {
    Q_OBJECT

public:
    explicit wgSplitterWnd(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

    void EnableTracking(bool enable);
    bool IsTracking() const { return tracking_; }
    // Moves the focus to the first bar so the arrow keys move it; false
    // while tracking is off.
    bool DoKeyboardSplit();

protected:
    QSplitterHandle* createHandle() override;

private:
    bool tracking_ = true;
};

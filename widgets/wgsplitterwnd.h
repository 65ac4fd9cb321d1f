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

    // The panes' wanted sizes, as a framework splitter keeps them: each
    // pane but the last gets its own as far as there is room, the last the
    // rest, so a pane squeezed by a small window gets its size back when
    // the window grows. A move by the user sets them; empty until set, and
    // then the splitter shares out its room by itself.
    void SetIdealSizes(const QList<int>& sizes);
    const QList<int>& GetIdealSizes() const { return ideal_; }
    void RecalcLayout();

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool tracking_ = true;
    QList<int> ideal_;
};

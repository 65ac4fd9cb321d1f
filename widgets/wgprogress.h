// A percent gauge drawing one progress cell; each new value is shown at
// once and lets one round of waiting events through, so a long operation
// that updates it keeps the interface alive.
#pragma once

#include <QFrame>

#include "widgets/wgitem.h"

class wgProgress : public QFrame {
    Q_OBJECT

public:
    explicit wgProgress(QWidget* parent = nullptr);

    // Nonzero when waiting events were dispatched.
    virtual int SetPos(int percent);
    int GetPos() const { return int(cell_.percent); }
    wgItemProgress& GetCell() { return cell_; }
    void Paint(QPainter& painter, const wgRect& client);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    wgItemProgress cell_;
};

// The bands of a main window's tool area, found, added once, removed,
// shown and hidden by the child window they hold.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

class QMainWindow;
class QToolBar;
class QWidget;

class wgReBar : public QObject {
    Q_OBJECT

public:
    // Band style: the band starts a new row.
    enum : unsigned { RBBS_BREAK = 0x1 };

    explicit wgReBar(QMainWindow* frame);
    ~wgReBar() override;

    // The framework's add-bar: the child in a new band, with its label.
    virtual bool AddBar(QWidget* child, const QString& text, const QImage& bitmap, unsigned style);
    virtual bool AddBarOnce(QWidget* child, const QString& text, const QImage& bitmap, unsigned style);
    virtual bool RemoveBar(QWidget* child);
    virtual bool SetBandVisible(QWidget* child, bool show);
    virtual int FindBar(QWidget* child) const;

    int GetBandCount() const { return int(bands_.size()); }
    QToolBar* GetBand(int index) const;

private:
    struct Band {
        QWidget* child;
        QToolBar* bar;
    };
    QMainWindow* frame_;
    std::vector<Band> bands_;
};

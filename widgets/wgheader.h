// A bar of push buttons with consecutive command ids; a click on one
// becomes OnButtonClicked with the button's index. The grid's header is
// one, scrolled sideways with the grid.
#pragma once

#include <QFrame>
#include <QPushButton>

#include <vector>

#include "widgets/wgrect.h"

class wgGrid;

// A push button drawn by the library: frame, then the text left-aligned
// and centred up and down, one pixel further while held down.
class wgHButton : public QPushButton {
    Q_OBJECT

public:
    wgHButton(const QString& text, int id, QWidget* parent);
    int GetId() const { return id_; }
    // The drawing of one state into any painter.
    void DrawButton(QPainter& painter, const wgRect& rect, bool pushed) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int id_;
};

class wgHeader : public QFrame {
    Q_OBJECT

public:
    enum : unsigned { WGHS_VERTICAL = 0x1 };

    explicit wgHeader(QWidget* parent = nullptr);
    ~wgHeader() override;

    bool Create(unsigned style, const wgRect& rect, QWidget* parent, int firstCommandId);
    bool IsCreated() const { return firstId_ != -1; }
    int GetFirstId() const { return firstId_; }

    virtual int GetButtonCount() const { return int(buttons_.size()); }
    // -1 before Create or when the button cannot be made.
    virtual int AddButton(const QString& text, int cx, int cy);
    virtual int InsertButton(int index, const QString& text, int cx, int cy);
    virtual int DeleteButton(int index);
    virtual void DeleteAllButtons();
    virtual void SetButtonText(int index, const QString& text);
    virtual QString GetButtonText(int index) const;
    virtual void SetButtonSize(int index, int cx, int cy);
    virtual wgSize GetButtonSize(int index) const;
    virtual void ScrollButtons(int dx, int dy);
    virtual void OnButtonClicked(int index) {}
    virtual void GetButtonPos(int index, int& x, int& y) const;
    virtual wgHButton* CreateButton(const QString& text, const wgRect& rect, int id);

    wgHButton* GetButton(int index) const;
    // The command route: ids in [first, first + count) are consumed.
    bool OnCommand(int id);

private:
    unsigned orientation_ = 0;
    int firstId_ = -1;
    std::vector<wgHButton*> buttons_;
    int originX_ = 0;
    int originY_ = 0;
};

class wgGridHeader : public wgHeader {
    Q_OBJECT

public:
    explicit wgGridHeader(wgGrid* grid) : grid_(grid) {}
    void OnButtonClicked(int index) override;

private:
    wgGrid* grid_;
};

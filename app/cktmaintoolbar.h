// `CKTMainToolBar`: import, export, send, the frame buttons around the
// frame number box, and the font name and size boxes with bold and italic.
#pragma once

#include <QToolBar>

#include <functional>

class QComboBox;
class QLabel;

class CKTMainToolBar : public QToolBar {
public:
    static constexpr int kResourceId = 183;
    // The size box's list, in points.
    static constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

    // `action(id)` gives the frame's action of each button.
    CKTMainToolBar(const std::function<QAction*(int)>& action, QWidget* parent = nullptr);

    QLabel* GetFrameBox() const { return frameBox_; }
    QComboBox* GetFontNameBox() const { return nameBox_; }
    QComboBox* GetFontSizeBox() const { return sizeBox_; }

    // Fills the name box from the drawing state's faces and selects the
    // current one; the size box shows the current height in points.
    void FillFonts();
    void ShowFontSize(int points);
    // The face the drawing state holds, as the size box shows its height.
    void ShowFontName(int index);

    // Called with the command id (32811, 32812) and whether the size text
    // was edited rather than picked.
    std::function<void(int id, bool edited)> onFontChange;

private:
    QLabel* frameBox_;
    QComboBox* nameBox_;
    QComboBox* sizeBox_;
};

// The question box with two or three answers, an optional check box and
// an icon, and the ready-made questions of the whiteboard commands.
#pragma once

#include <QIcon>
#include <QString>

#include "app/base/iddialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

class QuestionBox : public IdDialog {
    Q_OBJECT

public:
    enum : int { kText = 1501, kFirst = 1502, kSecond = 1503, kThird = 1504, kIcon = 1505, kCheck = 1506 };

    // Empty texts and a null icon are values not given.
    QuestionBox(const QString& caption, const QString& text, const QString& first, const QString& second,
                const QString& cancel = {}, const QString& check = {}, const QIcon& icon = {},
                QWidget* owner = nullptr);

    // Set before and read after the box runs.
    int checkValue = 0;
    QString caption, text, firstText, secondText, cancelText, checkText;
    QIcon icon;

protected:
    QuestionBox(int templateId, QWidget* owner);
    void OnInitDialog() override;
    // Answer buttons take the check box over; Cancel does not.
    void Answer(int id);
    QPushButton* AddAnswer(int id, const QString& label);

    void Build(const QString& caption, const QString& text, const QString& first, const QString& second,
               const QString* third, const QString& cancel, const QString& check, const QIcon& icon);
    QString thirdText_;

private:
    QLabel* textLabel_ = nullptr;
    QLabel* iconLabel_ = nullptr;
    QCheckBox* check_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class QuestionBox3 : public QuestionBox {
    Q_OBJECT

public:
    QuestionBox3(const QString& caption, const QString& text, const QString& first, const QString& second,
                 const QString& third, const QString& cancel = {}, const QString& check = {},
                 const QIcon& icon = {}, QWidget* owner = nullptr);

    QString& thirdText() { return thirdText_; }
};

// 1 current frame, 0 all frames, 2 otherwise.
int AskSaveFrames();
// 0 overwrite, 1 append, 3 otherwise; the fit flag takes the check box's
// state after an answer, and keeps its value after Cancel.
int AskImportMode(bool& fit);
// 0 overwrite, 1 append, 2 insert, 3 otherwise.
int AskImportModeInsert(bool& fit);
// 0 selected area, 1 whole whiteboard, 2 otherwise.
int AskSendSelection();

/*
 * Lays out the frame's actions with a frame number box and two font boxes, and passes font choices
 * to onFontChange. Picks and typing go out through that callback, while FillFonts, ShowFontName
 * and ShowFontSize bring the boxes in line with the drawing state. Those three block a box's
 * signals while they write to it, so nothing listening to the box takes the update for a choice.
 */
#include "app/cktmaintoolbar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/mainfrmcmds.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"

CKTMainToolBar::CKTMainToolBar(const std::function<QAction*(int)>& action, QWidget* parent)
    : QToolBar(parent), frameBox_(new QLabel(this)), nameBox_(new QComboBox(this)), sizeBox_(new QComboBox(this)) {
    setObjectName(QStringLiteral("CKTMainToolBar"));
    using namespace kt_cmd;
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    addAction(action(kImport));
    addAction(action(kExport));
    addSeparator();
    addAction(action(kSendBoard));
    addSeparator();
    addAction(action(kFirstFrame));
    addAction(action(kPrevFrame));
    frameBox_->setFrameShape(QFrame::Box);
    frameBox_->setAlignment(Qt::AlignCenter);
    frameBox_->setTextFormat(Qt::PlainText);
    frameBox_->setFixedWidth(50);
    frameBox_->setToolTip(QString::fromStdString(CommandTip(kFrameNumber)));
    addWidget(frameBox_);
    addAction(action(kNextFrame));
    addAction(action(kLastFrame));
    addSeparator();
    nameBox_->setFixedWidth(150);
    nameBox_->setToolTip(QString::fromStdString(CommandTip(kFontName)));
    addWidget(nameBox_);
    sizeBox_->setEditable(true);
    // Typed sizes are applied, never added to the list.
    sizeBox_->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would fill in a half-typed size from the list, such as 10 once 1 is
    // typed.
    sizeBox_->setCompleter(nullptr);
    sizeBox_->setFixedWidth(50);
    sizeBox_->setToolTip(QString::fromStdString(CommandTip(kFontSize)));
    for (int points : kSizes) sizeBox_->addItem(QString::number(points));
    addWidget(sizeBox_);
    addAction(action(kBold));
    addAction(action(kItalic));
    connect(nameBox_, &QComboBox::activated, this, [this](int) {
        if (onFontChange) onFontChange(kFontName, false);
    });
    connect(sizeBox_, &QComboBox::activated, this, [this](int) {
        if (onFontChange) onFontChange(kFontSize, false);
    });
    // Each keystroke reports, so the handler can meet half-typed text such as 1 on the way to 14.
    // setEditText in ShowFontSize does not raise textEdited.
    connect(sizeBox_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        if (onFontChange) onFontChange(kFontSize, true);
    });
}

void CKTMainToolBar::FillFonts() {
    gConfig& config = gConfig::Instance();
    const QSignalBlocker block(nameBox_);
    nameBox_->clear();
    // Rows follow the configuration's order, so a row number is also the font index used below and
    // in ShowFontName.
    for (int i = 0; i < config.GetFontCount(); ++i) nameBox_->addItem(QString::fromStdString(config.GetFontName(i)));
    nameBox_->setCurrentIndex(config.GetFontIndex());
    ShowFontSize(PixelsToPoints(config.GetFontHeight()));
}

void CKTMainToolBar::ShowFontName(int index) {
    if (index < 0 || index >= nameBox_->count() || nameBox_->currentIndex() == index) return;
    const QSignalBlocker block(nameBox_);
    nameBox_->setCurrentIndex(index);
}

void CKTMainToolBar::ShowFontSize(int points) {
    const QString text = QString::number(points);
    // Rewriting equal text would move the cursor of a user who is typing.
    if (sizeBox_->currentText() == text) return;
    const QSignalBlocker block(sizeBox_);
    const int index = sizeBox_->findText(text);
    // 12 selects row 4 of the list; 13, which is not listed, is shown as text without joining the
    // list.
    if (index >= 0)
        sizeBox_->setCurrentIndex(index);
    else
        sizeBox_->setEditText(text);
}

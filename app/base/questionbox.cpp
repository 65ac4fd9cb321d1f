/*
 * Runs a modal question with two or three answers and turns the button pressed into the small
 * number the Ask functions return. Build stores the texts in fields and creates the widgets with
 * placeholder labels; OnInitDialog fills in the real texts, so fields changed between construction
 * and opening still count. An answer button goes through Answer, which saves the check box before
 * closing, while Cancel closes directly.
 */
#include "app/base/questionbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/apphooks.h"
#include "foundation/apptexts.h"

namespace {

// The application's texts are taken as Latin-1, one character per byte.
QString AppText(int id) { return QString::fromLatin1(LoadAppString(id)); }

QIcon QuestionIcon() { return QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion); }

}  // namespace

QuestionBox::QuestionBox(int templateId, QWidget* owner)
    : IdDialog(templateId, QStringLiteral("Kestrova"), owner) {}

QuestionBox::QuestionBox(const QString& caption_, const QString& text_, const QString& first, const QString& second,
                         const QString& cancel, const QString& check, const QIcon& icon_, QWidget* owner)
    : QuestionBox(529, owner) {
    Build(caption_, text_, first, second, nullptr, cancel, check, icon_);
}

QuestionBox3::QuestionBox3(const QString& caption_, const QString& text_, const QString& first,
                           const QString& second, const QString& third, const QString& cancel,
                           const QString& check, const QIcon& icon_, QWidget* owner)
    : QuestionBox(530, owner) {
    // The pointer to the third label tells Build to add a third button and is read only during
    // that call, where the text is copied, so it need not outlive the constructor.
    Build(caption_, text_, first, second, &third, cancel, check, icon_);
}

QPushButton* QuestionBox::AddAnswer(int id, const QString& label) {
    auto* button = new QPushButton(label, this);
    SetDlgItem(id, button);
    connect(button, &QPushButton::clicked, this, [this, id] { Answer(id); });
    return button;
}

void QuestionBox::Build(const QString& captionText, const QString& questionText, const QString& firstLabel,
                        const QString& secondLabel, const QString* thirdLabel, const QString& cancelLabel,
                        const QString& checkLabel, const QIcon& iconGiven) {
    caption = captionText;
    text = questionText;
    firstText = firstLabel;
    secondText = secondLabel;
    if (thirdLabel) thirdText_ = *thirdLabel;
    cancelText = cancelLabel;
    checkText = checkLabel;
    icon = iconGiven;
    const bool three = thirdLabel != nullptr;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    iconLabel_ = new QLabel(this);
    SetDlgItem(kIcon, iconLabel_);
    textLabel_ = new QLabel(this);
    textLabel_->setAlignment(Qt::AlignCenter);
    textLabel_->setWordWrap(true);
    SetDlgItem(kText, textLabel_);
    top->addWidget(iconLabel_);
    top->addWidget(textLabel_, 1);
    layout->addLayout(top);
    check_ = new QCheckBox(this);
    SetDlgItem(kCheck, check_);
    layout->addWidget(check_);
    auto* buttons = new QHBoxLayout;
    QPushButton* first = AddAnswer(kFirst, QStringLiteral("Button1"));
    first->setDefault(true);
    buttons->addWidget(first);
    buttons->addWidget(AddAnswer(kSecond, QStringLiteral("Button2")));
    if (three) buttons->addWidget(AddAnswer(kThird, QStringLiteral("Button3")));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgItem(IDCANCEL, cancel_);
    // Answer is bypassed, so checkValue keeps what the caller set.
    connect(cancel_, &QPushButton::clicked, this, [this] { EndDialog(IDCANCEL); });
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    // The application's window icon stands in when none was given; if that is null too,
    // OnInitDialog leaves the icon label empty.
    if (icon.isNull()) icon = QApplication::windowIcon();
}

void QuestionBox::OnInitDialog() {
    if (!caption.isEmpty()) setWindowTitle(caption);
    textLabel_->setText(text);
    FitOwnLines(textLabel_);
    // An empty text leaves the placeholder label in place. A two-answer box has no kThird button
    // and its third text is empty, so the last entry changes nothing there.
    struct {
        int id;
        const QString* label;
    } const answers[] = {{kFirst, &firstText}, {kSecond, &secondText}, {kThird, &thirdText_}};
    for (const auto& a : answers)
        if (auto* b = qobject_cast<QPushButton*>(GetDlgItem(a.id)); b && !a.label->isEmpty()) b->setText(*a.label);
    if (!cancelText.isEmpty()) cancel_->setText(cancelText);
    // The state is set even when the check box is hidden below, because Answer reads it back
    // either way.
    check_->setChecked(checkValue != 0);
    if (!checkText.isEmpty()) {
        check_->setText(checkText);
        check_->show();
    } else {
        check_->hide();
    }
    if (!icon.isNull()) iconLabel_->setPixmap(icon.pixmap(32, 32));
}

void QuestionBox::Answer(int id) {
    checkValue = check_->isChecked() ? 1 : 0;
    EndDialog(id);
}

// The result does not follow the button order: the first button gives 1 and the second 0. The
// empty caption keeps the title passed to IdDialog, and the empty check text hides the check box.
int AskSaveFrames() {
    QuestionBox box({}, AppText(15012), QStringLiteral("&Current Frame"), QStringLiteral("&All Frames"), {}, {},
                    QuestionIcon());
    switch (box.DoModal()) {
        case QuestionBox::kFirst: return 1;
        case QuestionBox::kSecond: return 0;
        default: return 2;
    }
}

int AskImportMode(bool& fit) {
    QuestionBox box({}, AppText(15016), QStringLiteral("&Overwrite"), QStringLiteral("&Append"), {}, AppText(15020),
                    QuestionIcon());
    box.checkValue = fit ? 1 : 0;
    const int answer = box.DoModal();
    // This test has to stay ahead of the write to fit, or a cancelled question would change the
    // caller's flag.
    if (answer != QuestionBox::kFirst && answer != QuestionBox::kSecond) return 3;
    fit = box.checkValue != 0;
    return answer == QuestionBox::kFirst ? 0 : 1;
}

int AskImportModeInsert(bool& fit) {
    QuestionBox3 box({}, AppText(15015), QStringLiteral("&Overwrite"), QStringLiteral("&Append"),
                     QStringLiteral("&Insert"), {}, AppText(15020), QuestionIcon());
    box.checkValue = fit ? 1 : 0;
    const int answer = box.DoModal();
    if (answer != QuestionBox::kFirst && answer != QuestionBox::kSecond && answer != QuestionBox::kThird) return 3;
    fit = box.checkValue != 0;
    // The three answer ids are consecutive, so the difference is the result: Insert gives 1504 -
    // 1502 = 2. Renumbering the enum would break this.
    return answer - QuestionBox::kFirst;
}

int AskSendSelection() {
    QuestionBox box({}, AppText(15021), QStringLiteral("&Selected"), QStringLiteral("&Whiteboard"), {}, {},
                    QuestionIcon());
    // Unlike in AskSaveFrames, the first button gives 0 here.
    switch (box.DoModal()) {
        case QuestionBox::kFirst: return 0;
        case QuestionBox::kSecond: return 1;
        default: return 2;
    }
}

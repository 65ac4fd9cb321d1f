/*
 * Builds the user dialogs from Qt widgets and carries values between their fields and controls.
 * The IdDialog constructors create the controls, register them under numeric ids, wire the buttons
 * and pass the rows to LayOut. Values are filled in later by OnInitDialog, so a user, a caption or
 * the public fields must be set before that runs. The personal-information dialog sends each login
 * edit through ReadControls, a trim and ShowValues, which keeps its fields and controls in step.
 * The colour chooser stands apart: it is Qt's own dialog with conversions to and from COLORREF.
 */
#include "app/cktuserdialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/base/wiretext.h"
#include "foundation/apphooks.h"
#include "foundation/apptexts.h"
#include "protocol/client/puser.h"

namespace {

// The leading stretch pushes the buttons to the right edge. A null `cancel` gives a row with one
// button, as the information dialog needs.
QHBoxLayout* Buttons(QWidget* ok, QWidget* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    if (cancel) row->addWidget(cancel);
    return row;
}

// Takes plain widgets so that the same rows serve labels in the information dialog and line edits
// in the other two. The form has no parent until LayOut adds it to the dialog's layout.
QFormLayout* NameForm(QWidget* login, QWidget* realName, QWidget* email) {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Login :"), login);
    form->addRow(QStringLiteral("Real name :"), realName);
    form->addRow(QStringLiteral("E-mail :"), email);
    return form;
}

// The fields on top, the check boxes under them, the buttons at the bottom.
void LayOut(QDialog* dialog, QFormLayout* form, std::initializer_list<QWidget*> boxes, QLayout* buttons) {
    // Giving the dialog as parent installs this as its top-level layout; the nested layouts then
    // belong to it and go with the dialog.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    for (QWidget* box : boxes) layout->addWidget(box);
    layout->addLayout(buttons);
}

QLabel* PlainLabel(QWidget* parent) {
    // A label's default format guesses from the content, so a nick holding HTML tags would be
    // rendered instead of shown as typed.
    auto* label = new QLabel(parent);
    // Names come from other people: never rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// ---- CKTUserInfoDlg

CKTUserInfoDlg::CKTUserInfoDlg(QWidget* owner)
    : IdDialog(107, QStringLiteral("Show information"), owner),
      email_(PlainLabel(this)),
      login_(PlainLabel(this)),
      realName_(PlainLabel(this)),
      software_(PlainLabel(this)),
      text_(new QCheckBox(QStringLiteral("Text"), this)),
      graphics_(new QCheckBox(QStringLiteral("Graphics"), this)),
      cursor_(new QCheckBox(QStringLiteral("Cursor movements"), this)) {
    SetDlgItem(kEmail, email_);
    SetDlgItem(kLogin, login_);
    SetDlgItem(kRealName, realName_);
    SetDlgItem(kSoftware, software_);
    SetDlgItem(kText, text_);
    SetDlgItem(kGraphics, graphics_);
    SetDlgItem(kCursor, cursor_);
    // The boxes report what the member receives: disabled, they can still be set by OnInitDialog
    // but not toggled by a click.
    for (QCheckBox* box : {text_, graphics_, cursor_}) box->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    SetDlgItem(IDOK, close);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
    QFormLayout* form = NameForm(login_, realName_, email_);
    form->addRow(QStringLiteral("Software :"), software_);
    LayOut(this, form, {text_, graphics_, cursor_}, Buttons(close, nullptr));
}

void CKTUserInfoDlg::OnInitDialog() {
    // An empty caption keeps the title given in the constructor.
    if (!caption_.isEmpty()) setWindowTitle(caption_);
    if (!user_) return;
    const pUserAttrs& attrs = user_->GetAttrs();
    login_->setText(FromWire(user_->GetNick()));
    realName_->setText(FromWire(user_->GetRealName()));
    email_->setText(FromWire(user_->GetEmail()));
    text_->setChecked(attrs.GetReceiveText());
    graphics_->setChecked(attrs.GetReceiveGraphics());
    cursor_->setChecked(attrs.GetReceiveCursor());
    const int type = attrs.GetClientType();
    // Types 0 to 3 select the texts 10084 to 10087, so type 2 shows text 10086. A value outside
    // that range gives an empty label instead of the text of an unrelated id.
    software_->setText(type >= 0 && type <= 3 ? QString::fromLatin1(FindAppString(10084 + type)) : QString());
}

// ---- CKTWatchDlg

CKTWatchDlg::CKTWatchDlg(QWidget* owner)
    : IdDialog(109, QStringLiteral("Watch"), owner),
      login_(new QLineEdit(this)),
      realName_(new QLineEdit(this)),
      email_(new QLineEdit(this)) {
    SetDlgItem(kLogin, login_);
    SetDlgItem(kRealName, realName_);
    SetDlgItem(kEmail, email_);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgItem(IDOK, ok);
    SetDlgItem(IDCANCEL, cancel);
    ok->setDefault(true);
    // OK closes with whatever was typed, even nothing; the caller reads it through the getters
    // afterwards.
    connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(cancel, &QPushButton::clicked, this, &CKTWatchDlg::reject);
    LayOut(this, NameForm(login_, realName_, email_), {}, Buttons(ok, cancel));
}

// ---- CKTPersonalInfoDlg

CKTPersonalInfoDlg::CKTPersonalInfoDlg(QWidget* owner)
    : IdDialog(124, QStringLiteral("Personal information"), owner),
      login_(new QLineEdit(this)),
      realName_(new QLineEdit(this)),
      email_(new QLineEdit(this)),
      graphics_(new QCheckBox(QStringLiteral("Graphics"), this)),
      text_(new QCheckBox(QStringLiteral("Text"), this)),
      cursor_(new QCheckBox(QStringLiteral("Cursor movements"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    SetDlgItem(kLogin, login_);
    SetDlgItem(kRealName, realName_);
    SetDlgItem(kEmail, email_);
    SetDlgItem(kGraphics, graphics_);
    SetDlgItem(kText, text_);
    SetDlgItem(kCursor, cursor_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel);
    ok_->setDefault(true);
    // Goes to accept and not straight to done, so that the empty-login check runs.
    connect(ok_, &QPushButton::clicked, this, &CKTPersonalInfoDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTPersonalInfoDlg::reject);
    // textEdited reports the user's typing but not setText. With textChanged, the setText in
    // ShowValues would call OnLoginChanged again from within itself.
    connect(login_, &QLineEdit::textEdited, this, &CKTPersonalInfoDlg::OnLoginChanged);
    LayOut(this, NameForm(login_, realName_, email_), {graphics_, text_, cursor_}, Buttons(ok_, cancel));
}

void CKTPersonalInfoDlg::ShowValues() {
    // setText moves the cursor to the end, so an unchanged login is left alone; otherwise typing
    // in the middle of it would jump after each character.
    if (login_->text() != login) login_->setText(login);
    realName_->setText(realName);
    email_->setText(email);
    graphics_->setChecked(receiveGraphics);
    text_->setChecked(receiveText);
    cursor_->setChecked(receiveCursor);
    ok_->setEnabled(!login.isEmpty());
}

// The login is copied untrimmed; both callers trim it right afterwards.
void CKTPersonalInfoDlg::ReadControls() {
    login = login_->text();
    realName = realName_->text();
    email = email_->text();
    receiveGraphics = graphics_->isChecked();
    receiveText = text_->isChecked();
    receiveCursor = cursor_->isChecked();
}

void CKTPersonalInfoDlg::OnInitDialog() {
    // The caller's login gets the same trim as a typed one, so a login of blanks starts with OK
    // disabled.
    login = login.trimmed();
    // The login is left out of this list and stays editable either way.
    for (QWidget* w : std::initializer_list<QWidget*>{realName_, email_, graphics_, text_, cursor_})
        w->setEnabled(editableDetails);
    ShowValues();
}

void CKTPersonalInfoDlg::OnLoginChanged() {
    // All controls are read, not just the login, because ShowValues writes all the fields back and
    // would otherwise undo edits to the others.
    ReadControls();
    // Typing a blank after "ann" gives "ann " here, is trimmed to "ann" and is written back at
    // once, so the blank vanishes from the box.
    login = login.trimmed();
    ShowValues();
}

void CKTPersonalInfoDlg::accept() {
    ReadControls();
    login = login.trimmed();
    // A blank login leaves the dialog open, even where accept is reached without the OK button.
    if (login.isEmpty()) return;
    done(IDOK);
}

// ---- CKTColor

namespace {

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(COLORREF c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

}  // namespace

CKTColor::CKTColor(COLORREF initial, unsigned flags, QWidget* owner) : QColorDialog(FromColorRef(initial), owner) {
    // A native chooser is the platform's window, which the move in showEvent need not reach.
    setOption(QColorDialog::DontUseNativeDialog, true);
}

// Gives the colour selected at the moment, confirmed or not; the dialog's result tells whether the
// user accepted it.
COLORREF CKTColor::GetColor() const {
    const QColor c = currentColor();
    return COLORREF(c.red()) | COLORREF(c.green()) << 8 | COLORREF(c.blue()) << 16;
}

void CKTColor::showEvent(QShowEvent* event) {
    // The base class positions the dialog itself when it is shown, so the move has to come after
    // it.
    QColorDialog::showEvent(event);
    if (QWidget* owner = parentWidget()) {
        // With the owner's centre at (500, 400) on the screen and a 300 by 200 dialog, whose own
        // centre is (149, 99), the top left corner goes to (351, 301).
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        move(centre - rect().center());
    }
}

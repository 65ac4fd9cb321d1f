/*
 * Runs the private message window and the chat colour window. Both constructors build the controls
 * and register them under their ids, and OnInitDialog fills them later from values set before
 * opening. The private message converts its text to wire bytes for the client and echoes it in the
 * chat pane. The colour window works on its swatches and check boxes alone; the shared ChatColors
 * change on OK, and the history is restyled after that.
 */
#include "app/cktchatdialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/base/chatcolors.h"
#include "app/base/ktcchatbox.h"
#include "app/base/wiretext.h"
#include "app/cktchat.h"
#include "app/cktuser.h"
#include "app/cktuserdialogs.h"
#include "foundation/apphooks.h"
#include "foundation/apptexts.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"

namespace {

QString AppText(int id, const QString& word) {
    return FromWire(FormatAppString(id, {ToWire(word)}));
}

// What is sent: no CRs and no final line break.
QString Outgoing(QString text) {
    // CRs go first, so that an LF with a CR behind it still counts as the end. Just one LF is
    // dropped: "hi\n\n" becomes "hi\n", and blank lines inside the text stay.
    text.remove(u'\r');
    if (text.endsWith(u'\n')) text.chop(1);
    return text;
}

}  // namespace

// ---- CKTPrivateMsgDlg

CKTPrivateMsgDlg::CKTPrivateMsgDlg(CKTUser* users)
    : IdDialog(120, QStringLiteral("Send private message"), users ? users->window() : nullptr),
      users_(users),
      fromLabel_(new QLabel(QStringLiteral("Private message from..."), this)),
      receivedBox_(new QPlainTextEdit(this)),
      toLabel_(new QLabel(QStringLiteral("Private message to..."), this)),
      messageBox_(new QPlainTextEdit(this)),
      send_(new QPushButton(QStringLiteral("&Send"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    fromLabel_->setAlignment(Qt::AlignCenter);
    toLabel_->setAlignment(Qt::AlignCenter);
    // Nicks come from other members; as plain text, a nick that holds markup shows as written and
    // is not rendered.
    fromLabel_->setTextFormat(Qt::PlainText);
    toLabel_->setTextFormat(Qt::PlainText);
    receivedBox_->setReadOnly(true);
    SetDlgItem(kFromLabel, fromLabel_);
    SetDlgItem(kReceived, receivedBox_);
    SetDlgItem(kToLabel, toLabel_);
    SetDlgItem(kMessage, messageBox_);
    SetDlgItem(IDOK, send_);
    SetDlgItem(IDCANCEL, cancel_);
    send_->setDefault(true);
    send_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fromLabel_);
    layout->addWidget(receivedBox_);
    layout->addWidget(toLabel_);
    layout->addWidget(messageBox_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(send_, &QPushButton::clicked, this, &CKTPrivateMsgDlg::OnSend);
    connect(cancel_, &QPushButton::clicked, this, &CKTPrivateMsgDlg::OnCancel);
    connect(messageBox_, &QPlainTextEdit::textChanged, this, &CKTPrivateMsgDlg::OnMessageChanged);
}

// Reads the four texts given through the setters, so those must be called before opening; a later
// call does not reach the labels or boxes.
void CKTPrivateMsgDlg::OnInitDialog() {
    // Without a sender the received part is left out and the dialog shrinks.
    const bool hasSender = !sender_.isEmpty();
    fromLabel_->setVisible(hasSender);
    receivedBox_->setVisible(hasSender);
    fromLabel_->setText(AppText(10052, sender_));
    toLabel_->setText(AppText(10053, recipient_));
    // The boxes break lines at LF; a CR would only show as a stray mark.
    receivedBox_->setPlainText(QString(received_).remove(u'\r'));
    messageBox_->setPlainText(QString(message_).remove(u'\r'));
    pClient* client = users_ ? users_->GetClient() : nullptr;
    const pChannel* channel = client ? client->GetCurrentChannel() : nullptr;
    // The message box is open for typing only when the recipient is in the current channel. The
    // prepared text is then selected, so typing replaces it. With no client, no channel or no such
    // user the box is disabled and Cancel gets the focus.
    if (channel && channel->FindUser(ToWire(recipient_))) {
        messageBox_->selectAll();
        messageBox_->setFocus();
    } else {
        messageBox_->setEnabled(false);
        cancel_->setFocus();
    }
    send_->setEnabled(!messageBox_->toPlainText().isEmpty());
    adjustSize();
}

void CKTPrivateMsgDlg::OnMessageChanged() {
    // The trimming serves this test alone: a blank and a line break leave Send disabled, while "
    // hi" is sent with its leading blanks.
    send_->setEnabled(!Outgoing(messageBox_->toPlainText()).trimmed().isEmpty());
}

// Sends in wire form and adds the text to the chat under the recipient's name. A null client skips
// the sending, a null user list or chat pane skips the echo.
void CKTPrivateMsgDlg::OnSend() {
    const QString text = Outgoing(messageBox_->toPlainText());
    pClient* client = users_ ? users_->GetClient() : nullptr;
    if (client) client->SendChat(ToWire(text).c_str(), ToWire(recipient_).c_str());
    if (CKTChat* chat = users_ ? users_->GetChat() : nullptr) chat->AddChatLine(recipient_, AsSent(text), 3);
    // Clearing fires textChanged, so OnMessageChanged disables Send until something new is typed.
    messageBox_->clear();
    messageBox_->setFocus();
}

// reject() leads here too. The list closes the dialog it holds as its current private message;
// another one is just hidden. Nothing may touch members after ClosePrivateMessage, as the list
// owns this object.
void CKTPrivateMsgDlg::OnCancel() {
    if (users_ && users_->GetPrivateMessage() == this)
        users_->ClosePrivateMessage();
    else
        hide();
}

// ---- CKTColorsDlg

CKTColorsDlg::CKTColorsDlg(KTCChatBox* history, QWidget* owner)
    : IdDialog(121, QStringLiteral("Customize colors"), owner), history_(history) {
    // Index 0 is the incoming colour, 1 the outgoing and 2 the URL; OnInitDialog, OnDefault and
    // accept rely on this order. The id is captured by value, as these arrays are gone when a
    // click comes.
    const char* swatchTexts[3] = {"PIn", "POut", "Url"};
    const int swatchIds[3] = {kPrivateIn, kPrivateOut, kUrl};
    for (int i = 0; i < 3; ++i) {
        swatches_[i] = new wgButton(QString::fromLatin1(swatchTexts[i]), this);
        SetDlgItem(swatchIds[i], swatches_[i]);
        connect(swatches_[i], &QPushButton::clicked, this, [this, id = swatchIds[i]] { OnChoose(id); });
    }
    // Box i stands for bit 1 << i of urlStyle, so this order fixes Bold as 1, Italic as 2,
    // Underline as 4 and Strikeout as 8.
    const char* bitTexts[4] = {"&Bold", "&Italic", "&Underline", "&Strikeout"};
    const int bitIds[4] = {kBold, kItalic, kUnderline, kStrikeout};
    for (int i = 0; i < 4; ++i) {
        bits_[i] = new QCheckBox(QString::fromLatin1(bitTexts[i]), this);
        SetDlgItem(bitIds[i], bits_[i]);
    }
    auto* defaults = new QPushButton(QStringLiteral("&Default"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    SetDlgItem(kDefault, defaults);
    SetDlgItem(IDOK, ok);
    SetDlgItem(IDCANCEL, cancel);
    ok->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &CKTColorsDlg::OnDefault);
    connect(ok, &QPushButton::clicked, this, &CKTColorsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTColorsDlg::reject);

    auto* privateBox = new QGroupBox(QStringLiteral("Private messages colors"), this);
    auto* privateGrid = new QGridLayout(privateBox);
    privateGrid->addWidget(new QLabel(QStringLiteral("Input :"), privateBox), 0, 0);
    privateGrid->addWidget(swatches_[0], 0, 1);
    privateGrid->addWidget(new QLabel(QStringLiteral("Output  :"), privateBox), 1, 0);
    privateGrid->addWidget(swatches_[1], 1, 1);
    auto* highlightBox = new QGroupBox(QStringLiteral("Highlight colors"), this);
    auto* highlightGrid = new QGridLayout(highlightBox);
    highlightGrid->addWidget(new QLabel(QStringLiteral("URL :"), highlightBox), 0, 0);
    highlightGrid->addWidget(swatches_[2], 0, 1);
    for (int i = 0; i < 4; ++i) highlightGrid->addWidget(bits_[i], 1 + i / 2, i % 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(privateBox);
    layout->addWidget(highlightBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void CKTColorsDlg::OnInitDialog() {
    const ChatColors& colors = GetChatColors();
    swatches_[0]->SetColor(colors.othersPrivate);
    swatches_[1]->SetColor(colors.ownPrivate);
    swatches_[2]->SetColor(colors.url);
    for (int i = 0; i < 4; ++i) bits_[i]->setChecked(colors.urlStyle & (1 << i));
}

void CKTColorsDlg::OnChoose(int id) {
    // An id that belongs to neither of the first two swatches selects the URL swatch.
    wgButton* swatch = GetDlgItem(id) == swatches_[0] ? swatches_[0] : GetDlgItem(id) == swatches_[1] ? swatches_[1]
                                                                                                      : swatches_[2];
    COLORREF color = swatch->GetColor();
    bool chosen = false;
    // A chooser that was set replaces the CKTColor dialog. Either one starts from the swatch's
    // colour, and a refusal leaves the swatch alone.
    if (choose_) {
        chosen = choose_(color);
    } else {
        CKTColor dialog(color, 0, this);
        chosen = dialog.exec() == QDialog::Accepted;
        if (chosen) color = dialog.GetColor();
    }
    if (!chosen) return;
    swatch->SetColor(color);
    swatch->update();
}

// A fresh ChatColors supplies the defaults. Only the controls change, so Cancel still keeps the
// colours in use.
void CKTColorsDlg::OnDefault() {
    const ChatColors defaults;
    swatches_[0]->SetColor(defaults.othersPrivate);
    swatches_[1]->SetColor(defaults.ownPrivate);
    swatches_[2]->SetColor(defaults.url);
    for (int i = 0; i < 4; ++i) bits_[i]->setChecked(defaults.urlStyle & (1 << i));
    for (wgButton* swatch : swatches_) swatch->update();
}

// Bold and Strikeout ticked give 1 | 8 = 9. All the fields are written before ApplyStyles, so the
// history is restyled from the complete new set.
void CKTColorsDlg::accept() {
    ChatColors& colors = GetChatColors();
    colors.othersPrivate = swatches_[0]->GetColor();
    colors.ownPrivate = swatches_[1]->GetColor();
    colors.url = swatches_[2]->GetColor();
    int style = 0;
    for (int i = 0; i < 4; ++i) style |= bits_[i]->isChecked() ? (1 << i) : 0;
    colors.urlStyle = style;
    if (history_) history_->ApplyStyles();
    done(IDOK);
}

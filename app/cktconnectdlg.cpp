/*
 * Builds the Connect, Proxy and Join dialogs and moves their values between the controls, the
 * public fields and, for Connect, the link and the client. UpdateData(false) shows the fields and
 * UpdateData(true) reads them back with range checks, so a refused number keeps the dialog open.
 * LoadFrom fills Connect before it opens, and StoreTo passes the values on after IDOK. Proxy runs
 * inside Connect on copies, so its changes reach the client only through StoreTo.
 */
#include "app/cktconnectdlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/base/connectlink.h"
#include "app/base/intfield.h"
#include "foundation/apphooks.h"
#include "app/base/wiretext.h"
#include "protocol/client/pclient.h"

namespace {

// The label takes column 0 and the edit column 1, both owned by the parent; callers number the
// rows themselves.
QLineEdit* AddEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent) {
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto* edit = new QLineEdit(parent);
    grid->addWidget(edit, row, 1);
    return edit;
}

QPushButton* AddButton(QHBoxLayout* row, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // Without this a focused button would take over the default role; Enter thus stays with the
    // one button that each dialog makes its default.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

}  // namespace

// ---- Proxy

CKTProxyDlg::CKTProxyDlg(QWidget* owner) : IdDialog(170, QStringLiteral("Proxy"), owner) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    host_ = AddEdit(grid, 0, QStringLiteral("Proxy server :"), this);
    port_ = AddEdit(grid, 1, QStringLiteral("Proxy port :"), this);
    MakeDigitsOnly(port_);
    use_ = new QCheckBox(QStringLiteral("&Use proxy"), this);
    layout->addWidget(use_);
    SetDlgItem(kHost, host_);
    SetDlgItem(kPort, port_);
    SetDlgItem(kUseProxy, use_);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* ok = AddButton(buttons, QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = AddButton(buttons, QStringLiteral("Cancel"), this);
    SetDlgItem(IDOK, ok);
    SetDlgItem(IDCANCEL, cancel);
    connect(ok, &QPushButton::clicked, this, &CKTProxyDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTProxyDlg::reject);
    connect(use_, &QCheckBox::clicked, this, &CKTProxyDlg::OnUseProxy);
}

// Reading stops at a refused port: proxyHost is then already new while useProxy is still old, so
// callers must not use the values after false. The port must lie in 1 to 60000 whether or not the
// proxy is in use.
bool CKTProxyDlg::UpdateData(bool save) {
    if (!save) {
        host_->setText(proxyHost);
        ShowIntField(port_, proxyPort);
        use_->setChecked(useProxy);
        return true;
    }
    proxyHost = host_->text();
    if (!ReadIntField(port_, proxyPort, 1, 60000)) return false;
    useProxy = use_->isChecked();
    return true;
}

// Opening leaves both fields enabled whatever the box says; only a click
// aligns them.
void CKTProxyDlg::OnInitDialog() { UpdateData(false); }

void CKTProxyDlg::OnUseProxy() {
    // A refused port leaves useProxy and the enabled state of both fields as they were.
    if (!UpdateData(true)) return;
    host_->setEnabled(useProxy);
    port_->setEnabled(useProxy);
}

void CKTProxyDlg::accept() {
    if (UpdateData(true)) EndDialog(IDOK);
}

// ---- Connect

CKTConnectDlg::CKTConnectDlg(QWidget* owner) : IdDialog(103, QStringLiteral("Connect"), owner) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    server_ = AddEdit(grid, 0, QStringLiteral("Server :"), this);
    port_ = AddEdit(grid, 1, QStringLiteral("Port :"), this);
    MakeDigitsOnly(port_);
    login_ = AddEdit(grid, 2, QStringLiteral("Login :"), this);
    realName_ = AddEdit(grid, 3, QStringLiteral("Real Name :"), this);
    email_ = AddEdit(grid, 4, QStringLiteral("Email :"), this);

    auto* receive = new QGroupBox(QStringLiteral("I would like to receive"), this);
    auto* receiveLayout = new QVBoxLayout(receive);
    text_ = new QCheckBox(QStringLiteral("&Text"), receive);
    graphics_ = new QCheckBox(QStringLiteral("&Graphics"), receive);
    cursor_ = new QCheckBox(QStringLiteral("C&ursor movements"), receive);
    for (QCheckBox* box : {text_, graphics_, cursor_}) receiveLayout->addWidget(box);
    layout->addWidget(receive);

    auto* access = new QGroupBox(QStringLiteral("Access mode"), this);
    auto* accessLayout = new QVBoxLayout(access);
    // Radio buttons with the same parent exclude each other, so both must stay children of this
    // group box.
    readWrite_ = new QRadioButton(QStringLiteral("Read and &write"), access);
    readOnly_ = new QRadioButton(QStringLiteral("&Read only"), access);
    accessLayout->addWidget(readWrite_);
    accessLayout->addWidget(readOnly_);
    layout->addWidget(access);

    auto* wait = new QGroupBox(QStringLiteral("Connect timeout "), this);
    auto* waitLayout = new QHBoxLayout(wait);
    timeout_ = new QLineEdit(wait);
    MakeDigitsOnly(timeout_);
    waitLayout->addWidget(timeout_);
    waitLayout->addWidget(new QLabel(QStringLiteral("sec."), wait));
    layout->addWidget(wait);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* proxy = AddButton(buttons, QStringLiteral("&Proxy..."), this);
    ok_ = AddButton(buttons, QStringLiteral("&Connect"), this);
    ok_->setDefault(true);
    auto* cancel = AddButton(buttons, QStringLiteral("Cancel"), this);

    SetDlgItem(kServer, server_);
    SetDlgItem(kPort, port_);
    SetDlgItem(kLogin, login_);
    SetDlgItem(kRealName, realName_);
    SetDlgItem(kEmail, email_);
    SetDlgItem(kReceiveText, text_);
    SetDlgItem(kReceiveGraphics, graphics_);
    SetDlgItem(kReceiveCursor, cursor_);
    SetDlgItem(kReadWrite, readWrite_);
    SetDlgItem(kReadOnly, readOnly_);
    SetDlgItem(kTimeout, timeout_);
    SetDlgItem(kProxyButton, proxy);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel);
    connect(proxy, &QPushButton::clicked, this, &CKTConnectDlg::OnProxy);
    connect(ok_, &QPushButton::clicked, this, &CKTConnectDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTConnectDlg::reject);
}

// Each value read replaces its field at once. A refused port leaves everything after it unread;
// the time-out comes last, when the others are already stored.
bool CKTConnectDlg::UpdateData(bool save) {
    if (!save) {
        server_->setText(server);
        ShowIntField(port_, port);
        login_->setText(login);
        realName_->setText(realName);
        email_->setText(email);
        text_->setChecked(receiveText);
        graphics_->setChecked(receiveGraphics);
        cursor_->setChecked(receiveCursor);
        readWrite_->setChecked(accessMode == 0);
        readOnly_->setChecked(accessMode == 1);
        ShowIntField(timeout_, timeout);
        return true;
    }
    server = server_->text();
    if (!ReadIntField(port_, port, 1, 60000)) return false;
    login = login_->text();
    realName = realName_->text();
    email = email_->text();
    receiveText = text_->isChecked();
    receiveGraphics = graphics_->isChecked();
    receiveCursor = cursor_->isChecked();
    // Neither button ticked gives -1, which StoreTo treats as read and write.
    accessMode = readOnly_->isChecked() ? 1 : readWrite_->isChecked() ? 0 : -1;
    // Counted in seconds; the upper limit of 30000 becomes 30000000 in StoreTo, which still fits
    // an int.
    return ReadIntField(timeout_, timeout, 1, 30000);
}

void CKTConnectDlg::OnInitDialog() {
    // Trimmed before showing, so a server of blanks shows as empty and Connect starts disabled.
    server = server.trimmed();
    login = login.trimmed();
    UpdateData(false);
    ok_->setEnabled(!server.isEmpty() && !login.isEmpty());
    // Connected after the first fill, so showing the values reads nothing.
    connect(server_, &QLineEdit::textChanged, this, &CKTConnectDlg::OnTextChanged, Qt::UniqueConnection);
    // The unique connection keeps a second opening from adding the handler twice.
    connect(login_, &QLineEdit::textChanged, this, &CKTConnectDlg::OnTextChanged, Qt::UniqueConnection);
}

// Looks at the two texts only: a half-typed port must not raise the range
// message at every key stroke in another field.
void CKTConnectDlg::OnTextChanged() {
    // The same trimming as in accept, so the button's state agrees with what accept will store.
    ok_->setEnabled(!server_->text().trimmed().isEmpty() && !login_->text().trimmed().isEmpty());
}

// The Proxy dialog edits copies: after any result but IDOK they are dropped and the own proxy
// values stay.
void CKTConnectDlg::OnProxy() {
    CKTProxyDlg proxy(this);
    proxy.useProxy = useProxy;
    proxy.proxyHost = proxyHost;
    proxy.proxyPort = proxyPort;
    if (RunProxyDialog(proxy) != IDOK) return;
    useProxy = proxy.useProxy;
    proxyHost = proxy.proxyHost;
    proxyPort = proxy.proxyPort;
}

// The first read checks the numbers. The trimmed server and login are then shown and read back, so
// fields and controls agree at IDOK: " host " ends as "host" in both. Filling the controls fires
// OnTextChanged, which touches only the button.
void CKTConnectDlg::accept() {
    if (!UpdateData(true)) return;
    server = server.trimmed();
    login = login.trimmed();
    UpdateData(false);
    if (UpdateData(true)) EndDialog(IDOK);
}

void CKTConnectDlg::LoadFrom(const ConnectLink& link, const pClient& client) {
    server = FromWire(link.serverHost);
    port = link.serverPort;
    // The link counts in milliseconds and only whole seconds remain: 15500 shows as 15, and
    // anything from 0 to 999 shows as 0, which UpdateData refuses until a number from 1 up is
    // entered.
    timeout = link.timeout / 1000;
    login = FromWire(client.GetNick());
    realName = FromWire(client.GetRealName());
    email = FromWire(client.GetEmail());
    receiveText = client.GetReceiveText();
    receiveGraphics = client.GetReceiveGraphics();
    receiveCursor = client.GetReceiveCursor();
    accessMode = client.IsReadOnly() ? 1 : 0;
    const pServerAttr proxy = client.GetProxy();
    proxyHost = FromWire(proxy.GetHost());
    proxyPort = proxy.GetPort();
    useProxy = client.GetUseProxy();
}

// To be called after IDOK, when the numbers have passed their checks. The client receives the user
// and proxy texts from the link's fields, so both hold the same bytes; what to receive and the
// access mode go to the client alone.
void CKTConnectDlg::StoreTo(ConnectLink& link, pClient& client) const {
    link.serverHost = ToWire(server);
    link.serverPort = port;
    link.timeout = timeout * 1000;
    link.user = ToWire(login);
    link.realName = ToWire(realName);
    link.email = ToWire(email);
    link.useProxy = useProxy ? 1 : 0;
    link.proxyHost = ToWire(proxyHost);
    link.proxyPort = proxyPort;
    client.SetNick(link.user);
    client.SetRealName(link.realName);
    client.SetEmail(link.email);
    client.SetReceiveText(receiveText);
    client.SetReceiveGraphics(receiveGraphics);
    client.SetReceiveCursor(receiveCursor);
    client.SetReadOnlyMode(accessMode == 1);
    client.SetProxy(pServerAttr(link.proxyHost, proxyPort));
    client.SetUseProxy(useProxy);
}

// ---- Join

CKTJoinDlg::CKTJoinDlg(QWidget* owner) : IdDialog(126, QStringLiteral("Join"), owner) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    name_ = AddEdit(grid, 0, QStringLiteral("Channel name :"), this);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto* list = AddButton(buttons, QStringLiteral("Channels &list..."), this);
    ok_ = AddButton(buttons, QStringLiteral("&Join"), this);
    ok_->setDefault(true);
    auto* cancel = AddButton(buttons, QStringLiteral("Cancel"), this);
    SetDlgItem(kName, name_);
    SetDlgItem(kListButton, list);
    SetDlgItem(IDOK, ok_);
    SetDlgItem(IDCANCEL, cancel);
    // The list button ends the dialog with its own id, which the opener can tell from IDOK; the
    // text typed so far is already in channelName.
    connect(list, &QPushButton::clicked, this, [this] { EndDialog(kListButton); });
    connect(ok_, &QPushButton::clicked, this, &CKTJoinDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CKTJoinDlg::reject);
    connect(name_, &QLineEdit::textChanged, this, &CKTJoinDlg::OnNameChanged);
}

void CKTJoinDlg::OnInitDialog() {
    name_->setText(channelName);
    // setText fires textChanged only when the text differs, so with an empty name this call is
    // what disables Join.
    OnNameChanged();
    if (!captionText.isEmpty()) setWindowTitle(captionText);
    if (!okText.isEmpty()) ok_->setText(okText);
}

void CKTJoinDlg::OnNameChanged() {
    channelName = name_->text();
    // Blanks alone do not enable Join, but blanks around a name stay in channelName.
    ok_->setEnabled(!channelName.trimmed().isEmpty());
}

void CKTJoinDlg::accept() {
    channelName = name_->text();
    EndDialog(IDOK);
}

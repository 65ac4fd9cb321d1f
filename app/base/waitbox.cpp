/*
 * Shows a waiting text and offers the user one way out, the Disconnect button, which breaks the
 * connection and then tells the client's sink that the wait is over. The program ends the wait
 * through Close, which uses done, because reject does nothing here and so Escape cannot dismiss
 * the box.
 */
#include "app/base/waitbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/apphooks.h"
#include "protocol/client/clienteventsink.h"
#include "protocol/client/pclient.h"

WaitBox::WaitBox(pClient* client, QWidget* owner) : IdDialog(531, QStringLiteral("Wait"), owner), client_(client) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    SetDlgItem(kIcon, icon);
    text_ = new QLabel(this);
    text_->setAlignment(Qt::AlignCenter);
    SetDlgItem(kText, text_);
    top->addWidget(icon);
    top->addWidget(text_, 1);
    layout->addLayout(top);
    auto* disconnect = new QPushButton(QStringLiteral("Disconnect"), this);
    SetDlgItem(kDisconnect, disconnect);
    connect(disconnect, &QPushButton::clicked, this, &WaitBox::OnDisconnect);
    layout->addWidget(disconnect, 0, Qt::AlignCenter);
}

// The field is copied only here, so a change to it afterwards does not reach the label.
void WaitBox::OnInitDialog() { text_->setText(text); }

void WaitBox::OnDisconnect() {
    // The local copy lets the steps after the disconnect work without reading a member of this
    // box.
    pClient* client = client_;
    if (!client) return;
    client->DisconnectWithError(0);
    // The sink may destroy this box: nothing of it is touched afterwards.
    if (ClientEventSink* sink = client->GetSink()) sink->OnBusyEnd();
}

void WaitBox::Close() {
    done(IDCANCEL);
    hide();
}

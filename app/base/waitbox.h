// The modeless box shown while the client waits for the server; its
// Disconnect button ends the connection.
#pragma once

#include <QString>

#include "app/base/iddialog.h"

class QLabel;
class pClient;

class WaitBox : public IdDialog {
    Q_OBJECT

public:
    enum : int { kText = 1507, kDisconnect = 1508, kIcon = 500 };

    // The client is not owned.
    explicit WaitBox(pClient* client, QWidget* owner = nullptr);

    QString text = QStringLiteral("Please wait ...");

    void Close();

protected:
    void OnInitDialog() override;
    // The box stays until the wait ends or the user disconnects.
    void reject() override {}
    void OnDisconnect();

private:
    pClient* client_;
    QLabel* text_;
};

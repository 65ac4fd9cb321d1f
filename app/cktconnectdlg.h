// The dialogs of connecting: Connect with its Proxy dialog, and Join (also
// the Delete command's question for a channel name). They hold and check
// values; the opener acts on them.
#pragma once

#include <QString>

#include "app/base/iddialog.h"

class ConnectLink;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class pClient;

class CKTProxyDlg : public IdDialog {
public:
    enum : int { kHost = 1038, kPort = 1040, kUseProxy = 1137 };

    explicit CKTProxyDlg(QWidget* owner = nullptr);

    // Read controls (with their checks) or show the values; false when a
    // field was refused.
    bool UpdateData(bool save);
    void OnUseProxy();

    QString proxyHost;
    int proxyPort = 0;
    bool useProxy = false;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    QLineEdit* host_;
    QLineEdit* port_;
    QCheckBox* use_;
};

class CKTConnectDlg : public IdDialog {
public:
    enum : int {
        kServer = 1038,
        kPort = 1040,
        kLogin = 1035,
        kRealName = 1036,
        kEmail = 1037,
        kReceiveText = 1053,
        kReceiveGraphics = 1054,
        kReceiveCursor = 1055,
        kReadWrite = 1085,
        kReadOnly = 1086,
        kTimeout = 1073,
        kProxyButton = 1138,
    };

    explicit CKTConnectDlg(QWidget* owner = nullptr);

    bool UpdateData(bool save);
    void OnTextChanged();
    void OnProxy();

    // From the connection link (time-out shown in seconds) and the
    // client's own user and proxy.
    void LoadFrom(const ConnectLink& link, const pClient& client);
    // Every value back into the link and the client.
    void StoreTo(ConnectLink& link, pClient& client) const;

    QString server;
    int port = 0;
    QString login;
    QString realName;
    QString email;
    bool receiveText = false;
    bool receiveGraphics = false;
    bool receiveCursor = false;
    int accessMode = 0;
    int timeout = 0;
    bool useProxy = false;
    QString proxyHost;
    int proxyPort = 0;

protected:
    void OnInitDialog() override;
    void accept() override;
    // The Proxy dialog, modal; its result.
    virtual int RunProxyDialog(CKTProxyDlg& dialog) { return dialog.DoModal(); }

private:
    QLineEdit* server_;
    QLineEdit* port_;
    QLineEdit* login_;
    QLineEdit* realName_;
    QLineEdit* email_;
    QCheckBox* text_;
    QCheckBox* graphics_;
    QCheckBox* cursor_;
    QRadioButton* readWrite_;
    QRadioButton* readOnly_;
    QLineEdit* timeout_;
    QPushButton* ok_;
};

class CKTJoinDlg : public IdDialog {
public:
    enum : int { kName = 1056, kListButton = 1118 };

    explicit CKTJoinDlg(QWidget* owner = nullptr);

    void OnNameChanged();

    // Returned as typed.
    QString channelName;
    // Empty: the dialog's own.
    QString captionText;
    QString okText;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    QLineEdit* name_;
    QPushButton* ok_;
};

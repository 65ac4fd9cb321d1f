// The channel dialogs: the list of the server's channels (join or delete
// mode) and Create, which is also the read-only Properties view of one
// channel.
#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "app/base/iddialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class pChannel;
class pClient;

class CKTCreateDlg : public IdDialog {
public:
    enum : int {
        kName = 1056,
        kWidth = 1044,
        kHeight = 1045,
        kText = 1046,
        kGraphics = 1047,
        kCursor = 1048,
        kReadWrite = 1083,
        kReadOnly = 1084,
        kExportIrc = 1097,
        kSaveStatus = 1095,
        kPresentation = 1096,
        kModeration = 1135,
        kIdleOn = 1069,
        kIdle = 1049,
        kAccessOn = 1042,
        kAccess = 1043,
        kAdminOn = 1050,
        kAdmin = 1052,
        kUrlOn = 1127,
        kUrl = 1128,
        kDescriptionOn = 1129,
        kDescription = 1130,
    };

    explicit CKTCreateDlg(QWidget* owner = nullptr);

    // The Create command's values: the board's displayed frame size and the
    // own user's flags.
    void FillForCreate(const pClient& client, QSize frameSize);
    // A channel's description, not editable, captioned "Properties".
    void FillForProperties(const pChannel& channel);

    bool UpdateData(bool save);
    void OnNameChanged();
    // Idle time, Access, Admin, URL and Description boxes.
    void OnEditBox(int boxId);
    void OnGraphics();
    void OnExportIrc();
    void OnModeration();

    // The channel after OK, with every value in the order the client takes
    // them; what pClient::CreateChannel returns.
    int CreateChannel(pClient& client) const;

    QString captionText;
    bool editable = true;
    QString channelName;
    int width = 0;
    int height = 0;
    bool text = false;
    bool graphics = false;
    bool cursor = false;
    int accessMode = -1;
    bool exportIrc = false;
    bool saveStatus = false;
    bool presentation = false;
    bool moderation = false;
    bool idleOn = false;
    // Minutes while the dialog is open; seconds after OK.
    int idleTime = 0;
    bool accessOn = false;
    QString accessPassword;
    bool adminOn = false;
    QString adminPassword;
    bool urlOn = false;
    QString url;
    bool descriptionOn = false;
    QString description;
    QSize savedSize;
    bool savedCursor = true;
    bool savedReadWrite = true;

protected:
    void OnInitDialog() override;
    void accept() override;

private:
    QCheckBox* AddBox(int id, const QString& label, QWidget* parent);
    QLineEdit* EditOf(int boxId) const;
    QCheckBox* Box(int id) const;

    QLineEdit* name_;
    QLineEdit* width_;
    QLineEdit* height_;
    QRadioButton* readWrite_;
    QRadioButton* readOnly_;
    QLineEdit* idle_;
    QLineEdit* access_;
    QLineEdit* admin_;
    QLineEdit* url_;
    QPlainTextEdit* description_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

class CKTChannelsDlg : public IdDialog {
public:
    enum : int { kList = 1041, kProperties = 1131 };

    // Kind 0 lists channels exported to IRC, 1 those that are not, any
    // other value all.
    CKTChannelsDlg(pClient* client, bool deleteMode, int listKind, QWidget* owner = nullptr);

    // Letters before digits before other characters (the end of a name
    // counts as another character), letter case ignored; then by code.
    static int CompareNames(const std::string& a, const std::string& b);
    // "[640x480,IRC,Password]"; empty when nothing applies.
    static std::string AttributeText(const pChannel& channel);

    void FillList();
    void OnSelectionChanged();
    void OnProperties();

    QListWidget* GetList() const { return list_; }
    // Pixel stops of the three columns, cumulative.
    const std::vector<int>& GetTabStops() const { return stops_; }
    bool SelectedHasPassword() const { return hasPassword_; }

    // Joins through the document; the client's own join when unset.
    std::function<bool(const std::string& name, const std::string& password)> joinChannel;

protected:
    void OnInitDialog() override;
    void accept() override;
    // The password question; IDOK or IDCANCEL.
    virtual int AskPassword(const QString& label, const QString& prompt, bool showField, QString& password);
    virtual int RunProperties(CKTCreateDlg& dialog) { return dialog.DoModal(); }

private:
    QString SelectedName() const;

    pClient* client_;
    bool deleteMode_;
    int listKind_;
    bool hasPassword_ = false;
    std::vector<int> stops_;
    QListWidget* list_;
    QPushButton* properties_;
    QPushButton* ok_;
};

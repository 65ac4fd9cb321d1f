// "Choose font": the text tool's face, size in points, bold and italic,
// with a live sample. OK writes them into the drawing state.
#pragma once

#include <QString>

#include "app/base/iddialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class gConfig;
class wgAttribute;

class CKTFontDlg : public IdDialog {
public:
    enum {
        IDD = 111,
        IDC_FACE_LIST = 1064,
        IDC_SIZE_BOX = 1065,
        IDC_BOLD = 1066,
        IDC_ITALIC = 1067,
        IDC_PREVIEW = 1059,
        kSizeNotNumberText = 10027,
    };

    // Null: the program's drawing state. DoModal fills the controls.
    explicit CKTFontDlg(QWidget* owner = nullptr, gConfig* config = nullptr);

    void OnFaceSelected();
    void OnSizeSelected();
    void OnSizeTextChanged();
    void OnBoldItalic();
    void accept() override;

    // The fields exchanged with the controls.
    bool GetBold() const { return bold_; }
    bool GetItalic() const { return italic_; }
    const QString& GetFaceText() const { return face_; }
    const QString& GetSizeText() const { return sizeText_; }

    QListWidget* GetFaceList() const { return faces_; }
    // The size box is an edit field above an always-open list.
    QLineEdit* GetSizeEdit() const { return sizeEdit_; }
    QListWidget* GetSizeList() const { return sizeList_; }
    QCheckBox* GetBoldBox() const { return boldBox_; }
    QCheckBox* GetItalicBox() const { return italicBox_; }
    wgAttribute* GetPreview() const { return preview_; }
    QPushButton* GetOkButton() const { return ok_; }

protected:
    void OnInitDialog() override;

private:
    // The size text as a whole number; false when it is none.
    bool ReadSize(int& points) const;

    gConfig& config_;
    QListWidget* faces_;
    QLineEdit* sizeEdit_;
    QListWidget* sizeList_;
    QCheckBox* boldBox_;
    QCheckBox* italicBox_;
    wgAttribute* preview_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool bold_ = false;
    bool italic_ = false;
    QString face_;
    QString sizeText_;
};

// "Capture video": a live preview from the first camera, the driver's
// settings dialogs, freezing and resuming the preview, and one grabbed
// frame handed back as a picture.
#pragma once

#include <memory>

#include <QDialog>

#include "gr/image/gimage.h"
#include "platform/video/videosource.h"

class QPushButton;

class CKTCaptureDlg : public QDialog {
public:
    enum {
        IDD = 118,
        IDC_STOP = 1123,
        IDC_VIDEO_DISPLAY = 1124,
        IDC_VIDEO_FORMAT = 1125,
        IDC_VIDEO_SOURCE = 1126,
        kCaptureWindowId = 25,
    };

    // Without a source the system's cameras are used.
    explicit CKTCaptureDlg(QWidget* parent = nullptr, std::unique_ptr<plat::VideoSource> source = nullptr);
    ~CKTCaptureDlg() override;

    // Connects first: with no camera the notice is shown and the dialog
    // ends at once with IDCANCEL, never shown.
    int exec() override;

    // The dialog's initialisation; false when it has ended already.
    bool OnInitDialog();
    void OnStop();
    void OnCapture();
    void OnCancel();
    void OnVideoDisplay();
    void OnVideoFormat();
    void OnVideoSource();

    void accept() override { OnCapture(); }
    void reject() override { OnCancel(); }

    // The grabbed frame, after the dialog ended with IDOK; empty when the
    // grab failed.
    gImage& GetPicture() { return picture_; }

    // The button of a control id (1, 2, 1123-1126); null for others.
    QPushButton* GetButton(int id) const;
    // The preview window; null while there is none.
    QWidget* GetCaptureWindow() const { return captureWindow_; }
    bool IsPreviewOn() const { return preview_ != 0; }

private:
    void MakeLayout();
    void DestroyCaptureWindow();

    gImage picture_;
    QWidget* captureWindow_ = nullptr;
    int preview_ = 0;
    bool hasDisplayDialog_ = false;
    bool hasFormatDialog_ = false;
    bool hasSourceDialog_ = false;

    std::unique_ptr<plat::VideoSource> source_;
    QPushButton* stop_;
    QPushButton* capture_;
    QPushButton* cancel_;
    QPushButton* display_;
    QPushButton* format_;
    QPushButton* sourceButton_;
};

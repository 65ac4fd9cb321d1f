// Cameras through Qt Multimedia. Built as a module of its own, which the
// video layer loads when the capture dialog first asks for a camera: a
// program linked to Qt Multimedia pays for loading it on every start.
#include <QCamera>
#include <QCameraDevice>
#include <QInputDialog>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

#include "platform/video/videosource.h"

namespace {

using plat::VideoCapabilities;
using plat::VideoSource;

// A format of 640 by 480 at 30 reads "640 x 480, 30 frames/s"; FormatDialog uses the text to find
// the chosen entry again.
QString Describe(const QCameraFormat& format) {
    const QSize r = format.resolution();
    return QStringLiteral("%1 x %2, %3 frames/s").arg(r.width()).arg(r.height()).arg(format.maxFrameRate());
}

// Cameras through Qt Multimedia. There is no display dialog and no
// preview rate: frames come as the camera gives them.
class CameraSource : public VideoSource {
public:
    ~CameraSource() override { Disconnect(); }

    // The previous camera is let go before the index is checked, so a false leaves nothing
    // connected.
    bool Connect(int index) override {
        Disconnect();
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (index < 0 || index >= devices.size()) return false;
        device_ = devices[index];
        camera_ = std::make_unique<QCamera>(device_);
        sink_ = std::make_unique<QVideoSink>();
        session_ = std::make_unique<QMediaCaptureSession>();
        session_->setCamera(camera_.get());
        session_->setVideoSink(sink_.get());
        // The sink's own thread context: frames arrive on the UI thread.
        QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(), [this](const QVideoFrame& frame) {
            // Frames keep coming while the preview is off; dropping them here leaves frame_ at the
            // last one taken.
            if (!preview_) return;
            QImage image = frame.toImage();
            if (image.isNull()) return;
            // One pixel layout for the callers, whatever the camera delivers; stored before
            // FrameChanged, so a callback that asks GetFrame sees the new picture.
            frame_ = image.convertToFormat(QImage::Format_RGB32);
            FrameChanged();
        });
        camera_->start();
        if (camera_->error() != QCamera::NoError) {
            Disconnect();
            return false;
        }
        return true;
    }

    // The session goes first because it refers to the camera and the sink without owning them. A
    // null camera_ marks the disconnected state, so a repeated call does nothing; device_ and
    // frame_ keep their last values.
    void Disconnect() override {
        if (camera_) camera_->stop();
        session_.reset();
        sink_.reset();
        camera_.reset();
    }

    VideoCapabilities GetCapabilities() const override {
        VideoCapabilities caps;
        caps.hasFormatDialog = camera_ && device_.videoFormats().size() > 1;
        caps.hasSourceDialog = camera_ && QMediaDevices::videoInputs().size() > 1;
        return caps;
    }

    void SetPreview(bool on) override { preview_ = on; }
    void SetPreviewRate(int) override {}
    QImage GetFrame() const override { return frame_; }
    // The frame taken last decides; before the first, the camera's format answers, and without a
    // camera the size is invalid, -1 by -1.
    QSize GetVideoSize() const override {
        if (!frame_.isNull()) return frame_.size();
        return camera_ ? camera_->cameraFormat().resolution() : QSize();
    }

    bool DisplayDialog(QWidget*) override { return false; }

    bool FormatDialog(QWidget* parent) override {
        if (!camera_) return false;
        const QList<QCameraFormat> formats = device_.videoFormats();
        QStringList items;
        int current = 0;
        for (int i = 0; i < formats.size(); ++i) {
            items << Describe(formats[i]);
            if (formats[i] == camera_->cameraFormat()) current = i;
        }
        bool ok = false;
        const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Video format"),
                                                     QStringLiteral("Format:"), items, current, false, &ok);
        // The dialog returns text, so the entry is looked up again; a cancel or the format already
        // in use counts as no change.
        const int index = items.indexOf(chosen);
        if (!ok || index < 0 || index == current) return false;
        camera_->setCameraFormat(formats[index]);
        return true;
    }

    bool SourceDialog(QWidget* parent) override {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        QStringList items;
        int current = 0;
        for (int i = 0; i < devices.size(); ++i) {
            items << devices[i].description();
            if (devices[i] == device_) current = i;
        }
        bool ok = false;
        const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Video source"),
                                                     QStringLiteral("Camera:"), items, current, false, &ok);
        const int index = items.indexOf(chosen);
        if (!ok || index < 0 || index == current) return false;
        // Connect drops the running camera before it tries the new one, so false here can also
        // mean that nothing is connected any more.
        return Connect(index);
    }

private:
    QCameraDevice device_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaCaptureSession> session_;
    QImage frame_;
    // Off until SetPreview, and untouched by Connect and Disconnect, so a change of camera keeps
    // the preview as it was.
    bool preview_ = false;
};

}  // namespace

// C linkage keeps the name unmangled for the lookup by string; the caller owns the object.
extern "C" __attribute__((visibility("default"))) plat::VideoSource* KtCreateCameraSource() { return new CameraSource(); }

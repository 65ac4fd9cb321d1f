// A video camera for the capture dialog, in the shape of the capture driver
// the dialog was written against: connect, capabilities, preview on and
// off, the driver's own settings dialogs, the current frame.
#pragma once

#include <functional>
#include <memory>

#include <QImage>
#include <QSize>

class QWidget;

namespace plat {

// Which of the driver's settings dialogs exist.
struct VideoCapabilities {
    bool hasDisplayDialog = false;
    bool hasFormatDialog = false;
    bool hasSourceDialog = false;
};

class VideoSource {
public:
    VideoSource() = default;
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;
    virtual ~VideoSource() = default;

    // Connects to driver `index` (0: the first); false when there is none.
    virtual bool Connect(int index) = 0;
    virtual void Disconnect() = 0;
    virtual VideoCapabilities GetCapabilities() const = 0;

    // With the preview off the current frame stays as it was: frozen.
    virtual void SetPreview(bool on) = 0;
    virtual void SetPreviewRate(int milliseconds) = 0;
    // The frame shown now; null before the first.
    virtual QImage GetFrame() const = 0;
    // The size of the video picture.
    virtual QSize GetVideoSize() const = 0;

    // The driver's dialogs; true when they changed the video.
    virtual bool DisplayDialog(QWidget* parent) = 0;
    virtual bool FormatDialog(QWidget* parent) = 0;
    virtual bool SourceDialog(QWidget* parent) = 0;

    // Called on the user-interface thread for every frame taken into the
    // preview.
    void SetFrameCallback(std::function<void()> callback) { frameCallback_ = std::move(callback); }

protected:
    void FrameChanged() const {
        if (frameCallback_) frameCallback_();
    }

private:
    std::function<void()> frameCallback_;
};

// The system's cameras; without camera support built in, a source that
// never connects.
std::unique_ptr<VideoSource> CreateVideoSource();

}  // namespace plat

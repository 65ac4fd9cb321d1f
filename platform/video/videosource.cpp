/*
 * Makes the video source for a caller: one from the camera module when the build names such a
 * module and its factory is found, otherwise an inert one that refuses to connect and returns
 * empty results.
 */
#include "platform/video/videosource.h"

#include "platform/loadmodule.h"

namespace plat {

namespace {

// No camera support, or no driver to connect to.
class NoVideoSource : public VideoSource {
public:
    bool Connect(int) override { return false; }
    void Disconnect() override {}
    VideoCapabilities GetCapabilities() const override { return {}; }
    void SetPreview(bool) override {}
    void SetPreviewRate(int) override {}
    QImage GetFrame() const override { return {}; }
    QSize GetVideoSize() const override { return {}; }
    bool DisplayDialog(QWidget*) override { return false; }
    bool FormatDialog(QWidget*) override { return false; }
    bool SourceDialog(QWidget*) override { return false; }
};

#ifdef KT_CAMERA_MODULE
using CreateCamera = VideoSource* (*)();

CreateCamera CameraFactory() {
    // Looked up on the first call only; a null is kept as well, so a failed load is not tried
    // again.
    static const auto factory =
        reinterpret_cast<CreateCamera>(LoadModuleSymbol(KT_CAMERA_MODULE, "KtCreateCameraSource", "camera support"));
    return factory;
}
#endif

}  // namespace

std::unique_ptr<VideoSource> CreateVideoSource() {
#ifdef KT_CAMERA_MODULE
    if (const CreateCamera create = CameraFactory()) return std::unique_ptr<VideoSource>(create());
#endif
    return std::make_unique<NoVideoSource>();
}

}  // namespace plat

/*
 * Picks the start-up parts for the program and supplies a small fallback set. When KT_HAS_DOC is
 * defined, the factory at the end hands over to the full document's parts. Otherwise FrameParts
 * pairs a frame without panes with a document that holds just a client and a picture, and forwards
 * the application's calls to one or the other. Create must run before those calls.
 */
#include "app/mainfrmparts.h"

#include "app/ktapp.h"
#include "app/ktcframedocument.h"
#include "app/mainfrm.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pclient.h"

namespace {

// The document the frame asks until the full one is in: the client and a
// whiteboard picture of one frame.
class PlainDocument : public KTCFrameDocument {
public:
    PlainDocument() : client_(std::make_unique<pClient>(nullptr)), picture_(std::make_unique<gPicture>()) {}
    pClient* GetClient() const override { return client_.get(); }
    gPicture* GetPicture() const override { return picture_.get(); }
    int GetCurrentFrame() const override { return picture_->GetCurrentFrame(); }

private:
    std::unique_ptr<pClient> client_;
    std::unique_ptr<gPicture> picture_;
};

class FrameParts : public CKTAppParts {
public:
    ~FrameParts() override {
        // The panes go with the frame, before the document.
        frame_.reset();
        doc_.reset();
    }
    bool Create(CKTApp& app) override {
        doc_ = std::make_unique<PlainDocument>();
        // The frame keeps to the document by reference, so the document is made first and
        // destroyed last. Default panes leave the slots empty.
        frame_ = std::make_unique<CMainFrame>(&app, *doc_, KTCFramePanes{});
        return true;
    }
    QMainWindow* GetMainFrame() const override { return frame_.get(); }
    pClient* GetClient() const override { return doc_->GetClient(); }
    void AfterCreate() override { frame_->AfterCreate(); }
    void Connect(bool showDialog) override { frame_->Connect(showDialog); }
    bool CanDraw() const override { return doc_->CanDraw(); }
    void OnImport() override { doc_->OnImport(); }
    void MailTo(const std::string& address) override { frame_->MailTo(address); }
    void OpenUrl(const std::string& address) override { frame_->OpenUrl(address); }

private:
    // Held by the interface type, so calls PlainDocument does not override, such as CanDraw, get
    // the interface's defaults.
    std::unique_ptr<KTCFrameDocument> doc_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace

std::unique_ptr<CKTAppParts> CreateMainFrameAppParts() {
#ifdef KT_HAS_DOC
    return CreateDocumentFrameParts();
#else
    return std::make_unique<FrameParts>();
#endif
}

/*
 * Creates the document, its window and its view for start-up, then passes the application's calls
 * on to the document. Create has to run before the calls that reach the document, because it sets
 * the pointers they use.
 */
#include "app/ktdocparts.h"

#include <QCloseEvent>
#include <QMainWindow>

#include "app/ktapp.h"
#include "app/ktdoc.h"
#include "app/ktview.h"
#include "protocol/client/pclient.h"

namespace {

class DocumentFrame : public QMainWindow {
public:
    DocumentFrame(CKTApp& app, CKTDoc& doc) : app_(app), doc_(doc) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Ignoring the event keeps the window open, and settings are saved only once the close is
        // certain.
        if (!doc_.SaveModified()) {
            event->ignore();
            return;
        }
        app_.SaveSettings();
        QMainWindow::closeEvent(event);
    }

private:
    CKTApp& app_;
    CKTDoc& doc_;
};

class DocumentParts : public CKTAppParts {
public:
    ~DocumentParts() override {
        // The view goes with the frame, before the document.
        frame_.reset();
        // The view's destructor calls RemoveView on the document, which must still exist then.
        doc_.reset();
    }

    bool Create(CKTApp& app) override {
        app_ = &app;
        doc_ = std::make_unique<CKTDoc>();
        frame_ = std::make_unique<DocumentFrame>(app, *doc_);
        frame_->setWindowTitle(QStringLiteral("Kestrova"));
        frame_->resize(800, 600);
        frame_->setCentralWidget(new CKTView(doc_.get()));
        // The dialogs need the frame and the frame needs the document, so the document starts
        // without dialogs and gets them here, before OnNewDocument.
        doc_->SetDialogs(CreateDocDialogs(frame_.get()));
        return doc_->OnNewDocument();
    }
    void Connect(bool showDialog) override {
        // With a dialog requested, no connection is made from the stored link.
        if (showDialog) return;
        const ConnectLink& link = app_->GetLink();
        doc_->GetClient()->Connect(pServerAttr(link.serverHost, link.serverPort, link.timeout),
                                   link.serverPassword.c_str(), link.channel.c_str(), link.channelPassword.c_str());
    }
    QMainWindow* GetMainFrame() const override { return frame_.get(); }
    pClient* GetClient() const override { return doc_->GetClient(); }
    bool PumpClient() override { return doc_->PumpClient() != 0; }
    bool CanDraw() const override { return doc_->CanDraw(); }
    void OnImport() override { doc_->OnImport(); }

private:
    CKTApp* app_ = nullptr;
    std::unique_ptr<CKTDoc> doc_;
    std::unique_ptr<QMainWindow> frame_;
};

}  // namespace

std::unique_ptr<CKTAppParts> CreateDocumentAppParts() { return std::make_unique<DocumentParts>(); }

/*
 * Supplies the parts an application falls back on when it is given none of its own: one protocol
 * client and one plain window. Create must run first, since Connect uses the application pointer
 * and the client it stores. PumpClient reaches the client through the virtual GetClient, so it
 * serves other implementations too.
 */
#include "app/ktappparts.h"

#include <QCloseEvent>
#include <QMainWindow>

#include "app/ktapp.h"

#include "foundation/sysutil.h"
#include "protocol/client/pclient.h"

// The null test covers a call before Create, which reads as no work done. A nonzero result from
// Pump becomes true.
bool CKTAppParts::PumpClient() {
    pClient* client = GetClient();
    return client && client->Pump() != 0;
}

void CKTAppParts::MailTo(const std::string& address) { ShellOpenFile("mailto:" + address); }

void CKTAppParts::OpenUrl(const std::string& address) { ShellOpenFile(address); }

namespace {

// Writes the settings when asked to close, as the main frame does.
class PlainFrame : public QMainWindow {
public:
    explicit PlainFrame(CKTApp& app) : app_(app) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // Saved before the base class handles the event, so the settings are written while the
        // window still exists.
        app_.SaveSettings();
        QMainWindow::closeEvent(event);
    }

private:
    CKTApp& app_;
};

class DefaultParts : public CKTAppParts {
public:
    bool Create(CKTApp& app) override {
        app_ = &app;
        client_ = std::make_unique<pClient>(nullptr);
        frame_ = std::make_unique<PlainFrame>(app);
        frame_->setWindowTitle(QStringLiteral("Kestrova"));
        frame_->resize(800, 600);
        return true;
    }
    // Without the Connect dialog only a complete link connects.
    void Connect(bool showDialog) override {
        // There is no dialog here to show, so a request for one leaves the client untouched.
        if (showDialog) return;
        const ConnectLink& link = app_->GetLink();
        client_->Connect(pServerAttr(link.serverHost, link.serverPort, link.timeout), link.serverPassword.c_str(),
                         link.channel.c_str(), link.channelPassword.c_str());
    }
    QMainWindow* GetMainFrame() const override { return frame_.get(); }
    pClient* GetClient() const override { return client_.get(); }

private:
    CKTApp* app_ = nullptr;
    std::unique_ptr<pClient> client_;
    std::unique_ptr<QMainWindow> frame_;
};

}  // namespace

std::unique_ptr<CKTAppParts> CreateDefaultAppParts() { return std::make_unique<DefaultParts>(); }

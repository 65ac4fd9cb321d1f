#include "platform/browser/webbrowser.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>

#ifdef KT_HAVE_WEBENGINE
#include <QCoreApplication>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/loadmodule.h"
#endif

namespace plat {

#ifdef KT_HAVE_WEBENGINE

namespace {

using CreateEngine = WebBrowser* (*)(QWidget*);

CreateEngine EngineFactory() {
    static const auto factory =
        reinterpret_cast<CreateEngine>(LoadModuleSymbol(KT_ENGINE_MODULE, "KtCreateEngineBrowser", "the web browser"));
    return factory;
}

// Holds the engine's view; the engine is loaded and its view made when the
// holder is first shown, since that is most of a start-up's time.
class EngineHost : public QWidget {
public:
    EngineHost(QWidget* parent, std::function<void()> onShown) : QWidget(parent), shown(std::move(onShown)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    std::function<void()> shown;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (shown) shown();
    }
};

// The engine draws its page through the window's own surface, so Qt makes
// the window again when the first page view joins it. A new window goes
// where the desktop puts new windows unless the program once placed it, so
// one the user had moved would jump: its place is taken as the program's.
void KeepWindowInPlace(QWidget* window) {
    if (!window || !window->isVisible()) return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    window->move(window->pos());
}

// The browser until its engine is needed; then the engine's, with its
// events passed on.
class DeferredBrowser : public WebBrowser {
public:
    explicit DeferredBrowser(QWidget* parent) : host_(new EngineHost(parent, [this] { Engine(); })) {}

    ~DeferredBrowser() override {
        engine_.reset();
        if (host_) host_->shown = nullptr;
    }

    QWidget* GetWidget() const override { return host_; }
    void Navigate(const std::string& address) override {
        if (WebBrowser* engine = Engine()) engine->Navigate(address);
    }
    // Before the engine exists there is no page, no history and no load:
    // what a fresh engine answers.
    std::string GetLocation() const override { return engine_ ? engine_->GetLocation() : std::string(); }
    void GoBack() override {
        if (engine_) engine_->GoBack();
    }
    void GoForward() override {
        if (engine_) engine_->GoForward();
    }
    void Refresh() override {
        if (engine_) engine_->Refresh();
    }
    void Stop() override {
        if (engine_) engine_->Stop();
    }
    bool IsBusy() const override { return engine_ && engine_->IsBusy(); }
    void Print() override {
        if (WebBrowser* engine = Engine()) engine->Print();
    }

private:
    WebBrowser* Engine() {
        if (engine_ || !host_) return engine_.get();
        const CreateEngine create = EngineFactory();
        if (!create) return nullptr;
        engine_.reset(create(host_));
        Events relay;
        relay.documentComplete = [this](const std::string& address) {
            if (events_.documentComplete) events_.documentComplete(address);
        };
        relay.statusText = [this](const std::string& text) {
            if (events_.statusText) events_.statusText(text);
        };
        relay.progress = [this](int progress, int maximum) {
            if (events_.progress) events_.progress(progress, maximum);
        };
        engine_->SetEvents(std::move(relay));
        KeepWindowInPlace(host_->window());
        host_->layout()->addWidget(engine_->GetWidget());
        if (host_->isVisible()) engine_->GetWidget()->show();
        return engine_.get();
    }

    QPointer<EngineHost> host_;
    std::unique_ptr<WebBrowser> engine_;
};

}  // namespace

bool HasWebBrowser() { return ::access(KT_ENGINE_MODULE, R_OK) == 0; }

std::string PrepareWebBrowser() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() != 0) return std::string();
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return "The web browser's sandbox cannot run as root; it is off.";
}

std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget* parent) {
    if (!HasWebBrowser()) return nullptr;
    return std::make_unique<DeferredBrowser>(parent);
}

#else

bool HasWebBrowser() { return false; }
std::string PrepareWebBrowser() { return std::string(); }
std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget*) { return nullptr; }

#endif

}  // namespace plat

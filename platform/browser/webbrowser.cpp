#include "platform/browser/webbrowser.h"

#include <unistd.h>

#include <cstdlib>
#include <functional>

#ifdef KT_HAVE_WEBENGINE
#include <QCoreApplication>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace plat {

#ifdef KT_HAVE_WEBENGINE

namespace {

// Holds the engine's view; the view is made when the holder is first
// shown, since starting the engine is most of a start-up's time.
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

class EngineBrowser : public WebBrowser {
public:
    explicit EngineBrowser(QWidget* parent) : host_(new EngineHost(parent, [this] { View(); })) {}

    // The view's signals call into this object, so the view goes first,
    // wherever its parent is.
    ~EngineBrowser() override {
        delete view_.data();
        if (host_) host_->shown = nullptr;
    }

    QWidget* GetWidget() const override { return host_; }
    void Navigate(const std::string& address) override {
        View()->load(QUrl::fromUserInput(QString::fromStdString(address)));
    }
    // Before the view exists it has no page, no history and no load: as a
    // fresh view would answer.
    std::string GetLocation() const override { return view_ ? view_->url().toString().toStdString() : std::string(); }
    void GoBack() override {
        if (view_) view_->back();
    }
    void GoForward() override {
        if (view_) view_->forward();
    }
    void Refresh() override {
        if (view_) view_->reload();
    }
    void Stop() override {
        if (view_) view_->stop();
    }
    bool IsBusy() const override { return busy_; }
    void Print() override {
        if (printer_) return;  // one print at a time; the engine prints asynchronously
        auto printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(printer.get(), host_);
        if (dialog.exec() != QDialog::Accepted) return;
        printer_ = std::move(printer);
        View()->print(printer_.get());
    }

private:
    QWebEngineView* View() {
        if (view_ || !host_) return view_;
        view_ = new QWebEngineView(host_);
        host_->layout()->addWidget(view_);
        if (host_->isVisible()) view_->show();
        QObject::connect(view_, &QWebEngineView::loadStarted, view_, [this] {
            busy_ = true;
            if (events_.progress) events_.progress(0, 100);
        });
        QObject::connect(view_, &QWebEngineView::loadProgress, view_, [this](int percent) {
            if (events_.progress) events_.progress(percent, 100);
        });
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this](bool) {
            busy_ = false;
            if (events_.progress) events_.progress(-1, 100);
            if (events_.documentComplete) events_.documentComplete(GetLocation());
        });
        // The engine's nearest to a status text: the address under the mouse.
        QObject::connect(view_->page(), &QWebEnginePage::linkHovered, view_, [this](const QString& link) {
            if (events_.statusText) events_.statusText(link.toStdString());
        });
        QObject::connect(view_, &QWebEngineView::printFinished, view_, [this](bool) { printer_.reset(); });
        return view_;
    }

    QPointer<EngineHost> host_;
    QPointer<QWebEngineView> view_;
    bool busy_ = false;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

bool HasWebBrowser() { return true; }

std::string PrepareWebBrowser() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() != 0) return std::string();
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    return "The web browser's sandbox cannot run as root; it is off.";
}

std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget* parent) { return std::make_unique<EngineBrowser>(parent); }

#else

bool HasWebBrowser() { return false; }
std::string PrepareWebBrowser() { return std::string(); }
std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget*) { return nullptr; }

#endif

}  // namespace plat

// The embedded browser on Qt WebEngine. Built as a module of its own, which
// the browser layer loads when a pane first needs a page: a program linked
// to the engine pays for loading it on every start, page or not.
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "platform/browser/webbrowser.h"

namespace {

class EngineBrowser : public plat::WebBrowser {
public:
    explicit EngineBrowser(QWidget* parent) : view_(new QWebEngineView(parent)) {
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
    }

    // The view's signals call into this object, so the view goes first,
    // wherever its parent is.
    ~EngineBrowser() override { delete view_.data(); }

    QWidget* GetWidget() const override { return view_; }
    void Navigate(const std::string& address) override {
        view_->load(QUrl::fromUserInput(QString::fromStdString(address)));
    }
    std::string GetLocation() const override { return view_->url().toString().toStdString(); }
    void GoBack() override { view_->back(); }
    void GoForward() override { view_->forward(); }
    void Refresh() override { view_->reload(); }
    void Stop() override { view_->stop(); }
    bool IsBusy() const override { return busy_; }
    void Print() override {
        if (printer_) return;  // one print at a time; the engine prints asynchronously
        auto printer = std::make_unique<QPrinter>();
        QPrintDialog dialog(printer.get(), view_);
        if (dialog.exec() != QDialog::Accepted) return;
        printer_ = std::move(printer);
        view_->print(printer_.get());
    }

private:
    QPointer<QWebEngineView> view_;
    bool busy_ = false;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) plat::WebBrowser* KtCreateEngineBrowser(QWidget* parent) {
    return new EngineBrowser(parent);
}

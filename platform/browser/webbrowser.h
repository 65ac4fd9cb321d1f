// The embedded web browser of the collaboration pane: navigate, the
// history steps, reload, stop, print, the location and the three events
// the pane needs. Built on Qt WebEngine when the build has it, as a module
// loaded when a pane is first shown or loads a page; without it
// CreateWebBrowser gives null and addresses go to the desktop's browser.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace plat {

class WebBrowser {
public:
    struct Events {
        // A page finished loading (successfully or not), with its address.
        std::function<void(const std::string& address)> documentComplete;
        std::function<void(const std::string& text)> statusText;
        // -1 progress: done; 0 maximum: nothing to report.
        std::function<void(int progress, int maximum)> progress;
    };

    virtual ~WebBrowser() = default;

    // The browser's window, a child of the parent it was made for.
    virtual QWidget* GetWidget() const = 0;
    virtual void Navigate(const std::string& address) = 0;
    virtual std::string GetLocation() const = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;
    virtual bool IsBusy() const = 0;
    // Asks for a printer and prints the page.
    virtual void Print() = 0;

    void SetEvents(Events events) { events_ = std::move(events); }

protected:
    Events events_;
};

// Whether this build has the embedded browser.
bool HasWebBrowser();
// Before the application object: the engine's process-wide settings. The
// engine's sandbox stays on, except for a process running as root, where
// it cannot start; the returned text then says so (empty otherwise).
std::string PrepareWebBrowser();
// Null without the embedded browser.
std::unique_ptr<WebBrowser> CreateWebBrowser(QWidget* parent);

}  // namespace plat

// `KTCHtml`: the collaboration pane. A web browser whose finished pages
// are sent to the channel, an address box with the last 20 addresses and
// completion while typing, and the browser commands. What the pane sends
// and where it belongs are left to the concrete class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include "app/base/ktcpanes.h"
#include "platform/browser/webbrowser.h"

class KTCDocument;
class pClient;

class KTCHtml : public QWidget, public KTCHtmlPane {
public:
    enum {
        IDC_ADDRESS_BOX = 45004,
        ID_BROWSER_BACK = 45005,
        ID_BROWSER_FORWARD = 45006,
        ID_BROWSER_REFRESH = 45007,
        ID_BROWSER_STOP = 45008,
        ID_BROWSER_PRINT = 45009,
        ID_EDIT_COPY = 57634,
        ID_EDIT_CUT = 57635,
        ID_EDIT_PASTE = 57637,
        kHistoryLimit = 20,
    };

    // The browser is required; its window fills the pane.
    KTCHtml(std::unique_ptr<plat::WebBrowser> browser, QWidget* parent);
    ~KTCHtml() override;

    void NavigateTo(const std::string& address) override;
    virtual std::string GetUrl() const;
    virtual void Navigate(const std::string& address);
    void AddToHistory(const std::string& address) override;
    // The first entry from the top that begins with the text (letter case
    // counts); empty when none.
    virtual std::string FindInHistory(const std::string& text) const;
    virtual void SendUrl(const std::string& address);
    virtual KTCDocument* GetDocument() const = 0;
    virtual void OnUrlSent() = 0;

    // The browser commands and the address box's edit commands.
    bool OnCommand(int id);
    bool IsCommandEnabled(int id) const;

    // The address box, for the frame's rebar; null once the frame has
    // destroyed it.
    QComboBox* GetAddressBox() const { return addressBox_; }
    std::vector<std::string> GetHistory() const;
    const std::string& GetLastSentUrl() const { return lastSent_; }
    plat::WebBrowser& GetBrowser() const { return *browser_; }

    // The browser's events and the address box's notifications.
    void OnDocumentComplete(const std::string& address);
    void OnStatusTextChange(const std::string& text);
    void OnProgressChange(int progress, int maximum);
    void OnAddressTextChanged();
    void OnAddressSelected(int index);
    void OnAddressEnter();

protected:
    // The client the pane's addresses go out through: the document's.
    virtual pClient* GetClient() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the edit field's text without running the completion.
    void SetEditText(const std::string& text);

    std::unique_ptr<plat::WebBrowser> browser_;
    QPointer<QComboBox> addressBox_;
    std::string lastSent_;
};

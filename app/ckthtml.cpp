#include "app/ckthtml.h"

#include "app/ktapp.h"

std::unique_ptr<CKTHtml> CKTHtml::Create(QWidget* parent, std::unique_ptr<plat::WebBrowser> browser) {
    if (!browser) browser = plat::CreateWebBrowser(parent);
    if (!browser) return nullptr;
    return std::unique_ptr<CKTHtml>(new CKTHtml(std::move(browser), parent));
}

pClient* CKTHtml::GetClient() const {
    if (client_) return client_;
    CKTApp* app = CKTApp::GetApp();
    return app ? app->GetParts().GetClient() : nullptr;
}

/*
 * Makes a browser pane that adds itself to its document's views when built and removes itself when
 * destroyed, so a non-null document must outlive the pane.
 */
#include "app/ckthtml.h"

#include "app/base/ktcdocument.h"

std::unique_ptr<CKTHtml> CKTHtml::Create(KTCDocument* doc, QWidget* parent, std::unique_ptr<plat::WebBrowser> browser) {
    if (!browser) browser = plat::CreateWebBrowser(parent);
    if (!browser) return nullptr;
    return std::unique_ptr<CKTHtml>(new CKTHtml(doc, std::move(browser), parent));
}

CKTHtml::CKTHtml(KTCDocument* doc, std::unique_ptr<plat::WebBrowser> browser, QWidget* parent)
    : KTCHtml(std::move(browser), parent), doc_(doc) {
    setObjectName("CKTHtml");
    if (doc_) doc_->AddView(this);
}

CKTHtml::~CKTHtml() {
    if (doc_) doc_->RemoveView(this);
}

// The program's collaboration pane: the browser pane of its document.
#pragma once

#include <memory>

#include "app/base/ktchtml.h"

class CKTHtml : public KTCHtml {
public:
    // Registers with the document as its collaboration pane. Null when
    // there is no embedded browser (the build has none): addresses then go
    // to the external browsers. Null browser: the platform's.
    static std::unique_ptr<CKTHtml> Create(KTCDocument* doc, QWidget* parent,
                                           std::unique_ptr<plat::WebBrowser> browser = nullptr);
    ~CKTHtml() override;

    KTCDocument* GetDocument() const override { return doc_; }
    void OnUrlSent() override {}

private:
    CKTHtml(KTCDocument* doc, std::unique_ptr<plat::WebBrowser> browser, QWidget* parent);

    KTCDocument* doc_;
};

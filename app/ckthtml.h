// The program's collaboration pane: the browser pane of its document.
#pragma once

#include <memory>

#include "app/base/ktchtml.h"

class CKTHtml : public KTCHtml {
public:
    // Null when there is no embedded browser (the build has none, or it
    // cannot be made): addresses then go to the external browsers. Null
    // browser: the platform's.
    static std::unique_ptr<CKTHtml> Create(QWidget* parent, std::unique_ptr<plat::WebBrowser> browser = nullptr);

    KTCDocument* GetDocument() const override { return document_; }
    void OnUrlSent() override {}

    // Seams. The document the pane belongs to, and the client its
    // addresses go out through (null: the application's document's).
    void SetDocument(KTCDocument* document) { document_ = document; }
    void SetClient(pClient* client) { client_ = client; }

protected:
    using KTCHtml::KTCHtml;
    pClient* GetClient() const override;

private:
    KTCDocument* document_ = nullptr;
    pClient* client_ = nullptr;
};

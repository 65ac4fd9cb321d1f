/*
 * Keeps an owned, ordered list of browsers and hands an address to one after another until one
 * reports success. The constructor puts the desktop's opener in, Add appends at the end, and Open
 * moves the first default browser to the front before trying.
 */
#include "app/base/urlview.h"

#include <algorithm>

#include "foundation/apphooks.h"
#include "foundation/sysutil.h"

bool urlBrowser::Open(const std::string& address) {
    if (!AppMainWindowExists() || name_.empty()) return false;
    return ShellOpen(name_, address);
}

urlView::urlView() { browsers_.push_back(std::make_unique<urlDesktop>()); }

urlBrowser* urlView::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? browsers_[index].get() : nullptr;
}

void urlView::Add(std::unique_ptr<urlBrowser> browser) {
    if (browser) browsers_.push_back(std::move(browser));
}

// A browser found in the list is destroyed here, so the caller's pointer is dead afterwards;
// RemoveAt hands ownership over instead.
void urlView::Remove(urlBrowser* browser) {
    auto it = std::find_if(browsers_.begin(), browsers_.end(), [&](const auto& b) { return b.get() == browser; });
    if (it != browsers_.end()) browsers_.erase(it);
}

std::unique_ptr<urlBrowser> urlView::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    std::unique_ptr<urlBrowser> browser = std::move(browsers_[index]);
    browsers_.erase(browsers_.begin() + index);
    return browser;
}

// The others keep their order: A, default, B becomes default, A, B. Since Open calls this, an
// index taken before it may name another browser afterwards.
void urlView::MoveDefaultFirst() {
    auto it = std::find_if(browsers_.begin(), browsers_.end(), [](const auto& b) { return b->IsDefault(); });
    if (it == browsers_.end() || it == browsers_.begin()) return;
    std::unique_ptr<urlBrowser> browser = std::move(*it);
    browsers_.erase(it);
    browsers_.insert(browsers_.begin(), std::move(browser));
}

bool urlView::Open(const std::string& address) {
    MoveDefaultFirst();
    for (const auto& browser : browsers_)
        if (browser->Open(address)) return true;
    return false;
}

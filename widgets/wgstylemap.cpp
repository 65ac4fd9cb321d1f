/*
 * Keeps copies of text styles by id and makes fonts from them on demand. Styles reach their fonts
 * through the process-wide map, which holds one font at a time, so a successful CreateFont ends
 * the font before it.
 */
#include "widgets/wgstylemap.h"

wgTextStyle::wgTextStyle(int id, COLORREF color) : id_(id), color_(color) {}

void wgTextStyle::SetLogFont(const LOGFONT& lf) {
    logFont_ = lf;
    useWindowFont_ = false;
}

QFont* wgTextStyle::GetFont() const {
    wgStyleMap* map = GetStyleMap();
    if (!map || id_ == -1 || useWindowFont_) return nullptr;
    // The font follows the map's copy under this id, which may differ from this object.
    return map->CreateFont(id_);
}

void wgTextStyle::ReleaseFont(QFont* font) const {
    if (wgStyleMap* map = GetStyleMap()) map->ReleaseFont(id_, font);
}

int wgStyleMap::SetStyle(const wgTextStyle& style) {
    // Ids with equal low 16 bits share a slot: 65537 replaces 1. The replaced style is destroyed,
    // and pointers to it with it.
    styles_[Key(style.GetId())] = std::make_unique<wgTextStyle>(style);
    return style.GetId();
}

void wgStyleMap::RemoveStyle(int id) { styles_.erase(Key(id)); }

wgTextStyle* wgStyleMap::GetStyle(int id) const {
    auto it = styles_.find(Key(id));
    return it == styles_.end() ? nullptr : it->second.get();
}

QFont* wgStyleMap::CreateFont(int id) {
    const wgTextStyle* style = GetStyle(id);
    if (!style || style->UsesWindowFont()) return nullptr;
    sharedFont_ = std::make_unique<QFont>(wgFontFromLogFont(style->LogFont()));
    return sharedFont_.get();
}

bool wgStyleMap::ReleaseFont(int id, QFont* font) {
    const wgTextStyle* style = GetStyle(id);
    if (!style) return false;
    // A pointer other than the current font's frees nothing.
    if (!style->UsesWindowFont() && font && font == sharedFont_.get()) sharedFont_.reset();
    return true;
}

wgStyleMap* GetStyleMap() {
    static wgStyleMap map;
    return &map;
}

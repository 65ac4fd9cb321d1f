// Text styles, kept by copy in the one process-wide registry. Cells refer
// to a style by id only, so replacing a style restyles every cell with it.
#pragma once

#include <QFont>

#include <memory>
#include <unordered_map>

#include "foundation/sysobj.h"
#include "widgets/wgrect.h"

class wgTextStyle : public sysObj {
    SYS_DECLARE_DYNAMIC(wgTextStyle, sysObj)

    // Font description zeroed and the window font used.
    wgTextStyle(int id, COLORREF color);

    int GetId() const { return id_; }
    COLORREF GetTextColor() const { return color_; }
    void SetTextColor(COLORREF color) { color_ = color; }
    void SetLogFont(const LOGFONT& lf);
    void GetLogFont(LOGFONT& lf) const { lf = logFont_; }
    const LOGFONT& LogFont() const { return logFont_; }
    bool UsesWindowFont() const { return useWindowFont_; }

    // Null when the map holds no such id, the id is -1 or the window font
    // is used. Hand the font back with ReleaseFont in the same call.
    virtual QFont* GetFont() const;
    virtual void ReleaseFont(QFont* font) const;

private:
    int id_;
    COLORREF color_;
    LOGFONT logFont_{};
    bool useWindowFont_ = true;
};

class wgStyleMap : public sysObj {
    SYS_DECLARE_DYNAMIC(wgStyleMap, sysObj)

    // Stores a copy under the low 16 bits of the id; returns the id.
    virtual int SetStyle(const wgTextStyle& style);
    virtual void RemoveStyle(int id);
    virtual wgTextStyle* GetStyle(int id) const;
    // The one shared font, made anew from the style's description; null
    // when the id is unknown or the style uses the window font.
    virtual QFont* CreateFont(int id);
    virtual bool ReleaseFont(int id, QFont* font);

    int GetCount() const { return int(styles_.size()); }

private:
    static uint16_t Key(int id) { return uint16_t(uint32_t(id) & 0xFFFF); }
    std::unordered_map<uint16_t, std::unique_ptr<wgTextStyle>> styles_;
    std::unique_ptr<QFont> sharedFont_;
};

// The process-wide map, never replaced.
wgStyleMap* GetStyleMap();

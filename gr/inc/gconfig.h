// `gConfig`: the one drawing state of the program. The current tool, the
// pen, brush and text attributes, the 16-colour palette, the faces offered
// to the text tool, the pen, brush and font every primitive draws with, and
// the links to the drawing target, the canvas view and the client.
//
// Primitives keep only geometry and read colours, width and font from here
// when they draw or become packets; the client sets this state from each
// received drawing packet and puts the user's own settings back afterwards.
// User-interface thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QBrush>
#include <QFont>
#include <QPen>

#include "foundation/sysobj.h"
#include "gr/inc/gclientlink.h"
#include "gr/inc/gcolor.h"

class gPicture;     // the whiteboard picture that tools draw into
class gCanvasView;  // the whiteboard view in which tools draw feedback

class gConfig : public sysObj {
    SYS_DECLARE_DYNAMIC(gConfig, sysObj)

    static constexpr int kPaletteSize = 16;
    // Used for the platform font when the height is 0 (a received size 0).
    static constexpr int kDefaultFontPixels = 17;

    // The program's drawing state, built on first use. Tests build their own.
    static gConfig& Instance();

    gConfig();
    ~gConfig() override = default;
    gConfig(const gConfig&) = delete;
    gConfig& operator=(const gConfig&) = delete;

    // Tool
    int GetTool() const { return tool_; }
    // Deactivates the old tool's handler, then activates the new one's.
    void SetTool(int id);

    // Colours and palette. Palette indexes are 0-15; any other is refused
    // with an internal-fault line in the debug log.
    void SetPaletteIndex(int index);
    int GetColorIndex() const { return paletteIndex_; }
    gColor GetPaletteColor(int index) const;
    void SelectNearestPaletteColor(const gColor& c);
    void SetPenColor(const gColor& c);
    void SetBrushColor(const gColor& c);
    void SetTextColor(const gColor& c) { textColor_ = c; }
    gColor GetPenColor() const { return penColor_; }
    gColor GetBrushColor() const { return brushColor_; }
    gColor GetTextColor() const { return textColor_; }

    // Pen. A width below 1 becomes 1.
    void SetPenWidth(int width);
    int GetPenWidth() const { return penWidth_; }

    // Font. Every setter rebuilds the font, also with an unchanged value.
    // A font index outside the list is refused like a bad palette index.
    void SetFontIndex(int index);
    int GetFontIndex() const { return fontIndex_; }
    // Exact, case-sensitive match; an unknown name changes nothing.
    void SelectFontByName(const std::string& name);
    void SetFaceName(const std::string& face);
    std::string GetCurrentFontName() const { return faceName_; }
    void SetFontHeight(int height) { SetFontValue(fontHeight_, height); }
    int GetFontHeight() const { return fontHeight_; }
    void SetBold(int on) { SetFontValue(bold_, on); }
    int GetBold() const { return bold_; }
    void SetItalic(int on) { SetFontValue(italic_, on); }
    int GetItalic() const { return italic_; }
    void SetUnderline(int on) { SetFontValue(underline_, on); }
    int GetUnderline() const { return underline_; }
    void SetStrikeOut(int on) { SetFontValue(strikeOut_, on); }
    int GetStrikeOut() const { return strikeOut_; }

    // Font list
    int GetFontCount() const { return static_cast<int>(fontList_.size()); }
    // Empty for an index outside the list.
    std::string GetFontName(int index) const;
    // Appends and returns the new entry's index.
    int AddFontFace(const std::string& face);
    // Replaces one entry; the current face stays as it is.
    void SetFontFace(int index, const std::string& face);

    // Drawing objects, rebuilt from the fields above.
    const QPen& GetPen() const { return pen_; }
    const QBrush& GetBrush() const { return brush_; }
    const QFont& GetFont() const { return font_; }
    virtual void RecreatePen();
    virtual void RecreateBrush();
    virtual void RecreateFont();

    // Links, not owned.
    void SetDrawingTarget(gPicture* target) { target_ = target; }
    gPicture* GetDrawingTarget() const { return target_; }
    void SetCanvasView(gCanvasView* view) { view_ = view; }
    gCanvasView* GetCanvasView() const { return view_; }
    void SetClient(gClientLink* client) { client_ = client; }
    gClientLink* GetClient() const { return client_; }

private:
    void SetFontValue(int& field, int value);

    int tool_ = 0;
    gPicture* target_ = nullptr;
    gCanvasView* view_ = nullptr;
    gColor penColor_;
    int penWidth_ = 1;
    gColor brushColor_;
    gColor textColor_;
    std::string faceName_ = "System";
    int fontHeight_ = -17;
    int bold_ = 0;
    int italic_ = 0;
    int underline_ = 0;
    int strikeOut_ = 0;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    std::array<gColor, kPaletteSize> palette_;
    int paletteIndex_ = -1;
    std::vector<std::string> fontList_;
    int fontIndex_ = -1;
    gClientLink* client_ = nullptr;
};

// The drawing palette: the tool and colour buttons, a preview of the
// current attribute and two arrows for the pen width or the text size. It
// keeps a colour and a size for each of three tool groups, so the eraser
// keeps its white wide pen and the text tool its own colour and size.
#pragma once

#include <array>
#include <utility>

#include <QRect>

#include "app/base/iddialog.h"

class QToolButton;
class gConfig;
class wgAttribute;
class wgButton;

// The text sizes offered, in points.
inline constexpr std::array<int, 16> kTextPointSizes = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

class CKTPaletteDlg : public IdDialog {
public:
    enum {
        IDD = 101,
        IDC_FIRST_TOOL = 1000,
        IDC_FIRST_COLOR = 1017,
        IDC_SIZE_ARROWS = 1058,
        IDC_PREVIEW = 1059,
    };
    enum { kToolCount = 17, kColorCount = 16 };
    // The scroll bar's arrow codes; any other code re-applies the size.
    enum { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_ENDSCROLL = 8 };
    enum Group { kDrawingGroup = 0, kTextGroup = 1, kEraserGroup = 2 };
    enum { kTextTool = 11, kEraserTool = 13 };

    struct GroupMemory {
        int index = 0;
        int size = 1;
    };

    // Null: the program's drawing state. Ready once built, so the frame
    // may sync the buttons before it first shows the palette.
    explicit CKTPaletteDlg(QWidget* owner = nullptr, gConfig* config = nullptr);
    bool Create() override {
        show();
        return true;
    }

    void SyncToolButtons();
    void SyncColorButtons();
    void UpdatePreview();

    void OnToolClicked(int tool);
    void OnColorClicked(int index);
    void OnVScroll(int code);

    static Group GroupOfTool(int tool);
    // The preview kind of a tool (wgAttribute's kinds).
    static int PreviewKindOfTool(int tool);
    // The sizes next to `points` in the size table: (lower, upper).
    static std::pair<int, int> TableNeighbours(int points);

    const GroupMemory& GetGroupMemory(Group group) const { return groups_[group]; }
    wgButton* GetToolButton(int tool) const { return tools_[tool]; }
    wgButton* GetColorButton(int index) const { return colors_[index]; }
    wgAttribute* GetPreview() const { return preview_; }
    QToolButton* GetUpArrow() const { return up_; }
    QToolButton* GetDownArrow() const { return down_; }

protected:
    void OnInitDialog() override;
    void reject() override {}
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ApplySize(int size);
    void EnableArrows(int size);
    void DisableArrows();
    void NotifyHandler() const;
    int CurrentTool() const;

    gConfig& config_;
    std::array<wgButton*, kToolCount> tools_{};
    std::array<wgButton*, kColorCount> colors_{};
    wgAttribute* preview_;
    QToolButton* up_;
    QToolButton* down_;
    std::array<GroupMemory, 3> groups_{};
};

// Dialog units to pixels in the dialog's font: horizontal units are a
// quarter of the average letter width, vertical ones an eighth of the height.
QRect DialogUnitsToPixels(const QWidget& dialog, int x, int y, int width, int height);

// `CKTView`: the application's whiteboard view. It connects the canvas to
// the main frame's palette and opens the whiteboard's pop-up menu.
#pragma once

#include <vector>

#include "app/base/ktccanvas.h"

class CKTView : public KTCCanvas {
public:
    static constexpr int kAddFrameCommand = 32828;
    static constexpr int kDeleteFrameCommand = 32829;
    static constexpr int kReceivingCommand = 32818;

    // Registers with the document as its whiteboard view.
    explicit CKTView(KTCDocument* doc, QWidget* parent = nullptr);
    ~CKTView() override;

    void OnToolChanged() override;
    void OnColorPicked() override;
    void ShowContextMenu(int screenX, int screenY) override;
    KTCDocument* GetDocument() const override { return doc_; }

    // The pop-up's commands as it would show now; empty: no menu.
    std::vector<int> ContextMenuCommands() const;

private:
    KTCDocument* doc_;
};

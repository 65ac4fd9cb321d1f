// The chat history: one KTCChatItem row per text line, wrapped to the
// list's width once when added and again only when the width changes. The
// concrete pane fills the hooks (logging, opening addresses, replies, the
// members' styles, the context menu).
#pragma once

#include <QString>

#include <vector>

#include "widgets/wgitemlistbox.h"
#include "widgets/wgstylemap.h"

class KTCChatItem;

class KTCChatBox : public wgItemListBox {
    Q_OBJECT

public:
    // Style ids of the chat's fixed styles.
    enum : int { kStylePrivateOut = 0, kStylePrivateIn = 1, kStyleUrl = 2, kStyleOwn = 3, kStyleOthers = 4 };

    explicit KTCChatBox(QWidget* parent = nullptr);

    void RecalcItemSizes() override;
    void UpdateItemSize(int row, const wgItem& item) override;

    virtual void AddLineAndScroll(const QString& author, const QString& text, int type);
    virtual void Clear();
    // The selected rows' texts, each ended by CR LF.
    virtual void CopySelection();
    // Recolours the stored chat styles from the current chat colours.
    virtual void ApplyStyles();
    virtual int GetCurrentRow() const;
    virtual void AddLine(const QString& author, const QString& text, int type);
    virtual bool GetUrlAtCursor(QString& out);
    virtual void SetCurrentRow(int row);
    virtual void GetSelectedRows(std::vector<int>& rows) const;
    virtual void GetTextStyle(wgTextStyle& out, int type, const QString& author);
    virtual void GetUrlStyle(wgTextStyle& out);

    // Hooks for the concrete pane.
    virtual void OnLogLine(const QString& text) {}
    virtual void OnOpenUrl(const QString& address) {}
    virtual void OnReply(const QString& author, const QString& messageText, int type) {}
    virtual const wgTextStyle* GetUserStyle(const QString& author) { return nullptr; }
    virtual void OnContextMenu(int x, int y) {}

    KTCChatItem* GetLine(int row) const;
    // The address under a point of the viewport, if any.
    bool GetUrlAtPoint(const QPoint& pos, QString& out);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void WrapAll();

    QString lastAuthor_;
    int lastType_ = -1;
    int lastWidth_ = 0;
};

// What the main frame asks of the document and, through it, of the panes.
// The frame holds no protocol logic of its own: every command ends here or
// in the client. Each operation has a harmless default so that a pane that
// does not exist yet simply reads as empty.
#pragma once

#include <string>

class QWidget;
class gImage;
class gPicture;
class pClient;
class pUser;

class KTCFrameDocument {
public:
    virtual ~KTCFrameDocument() = default;

    virtual pClient* GetClient() const = 0;

    // The whiteboard picture and the document's operations on it.
    virtual gPicture* GetPicture() const { return nullptr; }
    virtual int GetCurrentFrame() const { return -1; }
    virtual gImage* GetCurrentImage() { return nullptr; }
    virtual bool CanDraw() const { return false; }
    virtual bool CanSendPicture() const;
    virtual void ShowFrame(int id) {}
    virtual void OnImport() {}
    virtual void OnExport() {}
    virtual void SendWhiteboard() {}
    virtual void InsertImage(const gImage& image) {}
    // The framework asks before the window closes; true closes.
    virtual bool SaveModified() { return true; }

    // The whiteboard view.
    virtual bool HasBoardSelection() const { return false; }
    virtual void CopyBoardSelection() {}
    virtual void CutBoardSelection() {}
    virtual bool CanPasteBoard() const { return false; }
    virtual void PasteBoard() {}
    virtual void RepaintBoard() {}
    virtual bool IsPointerShown() const { return false; }
    virtual void HidePointer() {}

    // The chat pane. `InputCommand` runs Cut, Copy, Paste or Undo in its
    // input line.
    virtual bool IsChatEmpty() const { return true; }
    virtual bool IsLogging() const { return false; }
    virtual std::string GetLogPath() const { return {}; }
    virtual void StartChatLog(const std::string& path) {}
    virtual void SaveChatLog(const std::string& path) {}
    virtual void ClearChat() {}
    virtual void UpdateChatInput() {}
    virtual bool HasInputSelection() const { return false; }
    virtual bool CanUndoInput() const { return false; }
    virtual void InputCommand(int id) {}
    virtual void RepaintChat() {}

    // The user pane.
    virtual bool HasSelectedUserRow() const { return false; }
    virtual std::string GetSelectedName() const { return {}; }
    virtual bool HasNoPrivateMessage() const { return true; }
    virtual void OpenPrivateMessage(const std::string& name) {}
    virtual void RefreshUserRow(const pUser& user) {}
    virtual void ShowUserInfo(const pUser& user) {}

    // The file pane: the selected row (-1: none) and the number of rows.
    virtual int GetSelectedFileRow() const { return -1; }
    virtual int GetFileRowCount() const { return 0; }

    // The collaboration view.
    virtual bool IsHtmlEnabled() const { return true; }
    virtual bool IsHtmlBusy() const { return false; }
    virtual void HtmlCommand(int id) {}
    virtual void NavigateTo(const std::string& address) {}

    // Dialogs the panes' branches provide. The Join dialog returns 1 (OK,
    // `name` filled), 1118 (the channel list) or 2; the Connect dialog true
    // for OK after writing its values back into the client and the link.
    virtual int RunJoinDialog(bool deleteMode, std::string& name) { return 2; }
    virtual bool RunConnectDialog() { return false; }
    virtual void RunCreateDialog() {}
    virtual void RunSendFileDialog() {}
    // The watch, personal information and chat colours dialogs; on OK each
    // does what it asks of the client or the chat history.
    virtual void RunWatchDialog() {}
    virtual void RunPersonalInfoDialog() {}
    virtual void RunColorsDialog() {}
    // The font dialog; on OK the drawing state holds the new font.
    virtual bool RunFontDialog() { return false; }
    // The font changed while the text tool is current: the palette's
    // preview and the tool follow.
    virtual void OnFontChanged() {}
    // The palette's tool buttons follow the current tool.
    virtual void SyncPalette() {}
    // The channel action the document finishes when the list arrives.
    virtual void SetChannelAction(int action, int listKind, const std::string& pending) {}
};

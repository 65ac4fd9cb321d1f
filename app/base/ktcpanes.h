// What the document drives in the panes and the main frame around it. The
// panes register with the document as its views; the document finds each
// by its kind, so a pane that does not exist yet is simply not reached.
// Each interface holds only what the document asks of that pane.
#pragma once

#include <string>

class pUser;
class pFile;

// Every view of the document derives from this.
class KTCDocView {
public:
    virtual ~KTCDocView() = default;
    // The board size or the displayed frame changed.
    virtual void OnInitialUpdate() {}
    // Repaint at once.
    virtual void RepaintNow() {}
};

// The collaboration pane.
class KTCHtmlPane : public virtual KTCDocView {
public:
    virtual void NavigateTo(const std::string& address) = 0;
    // Offered to the user in the address box, not opened.
    virtual void AddToHistory(const std::string& address) = 0;
};

// Kinds of chat lines.
enum KTCChatKind { kChatIncoming = 0, kChatOutgoing = 1, kChatPrivateIn = 2, kChatPrivateOut = 3 };

class KTCChatPane : public virtual KTCDocView {
public:
    virtual void AddChatLine(const std::string& author, const std::string& text, int kind) = 0;
    virtual void ClearChat() = 0;
    virtual void UpdateInputState() = 0;
    // Selects all the input's text and deletes it.
    virtual void ClearInput() = 0;
};

class KTCUserPane : public virtual KTCDocView {
public:
    virtual void AddUserRow(const pUser& user) = 0;
    virtual void RemoveUserRow(const pUser& user) = 0;
    virtual void UpdateUserRow(const pUser& user) = 0;
    virtual void RenameUserRow(const std::string& oldNick, const pUser& user) = 0;
    virtual void ClearUserList() = 0;
    // The information dialog for the member, modal, with this caption.
    virtual void ShowUserInfo(const pUser& user, const std::string& caption) = 0;
};

class KTCFilesPane : public virtual KTCDocView {
public:
    virtual void ClearFileList() = 0;
    virtual void AddFileRow(const pFile& file) = 0;
    virtual void RemoveFileRow(int index) = 0;
    virtual void SetFileProgress(int index, int percent) = 0;
    // The Receive dialog; nonzero when the file is to be saved at `path`.
    virtual int AskSaveFile(const pUser* author, long size, std::string& path, int& execute) = 0;
    // Opens a received file with its type's application; the transfer id
    // names the offer whose type is used, whatever the file was saved as.
    virtual void OpenReceivedFile(const std::string& path, uint32_t transferId) = 0;
};

class KTCAdvsPane : public virtual KTCDocView {
public:
    virtual void AddAdvert(const std::string& path) = 0;
    virtual void StopTimers() = 0;
    virtual void StartTimers() = 0;
};

// The main frame as the document and the whiteboard view reach it.
class KTCFrameLink {
public:
    virtual ~KTCFrameLink() = default;
    // Pane 0 the whiteboard, 1 the collaboration pane.
    virtual void MarkActivity(int pane, bool on) {}
    virtual void ShowRecorderBar(bool shown) {}
    virtual void UpdatePalette() {}
    virtual void RecalcPanes() {}
    // A command sent to the main window, as from its menu.
    virtual void PostCommand(int id) {}
    virtual void RepaintMainWindow() {}
    // The document's title changed (or was set again).
    virtual void OnTitleChanged(const std::string& title) {}
    // The palette's 17 tool and 16 colour buttons follow the drawing state.
    virtual void UpdateToolButtons(int tool) {}
    virtual void UpdateColorButtons(int index) {}
    // Opens an address outside the program.
    virtual void OpenUrl(const std::string& address) {}
};

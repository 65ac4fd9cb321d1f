// `KTCDocument`: the hub of the application. It owns the protocol client
// and the whiteboard picture, is the one event sink of the client, and
// offers the whiteboard operations of the menus and the view: import,
// export, saving frames, inserting and sending pictures, and the two gates
// the canvas asks before the user draws or moves the pointer.
//
// The panes register as its views (ktcpanes.h); dialogs go through
// KTCDocDialogs and message boxes through the foundation's presenter, so
// the document runs whole without a window. User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/base/ktcdocdialogs.h"
#include "app/base/ktcpanes.h"
#include "protocol/client/clienteventsink.h"

class gImage;
class gPicture;
class pClient;
class KTCCanvas;
class QPoint;

class KTCDocument : public ClientEventSink {
public:
    // The picture's image formats, in the order of the file dialogs.
    struct ImageFormat {
        bool canSave;
        int descriptionId;
        const char* pattern;
        const char* filter;
    };
    static const ImageFormat kImageFormats[6];

    // Null dialogs: the program's own.
    explicit KTCDocument(std::unique_ptr<KTCDocDialogs> dialogs = nullptr);
    ~KTCDocument() override;
    KTCDocument(const KTCDocument&) = delete;
    KTCDocument& operator=(const KTCDocument&) = delete;

    // The document whose client and picture the graphics library reaches.
    static KTCDocument* GetActive();
    // Makes this the active document: the drawing state's picture, view
    // and client become this document's. The program has one document;
    // tests run two side by side.
    void MakeActive();
    // An http or https address: the only kind a member may open here.
    static bool IsWebAddress(const std::string& address);

    // The framework's new-document step: a fresh picture.
    virtual bool OnNewDocument();

    pClient* GetClient() const { return client_.get(); }
    gPicture* GetPicture() const { return picture_.get(); }
    // The displayed frame's id; -1 without a picture.
    int GetCurrentFrame() const;

    // Views; not owned, they remove themselves before they go.
    void AddView(KTCDocView* view);
    void RemoveView(KTCDocView* view);
    const std::vector<KTCDocView*>& GetViews() const { return views_; }
    // The first view of that kind, or null.
    template <class T>
    T* FindView() const {
        for (KTCDocView* v : views_)
            if (auto* t = dynamic_cast<T*>(v)) return t;
        return nullptr;
    }
    void UpdateAllViews();

    void SetFrameLink(KTCFrameLink* frame) { frame_ = frame; }
    KTCFrameLink* GetFrameLink() const { return frame_; }
    KTCDocDialogs& GetDialogs() const { return *dialogs_; }
    void SetDialogs(std::unique_ptr<KTCDocDialogs> dialogs);

    // Framework document state.
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return pathName_; }
    void SetPathName(const std::string& path);
    bool IsModified() const { return modified_; }
    // Whether any frame changed since it was loaded or saved, the one in
    // memory included.
    bool IsPictureModified() const;
    void SetModifiedFlag(bool on) { modified_ = on; }

    virtual int PumpClient();
    virtual gImage* GetCurrentImage();
    virtual bool CanDraw() const;
    virtual bool CanMovePointer() const;
    virtual void ImportImageFiles(const std::vector<std::string>& paths);
    virtual void OnImport();
    virtual void OnExport();
    virtual void SaveCurrentFrame(const std::string& path);
    // Null texts take the defaults "DIB", "frame" and ".bmp".
    virtual void SaveAllFrames(const std::string& folder, const char* format, const char* prefix,
                               const char* extension);
    virtual void InsertImage(const gImage& image);
    virtual bool ApplyChannelBoardSize();
    virtual void ShowFrame(int id);
    virtual bool RealizePalette(bool background);
    virtual bool CanSendPicture() const;
    virtual void SendWhiteboard();
    virtual std::string GetOpenFilter() const;
    virtual std::string GetSaveFilter() const;
    virtual KTCCanvas* GetCanvasView() const;
    virtual KTCHtmlPane* GetHtmlView() const;
    virtual void OnPublicLine(pUser* sender, const std::string& text) = 0;
    virtual void MarkBoardActivity();
    virtual void MarkBrowserActivity();

    // ClientEventSink: what needs no other pane.
    void OnBusyBegin() override;
    void OnBusyEnd() override;
    int AskServerPassword(std::string& password) override;
    int AskChannelPassword(std::string& password) override;
    void ShowJoinDialog() override {}
    void OnChannelAdded(pChannel*) override {}
    void OnChannelRemoved(pChannel*) override {}
    void OnServerPingReply(long milliseconds) override;
    void OnUserPingReply(long milliseconds, pUser* user) override;
    void OnRemotePrimitive(pUser* sender, gPrim* prim, int frame) override;
    void OnRemotePointer(pUser* sender, int x, int y) override;
    void OnChatText(pUser* sender, const std::string& text) override { OnPublicLine(sender, text); }
    void OnRemoteUrl(pUser* sender, const std::string& address) override;
    void OnBoardReset() override;
    void OnRemoteWipe(pUser* sender, int frame) override;
    int AskAcceptImage(pUser*, long) override { return 1; }
    void OnImageReceived(pUser* sender, const char* path, int x, int y, int frame) override;
    void Spare1() override {}
    void Spare2() override {}
    void OnProgressStart() override;
    void OnProgress(int percent) override;
    void OnProgressDone() override;
    void ShowMessage(const char* text) override;
    void ReportError(int code) override;
    void ReportChannelNotFound(const char* name) override;
    void OnBlockingBegin() override {}
    void OnBlockingEnd() override {}

    // Whether the wait box is open.
    bool HasWaitBox() const { return waitBox_; }
    // A reset of the session ends every wait without OnBusyEnd; the box
    // goes once the client has nothing left to wait for.
    void CloseWaitBoxWhenIdle();

protected:
    // The question of sending, Yes/No; true for Yes.
    static bool AskYesNo(const std::string& text);
    // Repaints the canvas now, when there is one.
    void RepaintCanvas() const;
    void RepaintCanvasAll() const;
    void RelayoutCanvas() const;

private:
    // Called by the selection tool when a pasted picture was dropped.
    static void SendDroppedSelection(const gImage& image, const QPoint& position);
    void SendPicture(gImage* image, const QPoint& position);
    void NewPicture();

    std::unique_ptr<pClient> client_;
    std::unique_ptr<gPicture> picture_;
    bool waitBox_ = false;
    std::unique_ptr<KTCDocDialogs> dialogs_;
    std::vector<KTCDocView*> views_;
    KTCFrameLink* frame_ = nullptr;
    std::string title_;
    std::string pathName_;
    bool modified_ = false;
};

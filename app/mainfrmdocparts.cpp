// Start-up's parts with the application's document and its panes. Each
// pane's class is built in when it is part of the program (the KT_HAS_*
// definitions of app/CMakeLists.txt); a slot whose pane is not yet stays
// empty, and the frame shows a blank pane there.
#include "app/mainfrmparts.h"

#ifdef KT_HAS_DOC

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/base/wiretext.h"
#include "app/ktapp.h"
#include "app/ktcframedocument.h"
#include "app/ktdoc.h"
#include "app/ktview.h"
#include "app/mainfrm.h"
#include "app/mainfrmcmds.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gcursor.h"
#include "gr/inc/gevent.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pclient.h"

#ifdef KT_HAS_CHAT
#include "app/cktchat.h"
#include "app/cktchatdialogs.h"
#include "app/cktuser.h"
#include "app/cktuserdialogs.h"
#endif
#ifdef KT_HAS_FILES
#include "app/cktchannelsdlg.h"
#include "app/cktconnectdlg.h"
#include "app/cktfiles.h"
#endif
#ifdef KT_HAS_HTML
#include <QComboBox>

#include "app/ckthtml.h"
#endif
#ifdef KT_HAS_PALETTE
#include "app/cktadvs.h"
#include "app/cktfontdlg.h"
#include "app/cktpalettedlg.h"
#endif

namespace {

// IsPointerShown and HidePointer ask gEventMan for this id and cast the result to gEventCurs; no
// event, or one of another class, counts as no pointer shown.
constexpr int kPointerTool = 15;

// Each pane as the document drives it and, where it takes commands while
// focused, as the frame routes them.
#ifdef KT_HAS_CHAT
// The chat pane takes the edit commands while its input has the focus.
class ChatPane : public CKTChat, public KTCCommandTarget {
public:
    // Registration lasts exactly as long as the pane: the constructor adds it to the document and
    // the destructor removes it. The reference is used again in the destructor, so the document
    // must outlive the pane.
    explicit ChatPane(KTCDocument& doc) : doc_(doc) { doc.AddView(this); }
    ~ChatPane() override { doc_.RemoveView(this); }
    // Naming the base runs CKTChat's handler itself, the same one that
    // DocFrameDocument::InputCommand calls directly.
    bool OnPaneCommand(int id) override { return CKTChat::OnCommand(id); }

private:
    KTCDocument& doc_;
};

// Adds only the registration with the document for the pane's lifetime; unlike ChatPane it brings
// in no command target of its own.
class UserPane : public CKTUser {
public:
    explicit UserPane(KTCDocument& doc) : doc_(doc) { doc.AddView(this); }
    ~UserPane() override { doc_.RemoveView(this); }

private:
    KTCDocument& doc_;
};
#endif

#ifdef KT_HAS_FILES
// Follows the same rule as the other panes: added on construction, removed on destruction, so it
// must be gone before the document is.
class FilesPane : public CKTFiles {
public:
    explicit FilesPane(KTCDocument& doc) : doc_(doc) { doc.AddView(this); }
    ~FilesPane() override { doc_.RemoveView(this); }

private:
    KTCDocument& doc_;
};
#endif



// What the frame asks, answered by the document and its panes.
class DocFrameDocument : public KTCFrameDocument {
public:
    // Only the document is given here. The public pane pointers further down start null and are
    // filled in by DocumentFrameParts::Create, which is why the pane methods test theirs before
    // use.
    DocFrameDocument(CKTDoc& doc) : doc_(doc) {}

    pClient* GetClient() const override { return doc_.GetClient(); }
    gPicture* GetPicture() const override { return doc_.GetPicture(); }
    int GetCurrentFrame() const override { return doc_.GetCurrentFrame(); }
    gImage* GetCurrentImage() override { return doc_.GetCurrentImage(); }
    bool CanDraw() const override { return doc_.CanDraw(); }
    bool CanSendPicture() const override { return doc_.CanSendPicture(); }
    void ShowFrame(int id) override { doc_.ShowFrame(id); }
    void OnImport() override { doc_.OnImport(); }
    void OnExport() override { doc_.OnExport(); }
    void SendWhiteboard() override { doc_.SendWhiteboard(); }
    void InsertImage(const gImage& image) override { doc_.InsertImage(image); }
    bool SaveModified() override { return doc_.SaveModified(); }

    // Without a view there is nothing selected, so the answer is false and the copy and cut calls
    // below do nothing.
    bool HasBoardSelection() const override { return view_ && view_->HasSelection(); }
    void CopyBoardSelection() override {
        if (view_) view_->CopySelection();
    }
    void CutBoardSelection() override {
        if (view_) view_->CutSelection();
    }
    bool CanPasteBoard() const override { return view_ && view_->CanPaste(); }
    void PasteBoard() override {
        if (view_) view_->Paste();
    }
    void RepaintBoard() override {
        if (view_) view_->RepaintAll();
    }
    bool IsPointerShown() const override {
        // The tool is looked up on each call rather than kept, so no stale pointer can remain
        // here. A failed cast gives null, which reads as not shown.
        auto* pointer = dynamic_cast<gEventCurs*>(gEventMan::Instance().GetEvent(kPointerTool));
        return pointer && pointer->IsPointerShown();
    }
    void HidePointer() override {
        if (auto* pointer = dynamic_cast<gEventCurs*>(gEventMan::Instance().GetEvent(kPointerTool)))
            pointer->HidePointer();
    }

#ifdef KT_HAS_CHAT
    // A missing chat pane counts as an empty chat, whereas the logging query below answers false
    // for it.
    bool IsChatEmpty() const override { return !chat_ || chat_->IsChatEmpty(); }
    bool IsLogging() const override { return chat_ && chat_->IsLogging(); }
    std::string GetLogPath() const override { return chat_ ? chat_->GetLogPath() : std::string(); }
    void StartChatLog(const std::string& path) override {
        if (chat_) chat_->StartChatLog(path);
    }
    void SaveChatLog(const std::string& path) override {
        if (chat_) chat_->SaveChatLog(path);
    }
    void ClearChat() override {
        if (chat_) chat_->ClearChat();
    }
    void UpdateChatInput() override {
        if (chat_) chat_->UpdateInputState();
    }
    bool HasInputSelection() const override { return chat_ && chat_->HasInputSelection(); }
    bool CanUndoInput() const override { return chat_ && chat_->CanUndoInput(); }
    // Goes straight to the chat pane's handler whichever pane has the focus; the caller decides
    // whether the id is meant for the input.
    void InputCommand(int id) override {
        if (chat_) chat_->CKTChat::OnCommand(id);
    }
    // Rows count from 0, so a selection of 0 is the first user and only a negative index means
    // that none is selected.
    bool HasSelectedUserRow() const override { return users_ && users_->GetList()->GetCurSel() >= 0; }
    std::string GetSelectedName() const override {
        // The row shows the wire's name decoded; the client knows it as sent.
        return users_ ? ToWire(users_->GetSelectedName()) : std::string();
    }
    // The question is a negative one, so a missing user pane answers true.
    bool HasNoPrivateMessage() const override { return !users_ || users_->HasNoPrivateMessage(); }
    // Reverses the conversion made in GetSelectedName: the name arrives as the wire has it and the
    // pane is given the decoded text.
    void OpenPrivateMessage(const std::string& name) override {
        if (users_) users_->OpenPrivateMessage(FromWire(name), nullptr);
    }
    void RefreshUserRow(const pUser& user) override {
        if (users_) users_->UpdateUserRow(user);
    }
    void ShowUserInfo(const pUser& user) override {
        if (users_) users_->ShowUserInfo(user, std::string());
    }
    void RepaintChat() override {
        if (chat_) chat_->RepaintNow();
    }
    // Anything but OK ends without a request. The converted strings are temporaries that live
    // until the call returns, so their pointers are good for the call only.
    void RunWatchDialog() override {
        CKTWatchDlg dialog(frame_);
        if (dialog.DoModal() != IDOK) return;
        doc_.GetClient()->WatchUser(ToWire(dialog.GetLogin()).c_str(), ToWire(dialog.GetRealName()).c_str(),
                                    ToWire(dialog.GetEmail()).c_str());
    }
    // Fills the dialog from the client's own record, decoded for display, and converts the fields
    // back to the wire's encoding after OK. Cancel leaves the record untouched.
    void RunPersonalInfoDialog() override {
        pClient& client = *doc_.GetClient();
        CKTPersonalInfoDlg dialog(frame_);
        dialog.login = FromWire(client.GetNick());
        dialog.realName = FromWire(client.GetRealName());
        dialog.email = FromWire(client.GetEmail());
        dialog.receiveGraphics = client.GetReceiveGraphics();
        dialog.receiveText = client.GetReceiveText();
        dialog.receiveCursor = client.GetReceiveCursor();
        // The details can be edited only while the client is not joined; CopyState supplies the
        // snapshot that this is read from.
        dialog.editableDetails = !client.CopyState().IsJoined();
        if (dialog.DoModal() != IDOK) return;
        const std::string nick = ToWire(dialog.login), realName = ToWire(dialog.realName),
                          email = ToWire(dialog.email);
        // A true result ends the method here, without touching the own record. The last argument
        // hands back the current flag, since the dialog has no field for it.
        if (client.ChangeUserInfo(nick.c_str(), realName.c_str(), email.c_str(), dialog.receiveGraphics,
                                  dialog.receiveText, dialog.receiveCursor, client.GetOwnAttrs().TestFlag7()))
            return;
        // Without a server to agree, the own record takes them for the
        // next connection rather than losing them.
        client.SetNick(nick);
        client.SetRealName(realName);
        client.SetEmail(email);
        client.SetReceiveGraphics(dialog.receiveGraphics);
        client.SetReceiveText(dialog.receiveText);
        client.SetReceiveCursor(dialog.receiveCursor);
    }
    // The chat history is optional: without a chat pane the dialog gets null. Its result is
    // ignored, so nothing further happens here after OK or Cancel.
    void RunColorsDialog() override {
        CKTColorsDlg dialog(chat_ ? chat_->GetHistory() : nullptr, frame_);
        dialog.DoModal();
    }
#endif

#ifdef KT_HAS_FILES
    // With no files pane the selected row is -1, matching the "none" of an index that starts at 0,
    // and the count below is 0.
    int GetSelectedFileRow() const override { return files_ ? files_->GetSelectedFileIndex() : -1; }
    int GetFileRowCount() const override { return files_ ? files_->GetRowCount() : 0; }
    // One dialog serves both joining and deleting; delete mode only replaces the caption and the
    // OK text, and the caller carries out the action.
    int RunJoinDialog(bool deleteMode, std::string& name) override {
        CKTJoinDlg dialog(frame_);
        if (deleteMode) {
            dialog.captionText = QString::fromStdString(MainFrameString(10047));
            dialog.okText = QString::fromStdString(MainFrameString(10048));
        }
        const int result = dialog.DoModal();
        // Written whatever the result, so after a cancel `name` may hold text that was typed; the
        // caller must look at the returned value first.
        name = ToWire(dialog.channelName);
        return result;
    }
    // Returns true only after OK, once the dialog's values are stored in the application's link
    // and the client. Without an application or after a cancel nothing is stored, and this method
    // itself starts no connection.
    bool RunConnectDialog() override {
        CKTApp* app = CKTApp::GetApp();
        if (!app) return false;
        CKTConnectDlg dialog(frame_);
        dialog.LoadFrom(app->GetLink(), *doc_.GetClient());
        if (dialog.DoModal() != IDOK) return false;
        dialog.StoreTo(app->GetLink(), *doc_.GetClient());
        return true;
    }
    void RunCreateDialog() override {
        CKTCreateDlg dialog(frame_);
        dialog.FillForCreate(*doc_.GetClient(), DisplayedFrameSize());
        if (dialog.DoModal() == IDOK) dialog.CreateChannel(*doc_.GetClient());
    }
    // What a new channel's board is offered: the board shown. An invalid
    // size was offered as -1 by -1, which the dialog's range check refused
    // before it even showed.
    QSize DisplayedFrameSize() const {
        const gPicture* picture = doc_.GetPicture();
        // A default QSize is -1 by -1 and so invalid, which makes a missing picture and a frame
        // without a size take the same way out. A frame of 640 by 480 passes unchanged; an invalid
        // one becomes 0 by 0.
        const QSize size = picture ? picture->GetFrameSize(doc_.GetCurrentFrame()) : QSize();
        return size.isValid() ? size : QSize(0, 0);
    }
    void RunSendFileDialog() override {
        CKTSendFileDlg dialog(nullptr, frame_);
        if (dialog.DoModal() != IDOK) return;
        std::string type, subtype;
        dialog.GetTypeSubtype(type, subtype);
        // The path is this system's bytes; the others are told the name in
        // the wire's code page.
        const QByteArray path = QFile::encodeName(dialog.path);
        // The encoded path is held in a named variable because constData points into it. For
        // /tmp/plan.txt the first argument is the whole path, while the last is just plan.txt.
        doc_.GetClient()->SendFile(path.constData(), type.c_str(), subtype.c_str(),
                                   ToWireFileName(QFileInfo(dialog.path).fileName()).c_str());
    }
#endif

#ifdef KT_HAS_PALETTE
    bool RunFontDialog() override {
        CKTFontDlg dialog(frame_);
        return dialog.DoModal() == IDOK;
    }
    // The preview is refreshed only if the palette has been made, but the current drawing tool is
    // told in either case, so a change of font reaches it without a palette.
    void OnFontChanged() override {
        if (palette_) palette_->UpdatePreview();
        if (gEvent* tool = gEventMan::Instance().GetCurrentEvent()) tool->OnConfigChange();
    }
    void SyncPalette() override {
        if (palette_) palette_->SyncToolButtons();
    }
#endif

#ifdef KT_HAS_HTML
    bool IsHtmlEnabled() const override { return html_ && html_->isEnabled(); }
    // Busy is derived from the browser pane's own rule for Stop: while Stop is enabled, something
    // is still loading.
    bool IsHtmlBusy() const override { return html_ && html_->IsCommandEnabled(kt_cmd::kStop); }
    void HtmlCommand(int id) override {
        if (html_) html_->OnCommand(id);
    }
    void NavigateTo(const std::string& address) override {
        if (html_) html_->NavigateTo(address);
    }
#endif

    // Passes the three values on together so that the document's action, list kind and pending
    // channel belong to the same request.
    void SetChannelAction(int action, int listKind, const std::string& pending) override {
        doc_.SetChannelAction(action);
        doc_.SetListKind(listKind);
        doc_.SetPendingChannel(pending);
    }

    // None of these pointers owns its object. Create sets frame_ after the frame's constructor has
    // returned, so a dialog opened during that constructor would have no parent.
    QWidget* frame_ = nullptr;
    CKTView* view_ = nullptr;
#ifdef KT_HAS_CHAT
    ChatPane* chat_ = nullptr;
    UserPane* users_ = nullptr;
#endif
#ifdef KT_HAS_FILES
    FilesPane* files_ = nullptr;
#endif
#ifdef KT_HAS_PALETTE
    // Stays null until the palette maker set in Create runs, so every use has to test it.
    CKTPaletteDlg* palette_ = nullptr;
#endif
#ifdef KT_HAS_HTML
    CKTHtml* html_ = nullptr;
#endif

private:
    CKTDoc& doc_;
};

// The main frame as the document reaches it.
class FrameLink : public KTCFrameLink {
public:
    FrameLink(CMainFrame& frame, DocFrameDocument& doc) : frame_(frame), doc_(doc) {}
    void MarkActivity(int pane, bool on) override { frame_.MarkActivity(pane, on); }
    void ShowRecorderBar(bool shown) override { frame_.ShowRecorderBar(shown); }
    void UpdatePalette() override { frame_.UpdatePalette(); }
    void RecalcPanes() override { frame_.RecalcPanes(); }
    // Run from the event loop, as a posted command is.
    void PostCommand(int id) override {
        // The frame is the timer's context object, so Qt drops the call if the frame is destroyed
        // first. The lambda captures the frame's pointer and not this link, which may be gone by
        // then.
        QTimer::singleShot(0, &frame_, [frame = &frame_, id] { frame->OnCommand(id); });
    }
    void RepaintMainWindow() override { frame_.repaint(); }
    // The new title is ignored here; the frame is only told to work out its own again.
    void OnTitleChanged(const std::string&) override { frame_.OnUpdateFrameTitle(true); }
    void UpdateToolButtons(int) override { doc_.SyncPalette(); }
    // The argument is unused because the palette refreshes its colour buttons as a whole; before
    // the palette exists this does nothing.
    void UpdateColorButtons(int) override {
#ifdef KT_HAS_PALETTE
        if (doc_.palette_) doc_.palette_->SyncColorButtons();
#endif
    }
    void OpenUrl(const std::string& address) override { frame_.OpenUrl(address); }

private:
    CMainFrame& frame_;
    DocFrameDocument& doc_;
};

// Owns the document, the adapter the frame asks, the frame and the link back from document to
// frame. Create builds them in that order and the destructor takes them down in reverse, since
// each later one refers to earlier ones.
class DocumentFrameParts : public CKTAppParts {
public:
    ~DocumentFrameParts() override {
        // The document holds only a raw pointer to the link, so it is cleared before the link is
        // destroyed. The test covers an object whose Create never ran.
        if (doc_) doc_->SetFrameLink(nullptr);
        // The panes go with the frame, before the document.
        link_.reset();
        // Must come before the two below: the frame was built on a reference to the adapter, and
        // pane destructors still call RemoveView on the document.
        frame_.reset();
        frameDoc_.reset();
        doc_.reset();
    }
    // Panes come first, then the frame that receives them, then the hooks that need the frame. The
    // result is that of OnNewDocument, called last when everything is connected.
    bool Create(CKTApp& app) override {
        doc_ = std::make_unique<CKTDoc>();
        frameDoc_ = std::make_unique<DocFrameDocument>(*doc_);
        KTCFramePanes panes;
        auto* view = new CKTView(doc_.get());
        frameDoc_->view_ = view;
        panes.view = view;
#ifdef KT_HAS_CHAT
        auto* chat = new ChatPane(*doc_);
        auto* users = new UserPane(*doc_);
        // Chat and user list each get the client and a pointer to the other, so both must exist
        // before either is wired.
        chat->SetClient(doc_->GetClient());
        chat->SetUserList(users);
        users->SetClient(doc_->GetClient());
        users->SetChat(chat);
        frameDoc_->chat_ = chat;
        frameDoc_->users_ = users;
        panes.chat = chat;
        panes.users = users;
#endif
#ifdef KT_HAS_FILES
        auto* files = new FilesPane(*doc_);
        frameDoc_->files_ = files;
        panes.files = files;
#endif
#ifdef KT_HAS_PALETTE
        auto* advs = new CKTAdvs(doc_.get());
        advs->SetClient(doc_->GetClient());
        panes.advs = advs;
#endif
#ifdef KT_HAS_HTML
        // Creation can yield null; the slot and html_ then both stay empty. Otherwise release
        // hands ownership on through the pane slot, and html_ keeps a plain pointer.
        if (std::unique_ptr<CKTHtml> html = CKTHtml::Create(doc_.get(), nullptr)) {
            frameDoc_->html_ = html.get();
            panes.html = html.release();
        }
#endif
        // The adapter already knows the panes made above, so questions the frame asks while being
        // constructed can reach them.
        frame_ = std::make_unique<CMainFrame>(&app, *frameDoc_, panes);
#ifdef KT_HAS_HTML
        if (frameDoc_->html_) frame_->SetAddressBox(frameDoc_->html_->GetAddressBox());
#endif
        frameDoc_->frame_ = frame_.get();
        CMainFrame* frame = frame_.get();
        auto opener = [frame](const std::string& address) { frame->OpenUrl(address); };
        // Posting lets the pane's handler return before the command runs. With the frame as
        // context, a command still waiting when the frame is destroyed is dropped.
        auto post = [frame](int id) {
            QTimer::singleShot(0, frame, [frame, id] { frame->OnCommand(id); });
        };
#ifdef KT_HAS_CHAT
        chat->SetUrlOpener(opener);
        users->SetCommandSink(post);
        // The user pane asks the frame for a command's state, so its enabling follows the same
        // rules as the frame's.
        users->SetCommandQuery([frame](int id) { return frame->GetCommandState(id).enabled; });
        users->SetRecorderBarHook([frame](bool show) { frame->ShowRecorderBar(show); });
#endif
#ifdef KT_HAS_FILES
        files->postCommand = post;
        files->findApplication = [frame](const std::string& program, const std::string& document) {
            return frame->FindApplication(program, document);
        };
#endif
#ifdef KT_HAS_PALETTE
        advs->SetUrlOpener(opener);
        // Made when the frame first shows it with the board.
        frame->SetPaletteMaker([this, frame]() -> QWidget* {
            // The frame is the parent. The pointer is also stored in the adapter, which from then
            // on passes font, tool and colour changes to the palette.
            auto* palette = new CKTPaletteDlg(frame);
            frameDoc_->palette_ = palette;
            return palette;
        });
#endif
        (void)opener;
        (void)post;
        link_ = std::make_unique<FrameLink>(*frame, *frameDoc_);
        // Set before OnNewDocument so that the document can already reach the frame while it sets
        // itself up.
        doc_->SetFrameLink(link_.get());
        doc_->SetDialogs(CreateDocDialogs(frame));
        return doc_->OnNewDocument();
    }
    // Null until Create has run; the forwarding calls below dereference their objects and
    // therefore need Create first.
    QMainWindow* GetMainFrame() const override { return frame_.get(); }
    pClient* GetClient() const override { return doc_->GetClient(); }
    void AfterCreate() override { frame_->AfterCreate(); }
    void Connect(bool showDialog) override { frame_->Connect(showDialog); }
    // PumpClient's number is reduced to whether it was nonzero.
    bool PumpClient() override { return doc_->PumpClient() != 0; }
    bool CanDraw() const override { return doc_->CanDraw(); }
    void OnImport() override { doc_->OnImport(); }
    void MailTo(const std::string& address) override { frame_->MailTo(address); }
    void OpenUrl(const std::string& address) override { frame_->OpenUrl(address); }

private:
    // Declared in order of construction, so the implicit destruction order would match the
    // explicit one in the destructor.
    std::unique_ptr<CKTDoc> doc_;
    std::unique_ptr<DocFrameDocument> frameDoc_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<FrameLink> link_;
};

}  // namespace

// The class is local to this file, so this function is the way for the rest of the program to get
// one; the caller still has to call Create.
std::unique_ptr<CKTAppParts> CreateDocumentFrameParts() { return std::make_unique<DocumentFrameParts>(); }

#endif

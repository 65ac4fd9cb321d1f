// `CKTDoc`: the application's document. Beyond the base it keeps what the
// Join and Delete commands started, and answers the client's events that
// drive the chat, user, file and advertisement panes and the main frame.
#pragma once

#include <string>

#include "app/base/ktcdocument.h"

class ConnectLink;

class CKTDoc : public KTCDocument {
public:
    // Channel actions of the Join and Delete commands.
    enum ChannelAction { kActionNone = 0, kJoinByList = 1, kJoinByName = 2, kDeleteByList = 3, kDeleteByName = 4 };
    static constexpr int kJoinCommand = 32776;
    static constexpr int kDeleteCommand = 32785;

    explicit CKTDoc(std::unique_ptr<KTCDocDialogs> dialogs = nullptr);
    ~CKTDoc() override;

    void SetChannelAction(int action) { channelAction_ = action; }
    int GetChannelAction() const { return channelAction_; }
    void SetListKind(int kind) { listKind_ = kind; }
    int GetListKind() const { return listKind_; }
    void SetPendingChannel(const std::string& name) { pendingChannel_ = name; }
    const std::string& GetPendingChannel() const { return pendingChannel_; }

    // Joins here, or in a second instance of the program when a channel is
    // joined or being joined already.
    bool JoinChannel(const std::string& name, const std::string& password);
    // The nick a second instance joins `name` with.
    static std::string SecondInstanceNick(const std::string& nick, const std::string& currentChannel,
                                          const std::string& name);

    KTCAdvsPane* GetAdvsView() const { return FindView<KTCAdvsPane>(); }
    KTCChatPane* GetChatView() const { return FindView<KTCChatPane>(); }
    KTCUserPane* GetUserView() const { return FindView<KTCUserPane>(); }
    KTCFilesPane* GetFilesView() const { return FindView<KTCFilesPane>(); }

    // The framework asks before the document closes: true closes.
    virtual bool SaveModified();
    bool OnOpenDocument(const std::string&) { return true; }
    bool OnSaveDocument(const std::string&) { return true; }

    // Settings the answers depend on; the application's by default.
    virtual bool GetAskClearImage() const;
    virtual bool GetAskReceiveImage() const;
    virtual bool GetAskExit() const;
    virtual bool GetAskLaunchUrl() const;
    virtual std::string GetAdvertDirectory() const;

    // The Channels dialog in join or delete mode: IDOK when it did its work,
    // IDCANCEL when the user cancelled, 0 when there was no dialog.
    virtual int RunChannelsDialog(bool join, int listKind);
    // Starts the program again with this link.
    virtual bool LaunchInstance(const ConnectLink& link);

    void OnPublicLine(pUser*, const std::string&) override {}

    // ClientEventSink
    void ShowJoinDialog() override;
    void OnChannelListChanged() override;
    void OnOwnReadOnlyChanged(int readOnly) override;
    void OnUsersChanged() override;
    void OnUserJoined(pUser* user) override;
    void OnUserLeft(pUser* user) override;
    void OnUserChanged(pUser* user) override;
    void OnUserInfo(const char* oldNick, pUser* user) override;
    void OnUserKicked(const std::string& by, const std::string& whom) override;
    void OnChatText(pUser* sender, const std::string& text) override;
    void OnPrivateText(pUser* sender, const std::string& text) override;
    void OnClearChat(pUser* sender) override;
    void OnRemoteWipe(pUser* sender, int frame) override;
    int AskAcceptImage(pUser* sender, long size) override;
    void OnFilesChanged() override;
    void OnFileAdded(pFile* file) override;
    void OnFileRemoved(pFile* file) override;
    int AskSaveFile(pUser* author, long size, std::string& path, int& execute) override;
    void OnFileReceived(pUser* sender, const std::string& path, long transferId, int execute) override;
    void OnAdvertListChanged() override;
    void OnAdvertReceived(const std::string& path, long advertId) override;
    void OnTransferStart(pFile* file) override { OnTransferProgress(file, 0); }
    void OnTransferProgress(pFile* file, int percent) override;
    void OnTransferDone(pFile* file) override { OnTransferProgress(file, 100); }
    void OnUserFound(pUser* user) override;
    void OnChannelEntered() override;
    void OnChannelEnteredExtra() override {}
    void OnChannelLeftExtra() override {}
    void OnBlockingBegin() override;
    void OnBlockingEnd() override;

private:
    void UpdateChatInput() const;
    void AddChatLine(pUser* sender, const std::string& text, bool isPrivate);
    // The index of the file in the client's list, -1 when absent.
    int FileIndex(const pFile* file) const;

    int channelAction_ = kActionNone;
    int listKind_ = 2;
    std::string pendingChannel_;
};

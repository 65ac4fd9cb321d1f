// `ClientEventSink`: the one way the protocol client reaches the
// application. The client calls it on the user-interface thread, from the
// idle pump, from a request or from a socket notification; calls can nest,
// because the interface stays live during every blocking socket call.
//
// The operations keep their fixed order; Spare1 and Spare2 hold two slots
// and are never called. Ask* operations return nonzero for yes; every other
// result is ignored. Records handed over (users, channels, files,
// primitives) stay the client's; a record made for one event alone lives
// only for that call.
#pragma once

#include <string>

class pUser;
class pChannel;
class pFile;
class gPrim;

class ClientEventSink {
public:
    // Codes of ReportError.
    enum ErrorCode {
        kErrorConnectFailed = 2,  // opening the connection to the server or proxy
        kErrorReceiveFailed = 4,  // a packet announced by its length could not be read
        kErrorServerReset = 5,    // the server closed the connection
    };

    virtual ~ClientEventSink() = default;

    virtual void OnBusyBegin() = 0;
    virtual void OnBusyEnd() = 0;
    virtual int AskServerPassword(std::string& password) = 0;
    virtual int AskChannelPassword(std::string& password) = 0;
    virtual void ShowJoinDialog() = 0;
    virtual void OnChannelListChanged() = 0;
    virtual void OnChannelAdded(pChannel* channel) = 0;
    virtual void OnChannelRemoved(pChannel* channel) = 0;
    virtual void OnOwnReadOnlyChanged(int readOnly) = 0;
    virtual void OnUsersChanged() = 0;
    virtual void OnUserJoined(pUser* user) = 0;
    // Before the member is deleted.
    virtual void OnUserLeft(pUser* user) = 0;
    virtual void OnUserChanged(pUser* user) = 0;
    virtual void OnUserInfo(const char* oldNick, pUser* user) = 0;
    // After OnUserLeft.
    virtual void OnUserKicked(const std::string& by, const std::string& whom) = 0;
    virtual void OnServerPingReply(long milliseconds) = 0;
    virtual void OnUserPingReply(long milliseconds, pUser* user) = 0;
    // The client deletes the primitive after the call. Frame -1: the
    // displayed one.
    virtual void OnRemotePrimitive(pUser* sender, gPrim* prim, int frame) = 0;
    // (-1, -1): the member left.
    virtual void OnRemotePointer(pUser* sender, int x, int y) = 0;
    virtual void OnChatText(pUser* sender, const std::string& text) = 0;
    virtual void OnRemoteUrl(pUser* sender, const std::string& address) = 0;
    virtual void OnPrivateText(pUser* sender, const std::string& text) = 0;
    virtual void OnClearChat(pUser* sender) = 0;
    virtual void OnBoardReset() = 0;
    virtual void OnRemoteWipe(pUser* sender, int frame) = 0;
    virtual int AskAcceptImage(pUser* sender, long size) = 0;
    // The temporary file is the sink's to use and delete.
    virtual void OnImageReceived(pUser* sender, const char* path, int x, int y, int frame) = 0;
    virtual void OnFilesChanged() = 0;
    virtual void OnFileAdded(pFile* file) = 0;
    // Before the record is deleted.
    virtual void OnFileRemoved(pFile* file) = 0;
    // `path` holds the file's name on entry and the target on a yes;
    // `execute` travels with the transfer back to OnFileReceived. The author
    // is null when not in the channel.
    virtual int AskSaveFile(pUser* author, long size, std::string& path, int& execute) = 0;
    virtual void OnFileReceived(pUser* sender, const std::string& path, long transferId, int execute) = 0;
    virtual void OnAdvertListChanged() = 0;
    virtual void Spare1() = 0;
    virtual void Spare2() = 0;
    virtual void OnAdvertReceived(const std::string& path, long advertId) = 0;
    virtual void OnTransferStart(pFile* file) = 0;
    virtual void OnProgressStart() = 0;
    virtual void OnTransferProgress(pFile* file, int percent) = 0;
    virtual void OnProgress(int percent) = 0;
    virtual void OnTransferDone(pFile* file) = 0;
    virtual void OnProgressDone() = 0;
    virtual void OnUserFound(pUser* user) = 0;
    virtual void OnChannelEntered() = 0;
    virtual void OnChannelEnteredExtra() = 0;
    virtual void OnChannelLeftExtra() = 0;
    virtual void ShowMessage(const char* text) = 0;
    virtual void ReportError(int code) = 0;
    virtual void ReportChannelNotFound(const char* name) = 0;
    // Around every blocking socket call; the sink must not destroy the
    // client in between.
    virtual void OnBlockingBegin() = 0;
    virtual void OnBlockingEnd() = 0;
};

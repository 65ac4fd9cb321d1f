// A `ClientEventSink` that records every call in order, with its
// arguments as text, so tests can check what the client reported. The Ask
// operations answer from settable fields; a hook runs after each call so a
// test can act from inside an event (re-entering the client, as the
// application may).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/client/clienteventsink.h"

class RecordingSink : public ClientEventSink {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;
        // "ReportError(5)", "OnBusyBegin"
        std::string ToString() const;
    };

    // Every call, in order; and their names alone.
    std::vector<Call> calls;
    std::vector<std::string> Names() const;
    // Names without the blocking-call brackets, which surround every send.
    std::vector<std::string> NamesWithoutBlocking() const;
    int Count(const std::string& name) const;
    void Clear() { calls.clear(); }

    // What the Ask operations answer.
    int answer = 0;
    std::string passwordAnswer;
    std::string savePathAnswer;
    int executeAnswer = 0;

    // Runs after each call is recorded.
    std::function<void(const Call&)> onCall;

    void OnBusyBegin() override;
    void OnBusyEnd() override;
    int AskServerPassword(std::string& password) override;
    int AskChannelPassword(std::string& password) override;
    void ShowJoinDialog() override;
    void OnChannelListChanged() override;
    void OnChannelAdded(pChannel* channel) override;
    void OnChannelRemoved(pChannel* channel) override;
    void OnOwnReadOnlyChanged(int readOnly) override;
    void OnUsersChanged() override;
    void OnUserJoined(pUser* user) override;
    void OnUserLeft(pUser* user) override;
    void OnUserChanged(pUser* user) override;
    void OnUserInfo(const char* oldNick, pUser* user) override;
    void OnUserKicked(const std::string& by, const std::string& whom) override;
    void OnServerPingReply(long milliseconds) override;
    void OnUserPingReply(long milliseconds, pUser* user) override;
    void OnRemotePrimitive(pUser* sender, gPrim* prim, int frame) override;
    void OnRemotePointer(pUser* sender, int x, int y) override;
    void OnChatText(pUser* sender, const std::string& text) override;
    void OnRemoteUrl(pUser* sender, const std::string& address) override;
    void OnPrivateText(pUser* sender, const std::string& text) override;
    void OnClearChat(pUser* sender) override;
    void OnBoardReset() override;
    void OnRemoteWipe(pUser* sender, int frame) override;
    int AskAcceptImage(pUser* sender, long size) override;
    void OnImageReceived(pUser* sender, const char* path, int x, int y, int frame) override;
    void OnFilesChanged() override;
    void OnFileAdded(pFile* file) override;
    void OnFileRemoved(pFile* file) override;
    int AskSaveFile(pUser* author, long size, std::string& path, int& execute) override;
    void OnFileReceived(pUser* sender, const std::string& path, long transferId, int execute) override;
    void OnAdvertListChanged() override;
    void Spare1() override;
    void Spare2() override;
    void OnAdvertReceived(const std::string& path, long advertId) override;
    void OnTransferStart(pFile* file) override;
    void OnProgressStart() override;
    void OnTransferProgress(pFile* file, int percent) override;
    void OnProgress(int percent) override;
    void OnTransferDone(pFile* file) override;
    void OnProgressDone() override;
    void OnUserFound(pUser* user) override;
    void OnChannelEntered() override;
    void OnChannelEnteredExtra() override;
    void OnChannelLeftExtra() override;
    void ShowMessage(const char* text) override;
    void ReportError(int code) override;
    void ReportChannelNotFound(const char* name) override;
    void OnBlockingBegin() override;
    void OnBlockingEnd() override;

private:
    void Record(const char* name, std::vector<std::string> args = {});
};

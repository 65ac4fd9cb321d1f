// A `ClientEventSink` that does nothing and says no to every question, for
// programs that drive a client without looking at its events (benchmarks,
// fuzz targets). Header only: those programs link no test library.
#pragma once

#include <string>

#include "protocol/client/clienteventsink.h"

// The overrides have empty bodies or return 0, and no argument is read, written or kept. The class
// adds no state, so its calls may come in any order and any number, and one instance can serve a
// whole run. Pointers handed in are neither stored nor freed, so ownership stays with the caller.
// The four Ask operations answer 0 and leave their reference parameters as they came.
class NullSink : public ClientEventSink {
public:
    void OnBusyBegin() override {}
    void OnBusyEnd() override {}
    // The string isn't cleared: after the 0 the caller still finds in it whatever it held before.
    int AskServerPassword(std::string&) override { return 0; }
    int AskChannelPassword(std::string&) override { return 0; }
    void ShowJoinDialog() override {}
    void OnChannelListChanged() override {}
    void OnChannelAdded(pChannel*) override {}
    void OnChannelRemoved(pChannel*) override {}
    void OnOwnReadOnlyChanged(int) override {}
    void OnUsersChanged() override {}
    void OnUserJoined(pUser*) override {}
    void OnUserLeft(pUser*) override {}
    void OnUserChanged(pUser*) override {}
    void OnUserInfo(const char*, pUser*) override {}
    void OnUserKicked(const std::string&, const std::string&) override {}
    void OnServerPingReply(long) override {}
    void OnUserPingReply(long, pUser*) override {}
    void OnRemotePrimitive(pUser*, gPrim*, int) override {}
    void OnRemotePointer(pUser*, int, int) override {}
    void OnChatText(pUser*, const std::string&) override {}
    void OnRemoteUrl(pUser*, const std::string&) override {}
    void OnPrivateText(pUser*, const std::string&) override {}
    void OnClearChat(pUser*) override {}
    void OnBoardReset() override {}
    void OnRemoteWipe(pUser*, int) override {}
    // The size plays no part, so an offer of 0 bytes and a huge one get the same answer.
    int AskAcceptImage(pUser*, long) override { return 0; }
    void OnImageReceived(pUser*, const char*, int, int, int) override {}
    void OnFilesChanged() override {}
    void OnFileAdded(pFile*) override {}
    void OnFileRemoved(pFile*) override {}
    // Neither the path nor the last int is written, so a caller must not take them as answers
    // after a 0.
    int AskSaveFile(pUser*, long, std::string&, int&) override { return 0; }
    void OnFileReceived(pUser*, const std::string&, long, int) override {}
    void OnAdvertListChanged() override {}
    void Spare1() override {}
    void Spare2() override {}
    void OnAdvertReceived(const std::string&, long) override {}
    void OnTransferStart(pFile*) override {}
    void OnProgressStart() override {}
    void OnTransferProgress(pFile*, int) override {}
    void OnProgress(int) override {}
    void OnTransferDone(pFile*) override {}
    void OnProgressDone() override {}
    void OnUserFound(pUser*) override {}
    void OnChannelEntered() override {}
    void OnChannelEnteredExtra() override {}
    void OnChannelLeftExtra() override {}
    void ShowMessage(const char*) override {}
    // The code is dropped without a trace; a program that must notice errors needs another sink.
    void ReportError(int) override {}
    void ReportChannelNotFound(const char*) override {}
    void OnBlockingBegin() override {}
    void OnBlockingEnd() override {}
};

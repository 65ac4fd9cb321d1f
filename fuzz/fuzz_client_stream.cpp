// Arbitrary bytes as the server's stream into a client that is logged in
// and joined, with a member, a shared file, an advertisement and a
// reception waiting: every handler runs on whatever frames come.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <QCoreApplication>

#include "foundation/sysutil.h"
#include "gr/image/gfilter.h"
#include "protocol/client/pclient.h"
#include "protocol/client/ptransferhandle.h"
#include "protocol/packets/ptransfer.h"

namespace {

// Says no to every question, so nothing is fetched the stream did not ask for.
class QuietSink : public ClientEventSink {
public:
    void OnBusyBegin() override {}
    void OnBusyEnd() override {}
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
    int AskAcceptImage(pUser*, long) override { return 0; }
    void OnImageReceived(pUser*, const char*, int, int, int) override {}
    void OnFilesChanged() override {}
    void OnFileAdded(pFile*) override {}
    void OnFileRemoved(pFile*) override {}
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
    void ReportError(int) override {}
    void ReportChannelNotFound(const char*) override {}
    void OnBlockingBegin() override {}
    void OnBlockingEnd() override {}
};

// Reads from its own buffer and writes nowhere: no socket.
class StreamClient : public pClient {
public:
    explicit StreamClient(ClientEventSink* sink, const std::string& advertPath)
        : pClient(sink), reader_(kReaderCapacity) {
        SetNick("alice");
        state.Set(pClientState::kConnected | pClientState::kJoined);
        pChannelDesc desc;
        desc.Name = StringItem("lobby");
        desc.Txt = desc.Graph = desc.Cursors = 1;
        channels.push_back(std::make_unique<pChannel>(desc));
        currentChannel = channels.back().get();
        pUserAttrs bob;
        bob.SetNick("bob");
        currentChannel->AddUser(std::make_unique<pUser>(&bob));
        files.Add(std::make_unique<pFile>(KTFileInfo(1, 10, 1, "a.txt", "bob", "", "")));
        adverts.Add(std::make_unique<pAdv>(KTAdvInfo(2, 64, 1, 1, "")));
        pBigPacketAck ask(0, 2);
        AddReplyWait(std::make_unique<pBigAdvPacketHandle>(ask, advertPath, 2, 64));
    }
    void Feed(const uint8_t* data, size_t size) { reader_.Append(data, size); }

    bool IsOpen() const override { return true; }
    bool IsReadable() const override { return reader_.GetCount() > 0; }
    size_t GetBufferedCount() const override { return reader_.GetCount(); }
    int Send(const void*, size_t) override { return 1; }
    size_t Read(void* buffer, size_t n, int mode) override {
        auto* out = static_cast<uint8_t*>(buffer);
        return mode == kReadPeek ? reader_.Peek(out, n) : reader_.Take(out, n);
    }

private:
    BufferedSocketReader reader_;
};

std::string g_advertPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    RegisterFilter(gPNGFilter::GetName(), std::make_unique<gPNGFilter>());
    RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    RegisterFilter(gGIFFilter::GetName(), std::make_unique<gGIFFilter>());
    static char dir[] = "/tmp/fuzz_client_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    g_advertPath = std::string(dir) + "/ad.png";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietSink sink;
    StreamClient client(&sink, g_advertPath);
    client.Feed(data, size);
    // Each pass takes a frame or writes an entry; a bounded number is plenty.
    for (int i = 0; i < 100000 && client.Pump(); ++i) {
    }
    return 0;
}

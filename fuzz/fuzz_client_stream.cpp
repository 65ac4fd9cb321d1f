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
#include "tests/support/client/nullsink.h"

namespace {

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
    NullSink sink;
    StreamClient client(&sink, g_advertPath);
    client.Feed(data, size);
    // Each pass takes a frame or writes an entry; a bounded number is plenty.
    for (int i = 0; i < 100000 && client.Pump(); ++i) {
    }
    return 0;
}

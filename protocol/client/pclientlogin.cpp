// The login: opening the connection (directly or through an HTTP proxy),
// the handshake carried by one reply-wait entry, and the older login that
// follows when a server drops the line during the protocol-12 handshake.
#include <cstdio>
#include <cstring>

#include "protocol/client/pclient.h"
#include "protocol/client/pproxyreply.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/plogin.h"

namespace {

// Takes the client from a closed line to the channel it asked for. Connect and Reconnect share one
// path: OpenLogin opens the socket, then StartHandshake queues one request and leaves one entry
// among the reply waits. From there the entry's OnReply drives the exchange, and each reply that
// moves the login on queues the next request through SendNext. Anything that waits, such as a
// connect or a password dialog, may let another login start, so the code after it compares
// loginGeneration_ with the value noted before and leaves the state alone if they differ. Busy
// units are taken and ended in pairs along the way.
std::string TextOf(const char* text) { return text ? text : ""; }

// A name that cannot change the shape of the proxy's request.
bool IsPlainHost(const std::string& host) {
    if (host.empty()) return false;
    // The bytes are read as unsigned char so that those from 0x80 up pass; as negative chars they
    // would fall below ' ' and be refused. A space would split the request line and a line feed
    // would end it early.
    for (unsigned char c : host)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

// Queues the login's first request with the entry that carries the rest;
// the channel password goes only with a channel. The connect's busy unit
// ends here.
template <class Entry, class Packet>
int StartHandshake(pClient& client, std::unique_ptr<Packet> request, const std::string& serverPassword,
                   const std::string& channel, const std::string& channelPassword) {
    // The entry must be built first: once the request is moved into the queue, *request can no
    // longer be read.
    auto entry = std::make_unique<Entry>(*request, client, serverPassword, channel,
                                         channel.empty() ? std::string() : channelPassword);
    client.QueuePacket(std::move(request));
    client.AddReplyWait(std::move(entry));
    // Ended last, so that a unit the entry's constructor takes, as pConnectPacketHandle10's does,
    // overlaps this one and the count does not touch 0 in between.
    client.EndBusy();
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening the connection

int pClient::OpenEndpoint(const pServerAttr& target) {
    // The last connection may have ended in the middle of a proxy header. ProxyConnect sets the
    // flag again only when a new tunnel is granted.
    skippingProxyHeader_ = false;
    // With a proxy the socket goes to the proxy, and the target is merely named in the CONNECT
    // request.
    const pServerAttr& endpoint = useProxy ? proxyServer : target;
    if (!pConnection::Connect(endpoint.GetHost(), endpoint.GetPort(), endpoint.GetTimeout())) return 0;
    return !useProxy || ProxyConnect(target);
}

// Returns 1 with the line open and one busy unit still held, which StartHandshake ends. On a
// failed connect it undoes both state and unit itself; when overtaken it touches neither.
int pClient::OpenLogin(const pServerAttr& target, int version) {
    if (state.IsConnecting() || state.IsConnected()) Disconnect();
    // Taken after the Disconnect above, so that ending the old login is not mistaken for an
    // interruption of this one.
    const unsigned generation = ++loginGeneration_;
    peerVersion = version;
    // Units of the former login are dropped here, so BeginBusy below brings the count to exactly
    // 1.
    busyCount = 0;
    state.Set(pClientState::kConnecting);
    BeginBusy();
    const int opened = OpenEndpoint(target);
    // The user disconnected or logged in anew while the connect waited:
    // that call owns the state now.
    if (generation != loginGeneration_) return 0;
    if (!opened) {
        // State and busy count are settled before the sink hears of the error.
        state.Clear(pClientState::kConnecting);
        EndBusy();
        ReportError(ClientEventSink::kErrorConnectFailed);
        return 0;
    }
    return 1;
}

int pClient::ProxyConnect(const pServerAttr& target) {
    if (!IsPlainHost(target.GetHost())) return 0;
    char request[kProxyBlockSize];
    std::snprintf(request, sizeof request, "CONNECT %s:443 HTTP/1.0\nUser-agent: Kestrova\n\n",
                  target.GetHost().c_str());
    if (!Send(request, std::strlen(request))) return 0;
    std::string line;
    // Read one byte at a time so that nothing behind the status line is consumed; the other header
    // lines stay in the stream for SkipProxyHeader. A failed read, or a line of kProxyBlockSize
    // characters, ends the loop as well.
    while (line.size() < kProxyBlockSize) {
        char c = 0;
        if (Read(&c, 1, kReadTakeAndBlock) != 1 || c == '\n') break;
        line += c;
    }
    // A read that failed because the proxy hung up also leaves the loop, perhaps with part of a
    // line.
    if (!IsOpen()) return 0;
    if (!ProxyStatusAccepts(line)) return 0;
    // Only '\n' stops the loop, so "HTTP/1.0 200 OK\r\n" leaves a '\r' at the end of line.
    // ScanProxyHeader is told by this flag which line ending to expect.
    proxyCrlf_ = !line.empty() && line.back() == '\r';
    skippingProxyHeader_ = true;
    return 1;
}

// Returns true while the header is unfinished and false once it is over. It peeks first and takes
// just the bytes of a header line, so what the server sends behind the blank line stays in the
// stream.
bool pClient::SkipProxyHeader() {
    uint8_t peek[4096];
    for (;;) {
        const size_t n = Read(peek, sizeof peek, kReadPeek);
        const ProxyHeaderStep step = ScanProxyHeader(peek, n, sizeof peek, proxyCrlf_);
        switch (step.kind) {
        // The peeked bytes are left unread, and the next call sees them again together with what
        // has arrived since.
        case ProxyHeaderStep::kNeedMore: return true;
        case ProxyHeaderStep::kLine: Read(peek, step.take, kReadTake); break;
        case ProxyHeaderStep::kBlank: Read(peek, step.take, kReadTake); [[fallthrough]];
        case ProxyHeaderStep::kEnd: skippingProxyHeader_ = false; return false;
        }
    }
}

// ---------------------------------------------------------------------------
// The logins

int pClient::Connect(const pServerAttr& target, const char* serverPw, const char* channel, const char* channelPw) {
    // A close that comes while the tunnel is asked for (the proxy hanging
    // up) is the end of this connect, not of a login: it is handled once
    // the connect is over, and so after its error 2.
    EnterDispatch();
    // Wrapped in a lambda so that its early return also passes LeaveDispatch.
    const int result = [&] {
        if (!OpenLogin(target, kOwnProtocolVersion)) return 0;
        // Stored only once the line is open, so a failed connect keeps the former values.
        // ReconnectWithPassword later reopens the endpoint held in server.
        server.CopyEndpoint(target);
        serverPassword = TextOf(serverPw);
        channelToJoin = TextOf(channel);
        channelPassword = TextOf(channelPw);
        return StartHandshake<pConnectPacketHandle>(*this, std::make_unique<pVersionPacket>(kOwnProtocolVersion),
                                                    serverPassword, channelToJoin, channelPassword);
    }();
    LeaveDispatch();
    return result;
}

int pClient::Reconnect(const pServerAttr& target, const std::string& serverPw, const std::string& channel,
                       const std::string& channelPw) {
    EnterDispatch();
    const int result = [&] {
        // Must come before the USER packet is built from ownAttrs.
        ownAttrs.SetVersion(kLegacyOwnVersion);
        if (!OpenLogin(target, kLegacyPeerVersion)) return 0;
        server.CopyEndpoint(target);
        auto user = serverPw.empty() ? std::make_unique<pUserPacket>(ownAttrs)
                                     : std::make_unique<pUserPacket>(ownAttrs, serverPw.c_str());
        // Without VERSION: this server would drop the line again.
        return StartHandshake<pConnectPacketHandle10>(*this, std::move(user), serverPw, channel, channelPw);
    }();
    LeaveDispatch();
    return result;
}

int pClient::ReconnectWithPassword(const char* password, pConnectPacketHandle10& entry) {
    // The generation is compared but not raised: this is a second line for the same login, and its
    // entry lives on.
    const unsigned generation = loginGeneration_;
    if (state.IsConnecting() || state.IsConnected()) {
        Close();
        // The entry still holds its busy unit; losing the bit would leave
        // the count above 0 for good, and the wait dialog up.
        state.Clear(~uint32_t(pClientState::kBusy));
    }
    peerVersion = kRetryVersion;
    ownAttrs.SetVersion(kRetryVersion);
    if (!password) {
        std::string answer;
        // The generation is read after the dialog returns. If it changed, the entry may be gone
        // and must not be given the answer.
        if (!sink || !sink->AskServerPassword(answer) || generation != loginGeneration_) return 0;
        entry.SetServerPassword(answer);
    }
    state.Set(pClientState::kConnecting);
    // A unit of its own on top of the entry's, so EndBusy below does not bring the count to 0.
    BeginBusy();
    const int opened = OpenEndpoint(server);
    if (generation != loginGeneration_) return 0;
    if (!opened) state.Clear(pClientState::kConnecting);
    EndBusy();
    if (!opened) ReportError(ClientEventSink::kErrorConnectFailed);
    return opened;
}

// ---------------------------------------------------------------------------
// The login entries

pLoginPacketHandle::pLoginPacketHandle(const pPacket& request, pClient& owner, std::string serverPassword,
                                       std::string channel, std::string channelPassword)
    : pPacketHandle(request, &owner),
      serverPassword_(std::move(serverPassword)),
      channel_(std::move(channel)),
      channelPassword_(std::move(channelPassword)) {}

// The reply must be of the control family, acknowledge the request the entry now waits on, and
// have a type in the list, which ends with 0.
int pLoginPacketHandle::IsReplyTo(const pPacket& reply, const uint8_t* types) const {
    const auto* r = dynamic_cast<const pReplyPacket*>(&reply);
    if (!r || reply.GetFamily() != FAMILY_CONTROL || r->GetAckSequencer() != GetSequencer()) return 0;
    for (; *types; ++types)
        if (reply.GetType() == *types) return 1;
    return 0;
}

void pLoginPacketHandle::SendNext(std::unique_ptr<pPacket> request) {
    // From here the entry waits for the new request instead of the old one; the ERR cases rely on
    // this when they test GetType() for USER.
    Retarget(*request);
    Client().QueuePacket(std::move(request));
}

int pLoginPacketHandle::Finish() {
    Client().EndBusy();
    return 1;
}

// With a channel named, the login goes on with a list request for that name alone: "lobby" is
// asked for as "^lobby$". The entry then stays to wait for the list.
int pLoginPacketHandle::OnUserAccepted(const pAckUserPacket& reply) {
    pClient& c = Client();
    c.state.Clear(pClientState::kConnecting);
    c.state.Set(pClientState::kConnected);
    for (const KTAdvInfo& ad : reply.GetAds()) c.adverts.Add(std::make_unique<pAdv>(ad));
    if (channel_.empty()) {
        if (c.sink) {
            c.sink->OnAdvertListChanged();
            c.sink->ShowJoinDialog();
        }
        return Finish();
    }
    // The name goes unescaped: the login asks for the channel as typed.
    SendNext(std::make_unique<pListPacket>(("^" + channel_ + "$").c_str()));
    return 0;
}

int pLoginPacketHandle::OnChannelListed(const pAckListPacket& reply) {
    pClient& c = Client();
    for (const pChannelDesc& desc : reply.GetChannels()) c.channels.push_back(std::make_unique<pChannel>(desc));
    // The listed channel is stored before the join is asked for, because OnJoined looks it up by
    // name. An empty password goes as null.
    c.JoinChannel(channel_.c_str(), channelPassword_.empty() ? nullptr : channelPassword_.c_str());
    if (c.sink) c.sink->OnAdvertListChanged();
    return Finish();
}

int pConnectPacketHandle::MatchesReply(const pPacket& reply) const {
    static constexpr uint8_t kTypes[] = {ACK_LIST, ERR, ACK_USER, ACK_SERVERINFO, ACK_VERSION, 0};
    return IsReplyTo(reply, kTypes);
}

// The usual course is version, server information, USER, then the list if a channel was named. A
// return of 0 keeps the entry waiting and 1 ends it.
int pConnectPacketHandle::OnReply(pPacket& reply) {
    pClient& c = Client();
    switch (reply.GetType()) {
    case ACK_VERSION:
        c.peerVersion = static_cast<const pAckVersionPacket&>(reply).GetVersion();
        SendNext(std::make_unique<pServerInfoQueryPacket>());
        return 0;
    case ACK_SERVERINFO:
        c.serverInfo = static_cast<const pAckServerInfoPacket&>(reply).GetInfo();
        if (!c.serverInfo.TestFlag0()) {
            SendNext(std::make_unique<pUserPacket>(c.ownAttrs));
            return 0;
        }
        // Declining leaves the client connecting, until the user disconnects.
        if (serverPassword_.empty() && !(c.sink && c.sink->AskServerPassword(serverPassword_))) return Finish();
        SendNext(std::make_unique<pUserPacket>(c.ownAttrs, serverPassword_.c_str()));
        return 0;
    case ACK_USER: return OnUserAccepted(static_cast<const pAckUserPacket&>(reply));
    case ACK_LIST: return OnChannelListed(static_cast<const pAckListPacket&>(reply));
    case ERR: {
        int done = 0;
        // Only a refused USER ends the login here. An error that comes once the client is
        // connected is just shown.
        if (GetType() == USER && !c.state.IsConnected()) {
            c.state.Clear(pClientState::kConnecting);
            done = Finish();
        }
        if (c.sink) c.sink->ShowMessage(static_cast<const pErrPacket&>(reply).GetReason().c_str());
        return done;
    }
    default: return 0;
    }
}

pConnectPacketHandle10::pConnectPacketHandle10(const pPacket& request, pClient& owner, std::string serverPassword,
                                               std::string channel, std::string channelPassword)
    : pLoginPacketHandle(request, owner, std::move(serverPassword), std::move(channel), std::move(channelPassword)) {
    owner.BeginBusy();
}

int pConnectPacketHandle10::MatchesReply(const pPacket& reply) const {
    static constexpr uint8_t kTypes[] = {ACK_LIST, ERR, ACK_USER, 0};
    // The older servers send their information unasked.
    if (reply.GetFamily() == FAMILY_CONTROL && reply.GetType() == ACK_SERVERINFO) return 1;
    return IsReplyTo(reply, kTypes);
}

int pConnectPacketHandle10::OnReply(pPacket& reply) {
    pClient& c = Client();
    switch (reply.GetType()) {
    case ACK_SERVERINFO: {
        c.serverInfo = static_cast<const pAckServerInfoPacket&>(reply).GetInfo();
        // A record without a version leaves the version in use.
        if (const int version = c.serverInfo.GetVersion(); version > 0) c.peerVersion = version;
        // Remembered for the ERR case, where a refusal leads to a password retry only if the
        // server asked for one.
        passwordRequired_ = c.serverInfo.TestFlag0() ? 1 : 0;
        return 0;
    }
    case ACK_USER: return OnUserAccepted(static_cast<const pAckUserPacket&>(reply));
    case ACK_LIST: return OnChannelListed(static_cast<const pAckListPacket&>(reply));
    case ERR: {
        const char* reason = static_cast<const pErrPacket&>(reply).GetReason().c_str();
        if (GetType() != USER || c.state.IsConnected()) {
            if (c.sink) c.sink->ShowMessage(reason);
            return 0;
        }
        // One retry at most: retried_ is set once the second USER has been queued.
        if (!passwordRequired_ || retried_) {
            c.state.Clear(pClientState::kConnecting);
            Finish();
            if (c.sink) c.sink->ShowMessage(reason);
            return 1;
        }
        const unsigned generation = c.loginGeneration_;
        // A password already given is sent again without asking; an empty one becomes null, which
        // makes the call ask the user.
        const int reopened = c.ReconnectWithPassword(serverPassword_.empty() ? nullptr : serverPassword_.c_str(), *this);
        // A reset or another login ran meanwhile and this entry went with it.
        if (generation != c.loginGeneration_) return 1;
        if (!reopened) {
            c.state.Clear(pClientState::kConnecting);
            return Finish();
        }
        // The call may have filled serverPassword_ through SetServerPassword and has changed the
        // version in ownAttrs, so the packet is built only now.
        SendNext(std::make_unique<pUserPacket>(c.ownAttrs, serverPassword_.c_str()));
        retried_ = 1;
        return 0;
    }
    default: return 0;
    }
}

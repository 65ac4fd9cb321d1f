// `pClient`: the protocol client of one channel-server connection.
//
// Everything runs on the user-interface thread. Requests put packets on the
// send queue (ordered by level) and, when the server answers them, an entry
// on the reply-wait list. `Pump`, called from idle time of the outer event
// loop only, reads and dispatches at most one framed packet and then writes
// at most one send-queue entry. Events reach the application through the
// `ClientEventSink` given to the constructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pattrset.h"
#include "foundation/sysobj.h"
#include "gr/inc/gclientlink.h"
#include "gr/inc/gcolor.h"
#include "protocol/client/clienteventsink.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pconnection.h"
#include "protocol/client/pfilelist.h"
#include "protocol/client/pmacropackethandle.h"
#include "protocol/client/ppackethandle.h"
#include "protocol/client/puser.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/ppacket.h"

class QPoint;
class QRect;
class gImage;
class pAckJoinPacket;
class pAckListPacket;
class pBigPacket;
class pBigPacketHandle;
class pBigPacketAck;
class pItemQueryPacket;
class pMacroEndPacket;
class pMacroPlayPacket;
class pMacroStartPacket;

// Login and membership flags.
class pClientState : public sysObj {
    SYS_DECLARE_DYNAMIC(pClientState, sysObj)

    enum : uint32_t {
        kConnecting = 1,  // from the start of a connect until the login is accepted or refused
        kConnected = 2,   // logged in
        kJoining = 4,     // a join request is outstanding
        kJoined = 8,
        kBusy = 0x2000,  // the busy count is above 0
    };

    void Set(uint32_t mask) { flags_ |= mask; }
    void Clear(uint32_t mask) { flags_ &= ~mask; }
    bool Test(uint32_t mask) const { return (flags_ & mask) != 0; }
    void ClearAll() { flags_ = 0; }
    void Copy(const pClientState& other) { flags_ = other.flags_; }
    uint32_t GetFlags() const { return flags_; }

    bool IsConnecting() const { return Test(kConnecting); }
    bool IsConnected() const { return Test(kConnected); }
    bool IsJoining() const { return Test(kJoining); }
    bool IsJoined() const { return Test(kJoined); }

private:
    uint32_t flags_ = 0;
};

// An endpoint: host, port and the wait period of its blocking calls.
class pServerAttr : public sysObj {
    SYS_DECLARE_DYNAMIC(pServerAttr, sysObj)

    static constexpr int kDefaultPort = 3010;
    static constexpr int kDefaultTimeout = 20000;

    pServerAttr() = default;
    pServerAttr(std::string host, int port, int timeout = kDefaultTimeout)
        : host_(std::move(host)), port_(port), timeout_(timeout) {}

    void Set(const std::string& host, int port, int timeout) {
        host_ = host;
        port_ = port;
        timeout_ = timeout;
    }
    const std::string& GetHost() const { return host_; }
    int GetPort() const { return port_; }
    int GetTimeout() const { return timeout_; }
    // Host and port of `other`; the own time-out stays.
    void CopyEndpoint(const pServerAttr& other) {
        host_ = other.host_;
        port_ = other.port_;
    }

private:
    std::string host_;
    int port_ = kDefaultPort;
    int timeout_ = kDefaultTimeout;
};

// The send queue and the reply-wait list. Not a priority queue: a new entry
// of level L goes right behind the last entry whose level is at least L or
// is 0, found walking from the tail, and at the end when there is none. So
// entries of one level keep their order and a level-0 entry is never
// overtaken.
class pPacketQueue : public sysObj {
    SYS_DECLARE_DYNAMIC(pPacketQueue, sysObj)

    pPacketQueue() = default;
    ~pPacketQueue() override = default;
    pPacketQueue(const pPacketQueue&) = delete;
    pPacketQueue& operator=(const pPacketQueue&) = delete;

    void Insert(std::unique_ptr<pPacketHandleBase> entry);
    // Deletes the entry; nothing outside the range.
    void RemoveAt(int index);
    // Deletes the entry when it is still held.
    void Remove(const pPacketHandleBase* entry);
    void RemoveAll();
    // Null outside the range.
    pPacketHandleBase* GetAt(int index) const;
    pPacketHandleBase* GetFirst() const { return GetAt(0); }
    void RemoveFirst() { RemoveAt(0); }
    int GetCount() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.empty(); }
    // Index of the first entry with that sequencer; -1 when none.
    int FindSequencer(uint32_t sequencer) const;
    // Offers a received packet: only the head may take it, and only when it
    // is the first entry that accepts it. True when consumed.
    bool Offer(pPacket& packet);

    // The entry at the index, kept alive for a caller that runs code which
    // may clear the queue meanwhile (a blocking send, a reply handler).
    std::shared_ptr<pPacketHandleBase> Hold(int index) const;

private:
    std::vector<std::shared_ptr<pPacketHandleBase>> entries_;
};

class pClient : public pConnection, public gClientLink {
    SYS_DECLARE_DYNAMIC(pClient, pConnection)

    static constexpr int kOwnProtocolVersion = 12;
    // The older login: the peer's version it starts at, the version the own
    // record then announces, and the version of its password retry.
    static constexpr int kLegacyPeerVersion = 9;
    static constexpr int kLegacyOwnVersion = 10;
    static constexpr int kRetryVersion = 10;
    // Bytes of the proxy's request and of its status line.
    static constexpr size_t kProxyBlockSize = 1024;
    // Bytes of the block a packet is encoded into.
    static constexpr size_t kWriteBlockSize = 0x7000;

    // The sink must outlive the client.
    explicit pClient(ClientEventSink* sink);
    ~pClient() override;

    // The login's Connect takes the server endpoint and names; this one
    // opens the socket alone.
    using pConnection::Connect;

    // Login. Opens the connection (through the proxy when one is used) and
    // starts the handshake; a null text is a value not given. 1 when the
    // handshake runs, 0 on failure (error 2 reported).
    int Connect(const pServerAttr& server, const char* serverPassword, const char* channel,
                const char* channelPassword);
    // The tunnel exchange on an open connection to the proxy; 1 when the
    // proxy agreed.
    virtual int ProxyConnect(const pServerAttr& server);
    // Reopens the connection at the retry version for the older login's
    // second try with a password; asks for one when none is given.
    int ReconnectWithPassword(const char* password, pConnectPacketHandle10& entry);

    // Requests. Each queues its packet and, when the server answers it,
    // a reply-wait entry. 1 done or declined without error, 0 refused.
    int PingServer();
    // All channels for a null name.
    int RequestChannelList(const char* name);
    int CreateChannel(const char* name, const char* accessPassword, const char* adminPassword, const char* url,
                      const char* description, int Txt, int Graph, int Cursors, int SaveStatus, int ReadOnly,
                      int Export2IRC, int Demo, int Moderated, int width, int height, int maxIdle);
    int JoinChannel(const char* name, const char* password);
    int LeaveChannel();
    int DeleteChannel(const char* name, const char* adminPassword);
    int SetOperator(bool on, const char* user, const char* adminPassword);
    int SetReadOnly(bool on, const char* user, const char* adminPassword);
    int KickUser(const char* user, const char* adminPassword);
    int WatchUser(const char* loginMask, const char* realNameMask, const char* emailMask);
    int ClearWatch();
    int PingUser(const char* user);
    int ChangeUserInfo(const char* nick, const char* realName, const char* email, bool receiveGraphics,
                       bool receiveText, bool receiveCursor, bool flag7);
    // One line per piece between line breaks; private with a recipient.
    int SendChat(const char* text, const char* recipient);
    int SendUrl(const char* address);
    // The corners as given, in either order; null wipes the whole board.
    int SendClearBoard(const QRect* rect);
    int SendClearChat();

    // Transfers. The offers: a local file to the channel, and a picture (or
    // the displayed whiteboard frame when `image` is null) placed at
    // `position`; 0 when there is nothing to offer. The file is offered
    // under `offeredName` when given (the wire's form of its name), else
    // under the path's last part as it stands.
    int SendFile(const char* path, const char* type, const char* subtype, const char* offeredName = nullptr);
    int SendPicture(int ignored, gImage* image, const QPoint& position, int (*progress)(int percent));
    // Asks the sink where to save, then requests the file; 0 for an id not
    // listed.
    int DownloadFile(uint32_t id, int execute);
    int RemoveFile(uint32_t id, const char* adminPassword);
    int RequestAdvert(uint32_t id);
    // The upload of an accepted offer, by the server's id.
    void QueueFileSend(uint32_t id, const std::string& path, int kind);
    // Copies the displayed whiteboard frame into the image; the application
    // sets it, since the picture lives above this library.
    void SetDisplayedFrameSource(std::function<bool(gImage&)> source) { displayedFrame_ = std::move(source); }
    // The process-wide counter that numbers offers.
    static uint32_t GetTransferCounter();
    const pFileList& GetFiles() const { return files; }
    pFileList& GetAdverts() { return adverts; }
    const pFileList& GetAdverts() const { return adverts; }
    // Chunks of this many bytes at most.
    static constexpr size_t kChunkSize = 2048;
    // A macro played inside a macro nests no deeper than this.
    static constexpr int kMaxMacroDepth = 16;
    int GetMacroCount() const { return static_cast<int>(macros.size()); }
    int GetOpenMacroCount() const { return static_cast<int>(openMacros.size()); }
    const pMacroPacketHandle* GetMacroAt(int index) const;

    // The channel of that name, compared without regard to case; null when none.
    pChannel* FindChannel(const char* name) const;

    // Idle step: one framed packet read and dispatched, then one send-queue
    // entry written. Nonzero when either did something. Never re-entered.
    virtual int Pump();
    bool IsPumping() const { return pumping_; }
    // Called whenever the pump has new work: bytes received, a queue entry
    // added, a blocking call ended. The idle driver listens here.
    void SetPumpWake(std::function<void()> wake) { wake_ = std::move(wake); }

    virtual int WritePacket(const pPacket& packet);
    virtual int ReadFramedPacket();
    // One frame of `size` bytes. (dx, dy) shifts drawing and pointer
    // packets (a replayed macro). Nonzero when consumed.
    virtual int DispatchPacket(const uint8_t* bytes, size_t size, int dx, int dy);

    // Requests use these: the packet goes on the send queue by level, the
    // entry on the reply-wait list.
    void QueuePacket(std::unique_ptr<pPacket> packet);
    void AddReplyWait(std::unique_ptr<pPacketHandleBase> entry);
    const pPacketQueue& GetSendQueue() const { return sendQueue; }
    const pPacketQueue& GetReplyWaits() const { return replyWaits; }

    void BeginBusy();
    void EndBusy();
    int GetBusyCount() const { return busyCount; }
    // The gate the user interface and the handlers ask; codes 0-11.
    bool IsAllowed(int code) const;
    // Whether a line may go to the channel (null recipient) or to one member.
    bool CanChat(const char* recipient) const;

    virtual void ResetSession();
    // The user's command; 1.
    int Disconnect();
    // Reports the error when the code is not 0, then resets.
    void DisconnectWithError(int code);
    void ReportError(int code);
    void ClearChannels();
    void ClearMacros();

    // pConnection
    void OnClose() override;
    void OnBlockingBegin() override;
    void OnBlockingEnd() override;

    // gClientLink
    void SendPackets(gPrim& prim) override;
    void SendPointer(int x, int y) override;
    std::string GetNick() const override { return ownAttrs.GetNick(); }
    gColor GetColor() const override { return ownColor; }
    // The own pointer's colour; the next pointer packet carries it.
    void SetColor(const gColor& color) { ownColor = color; }
    // The board's rectangles leave right and bottom out; the cleared RECT
    // names its far corner, so it is one past them.
    int SendClearRect(const QRect& rect) override;

    // Own user
    void SetNick(const std::string& nick) { ownAttrs.SetNick(nick); }
    void SetRealName(const std::string& name) { ownAttrs.SetRealName(name); }
    void SetEmail(const std::string& email) { ownAttrs.SetEmail(email); }
    void SetClientTypeText(const std::string& text) { ownAttrs.SetClientTypeText(text); }
    void SetReceiveGraphics(bool on) { ownAttrs.SetReceiveGraphics(on); }
    void SetReceiveText(bool on) { ownAttrs.SetReceiveText(on); }
    void SetReceiveCursor(bool on) { ownAttrs.SetReceiveCursor(on); }
    // The record's flag and the own read-only field together.
    void SetReadOnlyMode(bool on);
    std::string GetRealName() const { return ownAttrs.GetRealName(); }
    std::string GetEmail() const { return ownAttrs.GetEmail(); }
    bool GetReceiveGraphics() const { return ownAttrs.GetReceiveGraphics(); }
    bool GetReceiveText() const { return ownAttrs.GetReceiveText(); }
    bool GetReceiveCursor() const { return ownAttrs.GetReceiveCursor(); }
    bool IsReadOnly() const { return ownAttrs.IsReadOnly(); }
    // Whether the own user may only read in the current channel now: the
    // mode asked at connecting, the channel's, or the one a moderator set.
    bool IsOwnReadOnly() const { return ownReadOnly != 0; }
    bool IsPrivileged() const { return ownAttrs.IsPrivileged(); }
    const pUserAttrs& GetOwnAttrs() const { return ownAttrs; }
    // The own user as a member record, made for one event.
    std::unique_ptr<pUser> GetOwnUser() const;
    void SetAudio(int on) { ownAudio = on; }
    // The colour new pointers start with; the application sets it from its
    // settings.
    static gColor GetDefaultColor();
    static void CopyDefaultUserColor(const gColor& color);

    // Channels and state
    pChannel* GetCurrentChannel() const { return currentChannel; }
    int GetChannelCount() const { return static_cast<int>(channels.size()); }
    // Null outside the range.
    pChannel* GetChannelAt(int index) const;
    pClientState CopyState() const { return state; }
    ClientEventSink* GetSink() const { return sink; }
    int GetPeerVersion() const { return peerVersion; }

    // Endpoints. The proxy keeps its own wait period.
    void SetProxy(const pServerAttr& proxy) { proxyServer.CopyEndpoint(proxy); }
    pServerAttr GetProxy() const { return proxyServer; }
    void SetUseProxy(bool on) { useProxy = on ? 1 : 0; }
    bool GetUseProxy() const { return useProxy != 0; }

    // What replies and notices change. Members, files and advertisements
    // are kept by the record classes; until then the parts that need them do
    // nothing.
    virtual void OnPingReply(long milliseconds, const std::string& name);
    virtual void OnChannelList(const pAckListPacket& reply);
    virtual void OnChannelCreated(std::unique_ptr<pChannel> channel);
    virtual void OnChannelDeleted(const std::string& name);
    virtual void OnJoined(const std::string& channel, const pAckJoinPacket& reply);
    // Null: a copy of the own record.
    virtual void OnUserJoined(const std::string& channel, const pUserAttrs* record);
    virtual int OnUserLeft(const std::string& nick);
    virtual void OnOperatorChanged(const std::string& nick, int on);
    virtual void OnReadOnlyChanged(const std::string& nick, int on);
    virtual void OnUserInfo(const std::string& nick, const pUserAttrs& record);
    virtual void OnFileRemoved(uint32_t id);
    virtual void OnItemQuery(const pItemQueryPacket& query);
    virtual void OnUploadAccepted(const pBigPacketAck& ack);
    virtual void ReceiveBigChunk(const pBigPacket& chunk);
    virtual void OnMacroStart(const pMacroStartPacket& packet);
    virtual void OnMacroEnd(const pMacroEndPacket& packet);
    virtual void OnMacroPlay(pMacroPlayPacket& packet, int dx, int dy);
    // 1 when the packet went into its sender's open recording.
    virtual int RecordMacroPacket(const pPacket& packet);

    // Family handlers, one per family 0-6; the result is DispatchPacket's.
    // Families without handling here take the packet and ignore it.
    virtual int HandleControlPacket(pPacket& packet);
    virtual int HandleChatPacket(pPacket& packet);
    virtual int HandleDrawPacket(pPacket& packet, int dx, int dy);
    virtual int HandleMovePacket(pPacket& packet, int dx, int dy);
    virtual int HandleBigPacket(pPacket& packet);
    virtual int HandleUrlPacket(pPacket& packet);
    virtual int HandleMacroPacket(pPacket& packet, int dx, int dy);

protected:
    friend class pLoginPacketHandle;
    friend class pConnectPacketHandle;
    friend class pConnectPacketHandle10;

    // The current channel's member of that nick (compared with case), and
    // whether any member holds privileges.
    virtual const pUserAttrs* FindMemberAttrs(const std::string& nick) const;
    virtual bool HasPrivilegedMember() const;

    int ReadIfReadable() { return IsReadable() ? ReadFramedPacket() : 0; }
    int SendQueuePump();
    // The older login after a peer close during the protocol-12 login:
    // USER at once, at peer version 9.
    virtual int Reconnect(const pServerAttr& server, const std::string& serverPassword, const std::string& channel,
                          const std::string& channelPassword);

    // Keeps a close by the peer away from code that is still using the
    // session: the close is handled when the outermost scope ends.
    void EnterDispatch() { ++dispatchDepth_; }
    void LeaveDispatch() {
        if (--dispatchDepth_ <= 0 && pendingClose_) ClosePending();
    }

    std::vector<std::unique_ptr<pChannel>> channels;
    pChannel* currentChannel = nullptr;  // one of `channels`
    pUserAttrs ownAttrs;
    int peerVersion = kOwnProtocolVersion;
    pServerInfoAttrs serverInfo;
    pServerAttr server;
    std::string serverPassword;
    std::string channelToJoin;
    std::string channelPassword;
    pServerAttr proxyServer;
    int useProxy = 0;
    int ownReadOnly = 0;
    gColor ownColor;
    int ownAudio = 0;
    ClientEventSink* sink;
    pClientState state;
    int busyCount = 0;
    pPacketQueue sendQueue;
    pPacketQueue replyWaits;
    pFileList files;
    pFileList adverts;
    std::vector<std::unique_ptr<pMacroPacketHandle>> macros;
    std::vector<std::unique_ptr<pMacroPacketHandle>> openMacros;

private:
    // One chunk of the upload at the head of the send queue.
    int SendFileChunk(const std::shared_ptr<pPacketHandleBase>& head, pSendFilePacketHandle& entry);
    // A reception is over, complete or not: the entry goes (with any
    // partial file) and the progress closes.
    void EndReception(const pBigPacketHandle& entry);
    // The member of the current channel sending `packet`, or a stand-in
    // kept in `temporary`.
    pUser* SenderOf(const pPacket& packet, std::unique_ptr<pUser>& temporary) const;
    // Common start of the chat, drawing and pointer handlers.
    bool TakesChannelTraffic() const { return IsAllowed(11) && currentChannel; }
    // Steps 1-3 of every login: reset, connect, tunnel. 1 when open; 0 after
    // error 2, or quietly when a reset or another login ran meanwhile.
    int OpenLogin(const pServerAttr& server, int version);
    // Opens the endpoint (through the proxy when one is used); 0 on failure.
    int OpenEndpoint(const pServerAttr& server);
    // Drops the header lines a proxy sent after its status line; true while
    // they may still be coming, so no frame is read yet.
    bool SkipProxyHeader();
    // The two halves of DispatchPacket: the frame into a packet (a pointer
    // move into the spare one), then the packet to its handler.
    std::unique_ptr<pPacket> DecodeFrame(const uint8_t* bytes, size_t size, bool pointer);
    int DispatchDecoded(std::unique_ptr<pPacket>&& packet, bool pointer, int dx, int dy);
    void ClosePending();
    // Applies the reply that names a waiting entry.
    void ApplyAck(const pPacketHandleBase& entry);
    // ACK, ACK_JOIN, ACK_LIST and ERR that no login entry took.
    void OnReplyPacket(pPacket& packet);

    void Wake() {
        if (wake_) wake_();
    }

    std::function<void()> wake_;
    bool pumping_ = false;
    int dispatchDepth_ = 0;
    bool pendingClose_ = false;
    std::unique_ptr<pMovePacket> spareMove_;
    // Changes on every login and every reset, so a login that waited in a
    // blocking call can tell it was superseded.
    unsigned loginGeneration_ = 0;
    // After a tunnel opened: the proxy's header lines may still be in the
    // stream; `proxyCrlf_` when its status line ended in CR LF.
    bool skippingProxyHeader_ = false;
    bool proxyCrlf_ = false;
    std::unique_ptr<uint8_t[]> writeBlock_;
    std::function<bool(gImage&)> displayedFrame_;
    // How deep macro playback is nested right now.
    int macroDepth_ = 0;
    // Records dispatched by the outermost playback running.
    long macroPlayed_ = 0;
};

// A channel server for client tests: a QTcpServer on 127.0.0.1 with a port
// the system picks, running in the test's own event loop (single thread,
// so the process-wide sequence counter needs no care). Replies are built
// with the production packet codecs.
//
// What it does: frames what each session sends and logs every frame;
// answers VERSION, SERVERINFO_QUERY and USER (also the older login, USER
// first at version 10, optionally telling its information unasked); LIST,
// JOIN (with channel passwords), LEAVE, NCHANNEL, DCHANNEL; acknowledges
// pings and the moderation requests; relays chat, drawing, pointer and
// address packets to the other members of the sender's channel, and
// packets addressed to one member (category 5 with a to-name) to that
// member alone with the to-name taken off, with the sender's header bytes
// 2-9 kept (receivers answer by the sequencer they got); with `recorder`
// set, keeps a "recorder" member in every channel that marks macros (see
// there). Tests script further replies and use the fault hooks: close
// after accept, close on a given packet, close in mid-frame, raw frames,
// delayed replies, a session that stops reading.
//
// Every wait is bounded, and the server stops by itself after kLifetimeMs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/pattrset.h"
#include "protocol/packets/ktiteminfo.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/ppacket.h"

class QTcpServer;
class QTcpSocket;

// Runs the event loop until `done` holds or `ms` have passed; true when it
// held.
bool RunUntil(const std::function<bool()>& done, int ms = 3000);
// Runs the event loop for `ms`.
void RunFor(int ms);

// One frame as it was received: the raw bytes and their header fields.
struct LoopFrame {
    std::vector<uint8_t> bytes;

    int Family() const { return bytes.size() > 2 ? bytes[2] : -1; }
    int Type() const { return bytes.size() > 3 ? bytes[3] : -1; }
    int Category() const { return bytes.size() > 4 ? bytes[4] & 15 : -1; }
    int Level() const { return bytes.size() > 4 ? bytes[4] >> 4 : -1; }
    // Bytes 6-9.
    uint32_t Sequencer() const;
    // Names, when present and terminated; the body follows them.
    bool ReadNames(std::string* from, std::string* to, std::string* channel, size_t* bodyOffset) const;
};

// A frame built by hand: header fields, names as given, then the body.
// The length field says the real length unless `length` overrides it.
std::vector<uint8_t> RawFrame(int family, int type, const std::vector<uint8_t>& body, int level = 7,
                              uint32_t sequencer = 0, int length = -1);

class LoopServer {
public:
    static constexpr int kLifetimeMs = 30000;

    class Session {
    public:
        ~Session();
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;

        int Id() const { return id_; }
        bool IsOpen() const { return open_; }
        // Every frame received, in order.
        const std::vector<LoopFrame>& Received() const { return received_; }
        size_t BytesReceived() const { return bytesReceived_; }
        // True when the session sent a length below the header.
        bool SawFramingError() const { return framingError_; }
        bool LoggedIn() const { return loggedIn_; }
        const std::string& Nick() const { return nick_; }
        const pUserAttrs& User() const { return user_; }
        // The protocol version the session's bodies are read and written
        // at: 12 after VERSION, 10 before.
        int Version() const { return version_; }
        const std::string& Channel() const { return channel_; }
        // Whether the session began with VERSION (the protocol-12 login).
        bool SawVersion() const { return sawVersion_; }
        // Frames of that family and type received so far.
        std::vector<LoopFrame> ReceivedOf(int family, int type) const;
        // Puts the session into a channel (the join handling is a test's).
        void SetChannel(const std::string& name) { channel_ = name; }
        void SetNick(const std::string& nick) { nick_ = nick; }

        void Send(const pPacket& packet);
        void SendRaw(const std::vector<uint8_t>& bytes);
        void SendLater(int ms, std::vector<uint8_t> bytes);
        // The first `n` bytes, then a close.
        void SendPartAndClose(const std::vector<uint8_t>& bytes, size_t n);
        // The server closes the connection, once what it wrote has gone.
        void Close();
        // A paused session stops reading, so the client's sends back up.
        void PauseReading(bool paused);
        // The packet encoded at the session's version.
        std::vector<uint8_t> Encode(const pPacket& packet) const;

    private:
        friend class LoopServer;
        Session(LoopServer& server, QTcpSocket* socket, int id);
        void OnReadyRead();
        void OnDisconnected();

        LoopServer& server_;
        QTcpSocket* socket_;
        int id_;
        bool open_ = true;
        bool paused_ = false;
        bool framingError_ = false;
        std::vector<uint8_t> inbuf_;
        std::vector<uint8_t> out_;
        size_t bytesReceived_ = 0;
        std::vector<LoopFrame> received_;
        int version_ = 10;
        bool sawVersion_ = false;
        bool loggedIn_ = false;
        pUserAttrs user_;
        std::string nick_;
        std::string channel_;
    };

    LoopServer();
    // On a fixed port (0: one the system picks); a lifetime of 0 or less
    // keeps it running until stopped. IsListening tells whether the port
    // could be had.
    LoopServer(uint16_t port, int lifetimeMs);
    ~LoopServer();
    LoopServer(const LoopServer&) = delete;
    LoopServer& operator=(const LoopServer&) = delete;

    uint16_t Port() const { return port_; }
    bool IsListening() const;
    // Closes every session and stops listening.
    void Stop();

    size_t SessionCount() const { return sessions_.size(); }
    Session* SessionAt(size_t index) const { return index < sessions_.size() ? sessions_[index].get() : nullptr; }
    // Null when the session did not come within `ms`.
    Session* WaitForSession(size_t index, int ms = 3000);
    bool WaitForFrames(const Session& session, size_t count, int ms = 3000);
    bool WaitForClose(const Session& session, int ms = 3000);

    // Fault hooks.
    bool closeAfterAccept = false;
    // A frame of this family and type closes the session instead of being
    // answered (-1: any type).
    int closeOnFamily = -1;
    int closeOnType = -1;
    // Replies of the built-in handling go out this much later.
    int replyDelayMs = 0;

    // Login.
    bool passwordRequired = false;
    std::string password;
    std::string refusal = "Wrong password";
    pServerInfoAttrs serverInfo;
    std::vector<KTAdvInfo> ads;
    // The older login: a USER that did not follow VERSION first gets the
    // server information unasked (sequencer 0).
    bool announceServerInfo = false;

    // Channels, with their passwords in clear; LIST matches its mask as a
    // regular expression without regard to case (an invalid one matches
    // nothing), JOIN checks the access password, DCHANNEL the
    // administrator's.
    std::vector<pChannelDesc> channels;
    // A channel anyone may join: text, drawing and pointers allowed, on a
    // board of a common screen's size.
    static pChannelDesc OpenChannel(const std::string& name);
    // Requests of these control types are answered with ERR and the reason.
    std::vector<std::pair<int, std::string>> refuse;

    // Scripted replies: runs for every frame before the built-in handling;
    // true means the frame is handled.
    std::function<bool(Session&, const LoopFrame&)> script;

    // Transfers. Offers are acknowledged with ids from `nextItemId`; an
    // uploaded file is offered to the channel and listed to later joiners,
    // an uploaded picture offered to the members present; a member who asks
    // gets the bytes in chunks, one per acknowledgement. Advertisement
    // pictures are handed out by id from `advertBytes`.
    struct StoredItem {
        uint32_t id = 0;
        int type = 0;  // FILE_QUERY or IMAGE_QUERY
        std::string channel;
        std::string owner;
        std::unique_ptr<KTItemInfo> record;
        std::vector<uint8_t> bytes;
        bool complete = false;
    };
    uint32_t nextItemId = 0x100;
    std::map<uint32_t, std::vector<uint8_t>> advertBytes;
    const StoredItem* FindItem(uint32_t id) const;
    size_t ItemCount() const { return items_.size(); }
    // Chunks of this size at most go out.
    size_t chunkSize = 2048;
    // Fault hooks of the transfers (-1: off): close an uploader after this
    // many of its chunks; close a downloader after this many chunks were
    // sent to it; send one chunk more than the item holds; announce the
    // item to others with its size changed by this much.
    int closeUploadAfterChunks = -1;
    int closeDownloadAfterChunks = -1;
    bool sendExtraChunk = false;
    int announcedSizeDelta = 0;
    // Off where a run moves so many frames that keeping them would be what
    // it measures.
    bool keepReceived = true;

    // Macros. The clients keep the recordings themselves; the recorder only
    // marks them. Each channel then lists a member of this nick, and the
    // private lines a member sends it act on that member's recording:
    // "RECORD name" sends MACRO_START from the member to the others (a
    // recording already open is ended first), "STOP" its MACRO_END, and
    // "PLAY name" a MACRO_PLAY at offset (0, 0) to the whole channel.
    // "PAUSE" and "CONTINUE" are taken and change nothing, since a
    // recording kept by the clients cannot leave out a stretch. Any other
    // line to the recorder is dropped.
    bool recorder = false;
    static constexpr const char* kRecorderNick = "recorder";

private:
    void OnNewConnection();
    void HandleFrame(Session& session, const LoopFrame& frame);
    void HandleControl(Session& session, const LoopFrame& frame);
    void Reply(Session& session, const pPacket& packet);
    void Relay(Session& from, const LoopFrame& frame);
    // To the member the frame names, with the to-name taken off.
    void RelayDirect(Session& from, const LoopFrame& frame);
    // The frame as others get it: from = the sender, the to-name kept or not.
    std::vector<uint8_t> Relayed(const Session& from, const LoopFrame& frame, bool keepTo, std::string* to) const;
    pChannelDesc* FindChannel(const std::string& name);
    void HandleChannelRequest(Session& session, const LoopFrame& frame, pPacket& packet);
    void Notify(const Session& from, pPacket& notice);
    // To every member of the sender's channel but the sender.
    void NotifyChannel(const std::string& channel, const Session* except, pPacket& notice);
    Session* FindSession(const std::string& nick);
    // Offers, chunks, requests for items and the acknowledgements of chunks.
    void HandleOffer(Session& session, const LoopFrame& frame, pPacket& packet);
    void HandleChunk(Session& session, const LoopFrame& frame);
    void HandleItemRequest(Session& session, pPacket& packet);
    void HandleChunkAck(Session& session, uint32_t acked);
    void AnnounceItem(const StoredItem& item, Session* to);
    // Notices of moderation and of a changed user record.
    void HandleModeration(Session& session, const LoopFrame& frame, pPacket& packet);
    // True when the frame was a line to the recorder (and is handled).
    bool HandleRecorderLine(Session& session, const LoopFrame& frame);
    // The member leaves its channel (by LEAVE or by hanging up): its open
    // recording ends unmarked and the others get the leave notice.
    void LeaveChannel(Session& session);
    // By session id: the open recording's MACRO_START sequencer.
    std::map<int, uint32_t> recordings_;

    struct Download {
        const std::vector<uint8_t>* bytes = nullptr;
        uint32_t id = 0;
        size_t offset = 0;
        int sent = 0;
        uint32_t lastSequencer = 0;
        bool extraSent = false;
        std::string from;
    };
    void SendNextChunk(Session& session, Download& download);
    std::vector<std::unique_ptr<StoredItem>> items_;
    std::map<int, StoredItem*> uploads_;  // by session id: the item being uploaded
    std::map<int, int> uploadChunks_;
    std::map<int, std::vector<Download>> downloads_;

    std::unique_ptr<QTcpServer> listener_;
    std::vector<std::unique_ptr<Session>> sessions_;
    uint16_t port_ = 0;
};

// A listener whose accept queue is full, so a connect to it waits until
// the caller gives up: a blocking connect that the test ends itself.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;
    uint16_t Port() const { return port_; }

private:
    int listenFd_ = -1;
    std::vector<int> fillers_;
    uint16_t port_ = 0;
};

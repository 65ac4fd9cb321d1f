// Entries of the send queue and of the reply-wait list: what the queues
// order by (the request's family, type, sequencer and level) and the two
// questions a reply-wait entry answers. The request-specific entries derive
// from these; none of them ever times out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pattrset.h"
#include "foundation/sysobj.h"
#include "foundation/sysutil.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/ppacket.h"

class pClient;
class pAckUserPacket;
class pAckListPacket;

class pPacketHandleBase : public sysObj {
    SYS_DECLARE_DYNAMIC(pPacketHandleBase, sysObj)

    pPacketHandleBase() = default;
    ~pPacketHandleBase() override = default;
    pPacketHandleBase(const pPacketHandleBase&) = delete;
    pPacketHandleBase& operator=(const pPacketHandleBase&) = delete;

    virtual int GetFamily() const = 0;
    virtual int GetType() const = 0;
    virtual uint32_t GetSequencer() const = 0;
    virtual int GetLevel() const = 0;

    // Reply handling. OnReply returns nonzero when the entry is done and may
    // go; MatchesReply nonzero when the packet is this entry's reply.
    virtual int OnReply(pPacket& reply) { return 0; }
    virtual int MatchesReply(const pPacket& reply) const { return 0; }
    virtual int Spare() const { return 0; }
};

// A send-queue entry that owns one packet to write.
class pSendPacketHandle : public pPacketHandleBase {
    SYS_DECLARE_DYNAMIC(pSendPacketHandle, pPacketHandleBase)

    explicit pSendPacketHandle(std::unique_ptr<pPacket> packet) : packet_(std::move(packet)) {}

    int GetFamily() const override { return packet_->GetFamily(); }
    int GetType() const override { return packet_->GetType(); }
    uint32_t GetSequencer() const override { return packet_->GetSequencer(); }
    int GetLevel() const override { return packet_->GetLevel(); }

    const pPacket& GetPacket() const { return *packet_; }

private:
    std::unique_ptr<pPacket> packet_;
};

// A send-queue entry for a chunked upload. It stays at the head of the
// queue until its last chunk has gone, one chunk per pass.
class pSendFilePacketHandle : public pPacketHandleBase {
    SYS_DECLARE_DYNAMIC(pSendFilePacketHandle, pPacketHandleBase)

    enum Kind { kPicture = 0, kSharedFile = 1 };

    pSendFilePacketHandle() = default;
    pSendFilePacketHandle(int kind, std::string path, uint32_t id) : kind_(kind), path_(std::move(path)), id_(id) {}
    // A picture's file is a temporary one of its own, sent or not.
    ~pSendFilePacketHandle() override;
    pSendFilePacketHandle(const pSendFilePacketHandle&) = delete;
    pSendFilePacketHandle& operator=(const pSendFilePacketHandle&) = delete;

    int GetFamily() const override { return FAMILY_BIG; }
    int GetType() const override { return 0; }
    uint32_t GetSequencer() const override { return 0; }
    int GetLevel() const override { return 4; }

    int GetKind() const { return kind_; }
    const std::string& GetPath() const { return path_; }
    uint32_t GetId() const { return id_; }
    uint16_t GetChunk() const { return chunk_; }
    uint64_t GetOffset() const { return offset_; }
    void SetNext(uint16_t chunk, uint64_t offset) {
        chunk_ = chunk;
        offset_ = offset;
    }
    // Reads up to `n` bytes at the offset from the file now at the path and
    // gives its length; -1 when it cannot be read.
    long ReadChunk(uint8_t* out, size_t n, int64_t& length);

private:
    void ReleaseFile();

    int kind_ = kPicture;
    std::string path_;
    uint32_t id_ = 0;
    uint16_t chunk_ = 0;
    uint64_t offset_ = 0;
    // The file open from the last chunk, and what it was then.
    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;
    int64_t changedSec_ = 0, changedNsec_ = 0;
};

// A reply-wait entry: remembers the request it waits for. The login entries
// re-target themselves to each next request through the setters.
class pPacketHandle : public pPacketHandleBase {
    SYS_DECLARE_DYNAMIC(pPacketHandle, pPacketHandleBase)

    // The owner is given only to entries that act on the client themselves.
    explicit pPacketHandle(const pPacket& request, pClient* owner = nullptr)
        : family_(request.GetFamily()),
          type_(request.GetType()),
          sequencer_(request.GetSequencer()),
          level_(request.GetLevel()),
          owner_(owner) {}

    int GetFamily() const override { return family_; }
    int GetType() const override { return type_; }
    uint32_t GetSequencer() const override { return sequencer_; }
    int GetLevel() const override { return level_; }

    void SetFamily(int family) { family_ = family; }
    void SetType(int type) { type_ = type; }
    void SetSequencer(uint32_t sequencer) { sequencer_ = sequencer; }
    void SetLevel(int level) { level_ = level; }
    // Waits for the reply to `request` from now on.
    void Retarget(const pPacket& request) {
        SetFamily(request.GetFamily());
        SetType(request.GetType());
        SetSequencer(request.GetSequencer());
        SetLevel(request.GetLevel());
    }

    pClient* GetOwner() const { return owner_; }

private:
    int family_;
    int type_;
    uint32_t sequencer_;
    int level_;
    pClient* owner_;
};

// Remembers one name: the user, channel or file the request is about.
class pStringPacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pStringPacketHandle, pPacketHandle)

    pStringPacketHandle(const pPacket& request, std::string text) : pPacketHandle(request), text_(std::move(text)) {}

    const std::string& GetString() const { return text_; }

private:
    std::string text_;
};

// A ping: the name is empty for the server; the round trip is timed from
// the entry's making.
class pPingPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pPingPacketHandle, pStringPacketHandle)

    pPingPacketHandle(const pPacket& request, std::string name);

    // Milliseconds of the steady clock.
    long long GetTick() const { return tick_; }
    static long long TickNow();

private:
    long long tick_;
};

// The channel asked to join.
class pJoinPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pJoinPacketHandle, pStringPacketHandle)
    using pStringPacketHandle::pStringPacketHandle;
};

// The channel asked to delete.
class pDelChannelPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pDelChannelPacketHandle, pStringPacketHandle)
    using pStringPacketHandle::pStringPacketHandle;
};

// The member asked to remove.
class pKickOffPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pKickOffPacketHandle, pStringPacketHandle)
    using pStringPacketHandle::pStringPacketHandle;
};

// The description the new channel was asked with. Its passwords are kept
// only as set or not set: the channel record never needs them in clear.
class pNewChannelPacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pNewChannelPacketHandle, pPacketHandle)

    explicit pNewChannelPacketHandle(const pNewChannelPacket& request);

    const pChannelDesc& GetDesc() const { return desc_; }

private:
    pChannelDesc desc_;
};

// The own record as the change asked for it.
class pChangeInfoPacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pChangeInfoPacketHandle, pPacketHandle)

    pChangeInfoPacketHandle(const pPacket& request, const pUserAttrs& record)
        : pPacketHandle(request), record_(record) {}

    const pUserAttrs& GetRecord() const { return record_; }

private:
    pUserAttrs record_;
};

// The transfer id of the file asked to remove.
class pDelFilePacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pDelFilePacketHandle, pPacketHandle)

    pDelFilePacketHandle(const pPacket& request, uint32_t id) : pPacketHandle(request), id_(id) {}

    uint32_t GetId() const { return id_; }

private:
    uint32_t id_;
};

// What both login entries share: the names of the login, and the steps
// after the server accepted the user.
class pLoginPacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pLoginPacketHandle, pPacketHandle)

    const std::string& GetServerPassword() const { return serverPassword_; }
    const std::string& GetChannel() const { return channel_; }
    const std::string& GetChannelPassword() const { return channelPassword_; }

protected:
    // Empty strings for values not given.
    pLoginPacketHandle(const pPacket& request, pClient& owner, std::string serverPassword, std::string channel,
                       std::string channelPassword);

    pClient& Client() const { return *GetOwner(); }
    // A control reply of one of the types in `types` (ending in 0) that
    // names the request this entry waits for.
    int IsReplyTo(const pPacket& reply, const uint8_t* types) const;
    // Waits for `request` from now on, and queues it.
    void SendNext(std::unique_ptr<pPacket> request);
    // The handshake is over: 1, so the entry goes.
    int Finish();
    // Logged in: the join dialog, or the channel list for the named channel.
    int OnUserAccepted(const pAckUserPacket& reply);
    // The named channel's record came: join it.
    int OnChannelListed(const pAckListPacket& reply);

    std::string serverPassword_;

private:
    std::string channel_;
    std::string channelPassword_;
};

// The protocol-12 login: VERSION, SERVERINFO_QUERY, USER, then LIST.
class pConnectPacketHandle : public pLoginPacketHandle {
    SYS_DECLARE_DYNAMIC(pConnectPacketHandle, pLoginPacketHandle)

    pConnectPacketHandle(const pPacket& request, pClient& owner, std::string serverPassword, std::string channel,
                         std::string channelPassword)
        : pLoginPacketHandle(request, owner, std::move(serverPassword), std::move(channel),
                             std::move(channelPassword)) {}

    int MatchesReply(const pPacket& reply) const override;
    int OnReply(pPacket& reply) override;
};

// The older login: USER at once; the server's information may come
// unasked. A refusal by a server that wants a password reconnects once,
// with the password. Holds a busy unit for as long as it runs.
class pConnectPacketHandle10 : public pLoginPacketHandle {
    SYS_DECLARE_DYNAMIC(pConnectPacketHandle10, pLoginPacketHandle)

    pConnectPacketHandle10(const pPacket& request, pClient& owner, std::string serverPassword, std::string channel,
                           std::string channelPassword);

    int MatchesReply(const pPacket& reply) const override;
    int OnReply(pPacket& reply) override;

    bool IsPasswordRequired() const { return passwordRequired_ != 0; }
    bool IsRetried() const { return retried_ != 0; }
    void SetServerPassword(const std::string& password) { serverPassword_ = password; }

private:
    int passwordRequired_ = 0;
    int retried_ = 0;
};

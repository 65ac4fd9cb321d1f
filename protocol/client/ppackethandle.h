// Entries of the send queue and of the reply-wait list: what the queues
// order by (the request's family, type, sequencer and level) and the two
// questions a reply-wait entry answers. The request-specific entries derive
// from these.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sysobj.h"
#include "protocol/packets/ppacket.h"

class pClient;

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

    pClient* GetOwner() const { return owner_; }

private:
    int family_;
    int type_;
    uint32_t sequencer_;
    int level_;
    pClient* owner_;
};

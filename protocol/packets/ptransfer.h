// Transfers: the offers that describe an item (file, whiteboard picture,
// advertisement), the acknowledgements that ask for it, and the chunks that
// carry its bytes (family 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "protocol/packets/ktiteminfo.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pcontrolkind.h"
#include "protocol/packets/ppacket.h"

constexpr int kBigPacketLevel = 4;

// One chunk of an item. Copies keep every header field, the type included.
class pBigPacket : public pPacket {
public:
    // ID 0, no chunk.
    pBigPacket();
    // The bytes are copied; a null `bytes` gives no chunk.
    pBigPacket(uint32_t id, uint16_t chunkLength, const uint8_t* bytes);
    pBigPacket(const pBigPacket& other);

    // A received chunk lives in the packet's own allocation, behind the
    // object; every other packet keeps it in a vector. A thread keeps the
    // block it freed last for the next chunk: a transfer decodes chunk after
    // chunk, each released once handled.
    static void* operator new(size_t size) { return AllocateBlock(size); }
    static void operator delete(void* p) { ReleaseBlock(p); }

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "BIG_PACKET"; }

    uint32_t GetId() const { return ID; }
    uint16_t GetChunkLength() const { return static_cast<uint16_t>(chunkSize); }
    // Null when the chunk is empty.
    const uint8_t* GetChunk() const { return chunkSize ? chunk : nullptr; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    // The chunk is whatever the frame holds behind the ID.
    bool ReadBody(ByteReader& in, int version) override;

private:
    friend std::unique_ptr<pPacket> CreateBigPacket(const uint8_t* data, size_t size, int version);
    // `room` bytes behind the object are the chunk's. Inline: every
    // received chunk is made here.
    explicit pBigPacket(size_t room_)
        : pPacket(FAMILY_BIG, 0, BROADCASTED_TO_SERVERS, kBigPacketLevel), room(room_) {}
    void SetChunk(const uint8_t* bytes, size_t n);
    // At least `bytes`, from the thread's spare block where it is as large.
    static void* AllocateBlock(size_t bytes);
    static void ReleaseBlock(void* p);

    uint32_t ID = 0;
    const uint8_t* chunk = nullptr;  // into `owned` or the room behind
    size_t chunkSize = 0;
    size_t room = 0;
    std::vector<uint8_t> owned;
};

// Builds a chunk from one received frame of family 4, whatever its type byte.
// Null for another family or a malformed frame (one too short for its ID).
std::unique_ptr<pPacket> CreateBigPacket(const uint8_t* data, size_t size, int version);

// An offer or announcement of one item; the body is the item's record.
class pItemQueryPacket : public pControlPacket {
public:
    std::unique_ptr<pPacket> Clone() const override = 0;
    const char* GetName() const override = 0;
    // The record alone, without the header lines.
    void Dump() const override;

    // The carried record, still owned by the packet; never null.
    KTItemInfo* GetItemInfo() const { return info.get(); }

protected:
    pItemQueryPacket(uint8_t type, int category, std::unique_ptr<KTItemInfo> record);
    // Copies force the category of the class as well as its type.
    pItemQueryPacket(const pItemQueryPacket& other, uint8_t type, int category);

    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::unique_ptr<KTItemInfo> info;
};

// What the three queries share: the record kind, type and category.
template <class Self, class Info, uint8_t kType, int kCategory>
class pItemQueryKind : public pItemQueryPacket {
public:
    Info* GetItemInfo() const { return static_cast<Info*>(pItemQueryPacket::GetItemInfo()); }
    std::unique_ptr<pPacket> Clone() const override { return ClonePacket(static_cast<const Self&>(*this)); }

protected:
    explicit pItemQueryKind(std::unique_ptr<Info> record = std::make_unique<Info>())
        : pItemQueryPacket(kType, kCategory, std::move(record)) {}
    pItemQueryKind(const pItemQueryKind& other) : pItemQueryPacket(other, kType, kCategory) {}
};

class pFileQueryPacket
    : public pItemQueryKind<pFileQueryPacket, KTFileInfo, FILE_QUERY, BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS> {
public:
    pFileQueryPacket() = default;
    pFileQueryPacket(uint32_t id, uint32_t size, uint32_t date, const char* name, const char* author, const char* type,
                     const char* subType);
    const char* GetName() const override { return "FILE_QUERY"; }
};

class pImageQueryPacket : public pItemQueryKind<pImageQueryPacket, KTImageInfo, IMAGE_QUERY,
                                                BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS> {
public:
    pImageQueryPacket() = default;
    // The record's date is the current time.
    pImageQueryPacket(uint32_t id, uint32_t size, int16_t x, int16_t y, uint8_t format);
    const char* GetName() const override { return "IMAGE_QUERY"; }
};

class pAdvQueryPacket : public pItemQueryKind<pAdvQueryPacket, KTAdvInfo, ADV_QUERY, NOT_BROADCASTED> {
public:
    pAdvQueryPacket() = default;
    // The record is copied.
    explicit pAdvQueryPacket(const KTAdvInfo& record);
    const char* GetName() const override { return "ADV_QUERY"; }
};

// Asks for an offered item by its ID. Copies keep the category.
class pBigPacketAck : public pControlPacket {
public:
    // Seq and ID 0.
    pBigPacketAck();
    pBigPacketAck(uint32_t seq, uint32_t id);
    pBigPacketAck(const pBigPacketAck& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "BIG_PACKET_ACK"; }
    void Dump() const override;

    uint32_t GetSeq() const { return Seq; }
    uint32_t GetId() const { return ID; }

protected:
    pBigPacketAck(uint8_t type, uint32_t seq, uint32_t id);
    pBigPacketAck(const pBigPacketAck& other, uint8_t type);

    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    // This client always sends 0.
    uint32_t Seq;
    uint32_t ID;
};

// Asks for an advertisement picture.
class pAdvAckPacket : public pControlKind<pAdvAckPacket, pBigPacketAck, ADV_ACK> {
public:
    explicit pAdvAckPacket(uint32_t seq = 0, uint32_t id = 0) : pControlKind(seq, id) {}
    const char* GetName() const override { return "ADV_ACK"; }
};

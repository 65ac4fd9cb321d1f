/*
 * Builds, copies, encodes and decodes the chunk, item offer and acknowledgement packets of a
 * transfer. A received chunk goes through CreateBigPacket, which makes one allocation for the
 * object and its bytes, while other chunk packets with data keep it in a vector. Those allocations
 * come from a one-block spare held per thread, refilled when a packet is deleted. Item offers hand
 * sizing, writing and reading to the record they own, and acknowledgements carry two plain
 * numbers.
 */
#include "protocol/packets/ptransfer.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/log.h"
#include "protocol/packets/pdecode.h"

// ---------------------------------------------------------------------------
// pBigPacket

namespace {

// Each block starts with its usable size; the object follows, aligned.
constexpr size_t kBlockPrefix = alignof(std::max_align_t);

// Takes the raw start of a block, not the object pointer, which lies kBlockPrefix bytes further
// on.
size_t& BlockSize(void* raw) { return *static_cast<size_t*>(raw); }

// The destructor frees the spare when its thread ends.
struct SpareBlock {
    void* raw = nullptr;
    ~SpareBlock() { ::operator delete(raw); }
};
thread_local SpareBlock spareBlock;

}  // namespace

// A spare that is too small stays where it is and a new block is made. A reused block keeps its
// recorded size: a spare of 1000 serving a request for 600 still counts as 1000 when it comes
// back.
void* pBigPacket::AllocateBlock(size_t bytes) {
    void* raw = spareBlock.raw;
    if (raw && BlockSize(raw) >= bytes) {
        spareBlock.raw = nullptr;
    } else {
        raw = ::operator new(kBlockPrefix + bytes);
        BlockSize(raw) = bytes;
    }
    return static_cast<uint8_t*>(raw) + kBlockPrefix;
}

// The block joins the spare of the thread that deletes the packet, whichever thread allocated it.
// With a spare of 600 and a released block of 1000, the swap keeps the 1000 and the 600 is freed.
void pBigPacket::ReleaseBlock(void* p) {
    if (!p) return;
    void* raw = static_cast<uint8_t*>(p) - kBlockPrefix;
    // The larger of the two is kept.
    if (spareBlock.raw && BlockSize(spareBlock.raw) < BlockSize(raw)) std::swap(raw, spareBlock.raw);
    if (!spareBlock.raw) {
        spareBlock.raw = raw;
        return;
    }
    ::operator delete(raw);
}

pBigPacket::pBigPacket() : pPacket(FAMILY_BIG, 0, BROADCASTED_TO_SERVERS, kBigPacketLevel) {}

pBigPacket::pBigPacket(uint32_t id, uint16_t chunkLength, const uint8_t* bytes) : pBigPacket() {
    ID = id;
    if (bytes) SetChunk(bytes, chunkLength);
}

// The chunk pointer is not copied, since it may point into the other object's own memory. Here
// room is 0, so a chunk with bytes goes into this packet's vector.
pBigPacket::pBigPacket(const pBigPacket& other) : pPacket(other), ID(other.ID) {
    SetChunk(other.chunk, other.chunkSize);
}

// With n and room both 0 the pointer ends up just behind the object, where there may be no memory.
// That holds because GetChunk returns null while chunkSize is 0.
void pBigPacket::SetChunk(const uint8_t* bytes, size_t n) {
    if (n <= room) {
        uint8_t* behind = reinterpret_cast<uint8_t*>(this) + sizeof(pBigPacket);
        if (n) std::memcpy(behind, bytes, n);
        chunk = behind;
    } else {
        owned.assign(bytes, bytes + n);
        chunk = owned.data();
    }
    chunkSize = n;
}

std::unique_ptr<pPacket> pBigPacket::Clone() const { return std::make_unique<pBigPacket>(*this); }

size_t pBigPacket::GetBodySize(int) const { return 4 + chunkSize; }

void pBigPacket::WriteBody(ByteWriter& out, int) const {
    out.Dword(ID);
    out.Bytes(chunk, chunkSize);
}

// Inline in CreateBigPacket, which every received chunk passes.
inline bool pBigPacket::ReadBody(ByteReader& in, int) {
    ID = in.Dword();
    // The chunk has no count of its own: it is what the announced length
    // leaves behind the header, the names and the ID. A length too short for
    // that is a malformed frame, never a huge copy.
    const long count = static_cast<long>(GetLength()) - static_cast<long>(kPacketHeaderSize + GetNamesSize()) - 4;
    // The count is signed so that a short frame shows as negative: 12 bytes without names give 12
    // - 10 - 4 = -2. Converted to size_t unchecked, it would be enormous.
    if (!in.ok() || count < 0) return false;
    const uint8_t* bytes = in.Bytes(static_cast<size_t>(count));
    if (!bytes) return false;
    SetChunk(bytes, static_cast<size_t>(count));
    return true;
}

std::unique_ptr<pPacket> CreateBigPacket(const uint8_t* data, size_t size, int version) {
    if (!data || PacketFamilyOfBuffer(data, size) != FAMILY_BIG) return nullptr;
    size_t frame = 0;
    if (FramePacket(data, size, frame) != FrameStatus::Complete) return nullptr;
    // The chunk can be no longer than the frame behind the header and the
    // ID; one allocation holds the packet and that room.
    const size_t room = frame > kPacketHeaderSize + 4 ? frame - kPacketHeaderSize - 4 : 0;
    // Called by hand because a plain new expression would ask for the object's size alone.
    // Deleting the packet still ends in ReleaseBlock, which matches this allocation.
    void* block = pBigPacket::operator new(sizeof(pBigPacket) + room);
    std::unique_ptr<pBigPacket> packet(::new (block) pBigPacket(room));
    pBigPacket& p = *packet;
    // A chunk without names, the transfer's case, is read directly: the
    // frame is whole, and the room holds all it carries behind the ID.
    if ((data[5] & 7) == 0 && frame >= kPacketHeaderSize + 4) {
        p.ReadHeaderBytes(data);
        // The ID is the four bytes right behind the 10-byte header. A 40-byte frame then leaves 40
        // - 10 - 4 = 26 bytes of chunk, which is exactly room.
        p.ID = LittleEndianDword().FromBytes(data[10], data[11], data[12], data[13]).v;
        uint8_t* behind = reinterpret_cast<uint8_t*>(&p) + sizeof(pBigPacket);
        std::memcpy(behind, data + kPacketHeaderSize + 4, room);
        p.chunk = behind;
        p.chunkSize = room;
        return packet;
    }
    // Frames with names or too short for an ID come here. Names only shrink the chunk, so it still
    // fits the room. On failure the packet is destroyed and its block goes back to the thread's
    // spare.
    if (!p.DecodeWith(data, frame, [&p, version](ByteReader& in) { return p.pBigPacket::ReadBody(in, version); }))
        return nullptr;
    return packet;
}

// ---------------------------------------------------------------------------
// pItemQueryPacket

pItemQueryPacket::pItemQueryPacket(uint8_t type_, int category_, std::unique_ptr<KTItemInfo> record)
    : pControlPacket(type_, category_), info(std::move(record)) {}

// The record is cloned, so the copy and the original each own one and can be changed or destroyed
// independently.
pItemQueryPacket::pItemQueryPacket(const pItemQueryPacket& other, uint8_t type_, int category_)
    : pControlPacket(other, type_), info(other.info->Clone()) {
    SetCategory(category_);
}

void pItemQueryPacket::Dump() const { info->Dump(); }

// Must equal what the record's Write produces, or the packet is refused with length 0.
size_t pItemQueryPacket::GetBodySize(int) const { return info->GetSize(); }

void pItemQueryPacket::WriteBody(ByteWriter& out, int) const { info->Write(out); }

// A negative result from the record means it could not be read, and the decode fails.
bool pItemQueryPacket::ReadBody(ByteReader& in, int) { return info->Read(in) >= 0; }

pFileQueryPacket::pFileQueryPacket(uint32_t id, uint32_t size, uint32_t date, const char* name, const char* author,
                                   const char* type_, const char* subType)
    : pItemQueryKind(std::make_unique<KTFileInfo>(id, size, date, name, author, type_, subType)) {}

pImageQueryPacket::pImageQueryPacket(uint32_t id, uint32_t size, int16_t x, int16_t y, uint8_t format)
    : pItemQueryKind(std::make_unique<KTImageInfo>(id, size, x, y, format)) {}

pAdvQueryPacket::pAdvQueryPacket(const KTAdvInfo& record) : pItemQueryKind(std::make_unique<KTAdvInfo>(record)) {}

// ---------------------------------------------------------------------------
// pBigPacketAck

pBigPacketAck::pBigPacketAck() : pBigPacketAck(0, 0) {}

pBigPacketAck::pBigPacketAck(uint32_t seq, uint32_t id) : pBigPacketAck(BIG_PACKET_ACK, seq, id) {}

pBigPacketAck::pBigPacketAck(uint8_t type_, uint32_t seq, uint32_t id)
    : pControlPacket(type_, NOT_BROADCASTED), Seq(seq), ID(id) {}

pBigPacketAck::pBigPacketAck(const pBigPacketAck& other) : pBigPacketAck(other, BIG_PACKET_ACK) {}

pBigPacketAck::pBigPacketAck(const pBigPacketAck& other, uint8_t type_)
    : pControlPacket(other, type_), Seq(other.Seq), ID(other.ID) {}

std::unique_ptr<pPacket> pBigPacketAck::Clone() const { return ClonePacket(*this); }

void pBigPacketAck::Dump() const {
    if (!Dbg->HasSinks()) return;
    pPacket::Dump();
    Dbg->Printf("Seq:%d, ID:%d", static_cast<int32_t>(Seq), static_cast<int32_t>(ID));
}

// Two 32-bit numbers, matching WriteBody.
size_t pBigPacketAck::GetBodySize(int) const { return 8; }

void pBigPacketAck::WriteBody(ByteWriter& out, int) const {
    out.Dword(Seq);
    out.Dword(ID);
}

// One check after both reads is enough, as a body that runs short leaves the reader not ok.
bool pBigPacketAck::ReadBody(ByteReader& in, int) {
    Seq = in.Dword();
    ID = in.Dword();
    return in.ok();
}

// Reply-wait entries of the transfers: an own offer waiting for the
// server's acknowledgement, and an item being received in chunks.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/client/ppackethandle.h"
#include "protocol/packets/ktiteminfo.h"

// An offered whiteboard picture: the temporary file it was saved to, and
// where it goes on the board.
class pImagePacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pImagePacketHandle, pStringPacketHandle)

    pImagePacketHandle(const pPacket& request, std::string path, uint32_t id, int16_t x, int16_t y)
        : pStringPacketHandle(request, std::move(path)), id_(id), x_(x), y_(y) {}
    // The temporary file goes with an offer never accepted.
    ~pImagePacketHandle() override {
        if (owns_) RemoveFile(GetString());
    }
    // The upload takes the file over.
    void HandOver() { owns_ = false; }

    uint32_t GetId() const { return id_; }
    int16_t GetX() const { return x_; }
    int16_t GetY() const { return y_; }

private:
    uint32_t id_;
    int16_t x_;
    int16_t y_;
    bool owns_ = true;
};

// An offered shared file: the offer's record, with the full local path as
// its name.
class pFilePacketHandle : public pPacketHandle {
    SYS_DECLARE_DYNAMIC(pFilePacketHandle, pPacketHandle)

    pFilePacketHandle(const pPacket& request, const KTFileInfo& record) : pPacketHandle(request), record_(record) {}

    const KTFileInfo& GetRecord() const { return record_; }

private:
    KTFileInfo record_;
};

// An item being received. The chunks go to a new file beside the target,
// made exclusively and never through a link, so the target is touched only
// when the last chunk has come; a transfer that ends otherwise takes its
// partial file with it.
class pBigPacketHandle : public pStringPacketHandle {
    SYS_DECLARE_DYNAMIC(pBigPacketHandle, pStringPacketHandle)

    pBigPacketHandle(const pPacket& request, std::string path, uint32_t id, uint32_t total)
        : pStringPacketHandle(request, std::move(path)), id_(id), total_(total) {}
    ~pBigPacketHandle() override;

    uint32_t GetId() const { return id_; }
    uint32_t GetTotal() const { return total_; }

    bool IsStarted() const { return fd_ >= 0; }
    uint64_t GetReceived() const { return received_; }
    // Makes the partial file beside `target`; false when it cannot be made.
    bool Start(const std::string& target);
    // False when the bytes could not all be written.
    bool Append(const uint8_t* bytes, size_t count);
    // Renames the partial file onto the target once `accept` (when given)
    // agrees to its content; false otherwise (the partial file is gone
    // either way).
    bool Finish(bool (*accept)(const std::string& path));
    // Removes the partial file.
    void Discard();

private:
    uint32_t id_;
    uint32_t total_;
    int fd_ = -1;
    std::string partial_;
    std::string target_;
    uint64_t received_ = 0;
};

class pBigImagePacketHandle : public pBigPacketHandle {
    SYS_DECLARE_DYNAMIC(pBigImagePacketHandle, pBigPacketHandle)

    pBigImagePacketHandle(const pPacket& request, uint32_t id, uint32_t total, int16_t x, int16_t y)
        : pBigPacketHandle(request, std::string(), id, total), x_(x), y_(y) {}

    int16_t GetX() const { return x_; }
    int16_t GetY() const { return y_; }

private:
    int16_t x_;
    int16_t y_;
};

class pBigFilePacketHandle : public pBigPacketHandle {
    SYS_DECLARE_DYNAMIC(pBigFilePacketHandle, pBigPacketHandle)

    pBigFilePacketHandle(const pPacket& request, std::string path, uint32_t id, uint32_t total, int execute)
        : pBigPacketHandle(request, std::move(path), id, total), execute_(execute) {}

    int GetExecute() const { return execute_; }

private:
    int execute_;
};

class pBigAdvPacketHandle : public pBigPacketHandle {
    SYS_DECLARE_DYNAMIC(pBigAdvPacketHandle, pBigPacketHandle)
    using pBigPacketHandle::pBigPacketHandle;
};

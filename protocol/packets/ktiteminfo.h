// Descriptions of a transferable item: a shared file, a whiteboard picture or
// an advertisement picture. They travel in the transfer offers and in the
// file and advertisement lists of the control replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/bytecodec.h"

class KTItemInfo {
public:
    // ID 0, Size 0, Date now.
    KTItemInfo();
    KTItemInfo(uint32_t id, uint32_t size, uint32_t date);
    KTItemInfo(const KTItemInfo&) = default;
    KTItemInfo& operator=(const KTItemInfo&) = default;

    virtual std::unique_ptr<KTItemInfo> Clone() const = 0;
    virtual ~KTItemInfo() = default;
    // Wire form. Write returns the bytes written (GetSize() when the writer
    // had room). Read returns the bytes consumed, or -1 when the record runs
    // past the reader's end; the reader is then failed.
    virtual int Write(ByteWriter& out) const;
    virtual size_t GetSize() const;
    virtual int Read(ByteReader& in);
    virtual void Dump() const = 0;
    // The decimal ID.
    virtual std::string Key() const;

    uint32_t GetId() const { return ID; }
    // The item's own size in bytes (GetSize is the record's wire size).
    uint32_t GetItemSize() const { return Size; }
    uint32_t GetDate() const { return Date; }

protected:
    // Bytes between the reader's offset at `start` and now, or -1 on failure.
    static int Consumed(const ByteReader& in, size_t start);

    uint32_t ID;
    uint32_t Size;
    // Seconds since 1970; an advertisement keeps its display delay here.
    uint32_t Date;
};

class KTFileInfo : public KTItemInfo {
public:
    KTFileInfo() = default;
    // Null texts are stored as empty.
    KTFileInfo(uint32_t id, uint32_t size, uint32_t date, const char* name, const char* author, const char* type,
               const char* subType);
    KTFileInfo(const KTFileInfo&) = default;
    KTFileInfo& operator=(const KTFileInfo&) = default;

    std::unique_ptr<KTItemInfo> Clone() const override;
    int Write(ByteWriter& out) const override;
    size_t GetSize() const override;
    int Read(ByteReader& in) override;
    void Dump() const override;
    // "file." and the decimal ID.
    std::string Key() const override;

    const std::string& GetName() const { return Name; }
    void SetName(const std::string& name) { Name = name; }
    const std::string& GetType() const { return Type; }
    const std::string& GetSubType() const { return SubType; }
    const std::string& GetAuthor() const { return Author; }

private:
    std::string Name;
    std::string Type;
    std::string SubType;
    std::string Author;
};

class KTImageInfo : public KTItemInfo {
public:
    KTImageInfo() = default;
    // The date is the current time.
    KTImageInfo(uint32_t id, uint32_t size, int16_t x, int16_t y, uint8_t format);
    KTImageInfo(const KTImageInfo&) = default;
    KTImageInfo& operator=(const KTImageInfo&) = default;

    std::unique_ptr<KTItemInfo> Clone() const override;
    int Write(ByteWriter& out) const override;
    size_t GetSize() const override;
    int Read(ByteReader& in) override;
    void Dump() const override;

    int16_t GetX() const { return X; }
    int16_t GetY() const { return Y; }
    uint8_t GetFormat() const { return Format; }

private:
    // Where the picture goes on the whiteboard.
    int16_t X = 0;
    int16_t Y = 0;
    uint8_t Format = 0;
};

class KTAdvInfo : public KTItemInfo {
public:
    KTAdvInfo() = default;
    // A null URL is stored as empty. Only the low byte of the type travels.
    KTAdvInfo(uint32_t id, uint32_t size, uint32_t delay, int advType, const char* url);
    KTAdvInfo(const KTAdvInfo&) = default;
    KTAdvInfo& operator=(const KTAdvInfo&) = default;

    std::unique_ptr<KTItemInfo> Clone() const override;
    int Write(ByteWriter& out) const override;
    size_t GetSize() const override;
    int Read(ByteReader& in) override;
    void Dump() const override;

    uint32_t GetDelay() const { return Date; }
    int GetAdvType() const { return AdvType; }
    const std::string& GetURL() const { return URL; }

private:
    int AdvType = 1;
    // The address the picture links to.
    std::string URL;
};

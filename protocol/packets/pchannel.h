// Channel packets (create, delete, list, join, leave and their replies) and
// the channel description record the server describes a channel with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bytecodec.h"
#include "foundation/pattrset.h"
#include "foundation/stringitem.h"
#include "protocol/packets/ktiteminfo.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pcontrolkind.h"

// The attributes a channel is created with and described by. Flags are
// 0 or not 0.
struct ChannelAttributes {
    std::string AccessPassword;
    std::string AdminPassword;
    std::string URL;
    std::string PlainText;
    int32_t Txt = 0;
    int32_t Graph = 0;
    int32_t Cursors = 0;
    int32_t ReadOnly = 0;
    int32_t SaveStatus = 0;
    int32_t Export2IRC = 0;
    int32_t Demo = 0;
    int32_t Moderated = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t MaxIdle = 0;

    // b0 Txt, b1 Graph, b2 Moderated, b3 Cursors, b4 SaveStatus, b5 ReadOnly,
    // b6 Export2IRC, b7 Demo.
    uint8_t AttributeByte() const;
    void SetAttributeByte(uint8_t bits);

    // The "Txt:Yes, Graph:No, ..." dump line; `exportLabel` differs between
    // the packet and the record.
    void DumpFlags(const char* exportLabel) const;
};

// One member of a channel as the server-exchange packets list it.
struct pChannelMember {
    StringItem Name;
    int8_t Status = 0;

    size_t GetSize() const { return Name.GetString().size() + 2; }
    int Write(ByteWriter& out) const;
    int Read(ByteReader& in);
};

class pNewChannelPacket;

// The description of a channel. A record read from the wire knows only
// whether each password is set: "********" or empty.
class pChannelDesc : public ChannelAttributes {
public:
    pChannelDesc() = default;
    // Everything, the passwords included; no members.
    explicit pChannelDesc(const pNewChannelPacket& request);
    pChannelDesc(const pChannelDesc&) = default;
    pChannelDesc& operator=(const pChannelDesc&) = default;
    pChannelDesc(pChannelDesc&&) noexcept = default;
    pChannelDesc& operator=(pChannelDesc&&) noexcept = default;
    virtual ~pChannelDesc() = default;

    // The record's wire form; bytes written, or -1 when the writer ran out.
    // ClientNumber becomes the number of members held.
    virtual int Write(ByteWriter& out, int version) const;
    virtual size_t GetSize(int version) const;
    // Bytes consumed, or -1 (the reader is failed). Members are left alone.
    virtual int Read(ByteReader& in, int version);
    virtual void Dump() const;

    // Bytes of a record with empty texts, and of such a channel entry.
    static constexpr size_t MinSize(int version) { return version < 10 ? 12 : 14; }
    static constexpr size_t MinEntrySize(int version) { return MinSize(version) + 2; }

    bool HasAdminPassword() const { return !AdminPassword.empty(); }
    int32_t GetClientNumber() const { return ClientNumber; }

    // A channel entry of the server exchange: the record, both passwords in
    // plain text, then ClientNumber members.
    size_t GetEntrySize(int version) const;
    void WriteEntry(ByteWriter& out, int version) const;
    bool ReadEntry(ByteReader& in, int version);

    StringItem Name;
    std::vector<pChannelMember> Members;

private:
    // What the wire said, until Write makes it the members held.
    mutable int32_t ClientNumber = 0;
};

// "^" + text with + * ? . [ ] ^ $ \ escaped + "$"; empty for null.
std::string ExactMatchPattern(const char* text);

class pNewChannelPacket : public pControlKind<pNewChannelPacket, pControlPacket, NCHANNEL> {
public:
    pNewChannelPacket();
    pNewChannelPacket(const char* name, const char* accessPassword, const char* adminPassword, const char* url,
                      const char* plainText, int Txt, int Graph, int Cursors, int SaveStatus, int ReadOnly,
                      int Export2IRC, int Demo, int Moderated, int width, int height, int maxIdle);
    const char* GetName() const override { return "NCHANNEL"; }
    void Dump() const override;

    const std::string& GetChannel() const { return Channel; }
    const ChannelAttributes& GetAttributes() const { return Attributes; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::string Channel;
    ChannelAttributes Attributes;
};

class pDelChannelPacket : public pControlKind<pDelChannelPacket, pTextBodyPacket<2>, DCHANNEL> {
public:
    pDelChannelPacket();
    pDelChannelPacket(const char* channel, const char* adminPassword);

    const char* GetName() const override { return "DCHANNEL"; }
    void Dump() const override;

    const std::string& GetChannel() const { return Texts[0]; }
    const std::string& GetAdminPassword() const { return Texts[1]; }
};

class pListPacket : public pControlKind<pListPacket, pTextBodyPacket<1>, LIST> {
public:
    pListPacket();
    explicit pListPacket(const char* mask);

    const char* GetName() const override { return "LIST"; }
    void Dump() const override;

    const std::string& GetMask() const { return Texts[0]; }
};

// The joiner's record travels behind the password; it is read back only
// when the packet names its sender (the server's notice of a member).
class pJoinPacket : public pControlKind<pJoinPacket, pTextBodyPacket<2>, JOIN> {
public:
    pJoinPacket();
    // The record is copied when given.
    pJoinPacket(const char* channel, const char* accessPassword, const pUserAttrs* user);
    pJoinPacket(const pJoinPacket& other);

    const char* GetName() const override { return "JOIN"; }
    void Dump() const override;
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);

    const std::string& GetChannel() const { return Texts[0]; }
    const std::string& GetAccessPassword() const { return Texts[1]; }
    // Null when the packet holds no record.
    const pUserAttrs* GetUser() const { return User.get(); }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::unique_ptr<pUserAttrs> User;
};

class pLeavePacket : public pControlKind<pLeavePacket, pTextBodyPacket<1>, LEAVE> {
public:
    pLeavePacket();
    explicit pLeavePacket(const char* channel);

    const char* GetName() const override { return "LEAVE"; }
    void Dump() const override;
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);

    const std::string& GetChannel() const { return Texts[0]; }
};

class pAckJoinPacket : public pControlKind<pAckJoinPacket, pReplyPacket, ACK_JOIN> {
public:
    pAckJoinPacket();
    pAckJoinPacket(uint32_t ackSequencer, std::vector<pUserAttrs> users, std::vector<KTFileInfo> files);

    const char* GetName() const override { return "ACK_JOIN"; }
    void Dump() const override;

    const std::vector<pUserAttrs>& GetUsers() const { return Users; }
    const std::vector<KTFileInfo>& GetFiles() const { return Files; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::vector<pUserAttrs> Users;
    std::vector<KTFileInfo> Files;
};

class pAckListPacket : public pControlKind<pAckListPacket, pReplyPacket, ACK_LIST> {
public:
    pAckListPacket();
    pAckListPacket(uint32_t ackSequencer, std::vector<pChannelDesc> channels);

    const char* GetName() const override { return "ACK_LIST"; }
    void Dump() const override;

    const std::vector<pChannelDesc>& GetChannels() const { return Channels; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::vector<pChannelDesc> Channels;
};

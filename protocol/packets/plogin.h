// Login and the exchange with the server: the own user record, the server's
// description of itself, pings and their acknowledgements, refusals, and the
// version and server-information handshake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/pattrset.h"
#include "protocol/packets/ktiteminfo.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pcontrolkind.h"

// The sender's user record, and on login the channel's access password.
class pUserPacket : public pControlKind<pUserPacket, pControlPacket, USER> {
public:
    pUserPacket();
    // The record is copied; a null password is empty.
    pUserPacket(const pUserAttrs& user, const char* password);
    explicit pUserPacket(const pUserAttrs& user);

    const char* GetName() const override { return "USER"; }
    void Dump() const override;
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);

    const pUserAttrs& GetUser() const { return User; }
    const std::string& GetPassword() const { return Password; }
    bool HasPassword() const { return hasPassword; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    pUserAttrs User;
    std::string Password;
    bool hasPassword = false;
};

// What SERVER and ACK_SERVER share: the server's identity, its channels
// (with their passwords and members) and its users. The nested records use
// version 10 when the packet's own version is 10, else the peer's.
class pServerExchangePacket : public pControlPacket {
public:
    const std::string& GetNick() const { return Nick; }
    const std::string& GetFullName() const { return FullName; }
    const std::string& GetEmail() const { return Email; }
    const std::string& GetAddress() const { return Address; }
    int GetVersion() const { return Version; }
    const std::vector<pChannelDesc>& GetChannels() const { return Channels; }
    const std::vector<pUserAttrs>& GetUsers() const { return Users; }

protected:
    pServerExchangePacket(uint8_t type, const char* nick, const char* name, const char* email, const char* address,
                          int version, std::vector<pChannelDesc> channels, std::vector<pUserAttrs> users);
    pServerExchangePacket(const pServerExchangePacket& other, uint8_t type);
    pServerExchangePacket(const pServerExchangePacket&) = delete;

    int RecordVersion(int version) const { return Version == 10 ? 10 : version; }
    // Nick, name, e-mail and address texts, then the version word.
    size_t IdentitySize() const;
    void WriteIdentity(ByteWriter& out) const;
    bool ReadIdentity(ByteReader& in);
    // The users, then the channel entries.
    size_t ListsSize(int version) const;
    void WriteLists(ByteWriter& out, int version) const;
    bool ReadLists(ByteReader& in, int version);
    // The channels, then the users.
    void DumpLists() const;

    std::string Nick;
    std::string FullName;
    std::string Email;
    std::string Address;
    int Version;
    std::vector<pChannelDesc> Channels;
    std::vector<pUserAttrs> Users;
};

class pServerPacket : public pControlKind<pServerPacket, pServerExchangePacket, SERVER> {
public:
    pServerPacket();
    pServerPacket(const char* nick, const char* name, const char* email, const char* address, int version,
                  const char* fifthString, std::vector<pChannelDesc> channels, std::vector<pUserAttrs> users);

    const char* GetName() const override { return "SERVER"; }
    void Dump() const override;
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);

    const std::string& GetFifthString() const { return FifthString; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::string FifthString;
};

class pAckServerPacket : public pControlKind<pAckServerPacket, pServerExchangePacket, ACK_SERVER> {
public:
    pAckServerPacket();
    pAckServerPacket(uint32_t ackSequencer, const char* nick, const char* name, const char* email,
                     const char* address, int version, std::vector<pChannelDesc> channels,
                     std::vector<pUserAttrs> users);

    const char* GetName() const override { return "ACK_SERVER"; }
    void Dump() const override;

    uint32_t GetAckSequencer() const { return AckSequencer; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    uint32_t AckSequencer = 0;
};

class pQuitPacket : public pControlKind<pQuitPacket, pEmptyBodyPacket, QUIT> {
public:
    pQuitPacket() : pControlKind(BROADCASTED_TO_SERVERS) {}
    const char* GetName() const override { return "QUIT"; }
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);
};

// Category 4 to the server; the sender makes it DIRECT_PACKET with a
// to-name for a ping to one member.
class pPingPacket : public pControlKind<pPingPacket, pEmptyBodyPacket, PING> {
public:
    pPingPacket() : pControlKind(NOT_BROADCASTED) {}
    const char* GetName() const override { return "PING"; }
    // IRC command-line forms; ReadIrc returns 0, or 1 for a line it refuses.
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& text);
};

class pServerInfoQueryPacket : public pControlKind<pServerInfoQueryPacket, pEmptyBodyPacket, SERVERINFO_QUERY> {
public:
    pServerInfoQueryPacket() : pControlKind(NOT_BROADCASTED) {}
    const char* GetName() const override { return "SERVERINFO_QUERY"; }
};

class pAckPacket : public pControlKind<pAckPacket, pReplyPacket, ACK> {
public:
    explicit pAckPacket(uint32_t ackSequencer = 0) : pControlKind(ackSequencer) {}

    const char* GetName() const override { return "ACK"; }
    void Dump() const override;
    // IRC command-line form.
    size_t WriteIrc(std::string& out) const override;

protected:
    size_t GetBodySize(int) const override { return 4; }
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

class pErrPacket : public pControlKind<pErrPacket, pReplyPacket, ERR> {
public:
    pErrPacket() : pControlKind(0u) {}
    // A null reason is empty.
    pErrPacket(uint32_t ackSequencer, const char* reason);

    const char* GetName() const override { return "ERR"; }
    void Dump() const override;

    const std::string& GetReason() const { return Reason; }

protected:
    size_t GetBodySize(int) const override { return 4 + Reason.size() + 1; }
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::string Reason;
};

// The advertisements the server shows to a user who logged in.
class pAckUserPacket : public pControlKind<pAckUserPacket, pReplyPacket, ACK_USER> {
public:
    pAckUserPacket() : pControlKind(0u) {}
    pAckUserPacket(uint32_t ackSequencer, std::vector<KTAdvInfo> ads);

    const char* GetName() const override { return "ACK_USER"; }
    void Dump() const override;

    const std::vector<KTAdvInfo>& GetAds() const { return Ads; }

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    std::vector<KTAdvInfo> Ads;
};

class pVersionPacket : public pControlKind<pVersionPacket, pControlPacket, VERSION> {
public:
    explicit pVersionPacket(int version = 0) : pControlKind(NOT_BROADCASTED), Version(version) {}

    const char* GetName() const override { return "VERSION"; }
    void Dump() const override;

    int GetVersion() const { return Version; }

protected:
    size_t GetBodySize(int) const override { return 2; }
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    int Version;
};

class pAckVersionPacket : public pControlKind<pAckVersionPacket, pReplyPacket, ACK_VERSION> {
public:
    pAckVersionPacket(uint32_t ackSequencer = 0, int version = 0) : pControlKind(ackSequencer), Version(version) {}

    const char* GetName() const override { return "ACK_VERSION"; }
    void Dump() const override;

    int GetVersion() const { return Version; }

protected:
    size_t GetBodySize(int) const override { return 6; }
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    int Version;
};

// Always holds a record, so that it always writes one.
class pAckServerInfoPacket : public pControlKind<pAckServerInfoPacket, pReplyPacket, ACK_SERVERINFO> {
public:
    pAckServerInfoPacket() : pControlKind(0u) {}
    // The record is copied; null gives an empty one.
    pAckServerInfoPacket(uint32_t ackSequencer, const pServerInfoAttrs* info);

    const char* GetName() const override { return "ACK_SERVERINFO"; }
    void Dump() const override;

    const pServerInfoAttrs& GetInfo() const { return Info; }

protected:
    size_t GetBodySize(int version) const override { return 4 + Info.GetExportSize(version); }
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    pServerInfoAttrs Info;
};

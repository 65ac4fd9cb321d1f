// Moderation of a channel (privileges, removal, write access), the search
// for users, and the removal of shared items. The administrator password
// these carry never appears in a dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/pattrset.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pcontrolkind.h"

// Grants a member's privileges; the base of the requests that name a member
// and carry the channel's administrator password.
class pChopPacket : public pTextBodyPacket<2> {
public:
    // Null texts are stored as empty.
    explicit pChopPacket(const char* user = nullptr, const char* adminPassword = nullptr);
    pChopPacket(const pChopPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "CHOP"; }
    size_t WriteIrc(std::string& out) const override;
    void Dump() const override;

    // The nick of the member concerned.
    const std::string& GetUserName() const { return Texts[0]; }
    const std::string& GetAdminPassword() const { return Texts[1]; }

protected:
    pChopPacket(uint8_t type, const char* user, const char* adminPassword);
    pChopPacket(const pChopPacket& other, uint8_t type);
};

class pUnchopPacket : public pControlKind<pUnchopPacket, pChopPacket, UNCHOP> {
public:
    explicit pUnchopPacket(const char* user = nullptr, const char* adminPassword = nullptr)
        : pControlKind(user, adminPassword) {}
    const char* GetName() const override { return "UNCHOP"; }
    size_t WriteIrc(std::string& out) const override;
};

class pKickPacket : public pControlKind<pKickPacket, pChopPacket, KICK> {
public:
    explicit pKickPacket(const char* user = nullptr, const char* adminPassword = nullptr)
        : pControlKind(user, adminPassword) {}
    const char* GetName() const override { return "KICK"; }
    size_t WriteIrc(std::string& out) const override;
    int ReadIrc(const std::string& line);
};

class pReadOnlyPacket : public pControlKind<pReadOnlyPacket, pChopPacket, READ_ONLY> {
public:
    explicit pReadOnlyPacket(const char* user = nullptr, const char* adminPassword = nullptr)
        : pControlKind(user, adminPassword) {}
    const char* GetName() const override { return "READ_ONLY"; }
};

class pReadWritePacket : public pControlKind<pReadWritePacket, pChopPacket, READ_WRITE> {
public:
    explicit pReadWritePacket(const char* user = nullptr, const char* adminPassword = nullptr)
        : pControlKind(user, adminPassword) {}
    const char* GetName() const override { return "READ_WRITE"; }
};

// Watches for users matching up to three masks (the server's syntax).
class pWatchPacket : public pTextBodyPacket<3> {
public:
    // Null texts are stored as empty.
    explicit pWatchPacket(const char* loginMask = nullptr, const char* realNameMask = nullptr,
                          const char* emailMask = nullptr);
    pWatchPacket(const pWatchPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "WATCH"; }
    void Dump() const override;

    const std::string& GetLoginMask() const { return Texts[0]; }
    const std::string& GetRealNameMask() const { return Texts[1]; }
    const std::string& GetEmailMask() const { return Texts[2]; }
};

// A watched user was found.
class pFoundPacket : public pControlPacket {
public:
    // An empty record.
    pFoundPacket();
    // The record is copied.
    explicit pFoundPacket(const pUserAttrs& user);
    pFoundPacket(const pFoundPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "FOUND"; }
    void Dump() const override;

    const pUserAttrs& GetUser() const { return User; }

protected:
    // The record's form follows the peer's version.
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    pUserAttrs User;
};

class pClearWatchPacket : public pEmptyBodyPacket {
public:
    pClearWatchPacket();
    pClearWatchPacket(const pClearWatchPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "CLEAR_WATCH"; }
};

// Removes a shared file by its transfer ID.
class pFileRemovePacket : public pControlPacket {
public:
    // A null password is stored as empty.
    explicit pFileRemovePacket(uint32_t id = 0, const char* adminPassword = nullptr);
    pFileRemovePacket(const pFileRemovePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "FILE_REMOVE"; }
    void Dump() const override;

    uint32_t GetId() const { return ID; }
    const std::string& GetAdminPassword() const { return AdminPassword; }

protected:
    pFileRemovePacket(uint8_t type, int category, uint32_t id, const char* adminPassword);
    pFileRemovePacket(const pFileRemovePacket& other, uint8_t type);

    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;

private:
    uint32_t ID;
    std::string AdminPassword;
};

// Removes an advertisement; sent only by the server.
class pAdvRemovePacket : public pControlKind<pAdvRemovePacket, pFileRemovePacket, ADV_REMOVE> {
public:
    explicit pAdvRemovePacket(uint32_t id = 0, const char* adminPassword = nullptr)
        : pControlKind(static_cast<int>(NOT_BROADCASTED), id, adminPassword) {}
    const char* GetName() const override { return "ADV_REMOVE"; }
};

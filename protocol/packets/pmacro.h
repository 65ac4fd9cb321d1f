// Family 6: recorded packet sequences kept by the server. The client only
// receives these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "protocol/packets/pfamily.h"
#include "protocol/packets/ppacket.h"

// Type byte of family 6; the base shares 0 with MACRO_START.
enum MacroPacketType : uint8_t {
    MACRO_START = 0,
    MACRO_END = 1,
    MACRO_PLAY = 2,
    MACRO_REMOVE = 3,
    MACRO_CLEAR = 4,
};

constexpr int kMacroLevel = 0;

// Family 6, type 0, category 3, level 0. A copy goes back to family 6, its
// type and level 0 but keeps the category and the sequence number.
class pMacroPacket : public pFamilyPacket<FAMILY_MACRO, MACRO_START,
                                          BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, kMacroLevel, false> {
protected:
    using pFamilyPacket::pFamilyPacket;
};

// Opens a member's recording.
class pMacroStartPacket : public pMacroPacket {
public:
    pMacroStartPacket();
    // A null name is sent as empty.
    explicit pMacroStartPacket(const char* name);
    pMacroStartPacket(const pMacroStartPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "MACRO_START"; }

    std::string MacroName;

protected:
    pMacroStartPacket(uint8_t type, const char* name);
    pMacroStartPacket(const pMacroStartPacket& other, uint8_t type);

    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// Closes the recording that the sender opened; `Seq` names it.
class pMacroEndPacket : public pMacroPacket {
public:
    pMacroEndPacket();
    explicit pMacroEndPacket(uint32_t seq);
    pMacroEndPacket(const pMacroEndPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "MACRO_END"; }

    uint32_t Seq = 0;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// Replays a stored macro with its drawing moved by (X, Y).
class pMacroPlayPacket : public pMacroStartPacket {
public:
    pMacroPlayPacket();
    // A null name is sent as empty; X and Y are clamped to -32767..32767 on
    // the wire.
    pMacroPlayPacket(const char* name, int32_t x, int32_t y);
    pMacroPlayPacket(const pMacroPlayPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "MACRO_PLAY"; }

    int32_t X = 0;
    int32_t Y = 0;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

class pMacroRemovePacket : public pMacroStartPacket {
public:
    pMacroRemovePacket();
    // A null name is sent as empty.
    explicit pMacroRemovePacket(const char* name);
    pMacroRemovePacket(const pMacroRemovePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "MACRO_REMOVE"; }
};

// No body. Receivers never build it: the factory refuses its type.
class pMacroClearPacket : public pMacroPacket {
public:
    pMacroClearPacket();
    pMacroClearPacket(const pMacroClearPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "MACRO_CLEAR"; }

protected:
    size_t GetBodySize(int) const override { return 0; }
    void WriteBody(ByteWriter&, int) const override {}
    bool ReadBody(ByteReader&, int) override { return true; }
};

// The macro packet one received frame holds: types 0..3. Null for another
// family, for MACRO_CLEAR and any other type, or when the frame is
// malformed or runs short.
std::unique_ptr<pPacket> CreateMacroPacket(const uint8_t* data, size_t size, int version);

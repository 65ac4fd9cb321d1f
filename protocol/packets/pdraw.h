// Family 2: one whiteboard drawing operation per packet; family 3: where a
// member's remote pointer stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/packets/pfamily.h"
#include "protocol/packets/ppacket.h"
#include "protocol/packets/wirepoint.h"

// Type byte of family 2. 0 is the base's own and never sent.
enum DrawPacketType : uint8_t {
    DRAW_BASE_TYPE = 0,
    LINE = 1,
    POLYLINE = 2,
    RECT = 3,
    CIRCLE = 4,
    GR_TEXT = 5,
    POLYGON = 6,
    WIPE = 7,
    ELLIPSE = 8,
};

// Type byte of family 3; receivers take any type byte as MOVE.
enum MovePacketType : uint8_t {
    MOVE = 0,
};

constexpr int kDrawLevel = 5;

// Family 2, type 0, category 3, level 5. A copy goes back to all four,
// whatever the source's header said; the sequence number is kept.
class pDrawPacket : public pFamilyPacket<FAMILY_DRAW, DRAW_BASE_TYPE,
                                         BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS, kDrawLevel, true> {
protected:
    using pFamilyPacket::pFamilyPacket;
};

// The pen that lines and shapes are drawn with: palette index, width and a
// style byte that this client always sends as 0.
class pPenDrawPacket : public pDrawPacket {
public:
    uint8_t Colour = 0;
    uint8_t Thick = 0;
    uint8_t Style = 0;

protected:
    pPenDrawPacket(uint8_t type, uint8_t colour, uint8_t thick, uint8_t style);
    pPenDrawPacket(const pPenDrawPacket& other, uint8_t type);

    static constexpr size_t kPenSize = 3;
    // Inline, so that a fixed-size body's bounds checks fold away.
    void WritePen(ByteWriter& out) const {
        out.Byte(Colour);
        out.Byte(Thick);
        out.Byte(Style);
    }
    void ReadPen(ByteReader& in) {
        Colour = in.Byte();
        Thick = in.Byte();
        Style = in.Byte();
    }
};

class pLinePacket : public pPenDrawPacket {
public:
    pLinePacket();
    pLinePacket(uint8_t colour, uint8_t thick, uint8_t style, WirePoint first, WirePoint second);
    pLinePacket(const pLinePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "LINE"; }
    // Strokes come in floods: as pMovePacket's.
    int Write(uint8_t* buffer, size_t capacity, int version) const override;
    int GetSize(int version) const override;
    bool Decode(const uint8_t* data, size_t size, int version);

    WirePoint Point1;
    WirePoint Point2;

protected:
    friend class pPacket;
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

class pPolylinePacket : public pPenDrawPacket {
public:
    pPolylinePacket();
    // The `count` points are copied; a null `points` gives none.
    pPolylinePacket(uint8_t colour, uint8_t thick, uint8_t style, uint32_t count, const WirePoint* points);
    pPolylinePacket(const pPolylinePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "POLYLINE"; }

    uint32_t Count() const { return static_cast<uint32_t>(Points.size()); }
    std::vector<WirePoint> Points;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// The two points are the corners of the bounding rectangle; circle and
// ellipse carry the same body under their own type.
class pRectPacket : public pPenDrawPacket {
public:
    pRectPacket();
    pRectPacket(uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, WirePoint first, WirePoint second);
    pRectPacket(const pRectPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "RECT"; }

    uint8_t IsFilled = 0;
    WirePoint Point1;
    WirePoint Point2;

protected:
    pRectPacket(uint8_t type, uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, WirePoint first,
                WirePoint second);
    pRectPacket(const pRectPacket& other, uint8_t type);

    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// Circle and ellipse: the rect body under their own type.
template <uint8_t kType>
class pRectShapePacket : public pRectPacket {
public:
    pRectShapePacket() : pRectShapePacket(0, 0, 0, 0, WirePoint(), WirePoint()) {}
    pRectShapePacket(uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, WirePoint first, WirePoint second)
        : pRectPacket(kType, colour, thick, style, filled, first, second) {}
    pRectShapePacket(const pRectShapePacket& other) : pRectPacket(other, kType) {}
};

class pCirclePacket : public pRectShapePacket<CIRCLE> {
public:
    using pRectShapePacket::pRectShapePacket;

    std::unique_ptr<pPacket> Clone() const override { return std::make_unique<pCirclePacket>(*this); }
    const char* GetName() const override { return "CIRCLE"; }
};

class pEllipsePacket : public pRectShapePacket<ELLIPSE> {
public:
    using pRectShapePacket::pRectShapePacket;

    std::unique_ptr<pPacket> Clone() const override { return std::make_unique<pEllipsePacket>(*this); }
    const char* GetName() const override { return "ELLIPSE"; }
};

class pPolygonPacket : public pPenDrawPacket {
public:
    pPolygonPacket();
    // The `count` points are copied; a null `points` gives none.
    pPolygonPacket(uint8_t colour, uint8_t thick, uint8_t style, uint8_t filled, uint32_t count,
                   const WirePoint* points);
    pPolygonPacket(const pPolygonPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "POLYGON"; }

    uint32_t Count() const { return static_cast<uint32_t>(Points.size()); }
    uint8_t IsFilled = 0;
    std::vector<WirePoint> Points;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// A text on the board. On the wire the point goes before the text.
class pGrTextPacket : public pDrawPacket {
public:
    pGrTextPacket();
    // A null text is sent as empty.
    pGrTextPacket(const char* text, uint8_t style, uint8_t fontSize, uint8_t fontFamily, uint8_t colour,
                  const WirePoint& point);
    pGrTextPacket(const pGrTextPacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "GR_TEXT"; }

    // Font flags: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strikeout.
    uint8_t Style = 0;
    // Font height in pixels.
    uint8_t Size = 0;
    // Index into the font list.
    uint8_t Family = 0;
    // Palette index.
    uint8_t Color = 0;
    std::string Text;
    WirePoint Point;

protected:
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// Clears the board; no body.
class pWipePacket : public pDrawPacket {
public:
    pWipePacket();
    pWipePacket(const pWipePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    const char* GetName() const override { return "WIPE"; }

protected:
    size_t GetBodySize(int) const override { return 0; }
    void WriteBody(ByteWriter&, int) const override {}
    bool ReadBody(ByteReader&, int) override { return true; }
};

// Family 3, category 3, level 5. A copy goes back to family 3, type 0 and
// level 5 but keeps the category.
class pMovePacket : public pFamilyPacket<FAMILY_MOVE, MOVE, BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS,
                                         kDrawLevel, false> {
public:
    pMovePacket();
    pMovePacket(int32_t x, int32_t y);
    pMovePacket(const pMovePacket& other);

    std::unique_ptr<pPacket> Clone() const override;
    void Dump() const override;
    const char* GetName() const override { return "MOVE"; }
    // Pointer moves come in floods: these two read and write the body
    // inline; Decode hides the base's, with the same result, and goes
    // inline wherever it is called (the client's pass among them).
    int Write(uint8_t* buffer, size_t capacity, int version) const override;
    int GetSize(int version) const override;
    [[gnu::always_inline]] bool Decode(const uint8_t* data, size_t size, int version) {
        // A frame with no names and room for both words, the flood's case,
        // is read directly; any other goes through the reader, which refuses
        // what is short or malformed.
        size_t frame = 0;
        if (FramePacket(data, size, frame) == FrameStatus::Complete && (data[5] & 7) == 0 &&
            frame >= kPacketHeaderSize + kWirePointSize) {
            ReadHeaderBytes(data);
            Point.SetXWord(SignMagnitudeWord().FromBytes(data[10], data[11]));
            Point.SetYWord(SignMagnitudeWord().FromBytes(data[12], data[13]));
            return true;
        }
        return DecodeInline(*this, data, size, version);
    }
    // As if newly made with no arguments (for DecodePacketInto).
    void Renew() {
        RenewAs(MOVE);
        Point = WirePoint();
    }

    WirePoint Point;

protected:
    friend class pPacket;
    size_t GetBodySize(int version) const override;
    void WriteBody(ByteWriter& out, int version) const override;
    bool ReadBody(ByteReader& in, int version) override;
};

// The drawing packet one received frame holds. Null when the family is not
// 2, the type is outside 1..8, or the frame is malformed or runs short.
std::unique_ptr<pPacket> CreateDrawPacket(const uint8_t* data, size_t size, int version);

// The pointer packet of a received family-3 frame, whatever its type byte.
// Null when the family is not 3 or the frame is malformed or runs short.
std::unique_ptr<pPacket> CreateMovePacket(const uint8_t* data, size_t size, int version);

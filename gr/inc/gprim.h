// `gPrim` and its `gPr` classes: the shapes of the whiteboard while they are
// drawn and once committed, and their drawing packets in both directions.
//
// A primitive holds geometry only. Colour, pen width, font and text flags
// are read from gConfig::Instance() when it draws and when it builds its
// packets, so a received packet is drawn by setting gConfig first
// (PrimFromPacket) and restoring the user's settings afterwards (the caller).
//
// Points are picture coordinates. The slot after the last fixed point holds
// the floating point (where the pointer is) until the primitive is full.
// Rectangles are QRect(x, y, width, height) with the right and bottom edges
// at x + width and y + height, outside the rectangle (not QRect::right());
// an empty one has a width or height of 0.
//
// Drawing goes through a QPainter on a QImage (the screen surface or a
// frame); the fill reads the image's pixels, so it needs one. Antialiasing
// is switched off while a primitive draws: the rubber band inverts pixels
// and must find them unchanged to put them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QString>
#include <QRect>

#include "foundation/sysobj.h"
#include "protocol/packets/ppacket.h"
#include "protocol/packets/wirepoint.h"

class QPainter;

class gPrim : public sysObj {
    SYS_DECLARE_DYNAMIC(gPrim, sysObj)

    ~gPrim() override = default;
    gPrim(const gPrim&) = delete;
    gPrim& operator=(const gPrim&) = delete;

    // Fixes p and lets the floating point start on it; ignored when full.
    virtual void AddPoint(const QPoint& p);
    // Moves the floating point; nothing when full.
    virtual void SetCurrentPoint(const QPoint& p);
    // Only a text takes characters (bytes of the 8-bit code page).
    virtual void AddChar(char c) {}
    // The last fixed point becomes the floating point again.
    virtual void RemoveLast();
    virtual void Clear();
    virtual bool IsFull() const { return count_ == capacity_; }
    virtual int GetCount() const { return count_; }
    // Slot `index`, the floating point included; (0, 0) outside the slots.
    virtual QPoint GetPoint(int index) const;
    // Final mode (rubber false) draws with the gConfig pen and brush; the
    // rubber band inverts what lies under it, so drawing it twice removes
    // it. The painter's state is as it was afterwards.
    virtual void Draw(QPainter& dc, bool rubber) const = 0;
    // Over the fixed points; with `inflate` every side moves out by the pen
    // width. (0, 0, 0, 0) without points.
    virtual QRect GetBoundingRect(bool inflate) const;
    // Slots for CreatePacket; some may give none.
    virtual int GetPacketCount() const { return 1; }
    // Drawing packet `index`, owned by the caller, or none.
    virtual std::unique_ptr<pPacket> CreatePacket(int index) const { return nullptr; }

    int GetCapacity() const { return capacity_; }

protected:
    explicit gPrim(int capacity);
    // Capacity n, holding n fixed points (none without points).
    gPrim(int n, const QPoint* points);

    const QPoint* Points() const { return points_.data(); }
    bool HasFloatingPoint() const { return count_ < capacity_; }
    // The inverted segment from the last fixed point to the floating one.
    void DrawFloatingSegment(QPainter& dc) const;

    int count_ = 0;

private:
    int capacity_;
    std::vector<QPoint> points_;
};

// Freehand stroke (tool 0): drawn in the real pen also while it grows.
class gPrPencil : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrPencil, gPrim)

    static constexpr int kCapacity = 7680;

    gPrPencil() : gPrim(kCapacity) {}

    void Draw(QPainter& dc, bool rubber) const override;
    QRect GetBoundingRect(bool inflate) const override;
    int GetPacketCount() const override;
    std::unique_ptr<pPacket> CreatePacket(int index) const override;

protected:
    // The dot of a single click, and the eraser's square: p +- (pen width
    // + 1) / 2.
    static QRect SquareAround(const QPoint& p);
};

// Eraser stroke (tool 13): a stroke whose rubber band also shows the
// eraser's square at the floating point.
class gPrElastic : public gPrPencil {
    SYS_DECLARE_DYNAMIC(gPrElastic, gPrPencil)

    // Starts with the square off any frame.
    gPrElastic();

    void Draw(QPainter& dc, bool rubber) const override;
};

class gPrLine : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrLine, gPrim)

    gPrLine() : gPrim(2) {}
    gPrLine(const QPoint& p0, const QPoint& p1);

    void Draw(QPainter& dc, bool rubber) const override;
    std::unique_ptr<pPacket> CreatePacket(int index) const override;
};

// What rectangle, circle and ellipse share: two points and a fill flag.
class gPrShape : public gPrim {
public:
    // Empty, or full with the two points.
    explicit gPrShape(bool filled = false) : gPrim(2), filled_(filled) {}
    gPrShape(const QPoint& p0, const QPoint& p1, bool filled);

    bool IsFilled() const { return filled_; }

    void Draw(QPainter& dc, bool rubber) const override;
    // Circle and ellipse: their box once they have a point, and a further
    // pen width out with `inflate`. The rectangle: as any primitive.
    QRect GetBoundingRect(bool inflate) const override;

protected:
    // The box the shape is drawn in, from p0 and the second slot, which is
    // the floating point until the shape is full.
    virtual QRect ShapeBox() const = 0;
    virtual bool IsRound() const = 0;
    // Colour, width, fill and the two points, for a packet of the rect body.
    template <class Packet>
    std::unique_ptr<pPacket> ShapePacket(int index) const;

private:
    bool filled_;
};

class gPrRect : public gPrShape {
    SYS_DECLARE_DYNAMIC(gPrRect, gPrim)
    using gPrShape::gPrShape;

    std::unique_ptr<pPacket> CreatePacket(int index) const override;

protected:
    QRect ShapeBox() const override;
    bool IsRound() const override { return false; }
};

// Centre p0; the radius is the distance to the second point.
class gPrCircle : public gPrShape {
    SYS_DECLARE_DYNAMIC(gPrCircle, gPrim)
    using gPrShape::gPrShape;

    std::unique_ptr<pPacket> CreatePacket(int index) const override;
    // The distance from p0 to the second point, truncated.
    int GetRadius() const;

protected:
    QRect ShapeBox() const override;
    bool IsRound() const override { return true; }
};

// Centre p0; the second point is a corner of the bounding box.
class gPrEllipse : public gPrShape {
    SYS_DECLARE_DYNAMIC(gPrEllipse, gPrim)
    using gPrShape::gPrShape;

    std::unique_ptr<pPacket> CreatePacket(int index) const override;

protected:
    QRect ShapeBox() const override;
    bool IsRound() const override { return true; }
};

class gPrPolyline : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrPolyline, gPrim)

    static constexpr int kCapacity = 7680;

    gPrPolyline() : gPrim(kCapacity) {}
    // Full, with the n points.
    gPrPolyline(int n, const QPoint* points) : gPrim(n, points) {}

    void Draw(QPainter& dc, bool rubber) const override;
    int GetPacketCount() const override;
    std::unique_ptr<pPacket> CreatePacket(int index) const override;
};

// One POLYGON packet carries the whole polygon, so the tool's polygon is
// only as large as one packet can hold: the tool finishes it when full.
class gPrPolygon : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrPolygon, gPrim)

    // Room left in the largest packet for the sender's and the relay's
    // header names.
    static constexpr int kNameRoom = 256;
    // The largest packet, less the header, the body's fixed part and the
    // name room, four bytes a point: 7100.
    static constexpr int kCapacity =
        static_cast<int>((kMaxPacketSize - kPacketHeaderSize - 6 - kNameRoom) / kWirePointSize);

    explicit gPrPolygon(bool filled = false) : gPrim(kCapacity), filled_(filled) {}
    // Full, with the n points.
    gPrPolygon(int n, const QPoint* points, bool filled) : gPrim(n, points), filled_(filled) {}

    bool IsFilled() const { return filled_; }

    void Draw(QPainter& dc, bool rubber) const override;
    // None for more points than kCapacity: they would not fit one packet.
    std::unique_ptr<pPacket> CreatePacket(int index) const override;

private:
    bool filled_;
};

// A line of text with its baseline's left end at the anchor p0. The text is
// bytes of the 8-bit code page (Windows-1252), as it travels.
class gPrText : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrText, gPrim)

    gPrText() : gPrim(1) {}
    gPrText(const QPoint& anchor, const std::string& text);

    const std::string& GetText() const { return text_; }

    void AddChar(char c) override { text_ += c; }
    // Removes the last character; the anchor stays.
    void RemoveLast() override;
    void Clear() override;
    bool IsFull() const override { return false; }
    void Draw(QPainter& dc, bool rubber) const override;
    // The text box in the gConfig font; inflated by the average character
    // width across and the font height up and down.
    QRect GetBoundingRect(bool inflate) const override;
    std::unique_ptr<pPacket> CreatePacket(int index) const override;

private:
    std::string text_;
};

// Flood fill of the area of p0's colour with the gConfig brush, in both
// modes. Drawn only locally: it makes no packet.
class gPrFill : public gPrim {
    SYS_DECLARE_DYNAMIC(gPrFill, gPrim)

    gPrFill() : gPrim(1) {}

    void Draw(QPainter& dc, bool rubber) const override;
};

// Text of the 8-bit code page (Windows-1252), as names and board texts
// travel, for showing.
QString DecodeText(const std::string& text);

// The primitive of a received drawing packet, or none. Sets gConfig from
// the packet first, as the sender had it; values that mean nothing here
// fall back (colour index 0, font 0, default height). Points move by
// (dx, dy); a polyline or polygon keeps its first 7680 points.
std::unique_ptr<gPrim> PrimFromPacket(const pPacket& packet, int dx, int dy);

// Enhanced metafiles and placeable Windows metafiles, played onto a
// QPainter by a player of our own. The bytes come from files the user picks
// and from the clipboard, so every header and record is bounds-checked;
// records the player does not know are skipped by their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <QRect>

class QImage;
class QPainter;

namespace plat {

class Metafile {
public:
    enum class Kind { Enhanced, PlaceableWmf };

    // An enhanced metafile taken whole; null unless the header is sound
    // (record type 1, " EMF" at byte 40, sizes inside the data).
    static std::optional<Metafile> FromEmf(std::span<const uint8_t> bytes);
    // A placeable Windows metafile: the 22-byte placeable header, then the
    // metafile of 2 x its size-in-words bytes.
    static std::optional<Metafile> FromPlaceableWmf(std::span<const uint8_t> bytes);
    // Records an enhanced metafile that draws the image at (0,0) at its own
    // size; null for a null or oversized image.
    static std::optional<Metafile> FromImage(const QImage& image);

    Kind GetKind() const { return kind_; }
    // The header's bounds: the EMF's rclBounds, or the placeable header's
    // box scaled from its units per inch to 96 pixels per inch.
    QRect Bounds() const { return bounds_; }
    // Plays every record into the target rectangle of the painter's device.
    // The painter's state is restored afterwards.
    bool Play(QPainter& painter, const QRect& target) const;
    // The metafile as enhanced-metafile bytes. A placeable metafile has no
    // such form of its own: it is rendered at its bounds and recorded as a
    // picture. Empty when that is not possible.
    std::vector<uint8_t> EmfBytes() const;

private:
    Metafile(Kind kind, std::vector<uint8_t> bytes, QRect bounds)
        : kind_(kind), bytes_(std::move(bytes)), bounds_(bounds) {}

    Kind kind_;
    std::vector<uint8_t> bytes_;
    QRect bounds_;
};

}  // namespace plat

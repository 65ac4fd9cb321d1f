// `gClientLink`: what the graphics library needs of the protocol client.
// The client uses the drawing state and the drawing state must reach the
// client, so the client implements this small interface and `gConfig` holds
// a pointer to it; the graphics library never links the client.
#pragma once

#include <string>

#include <QRect>

#include "gr/inc/gcolor.h"

class gPrim;

class gClientLink {
public:
    virtual ~gClientLink() = default;

    // Queues the drawing packets of a finished primitive, when the client
    // allows drawing. The primitive stays the caller's.
    virtual void SendPackets(gPrim& prim) = 0;
    // Queues a move of the own pointer to picture point (x, y), when the
    // client allows pointer moves.
    virtual void SendPointer(int x, int y) = 0;
    // The own user's name and colour, for the own pointer.
    virtual std::string GetNick() const = 0;
    virtual gColor GetColor() const = 0;
    // Clears a rectangle of the board (picture coordinates, right and bottom
    // outside) at every member, when the client allows drawing; 1 when it
    // was queued. A link that cannot clear queues nothing.
    virtual int SendClearRect(const QRect& rect) { return 0; }
};

// A received drawing packet: framed, decoded at the versions the client
// speaks, made into a primitive (which sets the drawing state from it) and
// drawn into a small surface, plain and as the rubber band.
#include <cstddef>
#include <cstdint>

#include <QImage>
#include <QPainter>

#include "fuzz/fuzzsupport.h"
#include "gr/inc/gprim.h"
#include "protocol/packets/pfactory.h"

// The font configuration library keeps what it allocates for each new
// font name in caches of its own that the leak checker cannot see.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::StartGui("fuzz_draw_packet");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QImage surface(160, 120, QImage::Format_RGB32);
    surface.fill(Qt::white);
    size_t pos = 0;
    size_t length = 0;
    int frames = 0;
    while (pos < size && frames++ < 64 && FramePacket(data + pos, size - pos, length) == FrameStatus::Complete) {
        for (int version : {10, 12}) {
            std::unique_ptr<pPacket> packet = CreatePacketFromFrame(data + pos, length, version);
            if (!packet) continue;
            std::unique_ptr<gPrim> prim = PrimFromPacket(*packet, -3, 5);
            if (!prim) continue;
            QPainter painter(&surface);
            prim->Draw(painter, false);
            prim->Draw(painter, true);
        }
        pos += length;
    }
    QCoreApplication::processEvents();
    return 0;
}

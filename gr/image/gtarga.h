// The program's own run-length TARGA variant: image type 10, 24 bits, rows
// from the top, pixels in red-green-blue order, and single pixels whose
// first byte is below 0x80 written without a packet byte. Advertisement
// pictures may be in this variant, so it is kept exactly as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gr/image/gdibcodec.h"
#include "gr/image/gdib.h"
#include "gr/image/graster.h"

class gTARGA : public gDIBCodec {
    SYS_DECLARE_DYNAMIC(gTARGA, gRaster)

    static constexpr size_t kHeaderSize = 18;
    // Pixels of the longest run packet.
    static constexpr int kMaxPacket = 128;

    gTARGA() = default;
    ~gTARGA() override = default;

    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;

    // One packet at source, of which `available` bytes are there: a run
    // byte and one pixel, or one literal pixel. Fills up to kMaxPacket
    // pixels (0x00BBGGRR), sets count and returns the bytes consumed; 0
    // when the packet runs past the data.
    virtual int DecodePacket(int& count, const uint8_t* source, size_t available, int pixels[]);
    // Encodes one row; target must hold 4 x count bytes. Returns the bytes
    // written.
    virtual int EncodeRow(int count, const int pixels[], uint8_t* target);

    // Load from bytes already in memory (the whole file).
    bool LoadMemory(const uint8_t* data, size_t size);
    // The file Save writes, as bytes; false without a picture.
    bool Encode(std::vector<uint8_t>& out);

    static bool IsTARGAFile(const std::string& path);
    // The content test on the first 18 bytes of a file.
    static bool IsTARGAHeader(const uint8_t header[kHeaderSize]);
};

// The chat's colours, process-wide: own and others' public and private
// lines and the address colour with its style flags (bit 0 bold, 1 italic,
// 2 underline, 3 strike-out). Colours are 0x00BBGGRR words.
#pragma once

#include <cstdint>

struct ChatColors {
    uint32_t ownPublic = 0;
    uint32_t othersPublic = 0;
    uint32_t ownPrivate = 0x0000A4;
    uint32_t othersPrivate = 0x0000A4;
    uint32_t url = 0xA40000;
    int urlStyle = 4;
};

ChatColors& GetChatColors();

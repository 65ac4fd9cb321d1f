// Received chat, drawing, pointer and address packets: events for the
// application, named by their sender.
#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"

namespace {

// The user's drawing settings, put back however the drawing of a received
// primitive ends.
class SavedDrawingSettings {
public:
    explicit SavedDrawingSettings(gConfig& config)
        : config_(config),
          palette_(config.GetColorIndex()),
          penWidth_(config.GetPenWidth()),
          font_(config.GetFontIndex()),
          height_(config.GetFontHeight()),
          bold_(config.GetBold()),
          italic_(config.GetItalic()),
          underline_(config.GetUnderline()),
          strikeOut_(config.GetStrikeOut()) {}
    ~SavedDrawingSettings() {
        config_.SetPaletteIndex(palette_);
        config_.SetPenWidth(penWidth_);
        config_.SetFontIndex(font_);
        config_.SetFontHeight(height_);
        config_.SetBold(bold_);
        config_.SetItalic(italic_);
        config_.SetUnderline(underline_);
        config_.SetStrikeOut(strikeOut_);
    }
    // A copy would put the settings back a second time, at the end of its own life.
    SavedDrawingSettings(const SavedDrawingSettings&) = delete;
    SavedDrawingSettings& operator=(const SavedDrawingSettings&) = delete;

private:
    gConfig& config_;
    int palette_, penWidth_, font_, height_, bold_, italic_, underline_, strikeOut_;
};

}  // namespace

// Gives an event a sender even when the nick is not in the channel. The temporary then owns the
// user, so it must outlive each use of the pointer; for a known member it stays empty.
pUser* pClient::SenderOf(const pPacket& packet, std::unique_ptr<pUser>& temporary) const {
    const std::string from = packet.GetFrom();
    if (pUser* member = currentChannel ? currentChannel->FindUser(from) : nullptr) return member;
    temporary = std::make_unique<pUser>(from, "", "", false, false);
    return temporary.get();
}

int pClient::HandleChatPacket(pPacket& packet) {
    if (!TakesChannelTraffic()) return 1;
    // A direct packet without a receiver is private, and is kept out of macro recordings.
    const bool isPrivate = packet.GetCategory() == DIRECT_PACKET && packet.GetTo().empty();
    if (!isPrivate && RecordMacroPacket(packet)) return 1;
    // Checked after the recording, which works without a sink.
    if (!sink) return 1;
    std::unique_ptr<pUser> temporary;
    pUser* sender = SenderOf(packet, temporary);
    switch (packet.GetType()) {
    case 0: {
        const std::string& text = static_cast<const pTextPacket&>(packet).Text;
        if (isPrivate)
            sink->OnPrivateText(sender, text);
        else
            sink->OnChatText(sender, text);
        break;
    }
    case 1: sink->OnClearChat(sender); break;
    default: break;
    }
    return 1;
}

int pClient::HandleDrawPacket(pPacket& packet, int dx, int dy) {
    if (!TakesChannelTraffic()) return 1;
    // A packet kept for a macro draws nothing now; it is drawn when the macro is played.
    if (RecordMacroPacket(packet)) return 1;
    const int type = packet.GetType();
    if (type == WIPE) {
        std::unique_ptr<pUser> temporary;
        if (sink) sink->OnRemoteWipe(SenderOf(packet, temporary), -1);
        return 1;
    }
    // Relies on the drawing types being numbered in one run from LINE to ELLIPSE; all others are
    // dropped.
    if (type < LINE || type > ELLIPSE) return 1;
    std::unique_ptr<pUser> temporary;
    pUser* sender = SenderOf(packet, temporary);
    // Must stand before PrimFromPacket, which changes the settings. The primitive is gone by the
    // time they are put back.
    SavedDrawingSettings saved(gConfig::Instance());
    // The primitive draws with the settings the packet put in, while the
    // sink has it.
    if (std::unique_ptr<gPrim> prim = PrimFromPacket(packet, dx, dy); prim && sink)
        sink->OnRemotePrimitive(sender, prim.get(), -1);
    return 1;
}

int pClient::HandleMovePacket(pPacket& packet, int dx, int dy) {
    if (!TakesChannelTraffic()) return 1;
    if (RecordMacroPacket(packet)) return 1;
    const auto* move = dynamic_cast<const pMovePacket*>(&packet);
    if (!move) return 1;
    // The offset is zero for a packet from the line or the place where a macro is played.
    const int x = move->Point.x + dx, y = move->Point.y + dy;
    std::unique_ptr<pUser> temporary;
    pUser* sender = SenderOf(packet, temporary);
    // Both coordinates must be negative to hide the pointer: -1, -1 hides it, while -1, 5 still
    // moves it.
    if (x < 0 && y < 0)
        sender->GetPointer().Hide();
    else
        sender->GetPointer().MoveTo(x, y);
    // A sender outside the channel is only a temporary, so its pointer position is lost on return
    // and the event alone carries it.
    if (sink) sink->OnRemotePointer(sender, x, y);
    return 1;
}

int pClient::HandleUrlPacket(pPacket& packet) {
    // Only type 0 is handled, and unlike chat, drawing and pointer packets it is not recorded into
    // macros.
    if (!TakesChannelTraffic() || packet.GetType() != 0) return 1;
    std::unique_ptr<pUser> temporary;
    if (sink) sink->OnRemoteUrl(SenderOf(packet, temporary), static_cast<const pUrlPacket&>(packet).Address);
    return 1;
}

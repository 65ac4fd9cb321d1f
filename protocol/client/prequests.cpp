// Requests of the user interface and of the graphics library, and what the
// server's replies to them change.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include <QRect>

#include "gr/inc/gprim.h"
#include "protocol/client/pclient.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"

namespace {

// A std::string must not be built from a null pointer, so optional names pass through here before
// a reply-wait entry copies them.
const char* TextOf(const char* text) { return text ? text : ""; }

// Queues the request and a reply-wait entry made from it.
template <class Entry, class Packet, class... Args>
void Ask(pClient& client, std::unique_ptr<Packet> request, Args&&... args) {
    // The entry reads the request in its constructor, so it is made first: the move on the next
    // line leaves the pointer null. Whatever else it needs when the reply comes is handed over now
    // through args.
    auto entry = std::make_unique<Entry>(*request, std::forward<Args>(args)...);
    client.QueuePacket(std::move(request));
    client.AddReplyWait(std::move(entry));
}

// The palette colour a cleared rectangle is painted over in.
constexpr uint8_t kClearColour = 15;

}  // namespace

// ---------------------------------------------------------------------------
// Requests

int pClient::PingServer() {
    // Like most requests here, 0 means refused and nothing queued. The entry gets an empty name;
    // PingUser stores the member's nick in the same entry type.
    if (!state.IsConnected()) return 0;
    Ask<pPingPacketHandle>(*this, std::make_unique<pPingPacket>(), std::string());
    return 1;
}

int pClient::RequestChannelList(const char* name) {
    // The list may be asked for while the connection is still being set up, where PingServer needs
    // it finished.
    if (!state.IsConnecting() && !state.IsConnected()) return 0;
    // A null name asks for every channel. A given one matches only itself: "a.b" becomes "^a\.b$",
    // so the dot does not stand for any character.
    const std::string mask = name ? ExactMatchPattern(name) : ".*";
    Ask<pPacketHandle>(*this, std::make_unique<pListPacket>(mask.c_str()));
    BeginBusy();
    return 1;
}

int pClient::CreateChannel(const char* name, const char* accessPassword, const char* adminPassword, const char* url,
                           const char* description, int Txt, int Graph, int Cursors, int SaveStatus, int ReadOnly,
                           int Export2IRC, int Demo, int Moderated, int width, int height, int maxIdle) {
    if (!IsAllowed(3)) return 0;
    // The eight flags are plain ints in a row, so a swapped pair would still compile; their order
    // has to follow the packet's constructor.
    Ask<pNewChannelPacketHandle>(*this, std::make_unique<pNewChannelPacket>(
                                            name, accessPassword, adminPassword, url, description, Txt, Graph,
                                            Cursors, SaveStatus, ReadOnly, Export2IRC, Demo, Moderated, width,
                                            height, maxIdle));
    BeginBusy();
    return 1;
}

// Only a channel already in the client's own list can be joined. 0 means refused or not found; 1
// means the request was queued, or that it was dropped because the password question had no
// answer.
int pClient::JoinChannel(const char* name, const char* password) {
    if (!IsAllowed(4)) return 0;
    const pChannel* channel = FindChannel(name);
    if (!channel) {
        EndBusy();
        if (sink) sink->ReportChannelNotFound(TextOf(name));
        return 0;
    }
    std::string accessPassword;
    // pChannelDesc::Read stores a mark here, not the password, so the test tells only that one is
    // needed. For a channel without one, a password passed in is ignored and an empty one is sent.
    if (!channel->GetDesc().AccessPassword.empty()) {
        if (password) {
            accessPassword = password;
        } else {
            if (!sink || !sink->AskChannelPassword(accessPassword)) return 1;
            // The question ran the event loop: the session may be gone.
            if (!IsAllowed(4)) return 0;
        }
    }
    // The packet copies ownAttrs, so a later change of the own record does not reach a request
    // already in the queue.
    Ask<pJoinPacketHandle>(*this, std::make_unique<pJoinPacket>(name, accessPassword.c_str(), &ownAttrs),
                           std::string(name));
    // Set only once the request is queued; the earlier returns leave the state as it was.
    state.Set(pClientState::kJoining);
    return 1;
}

int pClient::LeaveChannel() {
    if (!IsAllowed(5)) return 0;
    // Without a current channel the request still goes out, with an empty name.
    const std::string name = currentChannel ? currentChannel->GetName() : std::string();
    Ask<pPacketHandle>(*this, std::make_unique<pLeavePacket>(name.c_str()));
    BeginBusy();
    // Membership ends here, not when the reply arrives, so requests that need a joined channel are
    // refused from now on.
    state.Clear(pClientState::kJoining | pClientState::kJoined);
    return 1;
}

int pClient::DeleteChannel(const char* name, const char* adminPassword) {
    if (!IsAllowed(6)) return 0;
    Ask<pDelChannelPacketHandle>(*this, std::make_unique<pDelChannelPacket>(name, adminPassword),
                                 std::string(TextOf(name)));
    BeginBusy();
    return 1;
}

int pClient::SetOperator(bool on, const char* user, const char* adminPassword) {
    std::unique_ptr<pChopPacket> request = on ? std::make_unique<pChopPacket>(user, adminPassword)
                                              : std::make_unique<pUnchopPacket>(user, adminPassword);
    Ask<pStringPacketHandle>(*this, std::move(request), std::string(TextOf(user)));
    return 1;
}

int pClient::SetReadOnly(bool on, const char* user, const char* adminPassword) {
    // Both packet types are held through their base pChopPacket, so a single Ask call serves
    // either of them.
    std::unique_ptr<pChopPacket> request;
    if (on)
        request = std::make_unique<pReadOnlyPacket>(user, adminPassword);
    else
        request = std::make_unique<pReadWritePacket>(user, adminPassword);
    Ask<pStringPacketHandle>(*this, std::move(request), std::string(TextOf(user)));
    return 1;
}

int pClient::KickUser(const char* user, const char* adminPassword) {
    // Outside a channel nothing is sent and the result is still 1, so 1 does not prove that a
    // request went out.
    if (!state.IsJoined()) return 1;
    Ask<pKickOffPacketHandle>(*this, std::make_unique<pKickPacket>(user, adminPassword), std::string(TextOf(user)));
    return 1;
}

int pClient::WatchUser(const char* loginMask, const char* realNameMask, const char* emailMask) {
    if (!state.IsConnected()) return 0;
    // No reply-wait entry is made for a watch, unlike the requests that go through Ask.
    QueuePacket(std::make_unique<pWatchPacket>(loginMask, realNameMask, emailMask));
    return 1;
}

int pClient::ClearWatch() {
    if (!state.IsConnected()) return 0;
    QueuePacket(std::make_unique<pClearWatchPacket>());
    return 1;
}

int pClient::PingUser(const char* user) {
    if (!state.IsJoined()) return 1;
    // A missing name or one that is not a member's gives 0, while not being in a channel gives 1
    // above.
    if (!user || !FindMemberAttrs(user)) return 0;
    auto ping = std::make_unique<pPingPacket>();
    // Category and recipient are set before Ask, which builds the entry from the packet and then
    // gives the packet away.
    ping->SetCategory(DIRECT_PACKET);
    ping->SetTo(user);
    Ask<pPingPacketHandle>(*this, std::move(ping), std::string(user));
    return 1;
}

int pClient::ChangeUserInfo(const char* nick, const char* realName, const char* email, bool receiveGraphics,
                            bool receiveText, bool receiveCursor, bool flag7) {
    if (!state.IsConnected()) return 0;
    // The own record changes only when the server agrees.
    pUserAttrs asked = ownAttrs;
    asked.SetNick(TextOf(nick));
    asked.SetRealName(TextOf(realName));
    asked.SetEmail(TextOf(email));
    asked.SetReceiveGraphics(receiveGraphics);
    asked.SetReceiveText(receiveText);
    asked.SetReceiveCursor(receiveCursor);
    asked.SetFlag7(flag7);
    // Starting from a copy of ownAttrs keeps the fields that are not parameters. The entry holds
    // the whole record asked for, so it is at hand when the reply comes.
    Ask<pChangeInfoPacketHandle>(*this, std::make_unique<pUserPacket>(asked), asked);
    return 1;
}

// Each line of the text becomes at least one packet, and empty lines are skipped. The result is 1
// whether or not anything was sent.
int pClient::SendChat(const char* text, const char* recipient) {
    // An empty recipient names nobody: the line is public.
    if (recipient && !*recipient) recipient = nullptr;
    if (!CanChat(recipient)) return 1;
    auto piece = [recipient](std::string_view line) {
        auto packet = std::make_unique<pTextPacket>(std::string(line));
        if (recipient) {
            packet->SetCategory(DIRECT_PACKET);
            packet->SetTo(recipient);
        }
        return packet;
    };
    // A line longer than one packet holds goes in pieces that do: the writer
    // drops a packet that does not fit, and the line would have reached
    // nobody. The server puts the sender's name (and the channel's) before
    // what it passes on, and a member takes a frame beyond the largest for a
    // broken connection: a piece leaves room. Header and names cost the same
    // for every piece.
    const pChannel* channel = GetCurrentChannel();
    // Each name counts one byte more for its terminator: a nick of 5 and a channel name of 7
    // characters add 6 + 8 = 14 bytes.
    const size_t added = GetNick().size() + 1 + (channel ? channel->GetName().size() + 1 : 0);
    const size_t room = added < kMaxPacketSize ? kMaxPacketSize - added : 0;
    // An empty piece measures everything but the text, including the recipient, in the layout of
    // the peer's version.
    const size_t around = static_cast<size_t>(piece({})->GetSize(peerVersion));
    // If the largest packet were 1000 bytes, with 14 added and 30 around the text, a piece would
    // hold 986 - 30 = 956 bytes. The strict comparison keeps the result above zero; with zero the
    // loop below would queue empty pieces forever.
    const size_t most = room > around ? room - around : SIZE_MAX;
    const std::string_view all = TextOf(text);
    size_t at = 0;
    while (at < all.size()) {
        const size_t start = all.find_first_not_of("\r\n", at);
        if (start == std::string_view::npos) break;
        // The last line has no break after it, so npos is held to the text's size. In
        // "ab\r\n\r\ncd" the first round finds 0 to 2, the second skips all four break characters
        // and finds 6 to 8.
        const size_t end = std::min(all.find_first_of("\r\n", start), all.size());
        for (std::string_view rest = all.substr(start, end - start); !rest.empty();) {
            // With 956 bytes to a piece, a line of 2000 goes out as 956, 956 and 88.
            const size_t n = std::min(rest.size(), most);
            QueuePacket(piece(rest.substr(0, n)));
            rest.remove_prefix(n);
        }
        at = end;
    }
    return 1;
}

void pClient::SendPackets(gPrim& prim) {
    if (!IsAllowed(8)) return;
    // A primitive may need several packets. An index that yields none is skipped and the rest
    // still go out.
    const int count = prim.GetPacketCount();
    for (int i = 0; i < count; ++i)
        if (std::unique_ptr<pPacket> packet = prim.CreatePacket(i)) QueuePacket(std::move(packet));
}

int pClient::SendUrl(const char* address) {
    if (!state.IsJoined()) return 0;
    QueuePacket(std::make_unique<pUrlPacket>(address));
    return 1;
}

int pClient::SendClearBoard(const QRect* rect) {
    if (!IsAllowed(8)) return 0;
    if (!rect) {
        QueuePacket(std::make_unique<pWipePacket>());
        return 1;
    }
    // The corners are sorted, so a rectangle dragged backwards works too: left 9 and right 3 are
    // sent as 3 and 9.
    const WirePoint first(std::min(rect->left(), rect->right()), std::min(rect->top(), rect->bottom()));
    const WirePoint second(std::max(rect->left(), rect->right()), std::max(rect->top(), rect->bottom()));
    QueuePacket(std::make_unique<pRectPacket>(kClearColour, 1, 0, 1, first, second));
    return 1;
}

int pClient::SendClearRect(const QRect& rect) {
    // QRect::right() is one less than x + width. For x 10 and width 5 it is 14, while the corner
    // built here lies at 15, so the cleared area reaches the outer edge.
    const QRect corners(rect.topLeft(), QPoint(rect.x() + rect.width(), rect.y() + rect.height()));
    return SendClearBoard(&corners);
}

int pClient::SendClearChat() {
    if (!IsAllowed(7)) return 0;
    QueuePacket(std::make_unique<pClearChatPacket>());
    return 1;
}

pChannel* pClient::FindChannel(const char* name) const {
    // Names compare without regard to case, and the first match wins. The result stays owned by
    // the list, so callers must not delete it.
    if (!name) return nullptr;
    for (const auto& channel : channels)
        if (channel->GetDesc().Name.EqualsNoCase(name)) return channel.get();
    return nullptr;
}

bool pClient::CanChat(const char* recipient) const {
    if (!state.IsConnected() || !state.IsJoined() || !currentChannel || !currentChannel->GetDesc().Txt ||
        !ownAttrs.GetReceiveText())
        return false;
    // A member who may write can address anybody; the rules below concern read-only members alone.
    if (!ownReadOnly) return true;
    const bool privileged = ownAttrs.IsPrivileged();
    // In an unmoderated channel a read-only member may still send private lines, but no public
    // ones.
    if (!currentChannel->GetDesc().Moderated) return recipient != nullptr;
    // In a moderated channel a public line needs the sender to be privileged or some privileged
    // member to be present.
    if (!recipient) return privileged || HasPrivilegedMember();
    const pUserAttrs* member = FindMemberAttrs(recipient);
    if (!member) return false;
    // For a private line in a moderated channel the recipient decides: another read-only member
    // can be written to, a member with write access only by a privileged sender, and a privileged
    // one with write access not at all.
    if (member->IsReadOnly()) return true;
    return !member->IsPrivileged() && privileged;
}

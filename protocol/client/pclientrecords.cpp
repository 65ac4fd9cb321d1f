// What the client does with received control packets, and the records of
// channels and members that the replies and notices change.
#include <algorithm>

#include "protocol/client/pclient.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"

// ---------------------------------------------------------------------------
// The control family

int pClient::HandleControlPacket(pPacket& packet) {
    // "Allowed": the notice is about the channel joined.
    const bool allowed = IsAllowed(11);
    switch (packet.GetType()) {
    case USER: OnUserInfo(packet.GetFrom(), static_cast<const pUserPacket&>(packet).GetUser()); break;
    // The one case that returns 0; every other packet returns 1, ignored types included.
    case QUIT: DisconnectWithError(0); return 0;
    case NCHANNEL:
        if (state.IsConnected()) {
            const auto& notice = static_cast<const pNewChannelPacket&>(packet);
            const ChannelAttributes& a = notice.GetAttributes();
            // Of the two passwords only their presence goes into the channel record.
            OnChannelCreated(std::make_unique<pChannel>(
                notice.GetChannel(), a.Width, a.Height, a.Graph, a.Txt, a.Cursors, a.ReadOnly,
                !a.AccessPassword.empty(), !a.AdminPassword.empty(), a.SaveStatus, a.Demo, a.Export2IRC, a.Moderated,
                a.MaxIdle, 0, a.URL, a.PlainText));
        }
        break;
    case DCHANNEL:
        if (state.IsConnected()) OnChannelDeleted(static_cast<const pDelChannelPacket&>(packet).GetChannel());
        break;
    case JOIN:
        if (allowed) {
            const auto& join = static_cast<const pJoinPacket&>(packet);
            OnUserJoined(join.GetChannel(), join.GetUser());
        }
        break;
    case LEAVE:
        if (allowed) OnUserLeft(packet.GetFrom());
        break;
    case ACK:
    case ACK_JOIN:
    case ACK_LIST:
    case ERR: OnReplyPacket(packet); break;
    case PING:
        if (state.IsConnected()) {
            auto ack = std::make_unique<pAckPacket>(packet.GetRSequencer());
            // A direct packet that names no receiver is a private one, so the answer goes straight
            // back to its sender.
            if (packet.GetCategory() == DIRECT_PACKET && packet.GetTo().empty()) {
                ack->SetCategory(DIRECT_PACKET);
                ack->SetTo(packet.GetFrom());
            }
            QueuePacket(std::move(ack));
        }
        break;
    case FOUND:
        if (sink) {
            // Lives on the stack, so the pointer is good only during the call.
            pUser found(&static_cast<const pFoundPacket&>(packet).GetUser());
            sink->OnUserFound(&found);
        }
        break;
    case FILE_QUERY:
    case IMAGE_QUERY: OnItemQuery(static_cast<const pItemQueryPacket&>(packet)); break;
    case BIG_PACKET_ACK: OnUploadAccepted(static_cast<const pBigPacketAck&>(packet)); break;
    case CHOP:
    case UNCHOP:
    case READ_ONLY:
    case READ_WRITE:
        if (allowed) {
            const std::string& named = static_cast<const pChopPacket&>(packet).GetUserName();
            // Without a name the notice is about its sender: a CHOP from "ann" that names nobody
            // makes ann the operator.
            const std::string nick = named.empty() ? packet.GetFrom() : named;
            if (packet.GetType() == CHOP || packet.GetType() == UNCHOP)
                OnOperatorChanged(nick, packet.GetType() == CHOP);
            else
                OnReadOnlyChanged(nick, packet.GetType() == READ_ONLY);
        }
        break;
    case KICK:
        if (allowed) {
            const std::string whom = static_cast<const pKickPacket&>(packet).GetUserName();
            // If whom is the own nick, OnUserLeft has already left the channel when the sink hears
            // of the kick.
            if (OnUserLeft(whom) && sink) sink->OnUserKicked(packet.GetFrom(), whom);
        }
        break;
    case FILE_REMOVE: OnFileRemoved(static_cast<const pFileRemovePacket&>(packet).GetId()); break;
    case ADV_REMOVE: {
        // The picture is no longer offered: the strip must not ask for it.
        const int at = adverts.FindById(static_cast<const pFileRemovePacket&>(packet).GetId());
        if (at >= 0) {
            adverts.RemoveAt(at);
            if (sink) sink->OnAdvertListChanged();
        }
        break;
    }
    case ACK_SERVERINFO:
        if (auto* info = dynamic_cast<const pAckServerInfoPacket*>(&packet)) serverInfo = info->GetInfo();
        break;
    default: break;
    }
    return 1;
}

void pClient::OnReplyPacket(pPacket& packet) {
    const auto* reply = dynamic_cast<const pReplyPacket*>(&packet);
    if (!reply) return;
    EndBusy();
    // Held: applying a reply may run the event loop, and a reset with it.
    const std::shared_ptr<pPacketHandleBase> entry = replyWaits.Hold(replyWaits.FindSequencer(reply->GetAckSequencer()));
    switch (packet.GetType()) {
    case ACK:
        // A wait of another family (a download's) is not the ACK's to end.
        if (!entry || entry->GetFamily() != FAMILY_CONTROL) break;
        // Applied before the entry is removed, because the ACK is matched by number alone and the
        // entry holds what was asked.
        ApplyAck(*entry);
        replyWaits.Remove(entry.get());
        break;
    case ACK_JOIN:
        if (!entry) break;
        // The channel's name is taken from the waiting entry; the reply supplies the members and
        // files. Without an entry the reply is ignored.
        if (auto* join = dynamic_cast<const pJoinPacketHandle*>(entry.get()))
            OnJoined(join->GetString(), static_cast<const pAckJoinPacket&>(packet));
        replyWaits.Remove(entry.get());
        break;
    case ACK_LIST:
        // A list is used even when no entry waits for it.
        if (entry) replyWaits.Remove(entry.get());
        OnChannelList(static_cast<const pAckListPacket&>(packet));
        break;
    case ERR:
        if (entry) {
            // A refused join must clear the bit, or the client would go on counting as joining.
            if (entry->GetFamily() == FAMILY_CONTROL && entry->GetType() == JOIN) state.Clear(pClientState::kJoining);
            replyWaits.Remove(entry.get());
        }
        if (sink) sink->ShowMessage(static_cast<const pErrPacket&>(packet).GetReason().c_str());
        break;
    default: break;
    }
}

// Carries out what the server has just confirmed, using the name, tick or record the entry kept
// when the request was sent. Changes made by this client thus take effect at the ACK and run
// through the same On... methods as notices about others.
void pClient::ApplyAck(const pPacketHandleBase& entry) {
    const auto* named = dynamic_cast<const pStringPacketHandle*>(&entry);
    const std::string name = named ? named->GetString() : std::string();
    switch (entry.GetType()) {
    case PING:
        // The round trip is the difference of two ticks: sent at 1000 and answered at 1045 gives
        // 45.
        if (auto* ping = dynamic_cast<const pPingPacketHandle*>(&entry))
            OnPingReply(static_cast<long>(pPingPacketHandle::TickNow() - ping->GetTick()), name);
        break;
    case NCHANNEL:
        if (auto* created = dynamic_cast<const pNewChannelPacketHandle*>(&entry))
            OnChannelCreated(std::make_unique<pChannel>(created->GetDesc()));
        break;
    case DCHANNEL: OnChannelDeleted(name); break;
    case LEAVE: OnUserLeft(ownAttrs.GetNick()); break;
    case CHOP:
    case UNCHOP: OnOperatorChanged(name, entry.GetType() == CHOP); break;
    case READ_ONLY:
    case READ_WRITE: OnReadOnlyChanged(name, entry.GetType() == READ_ONLY); break;
    case KICK: OnUserLeft(name); break;
    case USER:
        // The own record takes over the new data only here, once the server has agreed to it.
        if (auto* change = dynamic_cast<const pChangeInfoPacketHandle*>(&entry))
            OnUserInfo(ownAttrs.GetNick(), change->GetRecord());
        break;
    case FILE_REMOVE:
        if (auto* removed = dynamic_cast<const pDelFilePacketHandle*>(&entry)) OnFileRemoved(removed->GetId());
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Members

std::unique_ptr<pUser> pClient::GetOwnUser() const {
    // OnJoined leaves the own nick out of the member list, so events about the own user get a
    // fresh copy. Colour and audio are added by hand because they are kept outside ownAttrs. The
    // caller owns the result.
    auto own = std::make_unique<pUser>(&ownAttrs);
    own->SetColor(ownColor);
    own->SetAudio(ownAudio);
    return own;
}

// The pointer belongs to the member and ends with it; null means no channel or no such nick.
const pUserAttrs* pClient::FindMemberAttrs(const std::string& nick) const {
    const pUser* member = currentChannel ? currentChannel->FindUser(nick) : nullptr;
    return member ? &member->GetAttrs() : nullptr;
}

// Asks the channel's listed users only; the client's own flag is kept in ownAttrs.
bool pClient::HasPrivilegedMember() const {
    if (!currentChannel) return false;
    for (int i = 0; i < currentChannel->GetListedUserCount(); ++i)
        if (currentChannel->GetUserAt(i)->IsPrivileged()) return true;
    return false;
}

// ---------------------------------------------------------------------------
// What replies and notices change

namespace {
// A flag of a member that may not be in the channel.
void ChangeMember(pChannel* channel, ClientEventSink* sink, const std::string& nick, void (pUser::*set)(bool),
                  bool on) {
    // With no channel, or a nick that is not in it, nothing changes and no event is sent.
    pUser* member = channel ? channel->FindUser(nick) : nullptr;
    if (!member) return;
    (member->*set)(on);
    if (sink) sink->OnUserChanged(member);
}
}  // namespace

void pClient::OnPingReply(long milliseconds, const std::string& name) {
    if (!sink) return;
    // An empty name marks a ping of the server. A named member who has left before the reply came
    // gets no event.
    if (name.empty()) {
        sink->OnServerPingReply(milliseconds);
    } else if (name == ownAttrs.GetNick()) {
        const std::unique_ptr<pUser> own = GetOwnUser();
        sink->OnUserPingReply(milliseconds, own.get());
    } else if (pUser* member = currentChannel ? currentChannel->FindUser(name) : nullptr) {
        sink->OnUserPingReply(milliseconds, member);
    }
}

void pClient::OnChannelList(const pAckListPacket& reply) {
    // The channel joined stays, with everything it holds.
    std::unique_ptr<pChannel> kept;
    // Moving the owner does not move the channel itself, so currentChannel stays valid. The
    // emptied slot goes with the clear below.
    for (auto& channel : channels)
        if (channel.get() == currentChannel) kept = std::move(channel);
    channels.clear();
    if (kept) channels.push_back(std::move(kept));
    for (const pChannelDesc& desc : reply.GetChannels()) {
        // The kept channel is already in the list and would otherwise appear twice. Case is
        // ignored, so "Lobby" matches "lobby".
        if (currentChannel && desc.Name.EqualsNoCase(currentChannel->GetDesc().Name)) continue;
        channels.push_back(std::make_unique<pChannel>(desc));
    }
    if (sink) sink->OnChannelListChanged();
}

void pClient::OnChannelCreated(std::unique_ptr<pChannel> channel) {
    // Noted before the move, which leaves the parameter null.
    pChannel* added = channel.get();
    channels.push_back(std::move(channel));
    if (sink) sink->OnChannelAdded(added);
}

void pClient::OnChannelDeleted(const std::string& name) {
    pChannel* channel = FindChannel(name.c_str());
    if (!channel) return;
    // The channel must be left first, or currentChannel would point at a deleted one.
    if (channel == currentChannel) OnUserLeft(ownAttrs.GetNick());
    // Searched by pointer and only now, since the leave events may have changed the list; the
    // pointer is compared, not followed.
    auto it = std::find_if(channels.begin(), channels.end(), [&](const auto& c) { return c.get() == channel; });
    if (it == channels.end()) return;
    // Keeps the channel alive through the event, while the sink already sees a list without it.
    std::unique_ptr<pChannel> gone = std::move(*it);
    channels.erase(it);
    if (sink) sink->OnChannelRemoved(gone.get());
}

void pClient::OnJoined(const std::string& name, const pAckJoinPacket& reply) {
    pChannel* channel = FindChannel(name.c_str());
    if (!channel) return;
    // Joining from inside another channel leaves that one first, which empties its members, files
    // and macros. That also clears kJoining and kJoined, so the state is set further down.
    if (currentChannel) OnUserLeft(ownAttrs.GetNick());
    // The own-leave events may have run the event loop and a reset with it.
    channel = FindChannel(name.c_str());
    if (!channel) return;
    currentChannel = channel;
    for (const pUserAttrs& member : reply.GetUsers())
        if (member.GetNick() != ownAttrs.GetNick()) channel->AddUser(std::make_unique<pUser>(&member));
    // Read-only if either the channel or the own record says so. OnUserLeft later falls back to
    // the own record alone.
    ownReadOnly = channel->GetDesc().ReadOnly || ownAttrs.IsReadOnly() ? 1 : 0;
    for (const KTFileInfo& file : reply.GetFiles()) files.Add(std::make_unique<pFile>(file));
    state.Clear(pClientState::kJoining);
    state.Set(pClientState::kJoined);
    // The events come last, so the sink finds members, files and state complete.
    if (!sink) return;
    sink->OnFilesChanged();
    sink->OnUsersChanged();
    sink->OnBoardReset();
    sink->OnChannelEntered();
    if (serverInfo.TestFlag1()) sink->OnChannelEnteredExtra();
}

void pClient::OnUserJoined(const std::string& channel, const pUserAttrs* record) {
    // A notice about another channel is dropped.
    if (!currentChannel || currentChannel->GetName() != channel) return;
    // Without a record the own attributes stand in. The channel owns the new member, and AddUser
    // gives back the pointer for the event.
    pUser* added = currentChannel->AddUser(std::make_unique<pUser>(record ? record : &ownAttrs));
    if (sink) sink->OnUserJoined(added);
}

// Handles both the own leave, which takes down everything tied to the channel, and another
// member's, which removes one record. It returns 1 on every path, even for an unknown nick.
int pClient::OnUserLeft(const std::string& nick) {
    if (!currentChannel) return 1;
    if (nick == ownAttrs.GetNick()) {
        currentChannel->RemoveAllUsers();
        // Cleared before the sink is called, so the events find the client already outside the
        // channel.
        currentChannel = nullptr;
        state.Clear(pClientState::kJoining | pClientState::kJoined);
        ownAttrs.SetPrivileged(false);
        ownReadOnly = ownAttrs.IsReadOnly() ? 1 : 0;
        files.Clear();
        ClearMacros();
        if (!sink) return 1;
        sink->OnFilesChanged();
        sink->OnUsersChanged();
        if (serverInfo.TestFlag1()) sink->OnChannelLeftExtra();
        return 1;
    }
    pUser* member = currentChannel->FindUser(nick);
    if (!member) return 1;
    member->GetPointer().Hide();
    if (sink) {
        // The member is still in the channel here, so the sink gets a live object. The position
        // -1, -1 is the hidden one, as in HandleMovePacket.
        sink->OnUserLeft(member);
        sink->OnRemotePointer(member, -1, -1);
    }
    // The sink may have changed the channel meanwhile.
    if (currentChannel && currentChannel->FindUser(nick) == member) currentChannel->RemoveUser(member);
    auto open = std::find_if(openMacros.begin(), openMacros.end(),
                             [&](const auto& m) { return m->GetSender() == nick; });
    // While a recording is open, RecordMacroPacket swallows what comes under its sender's nick. It
    // is dropped unfinished, so that someone who later joins with that nick is not recorded into
    // it.
    if (open != openMacros.end()) openMacros.erase(open);
    return 1;
}

void pClient::OnOperatorChanged(const std::string& nick, int on) {
    if (nick == ownAttrs.GetNick()) {
        ownAttrs.SetPrivileged(on != 0);
        if (sink) {
            // Made after the change above, so the copy carries the new flag.
            const std::unique_ptr<pUser> own = GetOwnUser();
            sink->OnUserChanged(own.get());
        }
        return;
    }
    ChangeMember(currentChannel, sink, nick, &pUser::SetPrivileged, on != 0);
}

void pClient::OnReadOnlyChanged(const std::string& nick, int on) {
    if (nick == ownAttrs.GetNick()) {
        ownReadOnly = on ? 1 : 0;
        if (!sink) return;
        sink->OnOwnReadOnlyChanged(on);
        const std::unique_ptr<pUser> own = GetOwnUser();
        // The flag in force is ownReadOnly, which GetOwnUser does not copy, so it is set on the
        // copy by hand.
        own->SetReadOnly(on != 0);
        sink->OnUserChanged(own.get());
        return;
    }
    ChangeMember(currentChannel, sink, nick, &pUser::SetReadOnly, on != 0);
}

void pClient::OnUserInfo(const std::string& nickGiven, const pUserAttrs& record) {
    // The name may be the own record's own string, which changes below.
    const std::string nick = nickGiven;
    if (nick == ownAttrs.GetNick()) {
        // Only these fields are taken over; version and operator flag stay as they are.
        ownAttrs.SetNick(record.GetNick());
        ownAttrs.SetRealName(record.GetRealName());
        ownAttrs.SetEmail(record.GetEmail());
        ownAttrs.SetReceiveGraphics(record.GetReceiveGraphics());
        ownAttrs.SetReceiveText(record.GetReceiveText());
        ownAttrs.SetReceiveCursor(record.GetReceiveCursor());
        ownAttrs.SetFlag7(record.TestFlag7());
        if (sink) {
            const std::unique_ptr<pUser> own = GetOwnUser();
            // The event gives the old nick beside the changed record, so a renamed user can still
            // be found.
            sink->OnUserInfo(nick.c_str(), own.get());
        }
        return;
    }
    pUser* member = currentChannel ? currentChannel->FindUser(nick) : nullptr;
    if (!member) return;
    // For other members only the nick is updated.
    member->SetNick(record.GetNick());
    if (sink) sink->OnUserInfo(nick.c_str(), member);
}

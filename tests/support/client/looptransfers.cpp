// The loopback server's transfers, moderation notices and user searches.
#include <algorithm>

#include <QRegularExpression>

#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"
#include "tests/support/client/loopserver.h"

// Keeps what clients upload in memory and hands it out again, and passes moderation notices on to
// channels. An offer opens an item under a new id, the uploader's chunks fill it, and once it
// holds the recorded size it is announced to the channel. A request then starts a download that
// moves one chunk per acknowledgement, so the receiver sets the pace. Uploads and downloads are
// tracked by session id.
const LoopServer::StoredItem* LoopServer::FindItem(uint32_t id) const {
    for (const auto& item : items_)
        if (item->id == id) return item.get();
    return nullptr;
}

// Closed sessions are passed over, so a nick can be found again after its member reconnects; among
// open duplicates the first in `sessions_` wins.
LoopServer::Session* LoopServer::FindSession(const std::string& nick) {
    for (auto& s : sessions_)
        if (s->open_ && s->nick_ == nick) return s.get();
    return nullptr;
}

void LoopServer::NotifyChannel(const std::string& channel, const Session* except, pPacket& notice) {
    // An empty name means "in no channel"; without this return the notice would reach every other
    // session that has not joined one.
    if (channel.empty()) return;
    for (auto& s : sessions_)
        if (s.get() != except && s->open_ && s->channel_ == channel) s->Send(notice);
}

void LoopServer::HandleModeration(Session& session, const LoopFrame&, pPacket& packet) {
    const int type = packet.GetType();
    const bool aboutMember = type == CHOP || type == UNCHOP || type == READ_ONLY || type == READ_WRITE || type == KICK;
    // Leaves before any cast for types not handled here.
    if (!aboutMember && type != USER && type != FILE_REMOVE) return;
    const std::string nick = aboutMember ? static_cast<const pChopPacket&>(packet).GetUserName() : std::string();
    // Null when no open session has the nick; the notice still goes out, and only the changes to
    // the target are skipped.
    Session* target = nick.empty() ? nullptr : FindSession(nick);
    std::unique_ptr<pPacket> notice;
    switch (packet.GetType()) {
    case USER: {
        const pUserAttrs& record = static_cast<const pUserPacket&>(packet).GetUser();
        notice = std::make_unique<pUserPacket>(record);
        // Set before `nick_` changes, so the others can match the record to the member they know:
        // when "ann" becomes "bea", the notice comes from "ann" and carries "bea".
        notice->SetFrom(session.nick_);
        session.user_ = record;
        session.nick_ = record.GetNick();
        NotifyChannel(session.channel_, &session, *notice);
        return;
    }
    case CHOP: notice = std::make_unique<pChopPacket>(nick.c_str()); break;
    case UNCHOP: notice = std::make_unique<pUnchopPacket>(nick.c_str()); break;
    case READ_ONLY: notice = std::make_unique<pReadOnlyPacket>(nick.c_str()); break;
    case READ_WRITE: notice = std::make_unique<pReadWritePacket>(nick.c_str()); break;
    case KICK: notice = std::make_unique<pKickPacket>(nick.c_str()); break;
    case FILE_REMOVE: {
        const uint32_t id = static_cast<const pFileRemovePacket&>(packet).GetId();
        // An unknown id removes nothing, yet the notice is still sent.
        std::erase_if(items_, [id](const auto& item) { return item->id == id; });
        notice = std::make_unique<pFileRemovePacket>(id);
        break;
    }
    default: return;
    }
    // The flags are kept in the target's record, which later WATCH answers send out.
    if (target) {
        if (packet.GetType() == CHOP || packet.GetType() == UNCHOP) target->user_.SetPrivileged(packet.GetType() == CHOP);
        if (packet.GetType() == READ_ONLY || packet.GetType() == READ_WRITE)
            target->user_.SetReadOnly(packet.GetType() == READ_ONLY);
    }
    notice->SetFrom(session.nick_);
    NotifyChannel(session.channel_, &session, *notice);
    // Cleared only after the notice went out, because the kicked member must still count as in the
    // channel to receive it.
    if (packet.GetType() == KICK && target && target->channel_ == session.channel_) target->channel_.clear();
}

// Whatever the switch lets through is cast to an item offer, so callers may pass no other types;
// an offer that is not FILE_QUERY is taken as a picture.
void LoopServer::HandleOffer(Session& session, const LoopFrame& frame, pPacket& packet) {
    switch (packet.GetType()) {
    case WATCH: {
        // The mask is not anchored: "an" also finds "Dan".
        const QRegularExpression mask(QString::fromStdString(static_cast<const pWatchPacket&>(packet).GetLoginMask()),
                                      QRegularExpression::CaseInsensitiveOption);
        if (!mask.isValid()) return;
        for (auto& s : sessions_)
            if (s.get() != &session && s->loggedIn_ && mask.match(QString::fromStdString(s->nick_)).hasMatch())
                session.Send(pFoundPacket(s->user_));
        return;
    }
    case BIG_PACKET_ACK:
    case ADV_ACK: HandleItemRequest(session, packet); return;
    case ACK: HandleChunkAck(session, static_cast<const pReplyPacket&>(packet).GetAckSequencer()); return;
    default: break;
    }
    auto item = std::make_unique<StoredItem>();
    item->id = nextItemId++;
    item->type = packet.GetType();
    item->channel = session.channel_;
    item->owner = session.nick_;
    const KTItemInfo& offered = *static_cast<const pItemQueryPacket&>(packet).GetItemInfo();
    if (item->type == FILE_QUERY) {
        const auto& f = static_cast<const KTFileInfo&>(offered);
        // The record is rebuilt under the server's id; the other fields come from the offer.
        item->record = std::make_unique<KTFileInfo>(item->id, f.GetItemSize(), f.GetDate(), f.GetName().c_str(),
                                                    f.GetAuthor().c_str(), f.GetType().c_str(), f.GetSubType().c_str());
    } else {
        const auto& i = static_cast<const KTImageInfo&>(offered);
        item->record = std::make_unique<KTImageInfo>(item->id, i.GetItemSize(), i.GetX(), i.GetY(), i.GetFormat());
    }
    // Room for what was offered, within reason: the offer is the peer's word.
    item->bytes.reserve(std::min<size_t>(offered.GetItemSize(), size_t{64} << 20));
    // One upload per session: a second offer replaces the first, whose remaining chunks are then
    // dropped for their id.
    uploads_[session.id_] = item.get();
    uploadChunks_[session.id_] = 0;
    // Copied now, since `item` is null after the move; the object itself stays put, so the pointer
    // in `uploads_` still holds.
    const uint32_t id = item->id;
    items_.push_back(std::move(item));
    Reply(session, pBigPacketAck(frame.Sequencer(), id));
}

void LoopServer::HandleChunk(Session& session, const LoopFrame& frame) {
    auto upload = uploads_.find(session.id_);
    if (upload == uploads_.end()) return;
    auto packet = CreateBigPacket(frame.bytes.data(), frame.bytes.size(), session.version_);
    if (!packet) return;
    const auto& chunk = static_cast<const pBigPacket&>(*packet);
    StoredItem& item = *upload->second;
    if (chunk.GetId() != item.id) return;
    if (chunk.GetChunk()) item.bytes.insert(item.bytes.end(), chunk.GetChunk(), chunk.GetChunk() + chunk.GetChunkLength());
    // Counts only while the hook is on. The chunk is already stored, but the item stays incomplete
    // even if this was its last, so nobody can fetch it.
    if (closeUploadAfterChunks >= 0 && ++uploadChunks_[session.id_] >= closeUploadAfterChunks) {
        session.Close();
        return;
    }
    // Chunks are appended as they arrive, and the byte count alone decides: an item of 5000 in
    // chunks of 2048 is complete at the third.
    if (item.bytes.size() < item.record->GetItemSize()) return;
    item.complete = true;
    uploads_.erase(upload);
    AnnounceItem(item, nullptr);
}

void LoopServer::AnnounceItem(const StoredItem& item, Session* to) {
    // Signed 64-bit arithmetic lets the delta be negative: 100 with -10 announces 90, while the
    // stored record keeps 100.
    const uint32_t size = static_cast<uint32_t>(static_cast<int64_t>(item.record->GetItemSize()) + announcedSizeDelta);
    std::unique_ptr<pPacket> offer;
    if (item.type == FILE_QUERY) {
        const auto& f = static_cast<const KTFileInfo&>(*item.record);
        offer = std::make_unique<pFileQueryPacket>(item.id, size, f.GetDate(), f.GetName().c_str(), f.GetAuthor().c_str(),
                                                   f.GetType().c_str(), f.GetSubType().c_str());
    } else {
        const auto& i = static_cast<const KTImageInfo&>(*item.record);
        offer = std::make_unique<pImageQueryPacket>(item.id, size, i.GetX(), i.GetY(), i.GetFormat());
    }
    offer->SetFrom(item.owner);
    if (to) {
        to->Send(*offer);
        return;
    }
    for (auto& s : sessions_)
        if (s->open_ && s->channel_ == item.channel && s->nick_ != item.owner) s->Send(*offer);
}

// Unknown or incomplete items get no answer and start no download.
void LoopServer::HandleItemRequest(Session& session, pPacket& packet) {
    const uint32_t id = static_cast<const pBigPacketAck&>(packet).GetId();
    Download download;
    download.id = id;
    if (packet.GetType() == ADV_ACK) {
        auto ad = advertBytes.find(id);
        if (ad == advertBytes.end()) return;
        download.bytes = &ad->second;
    } else {
        const StoredItem* item = FindItem(id);
        if (!item || !item->complete) return;
        download.bytes = &item->bytes;
        download.from = item->owner;
    }
    downloads_[session.id_].push_back(download);
    // Passes the stored entry, not the local copy, so that the offset and sequencer survive until
    // the acknowledgement.
    SendNextChunk(session, downloads_[session.id_].back());
}

void LoopServer::SendNextChunk(Session& session, Download& d) {
    // The min keeps the unsigned subtraction from wrapping. With 5000 bytes and chunks of 2048,
    // the sends are 2048, 2048 and 904.
    const size_t left = d.bytes->size() - std::min(d.offset, d.bytes->size());
    if (left == 0 && (!sendExtraChunk || d.extraSent)) return;
    static const uint8_t kExtra[] = {'X'};
    // With nothing left, the extra chunk is a single byte and does not move the offset.
    const size_t n = left ? std::min(chunkSize, left) : 1;
    pBigPacket chunk(d.id, static_cast<uint16_t>(n), left ? d.bytes->data() + d.offset : kExtra);
    if (!d.from.empty()) chunk.SetFrom(d.from);
    if (!left) d.extraSent = true;
    d.offset += left ? n : 0;
    // HandleChunkAck finds the download by this number.
    d.lastSequencer = chunk.GetSequencer();
    session.Send(chunk);
    if (closeDownloadAfterChunks >= 0 && ++d.sent >= closeDownloadAfterChunks) session.Close();
}

void LoopServer::HandleChunkAck(Session& session, uint32_t acked) {
    auto list = downloads_.find(session.id_);
    if (list == downloads_.end()) return;
    for (auto it = list->second.begin(); it != list->second.end(); ++it) {
        if (it->lastSequencer != acked) continue;
        // The entry goes when its last chunk is acknowledged; with `sendExtraChunk`, that
        // acknowledgement brings the extra chunk and the next one ends it.
        const bool over = it->offset >= it->bytes->size() && (!sendExtraChunk || it->extraSent);
        if (over) {
            list->second.erase(it);
        } else {
            SendNextChunk(session, *it);
        }
        // One acknowledgement advances one download; going on after the erase would use an invalid
        // iterator.
        return;
    }
}

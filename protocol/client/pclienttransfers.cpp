// Transfers through the server: offers of files and pictures, their chunks
// sent from the idle pump, and items received in chunks.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

#include <QPoint>

#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "protocol/client/pclient.h"
#include "protocol/client/ptransferhandle.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"

namespace {

// One counter for the whole process, shared by every client. Both senders use the current value
// for an offer and raise it only once that offer is queued, so a refused or failed offer uses up
// no number.
uint32_t g_transferCounter = 0;

// Lower-case digits without prefix or padding: 26 gives "1a". Eight digits and the terminator fit
// easily in the 16 bytes.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(value));
    return text;
}

// Queues the request and a reply-wait entry made from it.
template <class Entry, class Packet, class... Args>
void Ask(pClient& client, std::unique_ptr<Packet> request, Args&&... args) {
    // The entry must be built while the request is still here; after the move in the next step the
    // pointer is null.
    auto entry = std::make_unique<Entry>(*request, std::forward<Args>(args)...);
    client.QueuePacket(std::move(request));
    client.AddReplyWait(std::move(entry));
}

// Received pictures are decoded before anyone sees them; what the image
// library cannot read (by content, within its size limits) is refused.
bool IsReadablePicture(const std::string& path) {
    // Only the verdict counts: the decoded image is dropped with the probe. ReceiveBigChunk passes
    // this function to Finish as the check on a completed item.
    gImage probe;
    return probe.LoadFile(path, nullptr);
}

// The picture file about to be written under a name anyone could guess:
// made anew, for us alone, never through a link.
bool CreatePrivateFile(const std::string& path) {
    ::unlink(path.c_str());
    // The unlink result is ignored because usually there is nothing to delete. If something still
    // stands at the path, O_EXCL makes the open fail instead of reusing it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace

uint32_t pClient::GetTransferCounter() { return g_transferCounter; }

// ---------------------------------------------------------------------------
// Offers

int pClient::SendFile(const char* path, const char* type, const char* subtype, const char* offeredName) {
    // Returns 1 without doing anything when sending is not allowed; 0 is kept for a file that
    // cannot be offered.
    if (!IsAllowed(10)) return 1;
    if (!path) return 0;
    const int64_t size = GetFileLength(path);
    const int64_t date = GetFileModTime(path);
    // The record holds 32 bits: a larger file cannot be described.
    if (size <= 0 || date <= 0 || size > std::numeric_limits<uint32_t>::max()) return 0;
    std::string name, extension;
    SplitPathString(path, nullptr, &name, &extension);
    // An offered name replaces the extension as well, so it must carry its own: "notes" is offered
    // as plain "notes", whatever the file on disk ends in.
    if (offeredName && *offeredName) {
        name = offeredName;
        extension.clear();
    }
    auto offer = std::make_unique<pFileQueryPacket>(g_transferCounter, static_cast<uint32_t>(size),
                                                    static_cast<uint32_t>(date), (name + extension).c_str(),
                                                    ownAttrs.GetNick().c_str(), type, subtype);
    // The packet carries only the bare name, while this copy gets the full local path, which
    // OnUploadAccepted needs to find the file again. The copy has to be made before the offer is
    // moved away.
    KTFileInfo record = *offer->GetItemInfo();
    record.SetName(path);
    Ask<pFilePacketHandle>(*this, std::move(offer), record);
    ++g_transferCounter;
    return 1;
}

// Offers the given image or, when it is null, the frame supplied by displayedFrame_. The picture
// is first written to a temporary PNG, because the upload later reads it from disk in chunks. The
// first parameter is not used.
int pClient::SendPicture(int, gImage* image, const QPoint& position, int (*progress)(int percent)) {
    if (!IsAllowed(8)) return 1;
    const std::string path = GetTempDirString() + "send" + Hex(g_transferCounter) + ".png";
    if (!CreatePrivateFile(path)) return 0;
    bool saved = false;
    if (image) {
        saved = image->SaveFile(path, "PNG", progress);
    } else if (displayedFrame_) {
        gImage frame;
        saved = displayedFrame_(frame) && frame.SaveFile(path, "PNG", progress);
    }
    // A failed save, or no image at all, counts as size 0 and so shares the cleanup below with
    // empty and oversized files.
    const int64_t size = saved ? GetFileLength(path) : 0;
    if (size < 1 || size > std::numeric_limits<uint32_t>::max()) {
        ::RemoveFile(path);
        return 0;
    }
    // The session may have ended while the picture was written.
    if (!IsAllowed(8)) {
        ::RemoveFile(path);
        return 1;
    }
    // Clamping first keeps the cast within 16 bits: an x of 40000 becomes 32767 instead of
    // wrapping to a negative position.
    const auto x = static_cast<int16_t>(std::clamp(position.x(), -32767, 32767));
    const auto y = static_cast<int16_t>(std::clamp(position.y(), -32767, 32767));
    Ask<pImagePacketHandle>(*this, std::make_unique<pImageQueryPacket>(g_transferCounter, static_cast<uint32_t>(size), x, y, 1),
                            path, g_transferCounter, x, y);
    ++g_transferCounter;
    return 1;
}

// Turns an accepted offer into a queued upload. The offer is found by its sequence number, but
// from here on the transfer goes by the id in the acknowledgement.
void pClient::OnUploadAccepted(const pBigPacketAck& ack) {
    // Only an own offer is accepted this way; any other wait stays.
    std::shared_ptr<pPacketHandleBase> entry;
    for (int i = 0; i < replyWaits.GetCount() && !entry; ++i) {
        pPacketHandleBase* e = replyWaits.GetAt(i);
        if (e->GetSequencer() == ack.GetSeq() &&
            (dynamic_cast<pImagePacketHandle*>(e) || dynamic_cast<pFilePacketHandle*>(e)))
            entry = replyWaits.Hold(i);
    }
    if (!entry) return;
    // The held pointer keeps the entry alive after it leaves the list; its path and record are
    // still read below.
    replyWaits.Remove(entry.get());
    if (auto* picture = dynamic_cast<pImagePacketHandle*>(entry.get())) {
        picture->HandOver();
        QueueFileSend(ack.GetId(), picture->GetString(), pSendFilePacketHandle::kPicture);
        return;
    }
    const auto& offer = static_cast<pFilePacketHandle&>(*entry);
    // OnItemQuery may already have listed this id from a notice. In that case the listed record
    // stays and no second one is added or announced.
    if (!files.ContainsId(ack.GetId())) {
        auto record = std::make_unique<pFile>(offer.GetRecord());
        record->SetId(ack.GetId());
        pFileInfo* added = files.Add(std::move(record));
        if (sink) sink->OnFileAdded(static_cast<pFile*>(added));
    }
    QueueFileSend(ack.GetId(), offer.GetRecord().GetName(), pSendFilePacketHandle::kSharedFile);
}

// Only queues the upload; the file is read later, piece by piece, in SendFileChunk. The entry is
// inserted before Wake so that there is work to find.
void pClient::QueueFileSend(uint32_t id, const std::string& path, int kind) {
    sendQueue.Insert(std::make_unique<pSendFilePacketHandle>(kind, path, id));
    Wake();
}

// Sends one chunk per call. An unfinished entry stays at the head of the queue with its next
// offset stored, so the following call carries on from there. Every path returns 1, also when the
// upload ends early.
int pClient::SendFileChunk(const std::shared_ptr<pPacketHandleBase>& head, pSendFilePacketHandle& entry) {
    const bool shared = entry.GetKind() == pSendFilePacketHandle::kSharedFile;
    const uint32_t id = entry.GetId();
    // Looks the record up afresh for each notice, since a callback or a blocking write may have
    // removed it. The result can therefore be null, and for pictures it always is.
    auto fileOf = [&]() -> pFile* { return shared ? static_cast<pFile*>(files.GetAt(files.FindById(id))) : nullptr; };
    auto done = [&] {
        // The entry leaves the queue before the sink hears of it, so a sink that calls back into
        // the client no longer finds it there.
        sendQueue.Remove(head.get());
        if (!sink) return;
        if (shared)
            sink->OnTransferDone(fileOf());
        else
            sink->OnProgressDone();
    };

    uint8_t chunk[kChunkSize];
    int64_t length = 0;
    const long n = entry.ReadChunk(chunk, sizeof chunk, length);
    // A file gone or cut short would hold the queue forever: the upload ends.
    if (n <= 0) {
        done();
        return 1;
    }
    if (entry.GetChunk() == 0 && sink) {
        if (shared)
            sink->OnTransferStart(fileOf());
        else
            sink->OnProgressStart();
    }
    // The write can run the event loop, where the user may log off or the queue may change. Only
    // an unchanged login with this same entry still at the head may go on. As head holds the
    // entry, no new one can have its address.
    const unsigned generation = loginGeneration_;
    WritePacket(pBigPacket(id, static_cast<uint16_t>(n), chunk));
    if (generation != loginGeneration_ || sendQueue.GetFirst() != head.get()) return 1;
    const uint64_t offset = entry.GetOffset() + static_cast<uint64_t>(n);
    if (sink && length > 0) {
        // The product is taken in 64 bits, so large files do not overflow it. With 4096 bytes read
        // at offset 8192 of a 16384-byte file, 12288 * 100 / 16384 gives 75.
        const int percent = static_cast<int>(offset * 100 / static_cast<uint64_t>(length));
        if (shared)
            sink->OnTransferProgress(fileOf(), percent);
        else
            sink->OnProgress(percent);
        if (generation != loginGeneration_ || sendQueue.GetFirst() != head.get()) return 1;
    }
    if (offset < static_cast<uint64_t>(length)) {
        entry.SetNext(static_cast<uint16_t>(entry.GetChunk() + 1), offset);
        return 1;
    }
    done();
    return 1;
}

// ---------------------------------------------------------------------------
// Requests for items

int pClient::DownloadFile(uint32_t id, int execute) {
    // The result is 0 only for an unknown id. Not being joined, having no sink and a refused
    // question all return 1.
    if (!state.IsJoined()) return 1;
    const pFile* file = static_cast<const pFile*>(files.GetAt(files.FindById(id)));
    if (!file) return 0;
    if (!sink) return 1;
    // Only a plain name is offered as the place to save to.
    std::string path = ReduceOfferedFileName(file->GetName());
    pUser* author = currentChannel ? currentChannel->FindUser(file->GetAuthor()) : nullptr;
    // The size is copied now because the record may be deleted while the question is open; after
    // it, only the id, the path and this copy are used.
    const uint32_t total = file->GetSize();
    if (!sink->AskSaveFile(author, total, path, execute)) return 1;
    // The question ran the event loop: the file may be gone by now.
    if (!state.IsJoined() || !files.ContainsId(id) || path.empty()) return 1;
    // The acknowledgement itself asks for the item. ReceiveBigChunk later matches the arriving
    // chunks to this entry by the id.
    Ask<pBigFilePacketHandle>(*this, std::make_unique<pBigPacketAck>(0, id), path, id, total, execute);
    return 1;
}

// Only asks for the removal. The local list stays as it is until OnFileRemoved drops the record.
int pClient::RemoveFile(uint32_t id, const char* adminPassword) {
    if (!IsAllowed(10)) return 1;
    if (!files.ContainsId(id)) return 0;
    Ask<pDelFilePacketHandle>(*this, std::make_unique<pFileRemovePacket>(id, adminPassword), id);
    return 1;
}

// Unlike a file download this needs a connection but no joined channel, and the user is not asked.
// The advert's own name serves as the place to store it.
int pClient::RequestAdvert(uint32_t id) {
    if (!state.IsConnected()) return 1;
    const pFileInfo* advert = adverts.GetAt(adverts.FindById(id));
    if (!advert) return 0;
    Ask<pBigAdvPacketHandle>(*this, std::make_unique<pAdvAckPacket>(0, id), advert->GetName(), id, advert->GetSize());
    return 1;
}

// ---------------------------------------------------------------------------
// Notices

void pClient::OnItemQuery(const pItemQueryPacket& query) {
    // The type has to be tested before the item info is cast, as it decides which record class is
    // behind it. For a file id already listed, the existing record is kept.
    if (query.GetType() == FILE_QUERY) {
        const auto& record = static_cast<const KTFileInfo&>(*query.GetItemInfo());
        if (!files.ContainsId(record.GetId())) {
            pFileInfo* added = files.Add(std::make_unique<pFile>(record));
            if (sink) sink->OnFileAdded(static_cast<pFile*>(added));
        }
        return;
    }
    if (query.GetType() != IMAGE_QUERY || !sink) return;
    const auto& record = static_cast<const KTImageInfo&>(*query.GetItemInfo());
    pUser* sender = currentChannel ? currentChannel->FindUser(query.GetFrom()) : nullptr;
    const unsigned generation = loginGeneration_;
    // The question may outlast the login it was asked in; an answer given after a new login must
    // not request a picture from the old one.
    if (!sink->AskAcceptImage(sender, record.GetItemSize()) || generation != loginGeneration_) return;
    Ask<pBigImagePacketHandle>(*this, std::make_unique<pBigPacketAck>(0, record.GetId()), record.GetId(),
                               record.GetItemSize(), record.GetX(), record.GetY());
}

void pClient::OnFileRemoved(uint32_t id) {
    pFileInfo* file = files.GetAt(files.FindById(id));
    if (!file) return;
    // The sink is told while the record still exists. The index is then looked up again, because
    // the callback may have shifted the list.
    if (sink) sink->OnFileRemoved(static_cast<pFile*>(file));
    files.RemoveAt(files.FindById(id));
}

// ---------------------------------------------------------------------------
// Chunks received

int pClient::HandleBigPacket(pPacket& packet) {
    // The cast is unchecked: only packets of the big kind may be routed here.
    ReceiveBigChunk(static_cast<const pBigPacket&>(packet));
    return 1;
}

// Ends a reception, whether it succeeded or failed; success is announced separately before this
// call. The kind and id are read before the removal, and the caller must hold the entry across it.
void pClient::EndReception(const pBigPacketHandle& entry) {
    const bool isFile = dynamic_cast<const pBigFilePacketHandle*>(&entry) != nullptr;
    const uint32_t id = entry.GetId();
    replyWaits.Remove(&entry);
    if (!sink) return;
    if (isFile)
        sink->OnTransferDone(static_cast<pFile*>(files.GetAt(files.FindById(id))));
    else
        sink->OnProgressDone();
}

// Adds one chunk to the reception waiting under its id, reports progress, and on the last chunk
// checks and delivers the item. A chunk that matches no reception, is refused or cannot be stored
// is not acknowledged.
void pClient::ReceiveBigChunk(const pBigPacket& chunk) {
    if (!state.IsConnected()) return;
    std::shared_ptr<pPacketHandleBase> held;
    for (int i = 0; i < replyWaits.GetCount() && !held; ++i) {
        auto* e = dynamic_cast<pBigPacketHandle*>(replyWaits.GetAt(i));
        if (e && e->GetId() == chunk.GetId()) held = replyWaits.Hold(i);
    }
    if (!held) return;
    auto& entry = static_cast<pBigPacketHandle&>(*held);
    auto* picture = dynamic_cast<pBigImagePacketHandle*>(&entry);
    auto* file = dynamic_cast<pBigFilePacketHandle*>(&entry);
    pUser* sender = nullptr;
    if (picture || file) {
        // Files and pictures need this permission at every chunk; adverts need only the
        // connection, as in RequestAdvert.
        if (!IsAllowed(11)) return;
        sender = currentChannel ? currentChannel->FindUser(chunk.GetFrom()) : nullptr;
    }
    const uint32_t id = entry.GetId();
    auto fileRecord = [&]() { return file ? static_cast<pFile*>(files.GetAt(files.FindById(id))) : nullptr; };
    // Pictures go to the temporary directory under our own nick and the id in hex, so different
    // ids do not share a file. Files and adverts use the path stored with the request.
    const std::string target = picture ? GetTempDirString() + ReduceOfferedFileName(ownAttrs.GetNick()) + Hex(id) + ".png"
                                       : entry.GetString();
    const size_t n = chunk.GetChunkLength();
    // Never more than was offered.
    if (entry.GetReceived() + n > entry.GetTotal()) {
        EndReception(entry);
        return;
    }
    // Noted before Start, so that the start notice below goes out once, after the first chunk has
    // been stored.
    const bool isNew = !entry.IsStarted();
    if (isNew && !entry.Start(target)) return;
    if (!entry.Append(chunk.GetChunk(), n)) {
        EndReception(entry);
        return;
    }
    const unsigned generation = loginGeneration_;
    // Asked after each sink callback, which may have ended the login or this reception. The held
    // pointer keeps the address from being reused, so comparing addresses is enough.
    auto gone = [&] {
        if (generation != loginGeneration_) return true;
        for (int i = 0; i < replyWaits.GetCount(); ++i)
            if (replyWaits.GetAt(i) == &entry) return false;
        return true;
    };
    if (isNew && sink) {
        if (file)
            sink->OnTransferStart(fileRecord());
        else
            sink->OnProgressStart();
        if (gone()) return;
    }
    const uint64_t size = entry.GetReceived();
    if (sink) {
        // An item announced with size 0 counts as complete, which also avoids dividing by zero.
        // Otherwise 1500 of 6000 bytes give 25.
        const int percent = entry.GetTotal() ? static_cast<int>(size * 100 / entry.GetTotal()) : 100;
        if (file)
            sink->OnTransferProgress(fileRecord(), percent);
        else
            sink->OnProgress(percent);
        if (gone()) return;
    }
    const uint32_t received = chunk.GetRSequencer();
    if (size >= entry.GetTotal()) {
        // Pictures and adverts must decode as images to count as complete; shared files may hold
        // anything and get no check.
        const bool complete = entry.Finish(file ? nullptr : IsReadablePicture);
        // Looked up again, because the progress callbacks may have changed the channel or its
        // users since the first lookup.
        sender = picture || file ? (currentChannel ? currentChannel->FindUser(chunk.GetFrom()) : nullptr) : nullptr;
        if (complete && sink) {
            if (picture)
                sink->OnImageReceived(sender, target.c_str(), picture->GetX(), picture->GetY(), -1);
            else if (file)
                sink->OnFileReceived(sender, target, id, file->GetExecute());
            else
                sink->OnAdvertReceived(target, id);
        }
        // If the callback ended the login, the wait list no longer belongs to this reception. An
        // item that failed its check still passes through here and is ended and acknowledged.
        if (generation != loginGeneration_) return;
        EndReception(entry);
    }
    // Tested once more because EndReception also calls the sink.
    if (generation == loginGeneration_) QueuePacket(std::make_unique<pAckPacket>(received));
}

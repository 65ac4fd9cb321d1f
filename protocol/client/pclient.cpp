#include "protocol/client/pclient.h"

#include <algorithm>

#include "foundation/bytecodec.h"
#include "foundation/sysutil.h"
#include "protocol/packets/pdecode.h"
#include "protocol/packets/pdraw.h"
#include "protocol/packets/pfactory.h"

namespace {
gColor g_defaultUserColor;
}  // namespace

// ---------------------------------------------------------------------------
// pPacketQueue

void pPacketQueue::Insert(std::unique_ptr<pPacketHandleBase> entry) {
    if (!entry) return;
    const int level = entry->GetLevel();
    auto at = entries_.end();
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        const int other = (*it)->GetLevel();
        if (other >= level || other == 0) {
            at = it.base();
            break;
        }
    }
    entries_.insert(at, std::shared_ptr<pPacketHandleBase>(std::move(entry)));
}

void pPacketQueue::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return;
    entries_.erase(entries_.begin() + index);
}

void pPacketQueue::Remove(const pPacketHandleBase* entry) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it != entries_.end()) entries_.erase(it);
}

void pPacketQueue::RemoveAll() {
    // Entries may run code when deleted; none may see a half-cleared list.
    std::vector<std::shared_ptr<pPacketHandleBase>> gone;
    gone.swap(entries_);
}

pPacketHandleBase* pPacketQueue::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return entries_[static_cast<size_t>(index)].get();
}

std::shared_ptr<pPacketHandleBase> pPacketQueue::Hold(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return entries_[static_cast<size_t>(index)];
}

int pPacketQueue::FindSequencer(uint32_t sequencer) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]->GetSequencer() == sequencer) return static_cast<int>(i);
    return -1;
}

bool pPacketQueue::Offer(pPacket& packet) {
    auto candidate = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e->MatchesReply(packet) != 0; });
    if (candidate != entries_.begin() || candidate == entries_.end()) return false;
    std::shared_ptr<pPacketHandleBase> head = *candidate;
    if (head->OnReply(packet)) Remove(head.get());
    return true;
}

// ---------------------------------------------------------------------------
// pClient

pClient::pClient(ClientEventSink* sink_) : ownColor(g_defaultUserColor), sink(sink_) {
    ownAttrs.SetNick("");
    ownAttrs.SetRealName("");
    ownAttrs.SetEmail("");
    ownAttrs.SetClientTypeText("");
    ownAttrs.SetReceiveGraphics(true);
    ownAttrs.SetReceiveText(true);
    ownAttrs.SetReceiveCursor(true);
    ownAttrs.SetFlag7(false);
    ownAttrs.SetPrivileged(false);
    ownAttrs.SetReadOnly(false);
    ownAttrs.SetClientType(1);
    ownAttrs.SetVersion(kOwnProtocolVersion);
}

pClient::~pClient() {
    // Tearing down raises no events.
    sink = nullptr;
    wake_ = nullptr;
    ResetSession();
}

gColor pClient::GetDefaultColor() { return g_defaultUserColor; }

void pClient::CopyDefaultUserColor(const gColor& color) { g_defaultUserColor = color; }

pChannel* pClient::GetChannelAt(int index) const {
    if (index < 0 || index >= GetChannelCount()) return nullptr;
    return channels[static_cast<size_t>(index)].get();
}

void pClient::SetReadOnlyMode(bool on) {
    ownAttrs.SetReadOnly(on);
    ownReadOnly = on ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The pump

void pClient::ClosePending() {
    pendingClose_ = false;
    OnClose();
}

int pClient::Pump() {
    if (pumping_) return 0;
    pumping_ = true;
    EnterDispatch();
    int result = ReadIfReadable();
    // An empty queue, the flood's case, costs no call.
    if (!sendQueue.IsEmpty()) result |= SendQueuePump();
    pumping_ = false;
    LeaveDispatch();
    return result;
}

int pClient::ReadFramedPacket() {
    if (skippingProxyHeader_ && SkipProxyHeader()) return 0;
    // The socket is asked for more only when no whole frame is held.
    size_t held = 0;
    const uint8_t* head = GetHeldBytes(held);
    if (held < 2) {
        PullPending();
        head = GetHeldBytes(held);
        if (held < 2) return 0;
    }
    const size_t length = static_cast<size_t>(SignMagnitudeWord().FromBytes(head[0], head[1]).ToUnsigned());
    // Such a length can never frame a packet, and nothing behind it can be
    // trusted to start one.
    if (length < kPacketHeaderSize || length > kMaxPacketSize) {
        DisconnectWithError(ClientEventSink::kErrorReceiveFailed);
        return 1;
    }
    if (held < length) {
        PullPending();
        head = GetHeldBytes(held);
        if (held < length) return 0;
    }
    // Decoded where it lies: no packet keeps a pointer into its frame, so
    // the bytes go before any handler runs, and a handler that receives
    // more (a dialog's loop) or closes the connection finds them gone.
    const bool pointer = PacketFamilyOfBuffer(head, length) == FAMILY_MOVE;
    if (pointer && spareMove_ && replyWaits.IsEmpty()) {
        // The flood's own path, as DispatchDecoded would take it: the spare
        // packet renewed, decoded and handed to its handler.
        std::unique_ptr<pMovePacket> move = std::move(spareMove_);
        move->Renew();
        const bool decoded = move->Decode(head, length, peerVersion);
        DropHeld(length);
        EnterDispatch();
        if (decoded) {
            HandleMovePacket(*move, 0, 0);
            // A nested dispatch may have refilled the slot meanwhile.
            if (!spareMove_) spareMove_ = std::move(move);
        }
        LeaveDispatch();
        return 1;
    }
    std::unique_ptr<pPacket> packet = DecodeFrame(head, length, pointer);
    DropHeld(length);
    DispatchDecoded(std::move(packet), pointer, 0, 0);
    return 1;
}

int pClient::DispatchPacket(const uint8_t* bytes, size_t size, int dx, int dy) {
    const bool pointer = PacketFamilyOfBuffer(bytes, size) == FAMILY_MOVE;
    return DispatchDecoded(DecodeFrame(bytes, size, pointer), pointer, dx, dy);
}

std::unique_ptr<pPacket> pClient::DecodeFrame(const uint8_t* bytes, size_t size, bool pointer) {
    // Pointer moves come in floods; their packet object is reused.
    if (pointer) return DecodePacketInto(std::move(spareMove_), bytes, size, peerVersion);
    return CreatePacketFromFrame(bytes, size, peerVersion);
}

int pClient::DispatchDecoded(std::unique_ptr<pPacket>&& packet, bool pointer, int dx, int dy) {
    EnterDispatch();
    int result = 1;
    if (packet && (replyWaits.IsEmpty() || !replyWaits.Offer(*packet))) {
        switch (packet->GetFamily()) {
        case FAMILY_CONTROL: result = HandleControlPacket(*packet); break;
        case FAMILY_CHAT: result = HandleChatPacket(*packet); break;
        case FAMILY_DRAW: result = HandleDrawPacket(*packet, dx, dy); break;
        case FAMILY_MOVE: result = HandleMovePacket(*packet, dx, dy); break;
        case FAMILY_BIG: result = HandleBigPacket(*packet); break;
        case FAMILY_URL: result = HandleUrlPacket(*packet); break;
        case FAMILY_MACRO: result = HandleMacroPacket(*packet, dx, dy); break;
        default: break;
        }
    }
    // A nested dispatch may have refilled the slot meanwhile.
    if (pointer && packet && !spareMove_) spareMove_.reset(static_cast<pMovePacket*>(packet.release()));
    LeaveDispatch();
    return result;
}

int pClient::SendQueuePump() {
    if (sendQueue.IsEmpty() || !IsOpen()) return 0;
    // The send blocks and the user may reset the session meanwhile.
    std::shared_ptr<pPacketHandleBase> head = sendQueue.Hold(0);
    if (auto* entry = dynamic_cast<pSendPacketHandle*>(head.get())) {
        WritePacket(entry->GetPacket());
        sendQueue.Remove(entry);
        return 1;
    }
    if (auto* upload = dynamic_cast<pSendFilePacketHandle*>(head.get())) return SendFileChunk(head, *upload);
    return 0;
}

int pClient::WritePacket(const pPacket& packet) {
    if (!writeBlock_) writeBlock_ = std::make_unique_for_overwrite<uint8_t[]>(kWriteBlockSize);
    const int length = packet.Write(writeBlock_.get(), kWriteBlockSize, peerVersion);
    if (length <= 0) {
        // Only our own code builds what we send, so a packet that cannot be
        // encoded is our fault; it is dropped rather than sent cut.
        WriteDebugLog("Packet %s not sent: it does not fit a block of %zu bytes", packet.GetName(), kWriteBlockSize);
        return 0;
    }
    return Send(writeBlock_.get(), static_cast<size_t>(length));
}

void pClient::QueuePacket(std::unique_ptr<pPacket> packet) {
    if (!packet) return;
    sendQueue.Insert(std::make_unique<pSendPacketHandle>(std::move(packet)));
    Wake();
}

void pClient::AddReplyWait(std::unique_ptr<pPacketHandleBase> entry) { replyWaits.Insert(std::move(entry)); }

// ---------------------------------------------------------------------------
// Busy count, gate, reset

void pClient::BeginBusy() {
    state.Set(pClientState::kBusy);
    if (busyCount++ == 0 && sink) sink->OnBusyBegin();
}

void pClient::EndBusy() {
    if (!state.Test(pClientState::kBusy)) return;
    if (busyCount-- == 1) {
        state.Clear(pClientState::kBusy);
        if (sink) sink->OnBusyEnd();
    }
}

bool pClient::IsAllowed(int code) const {
    const bool connected = state.IsConnected();
    const bool joined = state.IsJoined();
    const pChannelDesc* channel = currentChannel ? &currentChannel->GetDesc() : nullptr;
    switch (code) {
    case 0: return true;
    case 1: return state.IsConnecting() || connected;
    case 2:
    case 3:
    case 6: return connected;
    case 4: return connected && !joined && !state.IsJoining();
    case 5: return connected && (joined || state.IsJoining());
    case 7: return CanChat(nullptr);
    case 8:
        return connected && joined && channel && channel->Graph && ownAttrs.GetReceiveGraphics() && !ownReadOnly &&
               (!channel->Demo || ownAttrs.IsPrivileged());
    case 9: return connected && joined && channel && channel->Cursors && !ownReadOnly && ownAttrs.GetReceiveCursor();
    case 10: return connected && joined && !ownReadOnly;
    case 11: return connected && joined;
    default: return false;
    }
}

void pClient::ClearChannels() {
    if (currentChannel) currentChannel->RemoveAllUsers();
    currentChannel = nullptr;
    channels.clear();
}

void pClient::ClearMacros() {
    macros.clear();
    openMacros.clear();
}

void pClient::ResetSession() {
    ClearChannels();
    files.Clear();
    adverts.Clear();
    ClearMacros();
    Close();
    ownAttrs.SetPrivileged(false);
    state.ClearAll();
    sendQueue.RemoveAll();
    replyWaits.RemoveAll();
    busyCount = 0;
    pendingClose_ = false;
    skippingProxyHeader_ = false;
    ++loginGeneration_;
    if (!sink) return;
    sink->OnFilesChanged();
    sink->OnUsersChanged();
    sink->OnAdvertListChanged();
    if (serverInfo.TestFlag1()) sink->OnChannelLeftExtra();
}

int pClient::Disconnect() {
    if (state.IsConnecting() || state.IsConnected()) ResetSession();
    return 1;
}

void pClient::ReportError(int code) {
    if (sink) sink->ReportError(code);
}

void pClient::DisconnectWithError(int code) {
    if (code) ReportError(code);
    ResetSession();
}

// ---------------------------------------------------------------------------
// Connection notifications

void pClient::OnClose() {
    if (dispatchDepth_ > 0) {
        pendingClose_ = true;
        return;
    }
    // What the server said before it hung up is heard first, so its answer
    // shows and the rule below sees the state that answer left.
    const unsigned login = loginGeneration_, line = GetGeneration();
    auto same = [&] { return login == loginGeneration_ && line == GetGeneration(); };
    while ((state.IsConnecting() || state.IsConnected()) && same() && IsReadable()) {
        const size_t held = GetBufferedCount();
        OnReceive();
        // An unfinished frame is waited for only while the socket still
        // brings bytes.
        if (!ReadFramedPacket() && GetBufferedCount() == held) break;
    }
    if (!same()) return;
    if (!state.IsConnecting() || peerVersion < kOwnProtocolVersion) {
        DisconnectWithError(ClientEventSink::kErrorServerReset);
        return;
    }
    // A server that does not know the protocol-12 login drops the line.
    const pServerAttr endpoint = server;
    const std::string password = serverPassword, channel = channelToJoin, channelPw = channelPassword;
    DisconnectWithError(0);
    Reconnect(endpoint, password, channel, channelPw);
}

void pClient::OnBlockingBegin() {
    if (sink) sink->OnBlockingBegin();
}

void pClient::OnBlockingEnd() {
    if (sink) sink->OnBlockingEnd();
    Wake();
}

// ---------------------------------------------------------------------------
// Requests of the graphics library and the family handlers

void pClient::SendPointer(int x, int y) {
    if (IsAllowed(9)) QueuePacket(std::make_unique<pMovePacket>(x, y));
}

/*
 * Serves the packet protocol on a loopback socket inside the test's own process, driven by the Qt
 * event loop, so it moves on only while a test runs one. Bytes from a client are gathered in its
 * session and cut into frames, and each frame passes the test's script before the built-in
 * handling answers it or relays it to other sessions. Sessions stay in the list after they close,
 * so their frames can still be examined. StalledListener stands apart: it holds a port on which
 * nobody accepts.
 */
#include "tests/support/client/loopserver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "foundation/bytecodec.h"
#include "protocol/packets/pcontrol.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmacro.h"
#include "protocol/packets/pmoderation.h"

// Tests the condition before starting a loop, then about once a millisecond, and once more at the
// end. It is called many times and so must bear repeating. The final result counts, so a condition
// met just at the deadline still gives true.
bool RunUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms) loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// Spends the whole time in an event loop, so sockets and timers are served meanwhile. This suits
// checks that something does not happen, where there is no condition to wait for.
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------------------
// Frames

uint32_t LoopFrame::Sequencer() const {
    // A frame too short for the header gives 0. The bytes run from low to high: 01 02 00 00 is
    // 513.
    if (bytes.size() < kPacketHeaderSize) return 0;
    return LittleEndianDword().FromBytes(bytes[6], bytes[7], bytes[8], bytes[9]).v;
}

// Bits 0, 1 and 2 of byte 5 tell which of sender, receiver and channel follow the header, in that
// order, each ended by a NUL. With flags 6 and the bytes "bob", NUL, "main", NUL, the sender is
// absent and the body starts 9 bytes behind the header.
bool LoopFrame::ReadNames(std::string* from, std::string* to, std::string* channel, size_t* bodyOffset) const {
    if (bytes.size() < kPacketHeaderSize) return false;
    size_t at = kPacketHeaderSize;
    std::string* out[3] = {from, to, channel};
    for (int i = 0; i < 3; ++i) {
        // An absent name leaves the caller's string untouched, so callers pass strings that start
        // out empty.
        if (!(bytes[5] & (1 << i))) continue;
        const void* nul = std::memchr(bytes.data() + at, 0, bytes.size() - at);
        // A name without its end makes the whole read fail. Names found before it may already have
        // been stored, but bodyOffset is not.
        if (!nul) return false;
        const size_t end = static_cast<const uint8_t*>(nul) - bytes.data();
        // A null pointer skips the copy, not the step: the position still moves past the name.
        if (out[i]) out[i]->assign(reinterpret_cast<const char*>(bytes.data() + at), end - at);
        at = end + 1;
    }
    if (bodyOffset) *bodyOffset = at;
    return true;
}

// A negative length writes the true size; any other value goes into the header as given, so a test
// can send a frame that lies about its size. With length 3, OnReadyRead takes it for a framing
// error and closes.
std::vector<uint8_t> RawFrame(int family, int type, const std::vector<uint8_t>& body, int level, uint32_t sequencer,
                              int length) {
    std::vector<uint8_t> f(kPacketHeaderSize);
    f.insert(f.end(), body.begin(), body.end());
    const SignMagnitudeWord len = EncodeSignMagnitude(static_cast<uint32_t>(length < 0 ? f.size() : length));
    const LittleEndianDword seq(sequencer);
    f[0] = len.LoByte();
    f[1] = len.HighByte();
    f[2] = static_cast<uint8_t>(family);
    f[3] = static_cast<uint8_t>(type);
    // The level sits in the upper four bits: level 2 adds 0x20 to the category. The zero in byte 5
    // below says that no names follow, so the body starts right behind the header.
    f[4] = static_cast<uint8_t>(NOT_BROADCASTED | (level << 4));
    f[5] = 0;
    f[6] = seq.Byte0();
    f[7] = seq.Byte1();
    f[8] = seq.Byte2();
    f[9] = seq.Byte3();
    return f;
}

// ---------------------------------------------------------------------------
// Sessions

LoopServer::Session::Session(LoopServer& server, QTcpSocket* socket, int id)
    : server_(server), socket_(socket), id_(id) {
    // A socket from nextPendingConnection is a child of the listener. The session deletes it
    // itself, so the parent must be cut off or it could be deleted twice.
    socket_->setParent(nullptr);
    // The socket is also the context object, so these handlers vanish with it and cannot run on a
    // session that is gone.
    QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { OnReadyRead(); });
    QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] { OnDisconnected(); });
}

// Signals are cut before the abort. Otherwise the abort could call OnDisconnected, which would
// notify other sessions while the server is being torn down.
LoopServer::Session::~Session() {
    socket_->disconnect();
    socket_->abort();
    delete socket_;
}

// Writes in the form of the version agreed so far. A packet that cannot be written gives an empty
// vector, which SendRaw ignores.
std::vector<uint8_t> LoopServer::Session::Encode(const pPacket& packet) const {
    std::vector<uint8_t> bytes(kMaxPacketSize);
    const int n = packet.Write(bytes.data(), bytes.size(), version_);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

void LoopServer::Session::Send(const pPacket& packet) {
    // One block for every packet: a chunk per acknowledgement is many.
    if (out_.empty()) out_.resize(kMaxPacketSize);
    const int n = packet.Write(out_.data(), out_.size(), version_);
    // A closed session or a packet that failed to write is dropped without a sign to the caller.
    if (!open_ || n <= 0) return;
    socket_->write(reinterpret_cast<const char*>(out_.data()), n);
}

void LoopServer::Session::SendRaw(const std::vector<uint8_t>& bytes) {
    if (!open_ || bytes.empty()) return;
    socket_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Whether the session is open is checked when the timer fires, so bytes due after a Close are
// dropped. The socket as context cancels the timer when the session is destroyed.
void LoopServer::Session::SendLater(int ms, std::vector<uint8_t> bytes) {
    QTimer::singleShot(ms, socket_, [this, b = std::move(bytes)] { SendRaw(b); });
}

// A count beyond the size sends everything. With 3 of 20 bytes the client sees the connection end
// inside a frame.
void LoopServer::Session::SendPartAndClose(const std::vector<uint8_t>& bytes, size_t n) {
    SendRaw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(std::min(n, bytes.size()))));
    Close();
}

// The flag falls first: OnDisconnected then finds the session closed and sends no leave notice,
// unlike when the client hangs up. disconnectFromHost still lets pending bytes go out before the
// connection ends.
void LoopServer::Session::Close() {
    if (!open_) return;
    open_ = false;
    socket_->flush();
    socket_->disconnectFromHost();
}

// The 4096 byte limit stops Qt from draining the connection, so the client's sending backs up; 0
// lifts it. The direct call on resuming is needed because bytes already buffered may raise no
// further readyRead.
void LoopServer::Session::PauseReading(bool paused) {
    paused_ = paused;
    socket_->setReadBufferSize(paused ? 4096 : 0);
    if (!paused) OnReadyRead();
}

void LoopServer::Session::OnDisconnected() {
    // A member who hangs up leaves its channel, and the others hear of it.
    const bool peerLeft = open_ && !channel_.empty();
    open_ = false;
    if (peerLeft) server_.LeaveChannel(*this);
}

// Returns copies in order of arrival, taken from what was kept while keepReceived was set.
std::vector<LoopFrame> LoopServer::Session::ReceivedOf(int family, int type) const {
    std::vector<LoopFrame> out;
    for (const LoopFrame& f : received_)
        if (f.Family() == family && f.Type() == type) out.push_back(f);
    return out;
}

// A read may end anywhere, so whole frames are cut from the front and the rest waits in inbuf_. If
// 35 bytes are held and the first frame declares 20, it is handled; the next, declaring 30, waits
// with its 15 bytes for another 15.
void LoopServer::Session::OnReadyRead() {
    if (paused_ || !open_) return;
    // Read straight behind what is held: no block of the socket's own.
    const size_t held = inbuf_.size();
    inbuf_.resize(held + static_cast<size_t>(std::max<qint64>(socket_->bytesAvailable(), 0)));
    const qint64 got = socket_->read(reinterpret_cast<char*>(inbuf_.data() + held), static_cast<qint64>(inbuf_.size() - held));
    // Trims the buffer to what was really read; a result of -1 counts as nothing.
    inbuf_.resize(held + static_cast<size_t>(std::max<qint64>(got, 0)));
    bytesReceived_ += inbuf_.size() - held;
    size_t at = 0;
    while (open_ && inbuf_.size() - at >= 2) {
        const size_t length =
            static_cast<size_t>(SignMagnitudeWord().FromBytes(inbuf_[at], inbuf_[at + 1]).ToUnsigned());
        // A length below the header size cannot be a frame, and 0 would keep the loop on the same
        // spot. Where the next frame starts is unknown, so the session closes.
        if (length < kPacketHeaderSize) {
            framingError_ = true;
            Close();
            break;
        }
        if (inbuf_.size() - at < length) break;
        LoopFrame frame{std::vector<uint8_t>(inbuf_.begin() + static_cast<long>(at),
                                             inbuf_.begin() + static_cast<long>(at + length))};
        at += length;
        // Kept before it is handled, so a script, and a test that waits for a close, already find
        // this frame in the list.
        if (server_.keepReceived) received_.push_back(frame);
        // Handling may close the session. The loop then stops, and frames behind this one are not
        // handled.
        server_.HandleFrame(*this, frame);
    }
    inbuf_.erase(inbuf_.begin(), inbuf_.begin() + static_cast<long>(at));
}

// ---------------------------------------------------------------------------
// The server

LoopServer::LoopServer() : LoopServer(0, kLifetimeMs) {}

// Port 0 lets the system choose, so port_ is read after listen; if listening fails it is 0. The
// timer stops the server after its lifetime, so a hanging test does not keep it open, and a
// lifetime of 0 or less sets no limit.
LoopServer::LoopServer(uint16_t port, int lifetimeMs) : listener_(std::make_unique<QTcpServer>()) {
    listener_->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(listener_.get(), &QTcpServer::newConnection, listener_.get(), [this] { OnNewConnection(); });
    listener_->listen(QHostAddress::LocalHost, port);
    port_ = listener_->serverPort();
    if (lifetimeMs > 0) QTimer::singleShot(lifetimeMs, listener_.get(), [this] { Stop(); });
}

// Sessions refer back to the server, so they go first, while its other members still exist.
LoopServer::~LoopServer() {
    sessions_.clear();
    listener_.reset();
}

bool LoopServer::IsListening() const { return listener_->isListening(); }

void LoopServer::Stop() {
    for (auto& s : sessions_) s->Close();
    listener_->close();
}

void LoopServer::OnNewConnection() {
    // One signal may stand for several waiting connections, hence the loop. The id is the index in
    // the list, and it stays unique because no session is removed before the server ends.
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        sessions_.push_back(std::unique_ptr<Session>(new Session(*this, socket, static_cast<int>(sessions_.size()))));
        if (closeAfterAccept) sessions_.back()->Close();
    }
}

// The index counts accepted connections from 0, so index 1 waits for the second one.
LoopServer::Session* LoopServer::WaitForSession(size_t index, int ms) {
    RunUntil([&] { return sessions_.size() > index; }, ms);
    return SessionAt(index);
}

// Counts all frames kept since the connection began, not new ones. With keepReceived off the count
// does not grow, and the wait runs to its limit.
bool LoopServer::WaitForFrames(const Session& session, size_t count, int ms) {
    return RunUntil([&] { return session.Received().size() >= count; }, ms);
}

bool LoopServer::WaitForClose(const Session& session, int ms) {
    return RunUntil([&] { return !session.IsOpen(); }, ms);
}

void LoopServer::HandleFrame(Session& session, const LoopFrame& frame) {
    // Comes before the script, so a forced close wins over it. A negative closeOnType matches the
    // whole family.
    if (frame.Family() == closeOnFamily && (closeOnType < 0 || frame.Type() == closeOnType)) {
        session.Close();
        return;
    }
    // A script that returns true has dealt with the frame, and nothing below happens; false lets
    // the normal answer follow.
    if (script && script(session, frame)) return;
    switch (frame.Family()) {
    case FAMILY_CONTROL: HandleControl(session, frame); break;
    case FAMILY_CHAT:
        if (!HandleRecorderLine(session, frame)) Relay(session, frame);
        break;
    case FAMILY_DRAW:
    case FAMILY_MOVE:
    case FAMILY_URL:
    case FAMILY_MACRO: Relay(session, frame); break;
    case FAMILY_BIG: HandleChunk(session, frame); break;
    default: break;
    }
}

// A delayed reply is encoded now, so the packet may be a temporary and a later version change does
// not affect it. Relayed frames and notices do not pass through here and can overtake a delayed
// reply.
void LoopServer::Reply(Session& session, const pPacket& packet) {
    if (replyDelayMs > 0)
        session.SendLater(replyDelayMs, session.Encode(packet));
    else
        session.Send(packet);
}

void LoopServer::HandleControl(Session& session, const LoopFrame& frame) {
    const uint32_t seq = frame.Sequencer();
    // Refusals are looked up before the packet is decoded or has any effect. The error carries the
    // request's sequencer, so the client can tell which request failed.
    for (const auto& [type, reason] : refuse)
        if (type == frame.Type()) {
            Reply(session, pErrPacket(seq, reason.c_str()));
            return;
        }
    // A direct packet with a receiver's name, bit 2 of byte 5, goes on to that user, and the
    // server itself sends no answer.
    if (frame.Category() == DIRECT_PACKET && frame.bytes.size() > 5 && (frame.bytes[5] & 2)) {
        RelayDirect(session, frame);
        return;
    }
    auto packet = CreateControlPacket(frame.bytes.data(), frame.bytes.size(), session.version_);
    if (!packet) return;
    switch (frame.Type()) {
    case VERSION:
        // Set before the reply, so the reply is already encoded for version 12. The version the
        // client asked for plays no part.
        session.version_ = 12;
        session.sawVersion_ = true;
        Reply(session, pAckVersionPacket(seq, 12));
        break;
    case SERVERINFO_QUERY: Reply(session, pAckServerInfoPacket(seq, &serverInfo)); break;
    case USER: {
        auto* user = static_cast<pUserPacket*>(packet.get());
        // After login the same packet is acknowledged and passed on, without another password
        // check.
        if (session.loggedIn_) {
            Reply(session, pAckPacket(seq));
            HandleModeration(session, frame, *packet);
            break;
        }
        // A client that logs in without a VERSION packet gets the server information unasked; the
        // sequencer 0 answers no request.
        if (!session.sawVersion_ && announceServerInfo) Reply(session, pAckServerInfoPacket(0, &serverInfo));
        // When a password is required, a packet without one is refused even if the expected
        // password is empty. The session stays open, so the client can try again.
        if (passwordRequired && (!user->HasPassword() || user->GetPassword() != password)) {
            Reply(session, pErrPacket(seq, refusal.c_str()));
            break;
        }
        session.user_ = user->GetUser();
        session.nick_ = session.user_.GetNick();
        session.loggedIn_ = true;
        Reply(session, pAckUserPacket(seq, ads));
        break;
    }
    case PING:
    case CHOP:
    case UNCHOP:
    case READ_ONLY:
    case READ_WRITE:
    case KICK:
    case FILE_REMOVE:
        // The acknowledgement is sent before the effects, so without a reply delay the sender gets
        // it ahead of anything HandleModeration sends.
        Reply(session, pAckPacket(seq));
        HandleModeration(session, frame, *packet);
        break;
    case WATCH:
    case FILE_QUERY:
    case IMAGE_QUERY:
    case BIG_PACKET_ACK:
    case ADV_ACK:
    case ACK: HandleOffer(session, frame, *packet); break;
    case LIST:
    case JOIN:
    case LEAVE:
    case NCHANNEL:
    case DCHANNEL: HandleChannelRequest(session, frame, *packet); break;
    default: break;
    }
}

// No passwords are set, so anyone may join or delete the channel.
pChannelDesc LoopServer::OpenChannel(const std::string& name) {
    pChannelDesc open;
    open.Name = name;
    open.Txt = open.Graph = open.Cursors = 1;
    open.Width = 1024;
    open.Height = 768;
    return open;
}

// The notice must go out before channel_ is cleared, because Notify picks its receivers by it. A
// recording still open is dropped without an end packet.
void LoopServer::LeaveChannel(Session& session) {
    recordings_.erase(session.id_);
    pLeavePacket notice(session.channel_.c_str());
    Notify(session, notice);
    session.channel_.clear();
}

// Case is ignored. The pointer leads into the vector, so adding or deleting a channel invalidates
// it.
pChannelDesc* LoopServer::FindChannel(const std::string& name) {
    for (pChannelDesc& c : channels)
        if (c.Name.EqualsNoCase(name.c_str())) return &c;
    return nullptr;
}

// Reaches the other open members of the sender's channel, not the sender. The test for an empty
// channel matters: without it, all sessions outside any channel would count as one.
void LoopServer::Notify(const Session& from, pPacket& notice) {
    notice.SetFrom(from.nick_);
    for (auto& s : sessions_)
        if (s.get() != &from && s->open_ && !from.channel_.empty() && s->channel_ == from.channel_) s->Send(notice);
}

void LoopServer::HandleChannelRequest(Session& session, const LoopFrame& frame, pPacket& packet) {
    const uint32_t seq = frame.Sequencer();
    switch (packet.GetType()) {
    case LIST: {
        // The mask is a regular expression that may match anywhere in a name: "ma" finds both
        // "Main" and "Roma", and an empty mask finds all. An invalid one is answered with an empty
        // list, not an error.
        const QRegularExpression mask(QString::fromStdString(static_cast<pListPacket&>(packet).GetMask()),
                                      QRegularExpression::CaseInsensitiveOption);
        std::vector<pChannelDesc> found;
        if (mask.isValid())
            for (const pChannelDesc& c : channels)
                if (mask.match(QString::fromStdString(c.Name.GetString())).hasMatch()) found.push_back(c);
        Reply(session, pAckListPacket(seq, std::move(found)));
        break;
    }
    case JOIN: {
        const auto& join = static_cast<pJoinPacket&>(packet);
        const pChannelDesc* c = FindChannel(join.GetChannel());
        // A channel without a password accepts whatever the client sent. A refused join leaves the
        // session in the channel it had.
        if (!c || (!c->AccessPassword.empty() && join.GetAccessPassword() != c->AccessPassword)) {
            Reply(session, pErrPacket(seq, c ? "Wrong channel password" : "No such channel"));
            break;
        }
        // Takes the stored spelling: joining "MAIN" when the channel is "Main" stores "Main", so
        // the exact comparisons elsewhere hold. Set before the members are gathered, it also puts
        // the newcomer in its own list.
        session.channel_ = c->Name.GetString();
        std::vector<pUserAttrs> members;
        for (auto& s : sessions_)
            if (s->open_ && s->channel_ == session.channel_) members.push_back(s->user_);
        // The recorder has no session behind it, so its entry is made up here; chat lines to it
        // are caught in HandleRecorderLine.
        if (recorder) {
            pUserAttrs member;
            member.SetNick(kRecorderNick);
            member.SetClientTypeText(kRecorderNick);
            members.push_back(std::move(member));
        }
        std::vector<KTFileInfo> files;
        // Uploads still under way are left out. The check on the type is what permits the cast of
        // the record below.
        for (const auto& item : items_)
            if (item->complete && item->type == FILE_QUERY && item->channel == session.channel_)
                files.push_back(static_cast<const KTFileInfo&>(*item->record));
        Reply(session, pAckJoinPacket(seq, std::move(members), std::move(files)));
        // The newcomer has its answer with the full list; the others learn of it through this
        // notice, which carries its user data.
        pJoinPacket notice(session.channel_.c_str(), "", &session.user_);
        Notify(session, notice);
        break;
    }
    case LEAVE:
        Reply(session, pAckPacket(seq));
        LeaveChannel(session);
        break;
    case NCHANNEL:
        channels.emplace_back(static_cast<pNewChannelPacket&>(packet));
        Reply(session, pAckPacket(seq));
        break;
    case DCHANNEL: {
        const auto& del = static_cast<pDelChannelPacket&>(packet);
        pChannelDesc* c = FindChannel(del.GetChannel());
        // As with joining, an empty stored password lets any request through.
        if (!c || (!c->AdminPassword.empty() && del.GetAdminPassword() != c->AdminPassword)) {
            Reply(session, pErrPacket(seq, c ? "Wrong password" : "No such channel"));
            break;
        }
        // The pointer is turned into an index for erase; c must not be used after this.
        channels.erase(channels.begin() + (c - channels.data()));
        Reply(session, pAckPacket(seq));
        break;
    }
    default: break;
    }
}

// Rebuilds a frame as receivers should see it, with the session's nick in place of any sender the
// client wrote. With flags 6, receiver "bob", channel "main", nick "ann", a 5 byte body and keepTo
// false, flags become 5 and "ann" and "main" with their NULs take 9 bytes, so 14 bytes follow the
// header. An empty result means the frame cannot be passed on.
std::vector<uint8_t> LoopServer::Relayed(const Session& from, const LoopFrame& frame, bool keepTo,
                                         std::string* to) const {
    std::string channel;
    size_t body = 0;
    if (!frame.ReadNames(nullptr, to, &channel, &body)) return {};
    const uint8_t flags = frame.bytes[5];
    const bool hasTo = keepTo && (flags & 2), hasChannel = flags & 4;
    std::vector<uint8_t> out(frame.bytes.begin(), frame.bytes.begin() + kPacketHeaderSize);
    out[5] = static_cast<uint8_t>(1 | (hasTo ? 2 : 0) | (hasChannel ? 4 : 0));
    auto name = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    name(from.nick_);
    if (hasTo) name(*to);
    if (hasChannel) name(channel);
    out.insert(out.end(), frame.bytes.begin() + static_cast<long>(body), frame.bytes.end());
    // The added sender may push a large frame past what the two length bytes can hold.
    if (out.size() > 0xFFFF) return {};
    const SignMagnitudeWord len = EncodeSignMagnitude(static_cast<uint32_t>(out.size()));
    out[0] = len.LoByte();
    out[1] = len.HighByte();
    return out;
}

// Stays within the sender's channel, and a sender outside any channel reaches nobody. A direct
// frame goes to the member with exactly that nick, and its receiver name is left out.
void LoopServer::Relay(Session& from, const LoopFrame& frame) {
    if (from.channel_.empty()) return;
    const bool direct = frame.Category() == DIRECT_PACKET && frame.bytes.size() > 5 && (frame.bytes[5] & 2);
    std::string to;
    const std::vector<uint8_t> out = Relayed(from, frame, !direct, &to);
    if (out.empty()) return;
    for (auto& s : sessions_) {
        if (s.get() == &from || !s->open_ || s->channel_ != from.channel_) continue;
        if (direct && s->nick_ != to) continue;
        s->SendRaw(out);
    }
}

// Unlike Relay this ignores channels, so it also reaches users who have joined none or another
// one.
void LoopServer::RelayDirect(Session& from, const LoopFrame& frame) {
    std::string to;
    const std::vector<uint8_t> out = Relayed(from, frame, false, &to);
    if (out.empty()) return;
    for (auto& s : sessions_)
        if (s.get() != &from && s->open_ && s->nick_ == to) s->SendRaw(out);
}

// True means the line was meant for the recorder and must not be relayed, even if it held no known
// command. False hands it back to HandleFrame.
bool LoopServer::HandleRecorderLine(Session& session, const LoopFrame& frame) {
    if (!recorder || session.channel_.empty() || frame.Category() != DIRECT_PACKET) return false;
    std::string to;
    if (!frame.ReadNames(nullptr, &to, nullptr, nullptr) || strcasecmp(to.c_str(), kRecorderNick) != 0) return false;
    const std::unique_ptr<pPacket> packet = CreateChatPacket(frame.bytes.data(), frame.bytes.size(), session.version_);
    const auto* line = dynamic_cast<const pTextPacket*>(packet.get());
    if (!line) return true;
    const std::string& text = line->Text;
    // The end packet carries the sequencer of the start packet, which ties the two together.
    // Without an open recording it does nothing.
    auto endRecording = [&] {
        auto open = recordings_.find(session.id_);
        if (open == recordings_.end()) return;
        pMacroEndPacket end(open->second);
        Notify(session, end);
        recordings_.erase(open);
    };
    // Returns what follows the command, whose trailing space is part of the match: "RECORD demo"
    // gives "demo". A bare "RECORD " gives an empty text and so counts as no command. Case
    // matters.
    auto argument = [&text](const char* command) {
        const size_t n = std::strlen(command);
        return text.size() > n && text.compare(0, n, command) == 0 ? text.substr(n) : std::string();
    };
    if (const std::string name = argument("RECORD "); !name.empty()) {
        // A session has one recording at a time, so a new one ends the last before it starts.
        endRecording();
        pMacroStartPacket start(name.c_str());
        recordings_[session.id_] = start.GetSequencer();
        Notify(session, start);
    } else if (text == "STOP") {
        endRecording();
    } else if (const std::string played = argument("PLAY "); !played.empty()) {
        // Sent to the whole channel including the one who asked, which is why Notify is not used
        // here.
        pMacroPlayPacket play(played.c_str(), 0, 0);
        play.SetFrom(session.nick_);
        for (auto& s : sessions_)
            if (s->open_ && s->channel_ == session.channel_) s->Send(play);
    }
    return true;
}

// ---------------------------------------------------------------------------
// StalledListener

StalledListener::StalledListener() {
    // Plain system sockets are used because a QTcpServer would accept connections by itself in the
    // event loop.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listenFd_, 0);
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    // The address was zeroed, so the system chose the port and getsockname filled it in. The
    // connections below use the same address.
    port_ = ntohs(addr.sin_port);
    // Fill the accept queue; later connection attempts go unanswered.
    for (int i = 0; i < 3; ++i) {
        // These do not block, so a connect that gets no answer cannot hang the constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Kept open for the life of the object, since closing them could free the places they
        // take.
        fillers_.push_back(fd);
    }
    // Gives the attempts a moment to settle in the queue before a test connects.
    RunFor(20);
}

StalledListener::~StalledListener() {
    for (int fd : fillers_) ::close(fd);
    if (listenFd_ >= 0) ::close(listenFd_);
}

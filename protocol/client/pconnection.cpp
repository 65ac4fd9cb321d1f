/*
 * Wraps Qt's asynchronous socket in calls that return only when their work is done or has failed.
 * Bytes move from the QTcpSocket through pSocket::Receive into the reader, and Read hands them out
 * in the same order. Every wait runs a nested event loop in pSocket::Block, so other code may
 * close or reopen the connection before the wait returns. The busy count keeps the pSocket alive
 * until then, and the generation number tells the resumed call whether its connection still
 * exists. RunBlocking delivers the notifications that came in meanwhile.
 */
#include "protocol/client/pconnection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

namespace {
// Shared by all connections, so while one is connecting, destroying a different one also takes the
// exit path in the destructor.
bool g_connectInProgress = false;

// Bytes the platform socket may read ahead of us; with our own limit this
// bounds what a flood can make us hold.
constexpr qint64 kPlatformReadBuffer = 0x40000;
}  // namespace

// ---------------------------------------------------------------------------
// BufferedSocketReader

BufferedSocketReader::BufferedSocketReader(size_t capacity)
    : data_(std::make_unique_for_overwrite<uint8_t[]>(std::max(capacity, kMinCapacity))),
      capacity_(std::max(capacity, kMinCapacity)) {}

// Uses the space behind the held bytes if it suffices, otherwise moves them to the start,
// otherwise grows. With capacity 512, front 300 and 100 held, a request for 200 only moves them.
// Pointers from GetData are invalid afterwards.
uint8_t* BufferedSocketReader::Reserve(size_t n) {
    if (front_ + count_ + n <= capacity_) return data_.get() + front_ + count_;
    if (count_ + n > capacity_) {
        size_t grownCapacity = count_ + n;
        // With 400 held in 512, a request for 200 grows to exactly 600. With 28000 held in 28672,
        // a request for 1000 needs 29000 and gets 57344.
        if (grownCapacity > kGrowthStep) grownCapacity = std::max(grownCapacity, 2 * capacity_);
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(grownCapacity);
        if (count_) std::memcpy(grown.get(), GetData(), count_);
        data_ = std::move(grown);
        capacity_ = grownCapacity;
    } else if (count_) {
        std::memmove(data_.get(), GetData(), count_);
    }
    front_ = 0;
    return data_.get() + count_;
}

// Trusts the caller: n must not exceed what the preceding Reserve was asked for.
void BufferedSocketReader::Commit(size_t n) { count_ += n; }

// The source must lie outside this buffer, since Reserve may move or free the block before the
// copy.
void BufferedSocketReader::Append(const uint8_t* bytes, size_t n) {
    if (!n) return;
    std::memcpy(Reserve(n), bytes, n);
    Commit(n);
}

// ---------------------------------------------------------------------------
// pSocket

// Keeps the socket alive across a blocking call; the last one out deletes
// an orphaned socket.
struct pSocket::BusyScope {
    // Scopes nest: Connect, Send and WaitForBytes each hold one around Block's own, so the object
    // still exists when Block returns to them.
    explicit BusyScope(pSocket* s) : socket(s) { ++socket->busy_; }
    ~BusyScope() {
        if (--socket->busy_ == 0 && socket->orphaned_) delete socket;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    pSocket* socket;
};

pSocket::pSocket(pConnection* owner) : owner_(owner) {}

pSocket::~pSocket() {
    if (!tcp_) return;
    // Our handlers are cut off before the abort, which would otherwise emit signals into an object
    // being destroyed.
    tcp_->disconnect();
    tcp_->abort();
    // Qt still runs code of the socket's own signal after our handler.
    if (inSignal_ > 0)
        tcp_->deleteLater();
    else
        delete tcp_;
}

bool pSocket::Create() {
    if (tcp_) return true;
    tcp_ = new QTcpSocket();
    tcp_->setProxy(QNetworkProxy::NoProxy);
    tcp_->setReadBufferSize(kPlatformReadBuffer);
    QObject::connect(tcp_, &QTcpSocket::connected, tcp_, [this] { wasConnected_ = true; });
    QObject::connect(tcp_, &QTcpSocket::readyRead, tcp_, [this] { Notify(&pSocket::OnReceive); });
    auto closed = [this] {
        // Both signals below lead here, and the flag lets only one notice through. A connect that
        // never succeeded gives none, as Connect reports that itself, and an error that leaves the
        // socket open is ignored.
        if (!wasConnected_ || closeNotified_ || tcp_->state() != QAbstractSocket::UnconnectedState) return;
        closeNotified_ = true;
        Notify(&pSocket::OnClose);
    };
    QObject::connect(tcp_, &QTcpSocket::disconnected, tcp_, closed);
    QObject::connect(tcp_, &QTcpSocket::errorOccurred, tcp_, closed);
    return true;
}

void pSocket::SetWaitPeriod(int milliseconds) { waitPeriod_ = milliseconds > 0 ? milliseconds : kDefaultWaitPeriod; }

// The handler may close the connection and so destroy this socket; the busy count delays the
// deletion until the handler has returned. inSignal_ is lowered last so that the destructor still
// sees it raised.
void pSocket::Notify(void (pSocket::*handler)()) {
    ++inSignal_;
    ++busy_;
    (this->*handler)();
    if (--busy_ == 0 && orphaned_) {
        delete this;  // sees inSignal_ and leaves the socket to the event loop
        return;
    }
    --inSignal_;
}

void pSocket::OnReceive() {
    if (owner_) owner_->NotifyReceive();
}

void pSocket::OnClose() {
    if (owner_) owner_->NotifyClose();
}

bool pSocket::Block(const std::function<int()>& status) {
    BusyScope busy(this);
    // Checked before any loop starts: work already done may emit no further signal, and then no
    // event loop runs at all.
    int state = orphaned_ ? -1 : status();
    if (state == 0) {
        QEventLoop loop;
        // Registered so that Destroy can end the wait; it must be taken out again before the loop
        // goes out of scope.
        loops_.push_back(&loop);
        auto check = [&] {
            if (orphaned_ || status() != 0) loop.quit();
        };
        QObject::connect(tcp_, &QAbstractSocket::stateChanged, &loop, check);
        QObject::connect(tcp_, &QAbstractSocket::connected, &loop, check);
        QObject::connect(tcp_, &QAbstractSocket::disconnected, &loop, check);
        QObject::connect(tcp_, &QAbstractSocket::errorOccurred, &loop, check);
        QObject::connect(tcp_, &QIODevice::bytesWritten, &loop, check);
        QObject::connect(tcp_, &QIODevice::readyRead, &loop, check);
        // Wakes the wait now and then; it never ends it.
        QTimer wake;
        wake.setInterval(waitPeriod_);
        QObject::connect(&wake, &QTimer::timeout, &loop, check);
        wake.start();
        loop.exec();
        loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
        state = orphaned_ ? -1 : status();
    }
    return state > 0;
}

bool pSocket::Connect(const std::string& host, int port) {
    BusyScope busy(this);
    if (!tcp_ || port < 0 || port > 0xFFFF) return false;
    tcp_->connectToHost(QString::fromStdString(host), static_cast<quint16>(port));
    const bool ok = Block([this] {
        switch (tcp_->state()) {
        case QAbstractSocket::ConnectedState: return 1;
        case QAbstractSocket::UnconnectedState: return -1;
        default: return 0;
        }
    });
    return ok;
}

bool pSocket::Send(const uint8_t* data, size_t length) {
    BusyScope busy(this);
    if (!tcp_ || tcp_->state() != QAbstractSocket::ConnectedState) return false;
    if (length == 0) return true;
    if (tcp_->write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) != static_cast<qint64>(length))
        return false;
    // Pushes out what the platform accepts at once, so a small block often completes at Block's
    // first check without running the loop.
    tcp_->flush();
    return Block([this] {
        // The byte count comes before the state, so a block fully written counts as sent even if
        // the peer has closed since.
        if (tcp_->bytesToWrite() == 0) return 1;
        return tcp_->state() == QAbstractSocket::ConnectedState ? 0 : -1;
    });
}

// Bytes that arrived before a close still count. n must not exceed kPlatformReadBuffer, since the
// socket holds no more and the wait would last until the connection closes.
bool pSocket::WaitForBytes(size_t n) {
    BusyScope busy(this);
    if (!tcp_) return false;
    return Block([this, n] {
        if (static_cast<size_t>(tcp_->bytesAvailable()) >= n) return 1;
        return tcp_->state() == QAbstractSocket::ConnectedState ? 0 : -1;
    });
}

long pSocket::GetPendingCount() const { return tcp_ ? static_cast<long>(tcp_->bytesAvailable()) : -1; }

size_t pSocket::Receive(uint8_t* out, size_t n, bool peek) {
    if (!tcp_ || n == 0) return 0;
    char* dst = reinterpret_cast<char*>(out);
    const qint64 got = peek ? tcp_->peek(dst, static_cast<qint64>(n)) : tcp_->read(dst, static_cast<qint64>(n));
    // Errors become 0, so Read and OnReceive can add the result to their counts directly.
    return got > 0 ? static_cast<size_t>(got) : 0;
}

void pSocket::Destroy(pSocket* socket) {
    if (!socket) return;
    socket->owner_ = nullptr;
    if (socket->tcp_) {
        socket->tcp_->disconnect();
        socket->tcp_->abort();
    }
    // With the signals cut, a waiting loop would notice the end only at its next timer tick, so
    // each is told to quit directly.
    for (QEventLoop* loop : socket->loops_) loop->quit();
    if (socket->busy_ > 0)
        socket->orphaned_ = true;
    else
        delete socket;
}

// ---------------------------------------------------------------------------
// pConnection

pConnection::pConnection() = default;

pConnection::~pConnection() {
    const bool insideOwnCall = g_connectInProgress || blocking_ > 0;
    Close();
    if (insideOwnCall) {
        // _Exit does not flush the C streams, so buffered output would be lost without this.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

bool pConnection::IsConnectInProgress() { return g_connectInProgress; }

int pConnection::GetWaitPeriod() const { return socket_ ? socket_->GetWaitPeriod() : 0; }

bool pConnection::RunBlocking(const std::function<bool()>& call) {
    ++blocking_;
    OnBlockingBegin();
    const bool ok = call();
    OnBlockingEnd();
    if (--blocking_ == 0) {
        // Each flag is cleared before its handler runs, because the handler may block and come
        // back here. Bytes go before the close, which discards the socket and the buffer; if
        // receiving already closed the connection, Close has cleared the second flag.
        if (pendingReceive_) {
            pendingReceive_ = false;
            OnReceive();
        }
        if (pendingClose_) {
            pendingClose_ = false;
            OnClose();
        }
    }
    return ok;
}

int pConnection::Connect(const std::string& host, int port, int timeout) {
    Close();
    g_connectInProgress = true;
    auto* socket = new pSocket(this);
    if (!socket->Create()) {
        delete socket;
        Close();
        g_connectInProgress = false;
        return 0;
    }
    socket->SetWaitPeriod(timeout);
    socket_ = socket;
    const unsigned generation = generation_;
    // OnBlockingBegin may already have closed the connection (and the socket).
    const bool ok = RunBlocking([&] { return generation == generation_ && socket->Connect(host, port); });
    // Closed or connected anew while waiting: the connection is no longer
    // this call's to finish or to close.
    if (generation != generation_) {
        g_connectInProgress = false;
        return 0;
    }
    if (!ok) {
        Close();
        g_connectInProgress = false;
        return 0;
    }
    g_connectInProgress = false;
    // Until the reader exists, HasParts is false and OnReceive takes nothing; bytes that came
    // early wait in the socket for the next notification or Read.
    reader_ = std::make_unique<BufferedSocketReader>(kReaderCapacity);
    return 1;
}

void pConnection::Close() {
    // Raised even when nothing was open. The socket pointer is cleared before Destroy, so code
    // reached from there finds the connection closed.
    ++generation_;
    pendingReceive_ = false;
    pendingClose_ = false;
    reader_.reset();
    pSocket* socket = socket_;
    socket_ = nullptr;
    pSocket::Destroy(socket);
}

bool pConnection::IsOpen() const { return HasParts() && blocking_ == 0; }

bool pConnection::IsReadable() const { return HasParts() && blocking_ == 0; }

int pConnection::Send(const void* data, size_t length) {
    if (!HasParts()) return 0;
    pSocket* socket = socket_;
    const unsigned generation = generation_;
    const bool ok = RunBlocking(
        [&] { return generation == generation_ && socket->Send(static_cast<const uint8_t*>(data), length); });
    // Data written in full still gives 0 if the connection was closed before RunBlocking returned.
    return ok && generation == generation_ ? 1 : 0;
}

size_t pConnection::Read(void* buffer, size_t n, int mode) {
    if (!HasParts()) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    size_t delivered = 0;
    switch (mode) {
    case kReadPeek: delivered = reader_->Peek(out, n); break;
    case kReadTake: delivered = reader_->Take(out, n); break;
    case kReadTakeAndBlock: {
        delivered = reader_->Take(out, n);
        if (delivered == n) break;
        // The buffer is empty now, so the rest comes straight from the socket.
        pSocket* socket = socket_;
        const unsigned generation = generation_;
        RunBlocking([&] {
            while (delivered < n && generation == generation_) {
                if (socket->GetPendingCount() <= 0 && !socket->WaitForBytes(1)) return false;
                if (generation != generation_) return false;
                // For 100 bytes with 30 held, this asks for 70; if 40 arrive, the next round waits
                // for the last 30. A close leaves a short count.
                delivered += socket->Receive(out + delivered, n - delivered, false);
            }
            return true;
        });
        // The buffer may now belong to a newer connection, so nothing is pulled into it from here.
        if (generation != generation_) return delivered;
        break;
    }
    default: return 0;
    }
    PullPending();
    return delivered;
}

void pConnection::PullPending() {
    // Qt does not announce again the bytes left behind by an earlier, limited receive, so each
    // Read fetches more itself.
    if (socket_ && socket_->GetPendingCount() != 0) OnReceive();
}

size_t pConnection::GetBufferedCount() const { return reader_ ? reader_->GetCount() : 0; }

void pConnection::OnReceive() {
    if (!HasParts()) return;
    const long pending = socket_->GetPendingCount();
    if (pending <= 0) return;
    const size_t held = reader_->GetCount();
    const size_t room = held < kReadBufferLimit ? kReadBufferLimit - held : 0;
    // With 250000 bytes held, the limit of 262144 leaves room for 12144, so only that much of
    // 20000 pending bytes is taken.
    const size_t n = std::min({static_cast<size_t>(pending), kReceiveChunk, room});
    if (n == 0) return;
    const unsigned generation = generation_;
    RunBlocking([&] {
        // The sink may have closed the connection in OnBlockingBegin.
        if (generation != generation_) return false;
        reader_->Commit(socket_->Receive(reader_->Reserve(n), n, false));
        return true;
    });
}

void pConnection::OnClose() { Close(); }

// A flag, not a count: several notices during one blocking call lead to a single OnReceive
// afterwards.
void pConnection::NotifyReceive() {
    if (blocking_ > 0)
        pendingReceive_ = true;
    else
        OnReceive();
}

void pConnection::NotifyClose() {
    if (blocking_ > 0)
        pendingClose_ = true;
    else
        OnClose();
}

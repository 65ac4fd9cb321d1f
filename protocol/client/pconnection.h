// The byte-stream layer under the protocol client: one TCP connection, a
// receive buffer of our own, and blocking calls that keep the user
// interface running while they wait.
//
// A blocking call (connect, send, the blocking part of a read) runs a local
// event loop until it completes, fails or the connection is closed; the
// socket's wait period only sets how often that loop wakes, it never ends
// the call. While a call waits, timers, dialogs and user actions keep
// running and may re-enter the client; the connection then reports neither
// open nor readable, and the socket's own notifications are held back
// until the outermost blocking call has returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sysobj.h"

class QEventLoop;
class QTcpSocket;
class pConnection;

// The receive buffer: bytes taken from the socket, waiting to be framed.
class BufferedSocketReader : public sysObj {
    SYS_DECLARE_DYNAMIC(BufferedSocketReader, sysObj)

    static constexpr size_t kMinCapacity = 512;
    // Up to the largest packet the buffer grows to exactly what it must hold.
    static constexpr size_t kGrowthStep = 0x7000;

    // The capacity asked for, but at least kMinCapacity.
    explicit BufferedSocketReader(size_t capacity);
    ~BufferedSocketReader() override = default;
    BufferedSocketReader(const BufferedSocketReader&) = delete;
    BufferedSocketReader& operator=(const BufferedSocketReader&) = delete;

    size_t GetCount() const { return count_; }
    size_t GetCapacity() const { return capacity_; }
    // The held bytes, oldest first.
    const uint8_t* GetData() const { return data_.get() + front_; }

    // Copies min(n, count) bytes from the front; the buffer is unchanged.
    // Inline: the pump peeks and takes once per packet.
    size_t Peek(uint8_t* out, size_t n) const {
        const size_t k = n < count_ ? n : count_;
        if (k) std::memcpy(out, GetData(), k);
        return k;
    }
    // As Peek, then drops the copied bytes.
    size_t Take(uint8_t* out, size_t n) {
        const size_t k = Peek(out, n);
        Drop(k);
        return k;
    }
    // Drops min(n, count) bytes from the front.
    void Drop(size_t n) {
        const size_t k = n < count_ ? n : count_;
        front_ += k;
        count_ -= k;
        if (count_ == 0) front_ = 0;
    }
    // Room for n bytes behind the held ones. When the capacity is short the
    // block is replaced by one of exactly count + n bytes, or, once that
    // passes kGrowthStep, of at least twice the old capacity, so a burst
    // appended whole costs linear time; it never shrinks. Commit the bytes
    // actually written.
    uint8_t* Reserve(size_t n);
    void Commit(size_t n);
    void Append(const uint8_t* bytes, size_t n);

private:
    // Taking only moves the front; the held bytes go back to the start of
    // the block when room is needed, so a burst costs no more than its bytes.
    std::unique_ptr<uint8_t[]> data_;
    size_t capacity_;
    size_t front_ = 0;
    size_t count_ = 0;
};

// The TCP socket with its owner, its notifications and its blocking calls.
class pSocket : public sysObj {
    SYS_DECLARE_DYNAMIC(pSocket, sysObj)

    static constexpr int kDefaultWaitPeriod = 2000;

    explicit pSocket(pConnection* owner);
    ~pSocket() override;
    pSocket(const pSocket&) = delete;
    pSocket& operator=(const pSocket&) = delete;

    // A stream socket with both notifications wired; never through a proxy
    // of the platform. False when it cannot be made.
    bool Create();
    // A period of 0 or below keeps the default.
    void SetWaitPeriod(int milliseconds);
    int GetWaitPeriod() const { return waitPeriod_; }

    // Blocking calls. Each ends on completion, failure, a close by the peer,
    // or when the socket is destroyed by its owner meanwhile; only
    // completion gives true.
    bool Connect(const std::string& host, int port);
    // Returns once every byte has left the socket's own buffer, so the
    // platform never holds more than one block.
    bool Send(const uint8_t* data, size_t length);
    // Until at least n bytes are waiting in the socket.
    bool WaitForBytes(size_t n);

    // Bytes waiting in the socket; -1 when there is no socket.
    long GetPendingCount() const;
    size_t Receive(uint8_t* out, size_t n, bool peek);

    pConnection* GetOwner() const { return owner_; }

    // Cuts the notifications, then closes the socket, so that our own close
    // never shows up as the peer's. Quits any wait in progress; the object
    // goes away now, or when the blocking call or notification running on
    // it returns.
    static void Destroy(pSocket* socket);

protected:
    // Bytes arrived; the peer closed the connection. Both go to the owner.
    virtual void OnReceive();
    virtual void OnClose();

private:
    struct BusyScope;
    // The wait of every blocking call. `status` says 1 done, -1 failed,
    // 0 keep waiting.
    bool Block(const std::function<int()>& status);
    void Notify(void (pSocket::*handler)());

    pConnection* owner_;
    QTcpSocket* tcp_ = nullptr;
    int waitPeriod_ = kDefaultWaitPeriod;
    bool wasConnected_ = false;
    bool closeNotified_ = false;
    // Blocking calls and notifications running on this object, and the
    // notifications alone: the object must outlive both.
    int busy_ = 0;
    int inSignal_ = 0;
    bool orphaned_ = false;
    std::vector<QEventLoop*> loops_;
};

class pConnection : public sysObj {
    SYS_DECLARE_DYNAMIC(pConnection, sysObj)

    enum ReadMode { kReadTake = 0, kReadTakeAndBlock = 1, kReadPeek = 2 };
    static constexpr size_t kReaderCapacity = 0x7000;
    // Most bytes one receive notification moves into the buffer.
    static constexpr size_t kReceiveChunk = 0x7000;
    // Above this the buffer takes no more and the socket's flow control
    // holds the sender back. It holds several frames of the largest length
    // a header can announce, so a complete frame always fits.
    static constexpr size_t kReadBufferLimit = 0x40000;

    pConnection();
    // Ends the process at once with status 0 when called from inside one of
    // this connection's blocking calls, or while a connect is in progress:
    // returning into the destroyed object is not possible.
    ~pConnection() override;
    pConnection(const pConnection&) = delete;
    pConnection& operator=(const pConnection&) = delete;

    // Closes what was open, then connects; the timeout is the wait period
    // in milliseconds. 1 when open, else 0 with everything closed.
    virtual int Connect(const std::string& host, int port, int timeout);
    virtual void Close();
    // Open and not inside a blocking call.
    virtual bool IsOpen() const;
    // 1 when every byte was written, else 0.
    virtual int Send(const void* data, size_t length);
    virtual bool IsReadable() const;
    // kReadPeek copies, kReadTake takes, kReadTakeAndBlock takes and waits
    // for the rest. Returns the bytes delivered; 0 when closed.
    virtual size_t Read(void* buffer, size_t n, int mode);
    virtual size_t GetBufferedCount() const;
    // The bytes already held, valid until the buffer next changes, and a
    // take on them; neither asks the socket for more, PullPending does that.
    // Null and 0 when closed.
    const uint8_t* GetHeldBytes(size_t& count) const {
        count = reader_ ? reader_->GetCount() : 0;
        return reader_ ? reader_->GetData() : nullptr;
    }
    void DropHeld(size_t n) {
        if (reader_) reader_->Drop(n);
    }
    // Moves what the socket holds into the buffer when it holds anything.
    void PullPending();
    // Moves what the socket holds into the buffer.
    virtual void OnReceive();
    // The peer closed the connection.
    virtual void OnClose();
    virtual void OnBlockingBegin() {}
    virtual void OnBlockingEnd() {}

    // Set while any Connect is inside its blocking connect.
    static bool IsConnectInProgress();
    bool IsBlocking() const { return blocking_ > 0; }
    // The wait period of the open socket; 0 when closed.
    int GetWaitPeriod() const;
    // Changes whenever the connection is closed.
    unsigned GetGeneration() const { return generation_; }

private:
    friend class pSocket;
    // From the socket; held back while a blocking call runs.
    void NotifyReceive();
    void NotifyClose();

    // Runs `call` between OnBlockingBegin and OnBlockingEnd, then delivers
    // the notifications held back once the outermost call has returned.
    bool RunBlocking(const std::function<bool()>& call);
    bool HasParts() const { return socket_ && reader_; }

    pSocket* socket_ = nullptr;  // owned; released through pSocket::Destroy
    std::unique_ptr<BufferedSocketReader> reader_;
    int blocking_ = 0;
    bool pendingReceive_ = false;
    bool pendingClose_ = false;
    // Changes on every Close, so a blocking call can tell that the
    // connection it started on is gone.
    unsigned generation_ = 0;
};

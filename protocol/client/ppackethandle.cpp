#include "protocol/client/ppackethandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {
// What a record read from the wire holds for a password that is set.
constexpr const char* kPasswordSet = "********";

void MaskPassword(std::string& password) {
    if (!password.empty()) password = kPasswordSet;
}
}  // namespace

pPingPacketHandle::pPingPacketHandle(const pPacket& request, std::string name)
    : pStringPacketHandle(request, std::move(name)), tick_(TickNow()) {}

long long pPingPacketHandle::TickNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

pNewChannelPacketHandle::pNewChannelPacketHandle(const pNewChannelPacket& request)
    : pPacketHandle(request), desc_(request) {
    MaskPassword(desc_.AccessPassword);
    MaskPassword(desc_.AdminPassword);
}

pSendFilePacketHandle::~pSendFilePacketHandle() {
    ReleaseFile();
    if (kind_ == kPicture && !path_.empty()) RemoveFile(path_);
}

void pSendFilePacketHandle::ReleaseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

long pSendFilePacketHandle::ReadChunk(uint8_t* out, size_t n, int64_t& length) {
    // Every chunk reads the file the path names now, as a fresh open would.
    // The descriptor is kept only while the path still names the same file
    // with nothing about it changed since (a write, a chmod, a rename all
    // move its ctime), which saves an open and a close per chunk.
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
        ReleaseFile();
        return -1;
    }
    const bool same = fd_ >= 0 && uint64_t(now.st_dev) == device_ && uint64_t(now.st_ino) == inode_ &&
                      int64_t(now.st_ctim.tv_sec) == changedSec_ && int64_t(now.st_ctim.tv_nsec) == changedNsec_;
    if (!same) {
        ReleaseFile();
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        if (::fstat(fd, &now) != 0) {
            ::close(fd);
            return -1;
        }
        fd_ = fd;
        device_ = uint64_t(now.st_dev);
        inode_ = uint64_t(now.st_ino);
        changedSec_ = int64_t(now.st_ctim.tv_sec);
        changedNsec_ = int64_t(now.st_ctim.tv_nsec);
    }
    length = int64_t(now.st_size);
    ssize_t got;
    do {
        got = ::pread(fd_, out, n, static_cast<off_t>(offset_));
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

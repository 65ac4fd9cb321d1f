/*
 * Collects a received item in a partial file beside its target and moves it into place once
 * complete. Start makes and opens the file, Append adds bytes, and Finish closes, checks and
 * renames it. Discard removes it and also runs from the destructor and before a new Start. The
 * open descriptor marks a running transfer: without it Append and Finish fail and Discard does
 * nothing.
 */
#include "protocol/client/ptransferhandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/sysutil.h"

pBigPacketHandle::~pBigPacketHandle() { Discard(); }

bool pBigPacketHandle::Start(const std::string& target) {
    Discard();
    std::string directory, name, extension;
    SplitPathString(target, &directory, &name, &extension);
    // The name says what it is; the temporary-name maker keeps it unique
    // and creates it for us alone.
    std::string partial = MakeTempFileNameString(directory.empty() ? "./" : directory, "." + name + extension + ".",
                                                 ".part");
    if (partial.empty()) return false;
    const int fd = ::open(partial.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // The name maker has already created the file, and Discard would skip it because fd_ is
        // still -1.
        RemoveFile(partial);
        return false;
    }
    fd_ = fd;
    partial_ = std::move(partial);
    target_ = target;
    received_ = 0;
    return true;
}

bool pBigPacketHandle::Append(const uint8_t* bytes, size_t count) {
    if (fd_ < 0) return false;
    while (count > 0) {
        const ssize_t n = ::write(fd_, bytes, count);
        // An interrupted write is repeated, and a short one continues with the bytes left over.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
        received_ += static_cast<uint64_t>(n);
    }
    return true;
}

bool pBigPacketHandle::Finish(bool (*accept)(const std::string& path)) {
    if (fd_ < 0) return false;
    // Closing can report a late write error, so its result decides whether the file may replace
    // the target.
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    const bool renamed = closed && (!accept || accept(partial_)) && RenameFileReplacing(partial_, target_);
    if (!renamed) RemoveFile(partial_);
    partial_.clear();
    return renamed;
}

void pBigPacketHandle::Discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    RemoveFile(partial_);
    partial_.clear();
}

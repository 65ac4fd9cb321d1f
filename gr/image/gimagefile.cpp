/*
 * Reads regular files through descriptors and saves through a temporary sibling of the target.
 * Both readers share one open helper and one loop that reads until the count is met or the file
 * ends. A writer creates its sibling on construction, takes data through Write or the stdio
 * stream, and must end with Commit, since destruction without it removes the sibling.
 */
#include "gr/image/gimagefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "foundation/sysutil.h"

namespace {

// Opens a regular file for reading; a FIFO or device given by name must
// not block or be read.
int OpenRegular(const std::string& path, struct stat& st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long ReadAll(int fd, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // End of file is no error here: the caller gets a short count and judges it.
        if (n == 0) break;
        done += size_t(n);
    }
    return long(done);
}

}  // namespace

long ReadFileHead(const std::string& path, uint8_t* buffer, size_t count) {
    struct stat st;
    int fd = OpenRegular(path, st);
    if (fd < 0) return -1;
    long n = ReadAll(fd, buffer, count);
    ::close(fd);
    return n;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    out.clear();
    struct stat st;
    int fd = OpenRegular(path, st);
    if (fd < 0) return false;
    bool ok = false;
    if (st.st_size >= 0 && uint64_t(st.st_size) <= maxBytes) {
        size_t size = size_t(st.st_size);
        out.resize(size);
        long n = ReadAll(fd, out.data(), size);
        // A file that changed length while being read is not trusted.
        uint8_t extra;
        // If 100 bytes were expected, a file cut to 90 fails the count, and one grown to 101
        // yields an extra byte.
        ok = n == long(size) && ReadAll(fd, &extra, 1) == 0;
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

gFileWriter::gFileWriter(const std::string& target) : target_(target) {
    size_t slash = target.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // An empty target or one ending in a slash leaves the writer closed, so IsOpen returns false.
    if (base.empty()) return;
    std::random_device rd;
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Cut so that a long target name still leaves room for the suffix.
        std::string name = dir + "." + base.substr(0, 200) + ".";
        uint64_t r = (uint64_t(rd()) << 32) | rd();
        for (int i = 0; i < 10; ++i, r /= 36) name += kDigits[r % 36];
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a name collision is worth another random suffix; other errors end the attempt.
            if (errno == EEXIST) continue;
            return;
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            ::close(fd);
            ::unlink(name.c_str());
            return;
        }
        // Set only after creation succeeds, so Discard never unlinks a file this object did not
        // make.
        temp_ = name;
        return;
    }
}

gFileWriter::~gFileWriter() { Discard(); }

void gFileWriter::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool gFileWriter::Write(const void* data, size_t size) {
    if (!file_ || failed_) return false;
    if (size && std::fwrite(data, 1, size, file_) != size) failed_ = true;
    return !failed_;
}

bool gFileWriter::Commit() {
    if (!file_) return false;
    // Writes made through Stream() bypass failed_, so the stream's own error flag is checked too.
    bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
    // fclose stands first so that it runs even when ok is already false.
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (ok && RenameFileReplacing(temp_, target_)) {
        temp_.clear();
        return true;
    }
    Discard();
    return false;
}

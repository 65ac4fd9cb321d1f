/*
 * Tells whether a compound file (the OLE structured storage container) has a stream of a given
 * name directly under its root, without reading any stream's content. A Source gives bytes at any
 * offset, from memory or disk. On top of it a Reader takes the sector layout from the header,
 * follows the directory's sector chain through the FAT, then walks the root's children comparing
 * names. Each step uses fields filled by the one before, so their order is fixed and a Reader
 * serves a single search. A chain that breaks off gives false.
 */
#include "platform/compound/compoundfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace plat {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The largest ordinary sector number; values above it are marks, such as end of chain or free
// sector.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kEntrySize = 128;
constexpr uint8_t kTypeStream = 2, kTypeRoot = 5;
// The directory of a real document is a few sectors; this only stops a
// hostile file from making the walk read the whole disk file.
constexpr size_t kMaxDirectorySectors = 1 << 16;

// Built byte by byte from little-endian data, so neither the host's byte order nor the alignment
// of p matters.
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    // Reads n bytes at off; bytes past the end of the data read as zero,
    // a start past the end fails.
    virtual bool Read(uint64_t off, uint8_t* buf, size_t n) const = 0;
};

// Borrows the caller's bytes, which must outlive it.
class MemorySource : public Source {
public:
    MemorySource(const uint8_t* d, size_t n) : data_(d), size_(n) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t off, uint8_t* buf, size_t n) const override {
        if (off >= size_) return false;
        // The remainder is compared in 64 bits before it is narrowed. With 1000 bytes of data, a
        // read of 512 at offset 512 copies 488 and zeroes 24.
        size_t have = size_t(size_ - off) < n ? size_t(size_ - off) : n;
        std::memcpy(buf, data_ + off, have);
        std::memset(buf + have, 0, n - have);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

class FileSource : public Source {
public:
    explicit FileSource(const std::string& path) {
        // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO; the type can
        // only be checked once the file is open.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) size_ = uint64_t(st.st_size);
    }
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t off, uint8_t* buf, size_t n) const override {
        if (off >= size_) return false;
        size_t done = 0;
        while (done < n) {
            // pread() may give fewer bytes than asked, hence the loop, and it leaves the file
            // position alone.
            ssize_t got = ::pread(fd_, buf + done, n - done, off_t(off + done));
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            if (got == 0) break;
            done += size_t(got);
        }
        std::memset(buf + done, 0, n - done);
        return true;
    }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// The target name in UTF-16 code units; false for malformed UTF-8.
bool ToUtf16(const std::string& s, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < s.size();) {
        uint8_t c = uint8_t(s[i]);
        uint32_t cp;
        size_t len;
        // The lead byte gives the sequence length and the top bits of the code point; a
        // continuation byte in this place fails.
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            uint8_t d = uint8_t(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        i += len;
        // Beyond the 16-bit range a surrogate pair is needed: U+1F600 leaves 0xF600, which gives
        // D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return true;
}

// Folds a to z only; other characters must match exactly.
char16_t FoldCase(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

class Reader {
public:
    explicit Reader(const Source& src) : src_(src) {}

    bool HasRootStream(const std::u16string& name) {
        if (!ReadHeader() || !ReadDirectoryChain()) return false;
        uint8_t root[kEntrySize];
        // Entry 0 is the root. In an entry the name starts at byte 0, its length is at 64, the
        // type at 66, the two siblings at 68 and 72, and the child at 76.
        if (!ReadEntry(0, root) || root[66] != kTypeRoot) return false;
        // The root's children form a tree through the sibling links.
        const uint64_t entryCount = uint64_t(dirChain_.size()) * (sectorSize_ / kEntrySize);
        std::vector<bool> seen(size_t(entryCount), false);
        std::vector<uint32_t> pending{U32(root + 76)};
        while (!pending.empty()) {
            uint32_t id = pending.back();
            pending.pop_back();
            // The seen marks end a walk whose links form a loop, and the explicit stack keeps a
            // deep tree off the call stack.
            if (id == kNoStream || id >= entryCount || seen[id]) continue;
            seen[id] = true;
            uint8_t e[kEntrySize];
            if (!ReadEntry(id, e)) return false;
            if (e[66] == kTypeStream && NameIs(e, name)) return true;
            // Only sibling links are followed, never an entry's own child, so streams inside
            // nested storages do not match. Both sides are visited, so the tree need not be
            // sorted.
            pending.push_back(U32(e + 68));
            pending.push_back(U32(e + 72));
        }
        return false;
    }

private:
    bool ReadHeader() {
        uint8_t h[512];
        if (src_.Size() < 512 || !src_.Read(0, h, sizeof h)) return false;
        if (std::memcmp(h, kSignature, sizeof kSignature) != 0) return false;
        uint16_t shift = U16(h + 30);
        // Sectors are 512 or 4096 bytes.
        if (shift != 9 && shift != 12) return false;
        sectorSize_ = size_t(1) << shift;
        // Sectors after the header sector; a short last one reads as padded.
        uint64_t total = (src_.Size() + sectorSize_ - 1) / sectorSize_;
        // The header takes up one whole sector. A file of 1600 bytes with 512-byte sectors rounds
        // up to 4, so 3 follow the header.
        sectorCount_ = total > 0 ? total - 1 : 0;
        if (sectorCount_ == 0) return false;

        uint64_t fatCount = U32(h + 44);
        // The FAT cannot have more sectors than the file; this also bounds the list built below.
        if (fatCount > sectorCount_) return false;
        // The header has room for the first 109 FAT sector numbers; further ones come from the
        // chain of DIFAT sectors.
        for (size_t i = 0; i < 109 && fatSectors_.size() < fatCount; ++i) fatSectors_.push_back(U32(h + 76 + 4 * i));
        uint32_t difat = U32(h + 68);
        // The last four bytes of a DIFAT sector link to the next one, so 512 bytes hold 127
        // numbers and the link.
        const size_t perDifat = sectorSize_ / 4 - 1;
        std::vector<uint8_t> sector(sectorSize_);
        for (uint64_t steps = 0; fatSectors_.size() < fatCount; ++steps) {
            if (difat > kMaxRegularSector || difat >= sectorCount_ || steps >= sectorCount_) return false;
            if (!ReadSector(difat, sector.data())) return false;
            for (size_t i = 0; i < perDifat && fatSectors_.size() < fatCount; ++i)
                fatSectors_.push_back(U32(sector.data() + 4 * i));
            difat = U32(sector.data() + 4 * perDifat);
        }
        firstDirSector_ = U32(h + 48);
        return true;
    }

    bool ReadSector(uint64_t s, uint8_t* buf) const {
        if (s >= sectorCount_) return false;
        // Sector 0 starts right after the header sector, hence the + 1.
        return src_.Read((s + 1) * sectorSize_, buf, sectorSize_);
    }

    // The FAT entry of sector s: the next sector of its chain.
    bool Next(uint32_t s, uint32_t& next) const {
        // With 512-byte sectors a FAT sector holds 128 entries: sector 300 is entry 44 of the
        // third one, at byte 176.
        const size_t perFat = sectorSize_ / 4;
        uint64_t index = s / perFat;
        if (index >= fatSectors_.size()) return false;
        uint32_t fat = fatSectors_[size_t(index)];
        if (fat > kMaxRegularSector || fat >= sectorCount_) return false;
        uint8_t b[4];
        if (!src_.Read((uint64_t(fat) + 1) * sectorSize_ + (s % perFat) * 4, b, 4)) return false;
        next = U32(b);
        return true;
    }

    bool ReadDirectoryChain() {
        uint32_t s = firstDirSector_;
        while (s <= kMaxRegularSector) {
            // A chain that loops never reaches an end mark, so its length is limited too.
            if (s >= sectorCount_ || dirChain_.size() >= sectorCount_ || dirChain_.size() >= kMaxDirectorySectors)
                return false;
            dirChain_.push_back(s);
            if (!Next(s, s)) return false;
        }
        return !dirChain_.empty();
    }

    bool ReadEntry(uint64_t id, uint8_t* e) const {
        // With 512-byte sectors four entries fit in each: id 6 is in the chain's second sector, at
        // byte 256.
        const size_t perSector = sectorSize_ / kEntrySize;
        uint64_t index = id / perSector;
        if (index >= dirChain_.size()) return false;
        uint64_t off = (uint64_t(dirChain_[size_t(index)]) + 1) * sectorSize_ + (id % perSector) * kEntrySize;
        return src_.Read(off, e, kEntrySize);
    }

    static bool NameIs(const uint8_t* e, const std::u16string& name) {
        uint16_t bytes = U16(e + 64);
        // The length counts the terminating zero.
        if (bytes < 2 || bytes > 64 || (bytes & 1)) return false;
        // A 12-character name is stored with a length of 26 bytes, which gives 12 units here.
        size_t units = bytes / 2 - 1;
        if (units != name.size()) return false;
        for (size_t i = 0; i < units; ++i)
            if (FoldCase(char16_t(U16(e + 2 * i))) != FoldCase(name[i])) return false;
        return true;
    }

    const Source& src_;
    size_t sectorSize_ = 512;
    uint64_t sectorCount_ = 0;
    uint32_t firstDirSector_ = 0;
    std::vector<uint32_t> fatSectors_;
    std::vector<uint32_t> dirChain_;
};

bool Search(const Source& src, const std::string& name) {
    std::u16string wanted;
    // An entry's 64-byte name field holds 31 units and the terminating zero, so a longer name
    // cannot match.
    if (!ToUtf16(name, wanted) || wanted.empty() || wanted.size() > 31) return false;
    return Reader(src).HasRootStream(wanted);
}

}  // namespace

bool CompoundFile::HasRootStream(const std::string& path, const std::string& name) {
    FileSource src(path);
    return src.IsOpen() && Search(src, name);
}

bool CompoundFile::HasRootStream(const uint8_t* data, size_t size, const std::string& name) {
    if (!data || size == 0) return false;
    // The temporary source lives until Search() returns, which is as long as the Reader refers to
    // it.
    return Search(MemorySource(data, size), name);
}

}  // namespace plat

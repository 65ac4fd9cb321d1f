/*
 * Keeps the frames of a whiteboard picture while holding as few as possible in memory; the others
 * wait as gzip-compressed 24-bit bitmap files in a swap directory. SelectFrame is the way to a
 * frame's pixels: it swaps out the other loaded frames and then loads the one asked for.
 * gFrameProperty holds one frame's image, size and swap file, and tells from dirty_ and the
 * bitmap's cache key whether a write is due. Marking a frame changed concerns the swap file, while
 * the image's modified flag concerns saving. The swap directory and its file counter are shared by
 * all pictures of the process.
 */
#include "gr/inc/gpicture.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "foundation/sysutil.h"
#include "gr/image/dibformat.h"
#include "gr/image/gdib.h"
#include "gr/image/gfilter.h"
#include "gr/image/gimagefile.h"
#include "gr/inc/gcanvasview.h"
#include "gr/inc/gprim.h"


namespace {

// A swapped frame is one screen bitmap: 24 bits a pixel at most.
constexpr uint64_t kMaxSwapBytes = uint64_t(kMaxImagePixels) * 4 + 4096;
// Amount of uncompressed data handled per gzip call; small enough to keep buffers modest and to
// report progress between calls.
constexpr size_t kChunk = 256 * 1024;

const char kSwapWriteFailed[] =
    "A whiteboard frame could not be written to its swap file; it is kept in memory.";

// The private directory of this process, its override, and the pictures
// that still use it.
struct SwapDirectory {
    std::string made;
    std::string override;
    int users = 0;
    bool warned = false;
    unsigned counter = 0;
};

SwapDirectory& Swap() {
    static SwapDirectory dir;
    return dir;
}

// A new file in the swap directory, created exclusively, never through a
// link; -1 when none could be made.
int CreateSwapFile(std::string& name) {
    const std::string dir = gMultiFrame::GetSwapDirectory();
    if (dir.empty()) return -1;
    // The counter never steps back, so names run 1.gz, 2.gz and, for the 26th, 1a.gz. A name
    // already taken just moves on to the next number; other errors, such as a full disk or a
    // missing directory, would repeat and end the search at once.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char leaf[32];
        std::snprintf(leaf, sizeof leaf, "%x.gz", ++Swap().counter);
        std::string path = dir + "/" + leaf;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = path;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// The file type is checked on the open descriptor, not on the path, so the file that was checked
// is the one that is read. The caller owns the descriptor until gzdopen takes it over.
int OpenForReading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reports a percentage rounded down, 3 of 8 giving 37. A total of zero is skipped, as it would
// divide by zero.
void Report(gProgressCallback progress, uint64_t done, uint64_t total) {
    if (progress && total) progress(int(done * 100 / total));
}

// The file and information headers of a 24-bit bitmap file of w x h, as
// the bitmap codec writes them.
bool BitmapFileHeaders(int w, int h, uint8_t headers[dib::kFileHeaderSize + dib::kInfoHeaderSize]) {
    // A block of a single row supplies a ready information header without allocating the whole
    // frame; height and pixel size are then corrected for the full picture. With headers of 14 and
    // 40 bytes, 100 x 10 pixels give rows of 300 bytes, 3000 bytes of pixels and a file size of
    // 3054.
    std::vector<uint8_t> oneRow;
    if (!IsImageSizeAllowed(w, h) || !dib::CreateBlock(oneRow, w, 1, 24)) return false;
    const uint64_t pixels = dib::Stride(24, uint64_t(w)) * uint64_t(h);
    uint8_t* info = headers + dib::kFileHeaderSize;
    std::memcpy(info, oneRow.data(), dib::kInfoHeaderSize);
    dib::PutU32(info + 8, uint32_t(h));
    dib::PutU32(info + 20, uint32_t(pixels));
    headers[0] = 'B';
    headers[1] = 'M';
    dib::PutU32(headers + 2, uint32_t(dib::kFileHeaderSize + dib::kInfoHeaderSize + pixels));
    dib::PutU32(headers + 6, 0);
    dib::PutU32(headers + 10, uint32_t(dib::kFileHeaderSize + dib::kInfoHeaderSize));
    return true;
}

constexpr size_t kHeadersSize = dib::kFileHeaderSize + dib::kInfoHeaderSize;

// Writes the picture as a 24-bit bitmap file straight into a new gzip
// file, row by row from the bottom, so no second copy of the frame is made.
bool WriteSwapFile(const QImage& bitmap, std::string& written, gProgressCallback progress) {
    if (bitmap.isNull()) return false;
    // Both formats store a pixel as one QRgb, which the row loop relies on. Taking over such a
    // bitmap shares its pixels without copying them; the alpha value is not written.
    const QImage src = bitmap.format() == QImage::Format_RGB32 || bitmap.format() == QImage::Format_ARGB32
                           ? bitmap
                           : bitmap.convertToFormat(QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    uint8_t headers[kHeadersSize];
    if (!BitmapFileHeaders(w, h, headers)) return false;
    std::string name;
    int fd = CreateSwapFile(name);
    if (fd < 0) return false;
    // From here on gzclose also closes fd; the descriptor is closed by hand only if gzdopen
    // failed.
    gzFile gz = gzdopen(fd, "wb");
    if (!gz) {
        ::close(fd);
        RemoveFile(name);
        return false;
    }
    bool ok = gzwrite(gz, headers, sizeof headers) == int(sizeof headers);
    const size_t stride = size_t(dib::Stride(24, uint64_t(w)));
    // Whole rows per chunk: a stride of 4000 bytes gives 262144 / 4000 = 65 rows. At least one row
    // is taken, so a row longer than kChunk still moves forward.
    const int rowsPerChunk = int(std::max<size_t>(1, kChunk / stride));
    // Filled with zeros because the loop below never touches the padding at the end of a row.
    std::vector<uint8_t> chunk(stride * size_t(rowsPerChunk), 0);
    for (int done = 0; ok && done < h;) {
        const int rows = std::min(rowsPerChunk, h - done);
        for (int r = 0; r < rows; ++r) {
            const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(h - 1 - (done + r)));
            uint8_t* d = chunk.data() + size_t(r) * stride;
            for (int x = 0; x < w; ++x, d += 3) {
                d[0] = uint8_t(qBlue(s[x]));
                d[1] = uint8_t(qGreen(s[x]));
                d[2] = uint8_t(qRed(s[x]));
            }
        }
        const size_t n = stride * size_t(rows);
        ok = gzwrite(gz, chunk.data(), unsigned(n)) == int(n);
        done += rows;
        Report(progress, uint64_t(done), uint64_t(h));
    }
    // The close flushes the last compressed bytes: a full disk shows here.
    if (gzclose(gz) != Z_OK) ok = false;
    if (!ok) {
        RemoveFile(name);
        return false;
    }
    // The name is handed out only for a complete file; on failure the partial file is gone and
    // written is unchanged.
    written = name;
    return true;
}

// The bitmap files this program writes, read row by row into the surface;
// false with nothing consumed past the headers when the file is another
// kind of bitmap.
bool IsOwnLayout(const uint8_t headers[kHeadersSize], int& w, int& h) {
    // Accepts just the layout that BitmapFileHeaders produces, with the pixels directly after the
    // headers, because ReadOwnLayout reads rows from that point without looking at any offset.
    const uint8_t* info = headers + dib::kFileHeaderSize;
    if (headers[0] != 'B' || headers[1] != 'M' || dib::U32(headers + 10) != kHeadersSize) return false;
    if (dib::U32(info) != dib::kInfoHeaderSize || dib::U16(info + 12) != 1 || dib::U16(info + 14) != 24 ||
        dib::U32(info + 16) != dib::kRGB)
        return false;
    w = int32_t(dib::U32(info + 4));
    h = int32_t(dib::U32(info + 8));
    return IsImageSizeAllowed(w, h);
}

// Works on its own image and moves it to the caller at the very end, so a short or damaged stream
// never leaves half a picture behind. Rows are stored bottom up: the first one read goes to line h
// - 1.
bool ReadOwnLayout(gzFile gz, int w, int h, QImage& image, uint64_t sourceSize, gProgressCallback progress) {
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull()) return false;
    const size_t stride = size_t(dib::Stride(24, uint64_t(w)));
    const int rowsPerChunk = int(std::max<size_t>(1, kChunk / stride));
    std::vector<uint8_t> chunk(stride * size_t(rowsPerChunk));
    for (int done = 0; done < h;) {
        const int rows = std::min(rowsPerChunk, h - done);
        const size_t n = stride * size_t(rows);
        if (gzread(gz, chunk.data(), unsigned(n)) != int(n)) return false;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* s = chunk.data() + size_t(r) * stride;
            QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(h - 1 - (done + r)));
            for (int x = 0; x < w; ++x, s += 3) d[x] = qRgb(s[2], s[1], s[0]);
        }
        done += rows;
        // gzoffset counts compressed bytes, which is why it is set against the file's length on
        // disk. The cap keeps the percentage from passing 100.
        Report(progress, std::min<uint64_t>(uint64_t(gzoffset(gz)), sourceSize), sourceSize);
    }
    // The rest of the stream is read for its check sum: a damaged file is
    // refused, not shown half right.
    while (gzread(gz, chunk.data(), unsigned(chunk.size())) > 0) {
    }
    int err = 0;
    gzerror(gz, &err);
    if (err != Z_OK || !gzeof(gz)) return false;
    image = std::move(out);
    return true;
}

// Collects the uncompressed data in steps of up to kChunk. The limit guards against a small file
// that unpacks to a huge one; data must stay below it, since the end shows only when a further
// read returns 0.
bool ReadAll(gzFile gz, std::vector<uint8_t>& out, uint64_t limit, uint64_t sourceSize, gProgressCallback progress) {
    out.clear();
    for (;;) {
        if (out.size() >= limit) return false;
        const size_t at = out.size();
        const size_t want = size_t(std::min<uint64_t>(kChunk, limit - at));
        out.resize(at + want);
        int got = gzread(gz, out.data() + at, unsigned(want));
        if (got < 0) return false;
        out.resize(at + size_t(got));
        if (got == 0) break;
        Report(progress, std::min<uint64_t>(gzoffset(gz), sourceSize), sourceSize);
    }
    int err = 0;
    gzerror(gz, &err);
    // A cut stream reads as far as it goes and then reports an error.
    return err == Z_OK && gzeof(gz) != 0;
}

// Falls back to a fixed size when no GUI application or no screen exists, so a picture can be made
// without a display.
QSize ScreenSize() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen()) return screen->size();
    return QSize(1024, 768);
}

}  // namespace

// Reads the headers first to choose between two ways: the program's own layout goes row by row
// straight into the image, anything else is unpacked whole and parsed. gzread passes uncompressed
// data through as it is, so a plain bitmap file works too. On failure image is null.
bool ReadSwapFile(const std::string& path, QImage& image, gProgressCallback progress) {
    image = QImage();
    int fd = OpenForReading(path);
    if (fd < 0) return false;
    const uint64_t size = uint64_t(GetFileLength(path));
    gzFile gz = gzdopen(fd, "rb");
    if (!gz) {
        ::close(fd);
        return false;
    }
    gzbuffer(gz, kChunk);
    uint8_t headers[kHeadersSize];
    const int got = gzread(gz, headers, sizeof headers);
    int w = 0, h = 0;
    if (got == int(sizeof headers) && IsOwnLayout(headers, w, h)) {
        const bool ok = ReadOwnLayout(gz, w, h, image, size, progress);
        gzclose(gz);
        return ok;
    }
    // Any other bitmap file (handed over from elsewhere): whole, then taken
    // apart by the bitmap reader.
    std::vector<uint8_t> file;
    bool ok = got >= 0 && ReadAll(gz, file, kMaxSwapBytes, size, progress);
    gzclose(gz);
    if (!ok) return false;
    // The stream has already moved past these bytes, so they are put back in front for the parser.
    // A file shorter than the headers contributes just the got bytes it had.
    file.insert(file.begin(), headers, headers + got);
    std::vector<uint8_t> block;
    if (!dib::ReadBitmapFile(file.data(), file.size(), block)) return false;
    file = {};
    image = dib::ToImage(block);
    return !image.isNull();
}

// ---- gzip file copies ----

bool GzCompressFile(const std::string& source, const std::string& target, int level, gProgressCallback progress) {
    std::vector<uint8_t> data;
    const bool read = ReadFileBytes(source, data, kMaxSwapBytes);
    char mode[8] = "wb";
    // A negative level leaves zlib's default; higher ones stop at 9, so 12 gives the mode "wb9".
    if (level >= 0) std::snprintf(mode, sizeof mode, "wb%d", std::min(level, 9));
    gzFile gz = gzopen(target.c_str(), mode);
    if (!gz) return false;
    bool ok = read && !data.empty();
    for (size_t at = 0; ok && at < data.size();) {
        const size_t n = std::min(kChunk, data.size() - at);
        ok = gzwrite(gz, data.data() + at, unsigned(n)) == int(n);
        at += n;
        Report(progress, at, data.size());
    }
    if (gzclose(gz) != Z_OK) ok = false;
    return ok;
}

// The whole source is unpacked and its check sum verified before the target is opened, so a
// damaged source leaves the target untouched. An empty result is valid and gives an empty file.
bool GzDecompressFile(const std::string& source, const std::string& target, gProgressCallback progress) {
    if (!IsFile(source)) return false;
    int fd = OpenForReading(source);
    if (fd < 0) return false;
    gzFile gz = gzdopen(fd, "rb");
    if (!gz) {
        ::close(fd);
        return false;
    }
    std::vector<uint8_t> data;
    bool ok = ReadAll(gz, data, kMaxSwapBytes, uint64_t(GetFileLength(source)), progress);
    gzclose(gz);
    if (!ok) return false;
    gFileWriter out(target);
    return out.IsOpen() && (data.empty() || out.Write(data.data(), data.size())) && out.Commit();
}

// ---- gFrameProperty ----

gFrameProperty::gFrameProperty(int id, gImage* image) : id_(id), image_(image) {
    if (image_) {
        size_ = image_->GetSize();
        modified_ = image_->IsModified() ? 1 : 0;
    }
    // No swap file holds these pixels yet, so the first swap out must write them.
    dirty_ = 1;
}

gFrameProperty::gFrameProperty(int id, const std::string& fileName) : id_(id), swapFile_(fileName) {}

// The frame owns its swap file, including one handed in by name, and deletes it here.
gFrameProperty::~gFrameProperty() {
    if (!swapFile_.empty()) RemoveFile(swapFile_);
}

// QImage gives out a new cache key whenever its pixels are altered. Keeping the key of the state
// that matches the disk lets NeedsWrite notice painting that nobody reported through MarkChanged.
void gFrameProperty::Attached() { writtenKey_ = image_ ? image_->GetBitmap().cacheKey() : 0; }

bool gFrameProperty::NeedsWrite() const {
    // The modified flag says nothing about the swap file: it stays set until
    // the frame is saved, and erasing or resizing clears it.
    if (dirty_ || swapFile_.empty()) return true;
    return image_ && image_->GetBitmap().cacheKey() != writtenKey_;
}

// Loads on first use and then returns the same image until the next SwapOut. It never returns
// null: when the swap file is missing or unreadable, the frame becomes blank at its recorded size.
gImage* gFrameProperty::GetImage(gProgressCallback progress) {
    if (image_) return image_.get();
    image_ = std::make_unique<gImage>();
    if (LoadTemp(progress)) {
        const QSize got = image_->GetSize();
        if (size_.width() > 0 && size_.height() > 0 && got.width() != size_.width() &&
            got.height() != size_.height())
            image_->Resize(size_);
        // The swap file doesn't carry the flag, so the value kept by SwapOut is put back;
        // otherwise a trip to disk would make unsaved work look saved.
        image_->SetModified(modified_ != 0);
        dirty_ = 0;
    } else {
        image_->Resize(size_);
        // Blank is what the frame now holds; write it so the next swap in
        // agrees.
        dirty_ = 1;
    }
    Attached();
    return image_.get();
}

// Frees the pixels once the disk holds them, skipping the write if the swap file is still up to
// date. False means that nothing was loaded or that the write failed, and after a failed write the
// image stays in memory.
bool gFrameProperty::SwapOut(gProgressCallback progress) {
    if (!image_) return false;
    modified_ = image_->IsModified() ? 1 : 0;
    if (NeedsWrite()) {
        if (image_->IsEmpty()) {
            // Nothing to keep: the frame comes back blank at its size.
            if (!swapFile_.empty()) RemoveFile(swapFile_);
            swapFile_.clear();
        } else if (!SaveTemp(progress)) {
            // The last good copy stays on disk and the pixels in memory.
            SwapDirectory& dir = Swap();
            if (!dir.warned) {
                dir.warned = true;
                ShowImageMessage(kSwapWriteFailed);
            }
            return false;
        }
        // A success arms the message again, so a run of failures, over whatever frames, shows it
        // once.
        Swap().warned = false;
        dirty_ = 0;
    }
    image_.reset();
    return true;
}

// Takes ownership of the image. Passing the one already held is allowed, as after changing it in
// place: it isn't deleted, but its size and flag are read again and the frame counts as dirty.
bool gFrameProperty::SetImage(gImage* image) {
    if (image != image_.get()) image_.reset(image);
    modified_ = image_ && image_->IsModified() ? 1 : 0;
    size_ = image_ ? image_->GetSize() : QSize(0, 0);
    dirty_ = 1;
    return true;
}

void gFrameProperty::SetSize(QSize size) {
    if (size != size_ && image_) {
        image_->Resize(size);
        dirty_ = 1;
    }
    size_ = size;
}

bool gFrameProperty::LoadTemp(gProgressCallback progress) {
    if (swapFile_.empty() || !image_) return false;
    QImage bitmap;
    if (!ReadSwapFile(swapFile_, bitmap, progress)) return false;
    // Taken over, not copied: the bitmap is the frame's own now.
    image_->GetBitmap() = std::move(bitmap);
    image_->UseSystemPalette();
    return true;
}

// Writes to a new file and renames it over the old one, so the last good copy survives a write
// that fails midway and the frame keeps its file name. A first write simply adopts the new name.
bool gFrameProperty::SaveTemp(gProgressCallback progress) {
    if (!image_) return false;
    std::string written;
    if (!WriteSwapFile(image_->GetBitmap(), written, progress)) return false;
    if (swapFile_.empty()) {
        swapFile_ = written;
    } else if (!RenameFileReplacing(written, swapFile_)) {
        RemoveFile(written);
        return false;
    }
    Attached();
    return true;
}

void gFrameProperty::MakeTempName() {
    std::string name;
    int fd = CreateSwapFile(name);
    if (fd < 0) return;
    ::close(fd);
    // The old file goes only after the new one exists, so a failure above leaves swapFile_ as it
    // was.
    if (!swapFile_.empty()) RemoveFile(swapFile_);
    swapFile_ = name;
}

// ---- gMultiFrame ----

gMultiFrame::gMultiFrame() { ++Swap().users; }

gMultiFrame::~gMultiFrame() {
    // The frames delete their swap files, which has to happen before rmdir, as that removes empty
    // directories only. A directory set through SetSwapDirectory is never removed.
    frames_.clear();
    SwapDirectory& dir = Swap();
    if (--dir.users == 0 && !dir.made.empty()) {
        ::rmdir(dir.made.c_str());
        dir.made.clear();
    }
}

void gMultiFrame::SetSwapDirectory(const std::string& path) {
    Swap().override = path;
    Swap().warned = false;
}

// Made on first need, and again if it has vanished meanwhile. mkdtemp replaces the six X
// characters in place, hence the writable, null-terminated buffer, and creates the directory with
// access for its owner alone. An empty result tells CreateSwapFile to give up.
std::string gMultiFrame::GetSwapDirectory() {
    SwapDirectory& dir = Swap();
    if (!dir.override.empty()) return dir.override;
    if (dir.made.empty() || !IsDirectory(dir.made)) {
        std::string pattern = RemoveTrailingSlashString(GetTempDirString()) + "/kestrova-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!::mkdtemp(buffer.data())) return {};
        dir.made = buffer.data();
    }
    return dir.made;
}

int gMultiFrame::GetFrameCount() const { return int(frames_.size()); }

// Nothing is read until the frame is first selected. On success the frame owns the file and will
// delete it; on -1, for an id already in use, the file is left alone.
int gMultiFrame::AddFrameFromFile(const std::string& fileName, int id) {
    if (id == -1) id = NewFrameId();
    if (id == -1 || IndexOf(id) >= 0) return -1;
    frames_.push_back(std::make_unique<gFrameProperty>(id, fileName));
    return id;
}

int gMultiFrame::AddFrame(gImage* image, int id) {
    // Takes ownership before any check, so an image refused for a duplicate id is freed rather
    // than leaked.
    std::unique_ptr<gImage> owned(image);
    if (id == -1) id = NewFrameId();
    if (id == -1 || IndexOf(id) >= 0) return -1;
    frames_.push_back(std::make_unique<gFrameProperty>(id, owned.release()));
    // The first frame stays in memory while later ones go straight to disk, so adding twenty pages
    // keeps about one of them loaded. If that write fails, the frame stays loaded and SelectFrame
    // tries again.
    if (frames_.size() == 1)
        loadedId_ = id;
    else
        frames_.back()->SwapOut(nullptr);
    return id;
}

int gMultiFrame::DeleteFrame(int id) {
    const int index = IndexOf(id);
    if (index < 0) return index;
    frames_.erase(frames_.begin() + index);
    if (loadedId_ == id) loadedId_ = -1;
    return index;
}

void gMultiFrame::RemoveAll() {
    frames_.clear();
    loadedId_ = -1;
}

int gMultiFrame::GetFrameId(int index) const {
    return index >= 0 && index < GetFrameCount() ? frames_[index]->GetId() : -1;
}

void gMultiFrame::SetFrameId(int index, int newId) {
    if (index < 0 || index >= GetFrameCount()) return;
    gFrameProperty& frame = *frames_[index];
    // Ids must stay unique, because IndexOf returns the first match and a second frame with the
    // same id could not be reached.
    if (newId == frame.GetId() || IndexOf(newId) >= 0) return;
    if (loadedId_ == frame.GetId()) loadedId_ = newId;
    frame.SetId(newId);
}

QSize gMultiFrame::GetFrameSize(int id) const {
    const int index = IndexOf(id);
    return index < 0 ? QSize(0, 0) : frames_[index]->GetSize();
}

int gMultiFrame::SetFrameSize(int id, QSize size) {
    const int index = IndexOf(id);
    if (index < 0) return index;
    frames_[index]->SetSize(size);
    return index;
}

// The image still belongs to the frame and lives until that frame is swapped out, so finish with
// it before selecting another id. The others leave before the new one is loaded, which keeps the
// peak low. Gives null for an unknown id.
gImage* gMultiFrame::SelectFrame(int id, gProgressCallback progress) {
    const int index = IndexOf(id);
    if (index < 0) return nullptr;
    // Every other frame goes out, also one whose earlier write failed, so
    // memory comes back to one frame once the disk takes writes again.
    for (auto& frame : frames_)
        if (frame->GetId() != id && frame->IsLoaded() && !KeepResident(frame->GetId())) frame->SwapOut(progress);
    gImage* image = frames_[index]->GetImage(progress);
    loadedId_ = id;
    return image;
}

// Takes ownership of the image even for an unknown id, when it is deleted and -1 returned. A frame
// other than the loaded one is written out at once; 0 then says that it could not be swapped out.
int gMultiFrame::SetFrameImage(int id, gImage* image) {
    const int index = IndexOf(id);
    if (index < 0) {
        delete image;
        return index;
    }
    gFrameProperty& frame = *frames_[index];
    frame.SetImage(image);
    if (id != loadedId_) return frame.SwapOut(nullptr) ? 1 : 0;
    return 1;
}

bool gMultiFrame::IsFrameModified(int id) const {
    const int index = IndexOf(id);
    return index >= 0 && frames_[index]->IsModified();
}

bool gMultiFrame::IsAnyModified() const {
    for (const auto& frame : frames_)
        if (frame->IsModified()) return true;
    return false;
}

bool gMultiFrame::AddFramesFromRaster(gRaster& raster) {
    auto* multi = dynamic_cast<gMultiRaster*>(&raster);
    const int pages = multi ? multi->GetPageCount() : 1;
    for (int i = 0; i < pages; ++i) {
        if (multi) multi->SetCurrentPage(i);
        auto image = std::make_unique<gImage>();
        if (!raster.PaletteFromImage(image->GetPalette())) image->UseSystemPalette();
        // A page that can't be converted is left out, and its image is freed as it was never
        // released. Each added page goes to disk through AddFrame, so a long document doesn't pile
        // up in memory.
        if (raster.ToBitmap(image->GetBitmap(), image->GetPalette())) AddFrame(image.release(), -1);
        raster.ReportRowProgress(i, pages, 0, 1, 0, 100);
    }
    return true;
}

bool gMultiFrame::LoadFile(const std::string& path, gProgressCallback progress) {
    std::unique_ptr<gRaster> raster = CreateRasterForFile(path);
    if (!raster) return false;
    raster->SetProgressCallback(progress);
    const bool ok = raster->Load(path);
    if (ok) AddFramesFromRaster(*raster);
    return ok;
}

// Goes through SelectFrame, so even saving may swap other frames out and end pointers to their
// images.
bool gMultiFrame::FrameToRaster(int id, gRaster& raster) {
    gImage* image = SelectFrame(id, nullptr);
    return image && image->ToRaster(raster);
}

bool gMultiFrame::SaveFrame(int id, const std::string& path, const std::string& formatName,
                            gProgressCallback progress) {
    std::unique_ptr<gRaster> raster = CreateRasterByName(formatName);
    if (!raster) return false;
    raster->SetProgressCallback(progress);
    return FrameToRaster(id, *raster) && raster->Save(path);
}

int gMultiFrame::IndexOf(int id) const {
    for (size_t i = 0; i < frames_.size(); ++i)
        if (frames_[i]->GetId() == id) return int(i);
    return -1;
}

namespace {
int g_frameIdCounter = 0;
}

// The counter is shared by all pictures, so automatic ids differ between them until it wraps from
// INT_MAX to 1. Ids given out by hand are stepped over: with the counter at 4 and id 5 in use, the
// result is 6. Coming back round to the counter means no id is free, and gives -1.
int gMultiFrame::NewFrameId() {
    int id = g_frameIdCounter == INT_MAX ? 1 : g_frameIdCounter + 1;
    while (IndexOf(id) >= 0 && id != -1 && id != g_frameIdCounter) id = id == INT_MAX ? 1 : id + 1;
    if (id == g_frameIdCounter) return -1;
    g_frameIdCounter = id;
    return id;
}

bool gMultiFrame::MoveFrame(int from, int to) {
    const int count = GetFrameCount();
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    auto frame = std::move(frames_[from]);
    frames_.erase(frames_.begin() + from);
    // The target index counts after the removal, so it is the frame's final place: moving 0 to 2
    // in A B C D gives B C A D.
    frames_.insert(frames_.begin() + to, std::move(frame));
    return true;
}

void gMultiFrame::MarkFrameChanged(int id) {
    const int index = IndexOf(id);
    if (index >= 0) frames_[index]->MarkChanged();
}

int gMultiFrame::GetLoadedCount() const {
    int n = 0;
    for (const auto& frame : frames_) n += frame->IsLoaded() ? 1 : 0;
    return n;
}

bool gMultiFrame::IsLoadedFrame(int id) const {
    const int index = IndexOf(id);
    return index >= 0 && frames_[index]->IsLoaded();
}

std::string gMultiFrame::GetSwapFileName(int id) const {
    const int index = IndexOf(id);
    return index < 0 ? std::string() : frames_[index]->GetSwapFileName();
}

// ---- gPicture ----

gPicture::gPicture(QSize size) : size_(size.isValid() && !size.isEmpty() ? size : ScreenSize()) {
    AddBlankFrame();
}

gPicture::~gPicture() { gMultiFrame::RemoveAll(); }

// Calls the base method directly, as the image already has the picture's size and needs no
// fitting. The new frame becomes the displayed one.
void gPicture::AddBlankFrame() {
    auto* image = new gImage();
    image->Create(size_);
    const int id = gMultiFrame::AddFrame(image, -1);
    displayedId_ = id;
}

int gPicture::AddFrameFromFile(const std::string& fileName, int id) {
    id = gMultiFrame::AddFrameFromFile(fileName, id);
    SetFrameSize(id, size_);
    return id;
}

int gPicture::AddFrame(gImage* image, int id) {
    if (image) {
        const QSize s = image->GetSize();
        // With fit_ set, an image that exceeds the picture in either direction is stretched: 1000
        // x 500 goes to 800 x 600 in a picture of that size. Smaller images, or any without fit_,
        // are resized instead.
        if (!fit_ || (s.width() <= size_.width() && s.height() <= size_.height()))
            image->Resize(size_);
        else
            image->Stretch(size_);
    }
    return gMultiFrame::AddFrame(image, id);
}

int gPicture::DeleteFrame(int id) {
    const int index = IndexOf(id);
    if (index < 0) return index;
    // The last frame is erased instead of removed, so a picture keeps at least one frame and
    // displayedId_ stays valid.
    if (GetFrameCount() == 1) {
        if (gImage* image = SelectFrame(id, nullptr)) image->Erase();
        MarkFrameChanged(id);
        return id;
    }
    const bool displayed = id == displayedId_;
    gMultiFrame::DeleteFrame(id);
    if (!displayed) return index;
    // The frame that moved into the gap is displayed next or, after deleting the last of the row,
    // the one before it: deleting index 2 of 3 frames gives min(2, 1) = 1.
    const int next = std::min(index, GetFrameCount() - 1);
    displayedId_ = GetFrameId(next);
    return displayedId_;
}

void gPicture::Reset() {
    gMultiFrame::RemoveAll();
    AddBlankFrame();
}

void gPicture::SetSize(QSize size) {
    size_ = size;
    for (int i = 0; i < GetFrameCount(); ++i)
        if (FrameAt(i)->GetSize() != size) SetFrameSize(FrameAt(i)->GetId(), size);
}

bool gPicture::LoadImageIntoFrame(int id, const std::string& path, QPoint point, gProgressCallback progress) {
    gImage image;
    if (!image.LoadFile(path, progress)) return false;
    DrawImageAt(id, point, image, 0);
    return true;
}

void gPicture::DrawFrame(int id, QPainter& dc, gProgressCallback progress) {
    if (gImage* image = SelectFrame(id, progress)) image->Draw(dc);
}

// The anchor says which part of the image lies on point: its top left corner for 0, its middle for
// 1, its bottom right corner for 2. An image of 100 x 60 at (200, 200) starts at (150, 170) with
// anchor 1 and at (100, 140) with anchor 2.
gImage* gPicture::DrawImageAt(int id, QPoint point, const gImage& image, int anchor) {
    gImage* frame = SelectFrame(id, nullptr);
    if (!frame) return nullptr;
    const QSize s = image.GetSize();
    if (anchor == 1)
        point -= QPoint(s.width() / 2, s.height() / 2);
    else if (anchor == 2)
        point -= QPoint(s.width(), s.height());
    frame->CopyImageAt(image, point, QRect(QPoint(0, 0), s));
    frame->SetModified(true);
    // Needed besides SetModified: that flag is about saving to a file, and this one makes the next
    // swap out write the new pixels.
    MarkFrameChanged(id);
    return frame;
}

gImage* gPicture::DrawPrimitive(int id, const gPrim& prim) {
    gImage* frame = SelectFrame(id, nullptr);
    if (!frame || frame->IsEmpty()) return frame;
    {
        // The inner block ends the painter before the frame is handed back, since a painter must
        // not outlive its use of a bitmap that may next be swapped out.
        QPainter dc(&frame->GetBitmap());
        prim.Draw(dc, false);
    }
    frame->SetModified(true);
    MarkFrameChanged(id);
    return frame;
}

bool gPicture::EraseRect(int id, const QRect& rect) {
    gImage* frame = SelectFrame(id, nullptr);
    if (!frame) return false;
    MarkFrameChanged(id);
    return frame->EraseRect(rect);
}

// Adds the scroll position, so with a scroll of (0, 300) the client point (10, 20) is (10, 320) in
// the picture. Without a window the coordinates stay as they are.
void gPicture::ClientToPicture(int& x, int& y, const gCanvasView* window) const {
    if (!window) return;
    const QPoint scroll = window->GetScrollPosition();
    x += scroll.x();
    y += scroll.y();
}

void gPicture::ClientToPicturePoints(int count, QPoint* points, const gCanvasView* window) const {
    for (int i = 0; i < count; ++i) points[i] = ClientToPicturePoint(points[i], window);
}

QRect gPicture::ClientToPictureRect(const QRect& rect, const gCanvasView* window) const {
    // The mapping is a plain shift without scaling, so the image of the origin is the offset for
    // the whole rectangle.
    return rect.translated(ClientToPicturePoint(QPoint(0, 0), window));
}

QPoint gPicture::ClientToPicturePoint(const QPoint& point, const gCanvasView* window) const {
    int x = point.x(), y = point.y();
    ClientToPicture(x, y, window);
    return QPoint(x, y);
}

void gPicture::PictureToClient(int& x, int& y, const gCanvasView* window) const {
    if (!window) return;
    const QPoint scroll = window->GetScrollPosition();
    x -= scroll.x();
    y -= scroll.y();
}

void gPicture::PictureToClientPoints(int count, QPoint* points, const gCanvasView* window) const {
    for (int i = 0; i < count; ++i) points[i] = PictureToClientPoint(points[i], window);
}

QRect gPicture::PictureToClientRect(const QRect& rect, const gCanvasView* window) const {
    return rect.translated(PictureToClientPoint(QPoint(0, 0), window));
}

QPoint gPicture::PictureToClientPoint(const QPoint& point, const gCanvasView* window) const {
    int x = point.x(), y = point.y();
    PictureToClient(x, y, window);
    return QPoint(x, y);
}

bool gPicture::IsInFrame(int id, const QPoint& clientPoint, const gCanvasView* window) const {
    const QPoint p = ClientToPicturePoint(clientPoint, window);
    const QSize size = GetFrameSize(id);
    return p.x() < size.width() && p.y() < size.height();
}

/*
 * Turns a presentation into slide pictures by way of a PDF. OpenPdfDeck makes a private directory,
 * the input is converted to a PDF in it, and Qt's PDF reader loads the result; Export then renders
 * one page at a time into a new file. The deck owns the directory and removes it when destroyed.
 * Failures are thrown as SlideError, and a build without QtPdf throws as soon as a deck is opened.
 */
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include "platform/presentation/slideconvert.h"

#ifdef KT_HAVE_QTPDF
#include <QPdfDocument>
#endif

namespace plat {

#ifdef KT_HAVE_QTPDF

namespace {

const char* QtFormat(std::string_view format) {
    if (format == "png") return "PNG";
    if (format == "jpg") return "JPEG";
    if (format == "bmp") return "BMP";
    return nullptr;
}

constexpr int kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(64) << 20;

// Writes the picture to a file that did not exist before.
void WriteNew(const QImage& picture, const std::string& name, const char* format) {
    // The file is read back at once and removed: the fastest compression
    // (level 1) beats both stronger ones and writing it uncompressed.
    const int quality = std::string_view(format) == "PNG" ? 80 : -1;
    // O_EXCL makes the call fail when the name is already taken, so an existing file is never
    // overwritten.
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw SlideError(kSlideUnreadable);
    QFile file;
    bool ok = file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) && picture.save(&file, format, quality);
    // flush() comes first in the expression so that it runs even after a failed save. It brings
    // out write errors still held in the buffer, such as a full disk.
    ok = file.flush() && ok;
    file.close();
    if (!ok || file.error() != QFileDevice::NoError) {
        ::unlink(name.c_str());
        throw SlideError(kSlideUnreadable);
    }
}

class PdfDeck : public SlideDeck {
public:
    PdfDeck(std::string workDir) : workDir_(std::move(workDir)) {}
    ~PdfDeck() override {
        // The document is closed first so that the reader lets go of the PDF before its directory
        // is removed.
        document_.close();
        RemovePrivateDir(workDir_);
    }

    void Open(const std::string& program, const std::string& input) {
        const std::string pdf = ConvertToPdf(program, input, workDir_);
        // What is no PDF at all never reaches the reader (it leaks on some
        // failed loads).
        QFile file(QString::fromStdString(pdf));
        if (!file.open(QIODevice::ReadOnly) || file.read(5) != "%PDF-") throw SlideError(kSlideUnreadable);
        file.close();
        if (document_.load(QString::fromStdString(pdf)) != QPdfDocument::Error::None) throw SlideError(kSlideUnreadable);
    }

    int Count() const override { return document_.pageCount(); }

    void Export(int slide1, const std::string& target, std::string_view format, int width, int height) override {
        const char* qtFormat = QtFormat(format);
        if (!qtFormat) throw SlideError(kSlideUnreadable);
        if (slide1 < 1 || slide1 > Count()) throw SlideError(kSlideUnreadable);
        QSize size(width, height);
        // If either side is missing, both are replaced by the page's own size, turned from points
        // to 96 pixels per inch: 720 x 540 points become 960 x 720 pixels.
        if (width <= 0 || height <= 0) {
            const QSizeF points = document_.pagePointSize(slide1 - 1);
            size = QSize(qRound(points.width() * 96.0 / 72.0), qRound(points.height() * 96.0 / 72.0));
        }
        // The limits are tested before rendering, so an oversized request allocates no picture.
        if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide ||
            int64_t(size.width()) * size.height() > kMaxPixels)
            throw SlideError(kSlideUnreadable);
        const QImage page = document_.render(slide1 - 1, size);
        if (page.isNull()) throw SlideError(kSlideUnreadable);
        // Pages come with a transparent ground; slides have a white one.
        QImage picture(size, QImage::Format_RGB32);
        if (picture.isNull()) throw SlideError(kSlideUnreadable);
        picture.fill(Qt::white);
        {
            // The painter must be finished before the picture is saved, hence the inner scope.
            QPainter painter(&picture);
            painter.drawImage(0, 0, page);
        }
        WriteNew(picture, target + "." + std::string(format), qtFormat);
    }

private:
    std::string workDir_;
    QPdfDocument document_;
};

}  // namespace

std::unique_ptr<SlideDeck> OpenPdfDeck(const std::string& program, const std::string& input) {
    std::string workDir = MakePrivateDir("ktslides");
    if (workDir.empty()) throw SlideError(kSlideNotConverted);
    auto deck = std::make_unique<PdfDeck>(std::move(workDir));
    // The deck already owns the directory here, so if Open throws, its destructor still removes
    // it.
    deck->Open(program, input);
    return deck;
}

#else

std::unique_ptr<SlideDeck> OpenPdfDeck(const std::string&, const std::string&) {
    throw SlideError(kSlideNoRenderer);
}

#endif

}  // namespace plat

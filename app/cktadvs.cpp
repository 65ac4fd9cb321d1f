/*
 * Runs an advertisement strip from two timers: one steps a small logo animation, the other walks a
 * list of picture files and decodes each when its turn comes. The list index already points at the
 * next file while a picture is on show, so the path of the painted one is kept apart and serves to
 * find its link among the client's records. Painting and mouse handling take their rectangles from
 * the same two area methods, so what is drawn and what can be clicked agree. A file whose decoding
 * fails leaves the list, and the previous picture stays up.
 */
#include "app/cktadvs.h"

#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/base/ktcdocument.h"
#include "app/ktapp.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "gr/image/gdib.h"
#include "gr/image/gfilter.h"
#include "gr/image/ggif.h"
#include "gr/image/gjpeg.h"
#include "gr/image/graster.h"
#include "gr/image/gtarga.h"
#include "protocol/client/pclient.h"
#include "widgets/wgbitmap.h"

// The ids have a gap at 144, so a frame number must go through this table: frame 10 is 145, not
// 134 + 10.
const int CKTAdvs::kLogoFrames[kLogoFrameCount] = {134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 145, 146};

namespace {

// A turning wheel, one spoke lit per frame.
QImage LogoFrame(int frame) {
    QImage image(CKTAdvs::kLogoSize, CKTAdvs::kLogoSize, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 96));
    QPainter p(&image);
    const QPointF centre(40, 40);
    for (int spoke = 0; spoke < CKTAdvs::kLogoFrameCount; ++spoke) {
        // Spoke 3 of 12 gives a quarter turn, so its line runs from (40, 52) to (40, 72):
        // downwards, since y grows down the image.
        const double a = spoke * 2 * M_PI / int(CKTAdvs::kLogoFrameCount);
        p.setPen(QPen(spoke == frame ? QColor(255, 220, 0) : QColor(90, 90, 170), 5));
        p.drawLine(centre + QPointF(12 * std::cos(a), 12 * std::sin(a)),
                   centre + QPointF(32 * std::cos(a), 32 * std::sin(a)));
    }
    return image;
}

// Each frame is drawn when it is first shown: the first shows only at the
// logo timer's first tick, so none is needed to start.
QImage LogoBitmap(int frame) {
    const int id = CKTAdvs::kLogoFrames[frame];
    QImage image = wgLoadResourceBitmap(id);
    if (image.isNull()) {
        // The drawn wheel stands in when no bitmap loads under the id, and is then registered
        // under that same id.
        image = LogoFrame(frame);
        wgRegisterBitmap(id, image);
    }
    return image;
}

// Decoding errors of a picture someone else chose never open a message box.
void LogAdvertMessage(const std::string& text) { WriteDebugLog("Advertisment file error : %s", text.c_str()); }

// Swaps the image message callback for the length of a scope. The destructor puts the previous one
// back on every way out; a copy would restore it twice, hence the deleted copying.
class ImageMessageGuard {
public:
    explicit ImageMessageGuard(gImageMessageCallback callback) : previous_(SetImageMessageCallback(callback)) {}
    ~ImageMessageGuard() { SetImageMessageCallback(previous_); }
    ImageMessageGuard(const ImageMessageGuard&) = delete;
    ImageMessageGuard& operator=(const ImageMessageGuard&) = delete;

private:
    gImageMessageCallback previous_;
};

// The server chooses these links: only web pages are opened from them.
bool IsWebLink(const std::string& link) {
    const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

CKTAdvs::CKTAdvs(KTCDocument* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    setObjectName("CKTAdvs");
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
    setMinimumHeight(kLogoSize);
    connect(&logoTimer_, &QTimer::timeout, this, [this] { OnTimer(kLogoTimer); });
    connect(&rotationTimer_, &QTimer::timeout, this, [this] { OnTimer(kRotationTimer); });
    StartTimers();
    if (doc_) doc_->AddView(this);
}

CKTAdvs::~CKTAdvs() {
    // The document is told first, so it no longer holds this pane while the pane is being torn
    // down.
    if (doc_) doc_->RemoveView(this);
    StopTimers();
}

void CKTAdvs::AddAdvert(const std::string& path) {
    if (!gDIB::IsDIBFile(path) && !gJPEG::IsJPEGFile(path) && !gGIF::IsGIFFile(path) && !gTARGA::IsTARGAFile(path))
        return;
    adverts_.push_back(path);
    // Only the first entry is shown from here; later ones wait for the rotation timer. With one
    // entry the index goes to 1 and wraps to 0, and it also ends at 0 when the file failed to load
    // and was erased.
    if (adverts_.size() == 1) {
        ShowNextAdvert();
        if (++current_ >= static_cast<int>(adverts_.size())) current_ = 0;
    }
}

void CKTAdvs::RemoveAdvert(const std::string& path) {
    // Takes out the first match only. A picture already on show stays until another replaces it.
    auto it = std::find(adverts_.begin(), adverts_.end(), path);
    if (it != adverts_.end()) adverts_.erase(it);
}

std::string CKTAdvs::GetCurrentFile() const {
    return current_ >= 0 && current_ < static_cast<int>(adverts_.size()) ? adverts_[current_] : std::string();
}

const pClient* CKTAdvs::Client() const {
    if (client_) return client_;
    if (doc_) return doc_->GetClient();
    CKTApp* app = CKTApp::GetApp();
    return app ? app->GetParts().GetClient() : nullptr;
}

std::string CKTAdvs::GetCurrentLink() const {
    // The rotation moves the index on as soon as a picture is shown, so the
    // file at the index is the next one; the link is that of the one on show.
    const std::string& file = shown_;
    const pClient* client = Client();
    if (file.empty() || !client) return std::string();
    const pFileList& records = client->GetAdverts();
    for (int i = 0; i < records.GetCount(); ++i) {
        // Entries of another type are skipped. The record's name must equal the path exactly as
        // AddAdvert received it.
        const auto* adv = dynamic_cast<const pAdv*>(records.GetAt(i));
        if (adv && adv->GetName() == file) return adv->GetUrl();
    }
    return std::string();
}

// Loads the file at the index but does not move on to the next: both callers advance and wrap the
// index afterwards.
void CKTAdvs::ShowNextAdvert() {
    const std::string file = GetCurrentFile();
    if (file.empty()) return;
    std::unique_ptr<gRaster> codec = CreatePictureRasterForFile(file);
    if (!codec) return;
    // Taken before picture_ changes, because the area follows the picture's size. Repainting the
    // union wipes the rim a larger old picture would leave around a smaller new one.
    const QRect before = GetPictureArea();
    bool loaded;
    {
        ImageMessageGuard guard(LogAdvertMessage);
        loaded = codec->Load(file);
    }
    QImage bitmap;
    gPalette palette;
    if (loaded) loaded = codec->ToBitmap(bitmap, palette) && !bitmap.isNull();
    codec.reset();
    if (loaded) {
        picture_ = bitmap;
        shown_ = file;
        repaint(before.united(GetPictureArea()));
        return;
    }
    adverts_.erase(adverts_.begin() + current_);
    // An index left past the end would never show a picture again.
    if (current_ >= static_cast<int>(adverts_.size())) current_ = 0;
}

int CKTAdvs::RotationPeriod() const {
    // A period set on the pane wins over the application's setting; zero or less from either falls
    // through to the next choice.
    if (period_ > 0) return period_;
    CKTApp* app = CKTApp::GetApp();
    const int ms = app ? app->GetAdvPeriod() : 0;
    return ms > 0 ? ms : CKTApp::kDefaultAdvPeriod;
}

// A running timer is left alone, so repeated calls do not stretch its current interval. A period
// set while the rotation runs counts only after StopTimers and another start.
void CKTAdvs::StartTimers() {
    if (!logoTimer_.isActive()) logoTimer_.start(kLogoPeriod);
    if (!rotationTimer_.isActive()) rotationTimer_.start(RotationPeriod());
}

void CKTAdvs::StopTimers() {
    logoTimer_.stop();
    rotationTimer_.stop();
}

bool CKTAdvs::IsTimerRunning(int id) const {
    if (id == kLogoTimer) return logoTimer_.isActive();
    if (id == kRotationTimer) return rotationTimer_.isActive();
    return false;
}

int CKTAdvs::GetTimerPeriod(int id) const {
    if (id == kLogoTimer) return logoTimer_.interval();
    if (id == kRotationTimer) return rotationTimer_.interval();
    return 0;
}

void CKTAdvs::OnTimer(int id) {
    if (id == kLogoTimer) {
        logo_ = LogoBitmap(logoFrame_);
        if (++logoFrame_ >= kLogoFrameCount) logoFrame_ = 0;
        repaint(GetLogoArea());
    } else if (id == kRotationTimer) {
        // The list may still become empty inside ShowNextAdvert; the increment below then wraps
        // the index to 0.
        if (adverts_.empty()) return;
        ShowNextAdvert();
        if (++current_ >= static_cast<int>(adverts_.size())) current_ = 0;
    }
}

QRect CKTAdvs::GetLogoArea() const {
    if (logo_.isNull()) return QRect();
    const QRect client = rect();
    // QRect::right() is the last column inside, hence the + 1: a strip 600 wide puts the logo at
    // 599 + 1 - 80 = 520.
    return QRect(client.right() + 1 - kLogoSize, client.top() + (client.height() - kLogoSize) / 2, kLogoSize,
                 kLogoSize);
}

QRect CKTAdvs::GetPictureArea() const {
    if (picture_.isNull()) return QRect();
    const QRect client = rect();
    // Centred in what the logo leaves free: 600 wide with a 468 wide picture gives (600 - 80 -
    // 468) / 2 = 26. A picture wider than that space gets a negative left edge and reaches under
    // the logo, which is painted after it.
    return QRect(client.left() + (client.width() - kLogoSize - picture_.width()) / 2,
                 client.top() + (client.height() - picture_.height()) / 2, picture_.width(), picture_.height());
}

void CKTAdvs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) p.drawImage(GetPictureArea().topLeft(), picture_);
    if (!logo_.isNull()) p.drawImage(GetLogoArea().topLeft(), logo_);
}

void CKTAdvs::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool link = (GetPictureArea().contains(at) && !GetCurrentLink().empty()) || GetLogoArea().contains(at);
    if (!link) {
        unsetCursor();
    } else if (CKTApp* app = CKTApp::GetApp()) {
        setCursor(app->GetLinkCursor());
    } else {
        setCursor(Qt::PointingHandCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void CKTAdvs::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        std::string link;
        if (GetPictureArea().contains(at)) {
            link = GetCurrentLink();
            // Only the picture's link comes from the client's records and has to pass the web
            // check; the logo's is the program's own text.
            if (!IsWebLink(link)) link.clear();
        } else if (GetLogoArea().contains(at)) {
            link = LoadAppString(kHomePageText);
        }
        if (!link.empty()) OpenLink(link);
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CKTAdvs::OpenLink(const std::string& link) const {
    if (opener_) {
        opener_(link);
    } else if (CKTApp* app = CKTApp::GetApp()) {
        app->GetParts().OpenUrl(link);
    }
}

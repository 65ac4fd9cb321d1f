/*
 * Holds one session with a video source: connect, preview, then grab a frame or cancel, and
 * disconnect. The preview window exists only during the session, so its pointer also tells the
 * handlers and the frame callback whether there is anything to act on. A new frame merely
 * schedules a repaint, and the window fetches the current frame itself when it paints. The layout
 * follows the video size and is worked out again after a driver dialog reports success.
 */
#include "app/cktcapturedlg.h"

#include <unistd.h>

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>

#include "foundation/apphooks.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "gr/image/gdib.h"

namespace {

// The preview: paints the source's current frame.
class CaptureWindow : public QWidget {
public:
    CaptureWindow(QWidget* parent, const plat::VideoSource& source) : QWidget(parent), source_(source) {
        setWindowTitle(QStringLiteral("Capture video"));
        // Qt then leaves out the background fill, which would flicker between frames. It requires
        // that both branches of paintEvent cover the whole window.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QImage frame = source_.GetFrame();
        if (frame.isNull())
            painter.fillRect(rect(), Qt::black);
        else
            painter.drawImage(rect(), frame);
    }

private:
    const plat::VideoSource& source_;
};

QString Text(int id) { return QString::fromLatin1(LoadAppString(id)); }

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

CKTCaptureDlg::CKTCaptureDlg(QWidget* parent, std::unique_ptr<plat::VideoSource> source)
    : QDialog(parent), source_(source ? std::move(source) : plat::CreateVideoSource()) {
    setWindowTitle(QStringLiteral("Capture video"));
    stop_ = new QPushButton(QStringLiteral("&Stop"), this);
    capture_ = new QPushButton(QStringLiteral("&Capture"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    display_ = new QPushButton(QStringLiteral("Video &display..."), this);
    format_ = new QPushButton(QStringLiteral("Video &format..."), this);
    sourceButton_ = new QPushButton(QStringLiteral("Video sou&rce..."), this);
    // An auto-default button takes over Enter when it has the focus; with this off, Enter stays
    // with Capture.
    for (QPushButton* b : {stop_, capture_, cancel_, display_, format_, sourceButton_}) b->setAutoDefault(false);
    capture_->setDefault(true);

    // The template's 194 x 97 dialog units and 50 x 14 unit buttons.
    const QFontMetrics fm(font());
    // The width of 52 letters is 52 average characters of 4 units each, hence 208; a line is 8
    // units high. With 364 and 16 pixels the dialog is 194 * 364 / 208 = 339 by 194, and a button
    // 87 by 28. Multiplying first keeps the precision.
    const int ux = fm.horizontalAdvance(QLatin1String(kLetters)), uy = fm.height();
    resize(194 * ux / 208, 97 * uy / 8);
    for (QPushButton* b : {stop_, capture_, cancel_, display_, format_, sourceButton_})
        b->setFixedSize(50 * ux / 208, 14 * uy / 8);

    connect(stop_, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(capture_, &QPushButton::clicked, this, [this] { OnCapture(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(display_, &QPushButton::clicked, this, [this] { OnVideoDisplay(); });
    connect(format_, &QPushButton::clicked, this, [this] { OnVideoFormat(); });
    connect(sourceButton_, &QPushButton::clicked, this, [this] { OnVideoSource(); });
    source_->SetFrameCallback([this] {
        if (captureWindow_) captureWindow_->update();
    });
}

CKTCaptureDlg::~CKTCaptureDlg() {
    // The callback captures this dialog, so it goes first. The preview window refers to the source
    // and must go here as well: left to the base class as a child, it would outlive source_.
    source_->SetFrameCallback(nullptr);
    DestroyCaptureWindow();
}

QPushButton* CKTCaptureDlg::GetButton(int id) const {
    switch (id) {
        case IDOK: return capture_;
        case IDCANCEL: return cancel_;
        case IDC_STOP: return stop_;
        case IDC_VIDEO_DISPLAY: return display_;
        case IDC_VIDEO_FORMAT: return format_;
        case IDC_VIDEO_SOURCE: return sourceButton_;
        default: return nullptr;
    }
}

int CKTCaptureDlg::exec() {
    if (!OnInitDialog()) return result();
    return QDialog::exec();
}

bool CKTCaptureDlg::OnInitDialog() {
    captureWindow_ = new CaptureWindow(this, *source_);
    captureWindow_->setGeometry(0, 0, 0, 0);
    if (!source_->Connect(0)) {
        // Clearing the window pointer also makes every later handler call a plain no-op on the
        // source.
        ShowAppMessageId(10036, MB_ICONERROR);
        DestroyCaptureWindow();
        setResult(IDCANCEL);
        return false;
    }
    const plat::VideoCapabilities caps = source_->GetCapabilities();
    hasDisplayDialog_ = caps.hasDisplayDialog;
    hasFormatDialog_ = caps.hasFormatDialog;
    hasSourceDialog_ = caps.hasSourceDialog;
    display_->setEnabled(hasDisplayDialog_);
    format_->setEnabled(hasFormatDialog_);
    sourceButton_->setEnabled(hasSourceDialog_);
    MakeLayout();
    // OnStop is a toggle: from the initial 0 this call switches the preview on.
    OnStop();
    return true;
}

void CKTCaptureDlg::OnStop() {
    if (!captureWindow_) return;
    preview_ = !preview_;
    // Two neighbouring text ids: 10089 while the preview is frozen, 10090 while it runs.
    stop_->setText(Text(10089 + preview_));
    source_->SetPreviewRate(1);
    source_->SetPreview(preview_ != 0);
}

void CKTCaptureDlg::OnVideoDisplay() {
    // As in the two handlers below, a dialog that returns true may have changed the video size, so
    // the layout is redone before the repaint.
    if (captureWindow_ && source_->DisplayDialog(this)) {
        MakeLayout();
        captureWindow_->update();
    }
}

void CKTCaptureDlg::OnVideoFormat() {
    if (captureWindow_ && source_->FormatDialog(this)) {
        MakeLayout();
        captureWindow_->update();
    }
}

void CKTCaptureDlg::OnVideoSource() {
    if (captureWindow_ && source_->SourceDialog(this)) {
        MakeLayout();
        captureWindow_->update();
    }
}

void CKTCaptureDlg::OnCapture() {
    if (captureWindow_) {
        // The frame goes through a bitmap file as it did through the
        // driver; a fresh name of our own, never a fixed one another user
        // could have placed a link under.
        const std::string name = MakeTempFileNameString(GetTempDirString(), "capture", ".bmp");
        // With no temporary name the grab is skipped, yet the dialog still ends with IDOK; the
        // caller has to look at the picture itself.
        if (!name.empty()) {
            const QImage frame = source_->GetFrame();
            gDIB dib;
            if (!frame.isNull() && dib.FromBitmap(frame, nullptr) && dib.Save(name)) picture_.LoadFile(name, nullptr);
            ::unlink(name.c_str());
        }
        // Only after the frame has been fetched, since the grab needs the connected source.
        source_->Disconnect();
        DestroyCaptureWindow();
    }
    done(IDOK);
}

void CKTCaptureDlg::OnCancel() {
    // Escape and the window's close button come here too, through reject(), so they also release
    // the camera.
    if (captureWindow_) {
        source_->Disconnect();
        DestroyCaptureWindow();
    }
    done(IDCANCEL);
}

void CKTCaptureDlg::DestroyCaptureWindow() {
    delete captureWindow_;
    captureWindow_ = nullptr;
}

// With 364 and 16 pixel metrics the margins are 17 and 10 and the buttons 87 by 28. A 320 by 240
// video then gives a client area of 320 + 87 + 51 = 458 by 240 + 28 + 30 = 298, with the settings
// buttons at x 354 and the lower row at y 260.
void CKTCaptureDlg::MakeLayout() {
    const QSize v = source_->GetVideoSize();
    const QSize b = stop_->size();
    const QFontMetrics fm(font());
    const int mx = 10 * fm.horizontalAdvance(QLatin1String(kLetters)) / 208;
    const int my = 5 * fm.height() / 8;

    const int rowWidth = 3 * b.width() + 2 * mx;
    const int columnHeight = 3 * b.height() + 2 * my;
    const int w = std::max(v.width(), mx + 2 * b.width());
    const int h = std::max(v.height(), columnHeight);

    // The frame and caption belong to the window manager here: the client
    // area is what gets the size.
    resize(w + b.width() + 3 * mx, h + b.height() + 3 * my);

    int x = mx, y = my;
    // A video narrower than the area kept for it is centred there; one that fills it but is
    // narrower than the button row is centred over the row: 240 wide against 295 starts at 17 + 27
    // = 44.
    if (v.width() < w)
        x = mx + (w - v.width()) / 2;
    else if (v.width() < rowWidth)
        x = mx + (rowWidth - v.width()) / 2;
    if (v.height() < h) y += (h - v.height()) / 2;
    captureWindow_->setGeometry(x, y, v.width(), v.height());
    captureWindow_->show();

    const int column = w + 2 * mx;
    display_->move(column, my);
    format_->move(column, my + (b.height() + my));
    sourceButton_->move(column, my + 2 * (b.height() + my));

    const int row = h + 2 * my;
    // The reverse case: under a 320 wide video the 295 wide row starts at 17 + 12 = 29.
    const int left = rowWidth < v.width() ? mx + (v.width() - rowWidth) / 2 : mx;
    stop_->move(left, row);
    capture_->move(left + b.width() + mx, row);
    cancel_->move(left + 2 * (b.width() + mx), row);

    // Must follow resize, because rect() has to be the new size for the centres to meet.
    if (QWidget* owner = parentWidget()) move(owner->window()->geometry().center() - rect().center());
}

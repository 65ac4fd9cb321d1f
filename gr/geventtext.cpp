// The text and colour-pick tools.
#include <QFontMetrics>

#include "gr/inc/gcanvasview.h"
#include "gr/inc/gcolor.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gevent.h"
#include "gr/inc/gprim.h"


namespace {
int CharHeight() { return QFontMetrics(gConfig::Instance().GetFont()).height(); }

bool IsEmptyText(const gPrim* text) {
    auto* t = dynamic_cast<const gPrText*>(text);
    return !t || t->GetText().empty();
}
}  // namespace

gEventText::~gEventText() = default;

const gPrim* gEventText::GetPrim() const { return text_.get(); }

// The caret stands at the right end of the text, level with its top. With create it is made anew
// at the current font height, as needed after a click or a font change.
void gEventText::PlaceCaret(bool create) {
    gCanvasView* view = GetView();
    if (!view || !text_) return;
    if (create) view->CreateCaret(1, CharHeight());
    const QRect box = text_->GetBoundingRect(false);
    view->SetCaretPos(PictureToClient(QPoint(box.x() + box.width(), box.y())));
    view->ShowCaret();
}

void gEventText::OnLButtonUp(const QPoint& point, int flags) {
    if (!IsInFrame(point)) return;
    const QPoint q = ClientToPicture(point);
    if (text_) {
        // A click outside the text commits it and starts afresh with the same primitive at the new
        // point; one inside just puts the caret back.
        if (!text_->GetBoundingRect(false).contains(q)) {
            CommitPrim(text_.get());
            text_->Clear();
            text_->AddPoint(q);
        }
    } else {
        text_ = CreatePrim(11);
        text_->AddPoint(q);
    }
    PlaceCaret(true);
}

void gEventText::OnChar(char c) {
    if (!text_ || text_->GetCount() == 0) return;
    text_->AddChar(c);
    const QRect box = text_->GetBoundingRect(true);
    // The width is known only with the character in place, so it is added first and taken back if
    // it crosses the frame's right edge: 795 + 10 in a frame 800 wide is refused.
    if (box.x() + box.width() > GetFrameSize().width()) {
        text_->RemoveLast();
        return;
    }
    if (gCanvasView* view = GetView()) view->HideCaret();
    DrawPrim(text_.get(), false);
    PlaceCaret(false);
}

void gEventText::OnBackspace(const QPoint& point, int flags) {
    if (IsEmptyText(text_.get())) return;
    // Measured before the character goes, since the shorter text would not cover the pixels to
    // repaint.
    const QRect rect = text_->GetBoundingRect(true);
    text_->RemoveLast();
    if (gCanvasView* view = GetView()) view->HideCaret();
    InvalidatePictureRect(rect);
    RepaintNow();
    PlaceCaret(false);
}

void gEventText::OnEnter() {
    if (!text_ || text_->GetCount() == 0) return;
    // The next line starts one character height below the first point and is handled as a click
    // there. Below the frame, Enter does nothing.
    const QPoint next = PictureToClient(text_->GetPoint(0)) + QPoint(0, CharHeight());
    if (IsInFrame(next)) OnLButtonUp(next, 0);
}

void gEventText::OnCancel(const QPoint& point, int flags) {
    if (!text_) return;
    if (gCanvasView* view = GetView()) view->HideCaret();
    const QRect rect = text_->GetBoundingRect(true);
    // Dropped without CommitPrim, so the text never reaches the picture.
    text_.reset();
    InvalidatePictureRect(rect);
    RepaintNow();
}

void gEventText::OnConfigChange() {
    if (IsEmptyText(text_.get())) return;
    if (gCanvasView* view = GetView()) view->HideCaret();
    RepaintAll();
    PlaceCaret(true);
}

void gEventText::Deactivate() {
    if (gCanvasView* view = GetView()) view->HideCaret();
    if (IsEmptyText(text_.get())) return;
    CommitPrim(text_.get());
    text_.reset();
}

void gEventText::DrawFeedback(QPainter& dc) {
    if (!text_) return;
    ClipToFrame(dc);
    text_->Draw(dc, false);
}

void gEventPick::OnLButtonUp(const QPoint& point, int flags) {
    gCanvasView* view = GetView();
    // QImage::pixel needs a position inside the image, hence the separate test against the
    // surface.
    if (!view || !IsInFrame(point) || !view->GetSurface().rect().contains(point)) return;
    const QRgb c = view->GetSurface().pixel(point);
    gConfig::Instance().SelectNearestPaletteColor(gColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
}

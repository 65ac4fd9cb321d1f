// The flood fill: the painter has none, so the area is found in the
// image's pixels and painted span by span through the painter, which keeps
// its clip and never writes behind its back.
#include <cstdint>
#include <vector>

#include <QImage>
#include <QPainter>

#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"

namespace {

// The image's rows as 32-bit words that compare equal exactly when the
// pixels do: the words themselves for the formats painted on, otherwise the
// pixels' RGB values.
class PixelRows {
public:
    explicit PixelRows(const QImage& image) : image_(image) {
        const QImage::Format f = image.format();
        direct_ = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
        if (!direct_) scratch_.resize(size_t(image.width()));
    }

    const uint32_t* Row(int y) {
        if (direct_) return reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x) scratch_[size_t(x)] = image_.pixel(x, y);
        return scratch_.data();
    }

private:
    const QImage& image_;
    bool direct_ = false;
    std::vector<uint32_t> scratch_;
};

struct Span {
    int y, left, right;  // right included
};

// The 4-connected spans of the seed's colour inside `area`.
std::vector<Span> FindArea(const QImage& image, const QRect& area, const QPoint& seed) {
    PixelRows rows(image);
    const uint32_t target = rows.Row(seed.y())[seed.x()];
    const int left = area.left(), right = area.right(), w = area.width();
    std::vector<uint8_t> done(size_t(w) * size_t(area.height()));
    auto isDone = [&](int x, int y) -> uint8_t& { return done[size_t(y - area.top()) * size_t(w) + size_t(x - left)]; };

    std::vector<Span> spans;
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (isDone(p.x(), p.y())) continue;
        const uint32_t* row = rows.Row(p.y());
        int l = p.x(), r = p.x();
        while (l > left && row[l - 1] == target) --l;
        while (r < right && row[r + 1] == target) ++r;
        for (int x = l; x <= r; ++x) isDone(x, p.y()) = 1;
        spans.push_back({p.y(), l, r});
        // One seed for each run of the colour above and below.
        for (int y : {p.y() - 1, p.y() + 1}) {
            if (y < area.top() || y > area.bottom()) continue;
            const uint32_t* next = rows.Row(y);
            bool inRun = false;
            for (int x = l; x <= r; ++x) {
                const bool open = next[x] == target && !isDone(x, y);
                if (open && !inRun) stack.push_back(QPoint(x, y));
                inRun = open;
            }
        }
    }
    return spans;
}

}  // namespace

void gPrFill::Draw(QPainter& dc, bool) const {
    // Both modes fill, in the real brush.
    if (count_ == 0) return;
    auto* image = dynamic_cast<QImage*>(dc.device());
    if (!image || image->isNull()) return;
    // Only a moved painter is followed; the fill works in whole pixels.
    const QTransform toDevice = dc.deviceTransform();
    if (toDevice.type() > QTransform::TxTranslate) return;
    const QPoint seed = toDevice.map(Points()[0]);
    QRect area = image->rect();
    if (dc.hasClipping()) area &= toDevice.mapRect(dc.clipBoundingRect()).toAlignedRect();
    if (!area.contains(seed)) return;

    const QBrush& brush = gConfig::Instance().GetBrush();
    // An area already of the brush colour would fill nothing new.
    if (brush.style() == Qt::SolidPattern && image->pixel(seed) == brush.color().rgb()) return;
    const std::vector<Span> spans = FindArea(*image, area, seed);

    dc.save();
    dc.resetTransform();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setOpacity(1.0);
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Span& s : spans) dc.fillRect(QRect(s.left, s.y, s.right - s.left + 1, 1), brush);
    dc.restore();
}

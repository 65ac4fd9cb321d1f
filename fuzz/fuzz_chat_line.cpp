// Arbitrary bytes as a received chat line: tokenised, built into a line,
// wrapped to a width taken from the input, measured, hit-tested and drawn.
// The tokens must give the text back exactly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QImage>
#include <QPainter>

#include "app/base/ktcchatitem.h"
#include "app/base/ktcstringparser.h"
#include "app/base/wiretext.h"
#include "fuzz/fuzzsupport.h"
#include "widgets/wgstylemap.h"

// The font configuration library keeps what it allocates for each new
// font name in caches of its own that the leak checker cannot see.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        fuzzing::StartGui("fuzz_chat_line");
        RegisterChatBitmaps();
        return true;
    }();
    (void)started;
    // Lines travel in packets of a few kilobytes.
    if (size < 2 || size > 4096) return 0;
    const int width = 20 + data[0] * 2;
    const int type = data[1] & 7;
    const QString text = FromWire(std::string(reinterpret_cast<const char*>(data + 2), size - 2));

    KTCStringParser parser(text);
    QString token, joined;
    int bitmap = 0;
    for (int kind; (kind = parser.NextToken(token, bitmap)) != -1;) {
        Check(!token.isEmpty() && kind >= 0 && kind <= 2);
        Check((kind == kTokenEmoticon) == (bitmap != -1));
        joined += token;
    }
    Check(joined == text);

    const wgTextStyle plain(4, 0), url(2, 0xA40000);
    KTCChatItem line;
    line.Build(QStringLiteral("someone"), text, type, &plain, &url);
    Check(text.isEmpty() ? line.GetItemCount() == 0 : line.GetMessageText() == text);
    const wgRect bounds(0, 0, width, 100);
    wgItemContext ctx(nullptr, nullptr, &bounds, TA_LEFT);
    const wgSize size2 = line.Wrap(ctx);
    Check(line.GetLineCount() >= 1 && !line.IsBreak(1));
    int sub = -1;
    line.HitTest(ctx, width / 2, size2.cy / 2, sub);
    Check(sub >= -1 && sub < line.GetItemCount());

    QImage image(width + 1, 64, QImage::Format_RGB32);
    QPainter painter(&image);
    const wgRect rect(0, 0, width, std::min(size2.cy, 64));
    wgPaintContext paint(ODS_SELECTED, nullptr, &painter, &rect, TA_LEFT, WGDF_FRAMESELECTION);
    line.Draw(paint);
    return 0;
}

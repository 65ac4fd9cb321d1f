/*
 * Passes progress and error texts from the codecs to plain callback functions. The progress
 * callback belongs to each codec object, while the message callback is one global shared by all of
 * them. Row progress is first scaled into a percentage band.
 */
#include "gr/image/graster.h"

#include "foundation/sysutil.h"

int gRaster::ReportProgress(int percent) { return progress_ ? progress_(percent) : 0; }

int gRaster::RowProgressPercent(int row, int rows, int pass, int passes, int low, int high) {
    if (high < low) {
        int t = low;
        low = high;
        high = t;
    }
    if (low < 0) low = 0;
    if (high > 100) high = 100;
    // Returning here also keeps the divisor below above zero.
    if (row < 0 || pass < 0 || row >= rows || pass >= passes || rows <= 0 || passes <= 0) return 100;
    // The product is formed before dividing; in 64 bits so that large
    // pictures cannot overflow it.
    int64_t num = int64_t(row + 1) * int64_t(pass + 1) * int64_t(high - low);
    // Row 49 of 100 in a single pass with band 10 to 75: 50 * 65 / 100 gives 32, so the result is
    // 42.
    return low + int(num / (int64_t(rows) * passes));
}

int gRaster::ReportRowProgress(int row, int rows, int pass, int passes, int low, int high) {
    return ReportProgress(RowProgressPercent(row, rows, pass, passes, low, high));
}

namespace {
gImageMessageCallback g_messageCallback = &DefaultImageMessage;
}

gImageMessageCallback SetImageMessageCallback(gImageMessageCallback callback) {
    gImageMessageCallback previous = g_messageCallback;
    g_messageCallback = callback;
    return previous;
}

gImageMessageCallback GetImageMessageCallback() { return g_messageCallback; }

void ShowImageMessage(const std::string& text) {
    if (g_messageCallback) g_messageCallback(text);
}

void DefaultImageMessage(const std::string& text) { ShowAppMessage(text, MB_OK); }

// The multi-frame picture: frame list operations, swapping frames out to
// their files and back, and what happens when the swap directory fails.
#include "gr/inc/gpicture.h"

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <QPainter>

#include "foundation/sysutil.h"
#include "gr/image/gdib.h"
#include "gr/image/gfilter.h"
#include "gr/image/gimagefile.h"
#include "gr/inc/gprim.h"
#include "prim_fixture.h"

namespace {

// Checks the list of frames and the way they travel between memory and their swap files. AddFrame
// takes an image in, SelectFrame brings a frame into memory and pushes another out to its file,
// and many tests select two frames in turn so that the pixels they compare have been through the
// disk. Messages from the image code are collected in g_messages through a callback, which SetUp
// installs after emptying the list. The swap directory is static and shared by the pictures, so
// TearDown resets it for the next test.
std::vector<std::string> g_messages;
void Record(const std::string& text) { g_messages.push_back(text); }

// The raw pointer goes straight to AddFrame or SetFrameImage and the tests do not delete it. The
// modified flag is cleared so that a flag seen later comes from the test's own steps.
gImage* ImageOf(const QImage& bitmap) {
    auto* image = new gImage();
    image->CopyBitmap(bitmap);
    image->SetModified(false);
    return image;
}

class PictureTest : public testing::Test {
protected:
    void SetUp() override {
        g_messages.clear();
        savedMessage_ = SetImageMessageCallback(Record);
    }
    void TearDown() override {
        gMultiFrame::SetSwapDirectory({});
        SetImageMessageCallback(savedMessage_);
    }
    // Selecting has a side effect: the frame is loaded and another may go out. The deep copy keeps
    // the result valid after the frame itself has left memory.
    static QImage Pixels(gMultiFrame& frames, int id) { return frames.SelectFrame(id, nullptr)->GetBitmap().copy(); }
    static int Frame(gMultiFrame& frames, int index) { return frames.GetFrameId(index); }

    gImageMessageCallback savedMessage_ = nullptr;
};

TEST_F(PictureTest, FirstFrameStaysTheSecondIsWrittenAtOnce) {
    gMultiFrame frames;
    const int a = frames.AddFrame(ImageOf(Patterned(40, 30)), -1);
    const int b = frames.AddFrame(ImageOf(Plain(40, 30, qRgb(1, 2, 3))), -1);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, a);
    EXPECT_TRUE(frames.IsLoadedFrame(a));
    EXPECT_FALSE(frames.IsLoadedFrame(b));
    EXPECT_EQ(frames.GetLoadedFrameId(), a);
    EXPECT_EQ(frames.GetLoadedCount(), 1);
    EXPECT_EQ(frames.GetFrameSize(b), QSize(40, 30));
    // The refused call returns -1 and leaves the list at two frames.
    EXPECT_EQ(frames.AddFrame(ImageOf(Plain(4, 4)), b), -1) << "an id already present";
    EXPECT_EQ(frames.GetFrameCount(), 2);
}

TEST_F(PictureTest, SwappedFramesComeBackPixelForPixel) {
    gMultiFrame frames;
    // The sides are exchanged and the second pattern mirrored, so frames mixed up on the way to or
    // from disk could not compare equal.
    const QImage first = Patterned(97, 61), second = Patterned(61, 97).mirrored(true, false);
    const int a = frames.AddFrame(ImageOf(first), -1);
    const int b = frames.AddFrame(ImageOf(second), -1);
    // The first round writes frame a for the first time; the second reads both frames back from
    // files that already exist.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Pixels(frames, b), second);
        EXPECT_FALSE(frames.IsLoadedFrame(a));
        EXPECT_EQ(Pixels(frames, a), first);
        EXPECT_FALSE(frames.IsLoadedFrame(b));
    }
    // A file of its own for each frame, private to the user.
    struct stat st {};
    const std::string dir = gMultiFrame::GetSwapDirectory();
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(::stat(frames.GetSwapFileName(b).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PictureTest, SwapFileIsTheBitmapFileTheCodecWritesCompressed) {
    gMultiFrame frames;
    // Takes the place in memory, so that the next frame added is written to its file at once.
    frames.AddFrame(ImageOf(Plain(4, 4)), -1);
    const QImage odd = Patterned(13, 7);  // rows padded to 4 bytes
    const int b = frames.AddFrame(ImageOf(odd), -1);
    const std::string unpacked = MakeTempFileNameString(), saved = MakeTempFileNameString();
    // Only the gzip layer is removed here; what is left must match, byte for byte, the file gDIB
    // saves from the same pixels.
    ASSERT_TRUE(GzDecompressFile(frames.GetSwapFileName(b), unpacked, nullptr));
    gDIB dib;
    ASSERT_TRUE(dib.FromBitmap(odd, nullptr));
    ASSERT_TRUE(dib.Save(saved));
    std::vector<uint8_t> mine, codec;
    ReadFileBytes(unpacked, mine, 1 << 20);
    ReadFileBytes(saved, codec, 1 << 20);
    EXPECT_EQ(mine, codec);
    RemoveFile(unpacked);
    RemoveFile(saved);
}

TEST_F(PictureTest, EveryChangeOfPixelsIsWrittenWhateverTheModifiedFlag) {
    gPicture picture(QSize(50, 40));
    const int a = picture.GetCurrentFrame();
    const int b = picture.AddFrame(ImageOf(Plain(50, 40)), -1);
    const gPrRect box(QPoint(5, 5), QPoint(30, 20), true);
    // Selecting the other frame first pushes this one out, so the pixels returned come from its
    // file and not from memory.
    auto swapRound = [&](int id) {
        Pixels(picture, b == id ? a : b);
        return Pixels(picture, id);
    };
    picture.SetCurrentFrame(-1);  // nothing stays resident
    picture.DrawPrimitive(a, box);
    const QImage drawn = Pixels(picture, a);
    EXPECT_EQ(swapRound(a), drawn);

    // Erasing clears the modified flag; the erased frame must still win.
    picture.SelectFrame(a, nullptr)->Erase();
    // The expected colour is taken from the frame itself, so this checks that the erased frame is
    // uniform and that the drawn box has not come back from an older file.
    EXPECT_EQ(swapRound(a), Plain(50, 40, Pixels(picture, a).pixel(0, 0)));

    // Pixels changed straight through a painter, no flag at all.
    {
        // The block ends the painter before swapRound pushes the frame out, as a QPainter must not
        // outlive the image it paints on.
        QPainter dc(&picture.SelectFrame(a, nullptr)->GetBitmap());
        dc.fillRect(QRect(1, 1, 3, 3), Qt::red);
    }
    EXPECT_EQ(swapRound(a).pixel(2, 2), qRgb(255, 0, 0));
}

TEST_F(PictureTest, UnchangedFrameIsNotRewritten) {
    gMultiFrame frames;
    const int a = frames.AddFrame(ImageOf(Patterned(20, 20)), -1);
    const int b = frames.AddFrame(ImageOf(Patterned(20, 20)), -1);
    frames.SelectFrame(b, nullptr);
    const std::string file = frames.GetSwapFileName(b);
    // Emptying the file behind the frame's back makes a later write visible: if frame b were
    // written again on its way out, the length would no longer be 0.
    ASSERT_EQ(::truncate(file.c_str(), 0), 0);
    frames.SelectFrame(a, nullptr);
    EXPECT_EQ(GetFileLength(file), 0) << "read back but never written again";
}

TEST_F(PictureTest, UnreadableSwapFileGivesABlankFrameOfItsSize) {
    gMultiFrame frames;
    frames.AddFrame(ImageOf(Patterned(20, 10)), -1);
    const int b = frames.AddFrame(ImageOf(Patterned(20, 10)), -1);
    const std::string file = frames.GetSwapFileName(b);
    // A valid gzip stream of something that is not a bitmap.
    gzFile gz = gzopen(file.c_str(), "wb");
    gzwrite(gz, "\x89PNG\r\n\x1a\n", 8);
    gzclose(gz);
    // Unpacking succeeds and only reading the bitmap fails. The size of 20 by 10 can then come
    // only from what the frame list recorded.
    const QImage back = Pixels(frames, b);
    EXPECT_EQ(back.size(), QSize(20, 10));
    EXPECT_EQ(back, Plain(20, 10, back.pixel(0, 0)));
}

TEST_F(PictureTest, FailingSwapDirectoryLosesNothingAndSaysSoOnce) {
    const std::string notADir = MakeTempFileNameString();  // a regular file
    // No directory can be made where a regular file stands, so writing the swap files fails from
    // here on.
    gMultiFrame::SetSwapDirectory(notADir);
    {
        gMultiFrame frames;
        const QImage first = Patterned(30, 20), second = Patterned(20, 30);
        const int a = frames.AddFrame(ImageOf(first), -1);
        const int b = frames.AddFrame(ImageOf(second), -1);
        EXPECT_TRUE(frames.IsLoadedFrame(b)) << "kept in memory";
        // Each round tries to push frames out again and fails again, yet the count below stays at
        // one message and neither frame loses its pixels.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Pixels(frames, a), first);
            EXPECT_EQ(Pixels(frames, b), second);
        }
        EXPECT_EQ(g_messages.size(), 1u);
        // Once the directory works again, memory comes back to one frame.
        gMultiFrame::SetSwapDirectory({});
        // Selecting a now lets b go out to a file at last, which brings the loaded count from two
        // back to one.
        EXPECT_EQ(Pixels(frames, a), first);
        EXPECT_EQ(frames.GetLoadedCount(), 1);
        EXPECT_EQ(Pixels(frames, b), second);
    }
    RemoveFile(notADir);
}

TEST_F(PictureTest, FullDiskKeepsTheLastGoodCopyAndThePixels) {
    gMultiFrame frames;
    const QImage first = Patterned(300, 200);
    const int a = frames.AddFrame(ImageOf(first), -1);
    const int b = frames.AddFrame(ImageOf(Plain(300, 200)), -1);
    frames.SelectFrame(b, nullptr);  // a now has its file
    const QImage changed = Plain(300, 200, qRgb(9, 8, 7));
    // Memory now holds new pixels while the file still has the old ones, so the next swap has to
    // write.
    frames.SelectFrame(a, nullptr)->CopyBitmap(changed);

    // Writes beyond a few bytes fail as on a full file system.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call fail with an error that
    // the swap code can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered, so it can be raised again. It holds for the whole process
    // and is therefore put back before the first check.
    tiny.rlim_cur = 64;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    // Frame a cannot be written and has to stay in memory. The two selections after it repeat the
    // attempt, which must not produce a second message.
    frames.SelectFrame(b, nullptr);
    frames.SelectFrame(a, nullptr);
    frames.SelectFrame(b, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(g_messages.size(), 1u);
    EXPECT_TRUE(frames.IsLoadedFrame(a));
    QImage onDisk;
    // The failed writes must not have touched the earlier file: it still holds the first pattern,
    // not the changed pixels.
    ASSERT_TRUE(ReadSwapFile(frames.GetSwapFileName(a), onDisk)) << "the old file is whole";
    EXPECT_EQ(onDisk, first);
    EXPECT_EQ(Pixels(frames, a), changed);
    frames.SelectFrame(b, nullptr);
    EXPECT_FALSE(frames.IsLoadedFrame(a));
    ASSERT_TRUE(ReadSwapFile(frames.GetSwapFileName(a), onDisk));
    EXPECT_EQ(onDisk, changed) << "written once the disk had room";
}

TEST_F(PictureTest, ResidentMemoryStaysOneFrameWithFiftyFrames) {
    gPicture picture(QSize(64, 48));
    for (int i = 0; i < 49; ++i) picture.AddFrame(ImageOf(Plain(64, 48, qRgb(i, 0, 0))), -1);
    EXPECT_EQ(picture.GetFrameCount(), 50);
    EXPECT_EQ(picture.GetLoadedCount(), 1);
    for (int i = 0; i < 50; ++i) {
        // The displayed frame stays resident, so it is changed before the selection; otherwise the
        // frame shown before would remain in memory beside the new one.
        picture.SetCurrentFrame(picture.GetFrameId(i));
        picture.SelectFrame(picture.GetCurrentFrame(), nullptr);
        ASSERT_EQ(picture.GetLoadedCount(), 1);
    }
    // Index 0 is the frame the picture starts with, so index 30 is the one added with i = 29.
    EXPECT_EQ(Pixels(picture, picture.GetFrameId(30)).pixel(3, 3), qRgb(29, 0, 0));
}

TEST_F(PictureTest, DrawingIntoAnotherFrameKeepsTheDisplayedOneResident) {
    gPicture picture(QSize(64, 48));
    const int shown = picture.GetCurrentFrame();
    const int other = picture.AddFrame(ImageOf(Plain(64, 48)), -1);
    const gPrLine line(QPoint(0, 0), QPoint(40, 0));
    for (int i = 0; i < 5; ++i) picture.DrawPrimitive(other, line);
    EXPECT_TRUE(picture.IsLoadedFrame(shown));
    // The displayed frame and the one drawn into are both in memory, which spares a swap for each
    // of the five lines.
    EXPECT_EQ(picture.GetLoadedCount(), 2);
    picture.SetCurrentFrame(other);
    // Once the other frame is the displayed one, selecting it lets the former one go.
    Pixels(picture, other);
    EXPECT_EQ(picture.GetLoadedCount(), 1);
    EXPECT_NE(Pixels(picture, other).pixel(10, 0), qRgb(255, 255, 255));
}

TEST_F(PictureTest, FrameListOperations) {
    gPicture picture(QSize(16, 16));
    const int a = picture.GetCurrentFrame();
    const int b = picture.AddFrame(ImageOf(Plain(16, 16)), -1);
    const int c = picture.AddFrame(ImageOf(Plain(16, 16)), -1);
    EXPECT_EQ(picture.IndexOf(c), 2);
    // An id that is not in the list is answered with -1, an empty size, a null pointer or a
    // negative result, depending on the call.
    EXPECT_EQ(picture.IndexOf(999), -1);
    EXPECT_EQ(picture.GetFrameSize(999), QSize(0, 0));
    EXPECT_EQ(picture.SelectFrame(999, nullptr), nullptr);
    EXPECT_LT(picture.DeleteFrame(999), 0);
    EXPECT_LT(picture.SetFrameSize(999, QSize(1, 1)), 0);

    // Takes the frame at index 2 out and puts it in at index 0, so a, b, c becomes c, a, b. Index
    // 3 below is past the last frame and is refused.
    ASSERT_TRUE(picture.MoveFrame(2, 0));
    EXPECT_EQ((std::vector<int>{Frame(picture, 0), Frame(picture, 1), Frame(picture, 2)}), (std::vector<int>{c, a, b}));
    EXPECT_FALSE(picture.MoveFrame(0, 3));

    picture.SetFrameId(0, b);  // taken: nothing
    EXPECT_EQ(Frame(picture, 0), c);
    // The frame is loaded before its id changes, because the record of which frame is loaded has
    // to follow the new id.
    picture.SelectFrame(c, nullptr);
    picture.SetFrameId(0, 500);
    EXPECT_EQ(picture.GetLoadedFrameId(), 500);

    // Deleting the displayed last frame shows the new last one.
    picture.SetCurrentFrame(b);
    // The list is 500, a, b at this point. The return value is the id of the frame now shown.
    EXPECT_EQ(picture.DeleteFrame(b), a);
    EXPECT_EQ(picture.GetCurrentFrame(), a);
    EXPECT_EQ(picture.GetFrameCount(), 2);
}

TEST_F(PictureTest, DeletingTheOnlyFrameErasesIt) {
    gPicture picture(QSize(16, 16));
    const int id = picture.GetCurrentFrame();
    picture.DrawPrimitive(id, gPrRect(QPoint(0, 0), QPoint(10, 10), true));
    // A picture keeps at least one frame, so the last one stays under its id and is only blanked
    // and marked unmodified.
    picture.DeleteFrame(id);
    EXPECT_EQ(picture.GetFrameCount(), 1);
    EXPECT_EQ(picture.GetFrameId(0), id);
    EXPECT_EQ(Pixels(picture, id), Plain(16, 16, ColorRefToRgb(GetImageBackgroundColor())));
    EXPECT_FALSE(picture.IsFrameModified(id));

    // Unlike the deletion above, this replaces the frame by one with a new id, but the picture
    // size is kept.
    picture.Reset();
    EXPECT_EQ(picture.GetFrameCount(), 1);
    EXPECT_NE(picture.GetCurrentFrame(), id);
    EXPECT_EQ(picture.GetFrameSize(picture.GetCurrentFrame()), QSize(16, 16));
}

TEST_F(PictureTest, ModifiedCopiesAndReplacedImages) {
    gMultiFrame frames;
    const int a = frames.AddFrame(ImageOf(Plain(8, 8)), -1);
    const int b = frames.AddFrame(ImageOf(Plain(8, 8)), -1);
    EXPECT_FALSE(frames.IsAnyModified());
    // The copy is taken when a frame goes out, also for the first frame.
    frames.SelectFrame(a, nullptr)->SetModified(true);
    EXPECT_FALSE(frames.IsFrameModified(a)) << "not updated while in memory";
    // Pushing a out copies the image's flag into the frame's record, which is what IsFrameModified
    // reads.
    frames.SelectFrame(b, nullptr);
    EXPECT_TRUE(frames.IsFrameModified(a));
    EXPECT_TRUE(frames.IsAnyModified());
    EXPECT_FALSE(frames.IsFrameModified(999));

    // A new picture for a frame that is out is written at once.
    EXPECT_EQ(frames.SetFrameImage(a, ImageOf(Plain(6, 5, qRgb(5, 5, 5)))), 1);
    EXPECT_FALSE(frames.IsLoadedFrame(a));
    EXPECT_EQ(frames.GetFrameSize(a), QSize(6, 5));
    EXPECT_EQ(Pixels(frames, a), Plain(6, 5, qRgb(5, 5, 5)));
    EXPECT_LT(frames.SetFrameImage(999, ImageOf(Plain(2, 2))), 0);
}

TEST_F(PictureTest, NewFrameIdSkipsIdsInUse) {
    gMultiFrame frames;
    // Claims the id the counter would hand out next. If the first call gave 7, the frame takes 8
    // and the second call must give 9.
    const int next = frames.NewFrameId() + 1;
    frames.AddFrame(ImageOf(Plain(2, 2)), next);
    EXPECT_EQ(frames.NewFrameId(), next + 1);
}

TEST_F(PictureTest, AddedPicturesAreFittedToThePictureSize) {
    struct Case {
        int fit;
        QSize added;
        bool stretched;
    } cases[] = {{0, {200, 10}, false}, {1, {200, 10}, true}, {1, {50, 30}, false}, {1, {100, 80}, false}};
    // With fit 1 only the 200 by 10 picture, too wide for 100, is stretched to fill the frame. The
    // others keep their scale, so the bottom left pixel shows background unless the added picture
    // is 80 high.
    for (const Case& c : cases) {
        gPicture picture(QSize(100, 80));
        picture.SetFit(c.fit);
        QImage added = Plain(c.added.width(), c.added.height(), qRgb(0, 0, 255));
        added.setPixel(c.added.width() - 1, 0, qRgb(255, 0, 0));
        const int id = picture.AddFrame(ImageOf(added), -1);
        const QImage got = Pixels(picture, id);
        ASSERT_EQ(got.size(), QSize(100, 80));
        const QRgb background = ColorRefToRgb(GetImageBackgroundColor());
        if (c.stretched)
            EXPECT_EQ(got.pixel(0, 79), qRgb(0, 0, 255)) << c.added.width();
        else
            EXPECT_EQ(got.pixel(0, 79), c.added.height() >= 80 ? qRgb(0, 0, 255) : background) << c.added.width();
    }
}

TEST_F(PictureTest, RecordedSizeRemakesOnlyWhenBothSidesDiffer) {
    gMultiFrame frames;
    frames.AddFrame(ImageOf(Plain(30, 20)), -1);
    const int b = frames.AddFrame(ImageOf(Plain(30, 20)), -1);
    // Only the width differs from the 30 by 20 in the file, so the picture comes back as it was.
    // With 50 by 25 below both sides differ and it is remade.
    frames.SetFrameSize(b, QSize(40, 20));
    EXPECT_EQ(Pixels(frames, b).size(), QSize(30, 20));
    // Pushes b out again, so that the new size is recorded for a frame that is not in memory.
    frames.SelectFrame(frames.GetFrameId(0), nullptr);
    frames.SetFrameSize(b, QSize(50, 25));
    EXPECT_EQ(Pixels(frames, b).size(), QSize(50, 25));
    // In memory, the picture follows at once.
    frames.SetFrameSize(b, QSize(10, 25));
    EXPECT_EQ(Pixels(frames, b).size(), QSize(10, 25));
}

TEST_F(PictureTest, DrawImageAtAnchors) {
    gImage stamp;
    stamp.CopyBitmap(Plain(5, 5, qRgb(0, 255, 0)));
    // For a 5 by 5 stamp at (10, 10), anchor 0 puts the top left corner there, anchor 1 centres it
    // at 10 - 5 / 2 = 8, and anchor 2 ends it just before the point, starting at 10 - 5 = 5.
    for (auto [anchor, corner] : {std::pair{0, QPoint(10, 10)}, {1, QPoint(8, 8)}, {2, QPoint(5, 5)}}) {
        gPicture picture(QSize(30, 30));
        const int id = picture.GetCurrentFrame();
        picture.DrawImageAt(id, QPoint(10, 10), stamp, anchor);
        const QImage got = Pixels(picture, id);
        EXPECT_EQ(got.pixel(corner), qRgb(0, 255, 0)) << anchor;
        EXPECT_NE(got.pixel(corner - QPoint(1, 1)), qRgb(0, 255, 0)) << anchor;
        // The record is updated only when a frame goes out, so the image's own flag counts as
        // well.
        EXPECT_TRUE(picture.IsFrameModified(id) || picture.SelectFrame(id, nullptr)->IsModified());
    }
}

TEST_F(PictureTest, ClientAndPictureCoordinatesAndTheFrameArea) {
    gPicture picture(QSize(100, 50));
    const int id = picture.GetCurrentFrame();
    // The right and bottom edges are exclusive: in 100 by 50 the last pixel is (99, 49).
    EXPECT_TRUE(picture.IsInFrame(id, QPoint(99, 49), nullptr));
    EXPECT_FALSE(picture.IsInFrame(id, QPoint(100, 0), nullptr));
    EXPECT_FALSE(picture.IsInFrame(id, QPoint(0, 50), nullptr));
    EXPECT_EQ(picture.ClientToPicturePoint(QPoint(3, 4), nullptr), QPoint(3, 4));
}

// Pages of a multi-page codec, each a plain colour.
class PagesRaster : public gMultiRaster {
public:
    explicit PagesRaster(std::vector<QRgb> colours) : colours_(std::move(colours)) {}
    int GetPageCount() override { return int(colours_.size()); }
    bool Load(const std::string&) override { return true; }
    bool Save(const std::string&) override { return false; }
    bool FromBitmap(const QImage&, const gPalette*) override { return false; }
    // Gives the page the base class holds as current, so the page has to be set before each call.
    bool ToBitmap(QImage& bitmap, gPalette&) override {
        // An empty page fails and is left out.
        if (colours_[GetCurrentPage()] == 0) return false;
        bitmap = Plain(8, 6, colours_[GetCurrentPage()]);
        return true;
    }
    QSize GetSize() override { return QSize(8, 6); }
    bool PaletteToImage(const gPalette&) override { return false; }
    bool PaletteFromImage(gPalette&) override { return false; }

private:
    std::vector<QRgb> colours_;
};

TEST_F(PictureTest, EveryPageOfAMultiPageCodecBecomesAFrame) {
    gPicture picture(QSize(8, 6));
    // The 0 marks the failing page and cannot clash with a colour, since qRgb sets the alpha byte
    // even for black.
    PagesRaster pages({qRgb(1, 0, 0), 0, qRgb(3, 0, 0)});
    ASSERT_TRUE(picture.AddFramesFromRaster(pages));
    // The picture's own frame plus the two readable pages; the failing page leaves no gap between
    // them.
    ASSERT_EQ(picture.GetFrameCount(), 3);
    EXPECT_EQ(Pixels(picture, picture.GetFrameId(1)).pixel(0, 0), qRgb(1, 0, 0));
    EXPECT_EQ(Pixels(picture, picture.GetFrameId(2)).pixel(0, 0), qRgb(3, 0, 0));
}

TEST_F(PictureTest, FramesSaveAndLoadThroughTheCodecs) {
    const bool had = HasFilter(gDIBFilter::GetName());
    // The filter is registered only if it was absent, and removed at the end on the same
    // condition.
    if (!had) RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
    gPicture picture(QSize(24, 16));
    const int id = picture.GetCurrentFrame();
    picture.DrawPrimitive(id, gPrRect(QPoint(2, 2), QPoint(12, 9), true));
    const std::string path = MakeTempFileNameString({}, {}, ".bmp");
    ASSERT_TRUE(picture.SaveFrame(id, path, "DIB", nullptr));
    EXPECT_FALSE(picture.SelectFrame(id, nullptr)->IsModified()) << "saving clears it";
    EXPECT_FALSE(picture.SaveFrame(id, path, "no such format", nullptr));

    ASSERT_TRUE(picture.LoadFile(path, nullptr));
    ASSERT_EQ(picture.GetFrameCount(), 2);
    EXPECT_EQ(Pixels(picture, picture.GetFrameId(1)), Pixels(picture, id));
    EXPECT_FALSE(picture.LoadFile("/nonexistent/x.bmp", nullptr));

    // A plain bitmap file handed over as a frame's file passes the gzip
    // reader unchanged, and the frame owns it.
    const int fromFile = picture.AddFrameFromFile(path, -1);
    EXPECT_EQ(Pixels(picture, fromFile), Pixels(picture, id));
    // Deleting the frame also deletes the file it owns, here the very one saved above.
    picture.DeleteFrame(fromFile);
    EXPECT_FALSE(IsFile(path));
    if (!had) UnregisterFilter(gDIBFilter::GetName());
}

TEST_F(PictureTest, SwapDirectoryGoesWithTheLastPicture) {
    std::string dir;
    {
        gMultiFrame frames;
        frames.AddFrame(ImageOf(Plain(4, 4)), -1);
        frames.AddFrame(ImageOf(Plain(4, 4)), -1);
        dir = gMultiFrame::GetSwapDirectory();
        EXPECT_TRUE(IsDirectory(dir));
    }
    // The block has destroyed the only picture, and the directory must go with it.
    EXPECT_FALSE(IsDirectory(dir));
}

TEST_F(PictureTest, GzipFileCopies) {
    const std::string source = MakeTempFileNameString(), packed = MakeTempFileNameString(),
                      back = MakeTempFileNameString();
    EXPECT_FALSE(GzCompressFile(source, packed, -1, nullptr)) << "empty source";
    {
        gFileWriter out(source);
        std::vector<uint8_t> bytes(100000);
        // The bytes repeat after 7 * 256 = 1792 positions, so the packed file is sure to be
        // smaller than the source.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 31 / 7);
        ASSERT_TRUE(out.Write(bytes.data(), bytes.size()) && out.Commit());
    }
    // Static, so that a lambda without captures can write to it; it is set anew below because the
    // value would survive a repeated run.
    static int last;
    last = -1;
    ASSERT_TRUE(GzCompressFile(source, packed, 9, [](int p) { return last = p; }));
    EXPECT_EQ(last, 100);
    EXPECT_LT(GetFileLength(packed), GetFileLength(source));
    ASSERT_TRUE(GzDecompressFile(packed, back, nullptr));
    std::vector<uint8_t> a, b;
    ReadFileBytes(source, a, 1 << 20);
    ReadFileBytes(back, b, 1 << 20);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(GzDecompressFile("/nonexistent", back, nullptr));
    // A cut stream never counts as whole.
    ASSERT_EQ(::truncate(packed.c_str(), GetFileLength(packed) / 2), 0);
    EXPECT_FALSE(GzDecompressFile(packed, back, nullptr));
    for (const auto& f : {source, packed, back}) RemoveFile(f);
}

}  // namespace

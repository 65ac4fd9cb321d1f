// The document's whiteboard operations without a server: file-dialog
// filters, import modes, export, saving frames and inserting pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/sysutil.h"
#include "gr/image/gimage.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/geventsel.h"
#include "gr/inc/gpicture.h"
#include "tests/support/app/docfixture.h"

using namespace doctest;

namespace {

// The script of message boxes writes into the peer's log, so the peer is made first and released
// last. Boxes, dialogs and repaints thereby land in one list, and a test can check their order.
class DocWhiteboardTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and
        // not a string literal.
        char pattern[] = "/tmp/ktdocXXXXXX";
        dir = ::mkdtemp(pattern);
        peer = std::make_unique<Peer>("alice");
        messages = std::make_unique<MessageScript>(peer->log);
        messages->answer = IDNO;
        peer->doc->MakeActive();
    }
    void TearDown() override {
        // The configuration is a singleton that outlives the fixture; a tool left set here would
        // still be set in the next test.
        gConfig::Instance().SetTool(0);
        messages.reset();
        peer.reset();
        std::filesystem::remove_all(dir);
    }

    // A picture file of one colour.
    std::string Picture(const std::string& name, QSize size, QRgb colour, const char* format = "DIB") const {
        gImage image;
        image.Create(size);
        image.GetBitmap().fill(colour);
        const std::string path = dir + "/" + name;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns a string.
        EXPECT_TRUE(image.SaveFile(path, format, nullptr));
        return path;
    }
    gPicture& Pic() const { return *peer->doc->GetPicture(); }
    QSize FrameSize() const { return Pic().GetFrameSize(Pic().GetCurrentFrame()); }
    QRgb Pixel(int x, int y) const { return peer->doc->GetCurrentImage()->GetBitmap().pixel(x, y); }

    std::string dir;
    std::unique_ptr<Peer> peer;
    std::unique_ptr<MessageScript> messages;
};

}  // namespace

TEST_F(DocWhiteboardTest, FiltersListTheRegisteredFormatsInTheirOrder) {
    EXPECT_EQ(peer->doc->GetOpenFilter(),
              "All Pictures|*.bmp;*.jpg;*.png;*.gif;*.wmf;*.ppt;|Windows Bitmap|*.bmp|JPEG File Interchange "
              "Format|*.jpg|Portable Network Graphics|*.png|GIF|*.gif|Windows metafile|*.wmf|Microsoft PowerPoint "
              "Presentation|*.ppt|All Files (*.*)|*.*||");
    EXPECT_EQ(peer->doc->GetSaveFilter(),
              "Windows Bitmap|*.bmp|JPEG File Interchange Format|*.jpg|Portable Network Graphics|*.png||");
    // A format without its codec takes no part.
    ASSERT_TRUE(UnregisterFilter("GIF"));
    // Searching backwards from position 0 can match at position 0 alone, so this asks whether the
    // filter begins with the text.
    EXPECT_EQ(peer->doc->GetOpenFilter().rfind("All Pictures|*.bmp;*.jpg;*.png;*.wmf;*.ppt;|", 0), 0u);
    // Filters are registered through free functions and not through the fixture, so TearDown would
    // not bring GIF back.
    RegisterFilter("GIF", std::make_unique<gGIFFilter>());
    // The bar-separated pairs become Qt's ";;" list, with the patterns parted by spaces. The
    // semicolon after "*.jpg" and the closing bars leave no empty entry.
    EXPECT_EQ(FilterToQt("Windows Bitmap|*.bmp|All Pictures|*.bmp;*.jpg;||"),
              "Windows Bitmap (*.bmp);;All Pictures (*.bmp *.jpg)");
}

TEST_F(DocWhiteboardTest, ImportOffersInsertOnlyForOneSinglePageFile) {
    const std::string a = Picture("a.bmp", QSize(40, 30), 0xFFFF0000);
    const std::string b = Picture("b.png", QSize(40, 30), 0xFF0000FF, "PNG");
    const std::string junk = dir + "/junk.bmp";
    std::ofstream(junk) << "no picture here";
    struct Case {
        const char* name;
        std::vector<std::string> files;
        Log expected;
    };
    // The choice goes by the number of files given, not of those recognised: the junk file is
    // skipped, yet the one picture left is still offered without Insert.
    const std::vector<Case> cases = {
        {"one file", {a}, {"AskImportModeInsert(0)"}},
        {"two files", {a, b}, {"AskImportMode(0)"}},
        {"a file of no known format is named and skipped", {junk, a},
         {"Message(Cannot identifity file as supported file image.)", "AskImportMode(0)"}},
        {"nothing to import", {}, {}},
    };
    peer->dialogs->importMode = 3;  // Cancel changes nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer->log.clear();
        peer->doc->ImportImageFiles(c.files);
        EXPECT_EQ(peer->log, c.expected);
        EXPECT_EQ(Pic().GetFrameCount(), 1);
    }
}

TEST_F(DocWhiteboardTest, OverwriteLeavesExactlyTheImportedFrames) {
    const std::string a = Picture("a.bmp", QSize(40, 30), 0xFFFF0000);
    const std::string b = Picture("b.png", QSize(40, 30), 0xFF0000FF, "PNG");
    // The board now has two frames. Two files are imported over them, so a count of 2 means the
    // old ones went; appending would have given 4.
    Pic().AddFrame(new gImage(), -1);
    peer->dialogs->importMode = 0;
    peer->dialogs->importFit = 1;
    peer->doc->ImportImageFiles({a, b});
    ASSERT_EQ(Pic().GetFrameCount(), 2);
    EXPECT_EQ(Pic().GetFit(), 1);
    // The first imported file is displayed, while the path name checked next is that of the last
    // one.
    EXPECT_EQ(Pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(peer->doc->GetPathName(), b);

    // Append keeps what is there; a file that fails to load is named.
    const std::string broken = dir + "/broken.bmp";
    {
        std::ifstream in(a, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(broken, std::ios::binary) << bytes.substr(0, 60);
    }
    // The first 60 bytes are enough for the file to be taken as a bitmap but hold hardly any of
    // its 40 x 30 pixels. It therefore passes the format check and fails only on loading.
    peer->dialogs->importMode = 1;
    peer->log.clear();
    peer->doc->ImportImageFiles({broken, a});
    // Two frames were there and one of the two files loads, which makes three; the failed file
    // leaves no empty frame behind.
    EXPECT_EQ(Pic().GetFrameCount(), 3);
    EXPECT_EQ(peer->log, (Log{"AskImportMode(1)", "RepaintMainWindow", "Message(Unable to load the image.)"}));
}

TEST_F(DocWhiteboardTest, AnOverwriteThatLoadsNothingKeepsTheBoard) {
    // One odd pixel marks the old board, so a board cleared and made anew would be noticed even
    // with the right number of frames.
    peer->doc->GetCurrentImage()->GetBitmap().setPixel(3, 3, 0xFF123456);
    Pic().AddFrame(new gImage(), -1);
    const std::string broken = dir + "/broken.bmp";
    // "BM" gets the file past the format check, and the bytes after it make no valid header, so
    // the failure comes after overwriting was chosen.
    std::ofstream(broken, std::ios::binary) << "BM" << std::string(60, '\x01');
    peer->dialogs->importMode = 0;
    peer->doc->ImportImageFiles({broken});
    EXPECT_EQ(Pic().GetFrameCount(), 2);
    EXPECT_EQ(Pixel(3, 3), 0xFF123456u);
    EXPECT_EQ(peer->log.back(), "Message(Unable to load the image.)");
    EXPECT_EQ(peer->doc->GetPathName(), "");
}

TEST_F(DocWhiteboardTest, InsertFloatsASmallerPictureAndDrawsALargerOne) {
    const QSize frame = FrameSize();
    gImage small;
    small.Create(QSize(20, 20));
    small.GetBitmap().fill(0xFF00FF00);
    // The picture fits into the frame, so it becomes a floating selection and the tool changes to
    // 16. Ending the mode brings back tool 0, which was set before.
    peer->doc->InsertImage(small);
    EXPECT_TRUE(peer->view->IsSelectionMode());
    EXPECT_EQ(gConfig::Instance().GetTool(), 16);
    EXPECT_TRUE(peer->view->HasSelection());
    EXPECT_NE(Pixel(5, 5), 0xFF00FF00u) << "floating, not yet in the frame";
    peer->view->EndSelectionMode();
    EXPECT_EQ(gConfig::Instance().GetTool(), 0);

    gImage large;
    // Ten pixels more each way than the frame, so the picture is drawn at once and cut at the
    // edges; both opposite corners show its colour.
    large.Create(frame + QSize(10, 10));
    large.GetBitmap().fill(0xFF00FFFF);
    peer->doc->InsertImage(large);
    EXPECT_EQ(Pixel(0, 0), 0xFF00FFFFu);
    EXPECT_EQ(Pixel(frame.width() - 1, frame.height() - 1), 0xFF00FFFFu);
    // An empty picture changes nothing.
    peer->doc->InsertImage(gImage());
    EXPECT_EQ(Pixel(0, 0), 0xFF00FFFFu);
}

TEST_F(DocWhiteboardTest, SaveCurrentFramePicksTheFormatByExtension) {
    peer->doc->GetCurrentImage()->GetBitmap().fill(0xFF112233);
    const struct {
        const char* name;
        const char* magic;
    } cases[] = {{"a.Jpg", "\xFF\xD8"}, {"b.PNG", "\x89PNG"}, {"c.gif", "BM"}, {"d", "BM"}, {"e.bmp", "BM"}};
    // The extension is compared without regard to case. A GIF can be opened but not saved, so
    // "c.gif" is written as a bitmap, as is a name with no extension.
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        peer->doc->SaveCurrentFrame(path);
        std::ifstream in(path, std::ios::binary);
        // As many bytes are read as the signature has. A file that was not written leaves the
        // zeros in place, and the comparison fails.
        std::string head(std::strlen(c.magic), '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        EXPECT_EQ(head, c.magic) << c.name;
    }
    peer->log.clear();
    peer->doc->SaveCurrentFrame(dir + "/missing/dir/x.bmp");
    EXPECT_EQ(peer->log, (Log{"Message(Unable to save the image.)"}));
}

TEST_F(DocWhiteboardTest, SaveAllFramesNumbersTheFiles) {
    Pic().AddFrame(new gImage(), -1);
    Pic().AddFrame(new gImage(), -1);
    // Null for format, prefix and extension gives bitmaps named "frame" and ".bmp". Numbers start
    // at 1, so three frames end at frame3.
    peer->doc->SaveAllFrames(dir, nullptr, nullptr, nullptr);
    for (const char* name : {"frame1.bmp", "frame2.bmp", "frame3.bmp"}) EXPECT_TRUE(IsFile(dir + "/" + name)) << name;
    EXPECT_FALSE(IsFile(dir + "/frame4.bmp"));
    // A folder given with its closing slash works like one without.
    peer->doc->SaveAllFrames(dir + "/", "PNG", "page-", ".png");
    EXPECT_TRUE(IsFile(dir + "/page-3.png"));
    // Not a folder: nothing saved, nothing said.
    peer->log.clear();
    peer->doc->SaveAllFrames(dir + "/frame1.bmp", nullptr, "x", nullptr);
    EXPECT_TRUE(peer->log.empty());
    // This is the name that gluing folder, prefix, number and extension together would give.
    EXPECT_FALSE(IsFile(dir + "/frame1.bmpx1.bmp"));
}

TEST_F(DocWhiteboardTest, ExportAsksCurrentOrAllOnlyWithSeveralFrames) {
    peer->dialogs->saveFile = dir + "/out.png";
    peer->doc->OnExport();
    EXPECT_EQ(peer->log, (Log{"GetSaveFileName(Export to file|Untitled|)"}));
    EXPECT_TRUE(IsFile(dir + "/out.png"));

    // The title is split for the dialog: "board.png" proposes the name "board" and the extension
    // "png", where the untitled document above proposed no extension.
    peer->doc->SetTitle("board.png");
    Pic().AddFrame(new gImage(), -1);
    // Answer 2 ends the export, 1 asks for a file name for the current frame, and 0 asks for a
    // folder for all of them.
    const struct {
        int answer;
        Log expected;
    } cases[] = {
        {2, {"AskSaveFrames"}},
        {1, {"AskSaveFrames", "GetSaveFileName(Export to file|board|png)"}},
        {0, {"AskSaveFrames", "GetFolder(Export to file)"}},
    };
    peer->dialogs->folder = dir;
    for (const auto& c : cases) {
        peer->log.clear();
        peer->dialogs->saveFrames = c.answer;
        peer->doc->OnExport();
        EXPECT_EQ(peer->log, c.expected) << c.answer;
    }
    EXPECT_TRUE(IsFile(dir + "/frame2.bmp"));
}

TEST_F(DocWhiteboardTest, ImportCommandTakesTheChosenFilesInOrder) {
    const std::string a = Picture("a.bmp", QSize(40, 30), 0xFFFF0000);
    peer->dialogs->openFiles = {a};
    peer->dialogs->importMode = 3;
    peer->doc->OnImport();
    EXPECT_EQ(peer->log, (Log{"GetOpenFileNames(Import from file)", "RepaintMainWindow", "AskImportModeInsert(0)"}));
    peer->log.clear();
    peer->dialogs->openFiles.clear();
    // An empty choice ends the command before the repaint and the question about the mode.
    peer->doc->OnImport();
    EXPECT_EQ(peer->log, (Log{"GetOpenFileNames(Import from file)"}));
}

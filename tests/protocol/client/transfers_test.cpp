// Files, whiteboard pictures and advertisement pictures through the
// loopback server: offers, chunks up and down with their progress, and the
// transfers that must end without leaving a file behind.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QPoint>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/sysutil.h"
#include "gr/image/gfilter.h"
#include "gr/image/gimage.h"
#include "protocol/client/pfilelist.h"
#include "protocol/packets/pfactory.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"
#include "protocol/packets/ptransfer.h"
#include "tests/protocol/client/channel_fixture.h"

namespace {

using testing::ElementsAre;

// Repeatable bytes: the generator starts from the length, so the same n always gives the same
// content and a test can call this again instead of keeping a copy.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 0x1234567u + static_cast<uint32_t>(n);
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        // Taken from the middle of the state, since the low bits of such a generator repeat after
        // a few steps. The unsigned arithmetic wraps by definition.
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// The stream is a temporary and closes at the end of the statement, so the file is complete on
// return. A file already at the path is replaced.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened gives an empty vector, so a missing file fails a comparison instead
// of throwing.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Goes through the application's own PNG codec, which must be registered before. The bytes are
// read back before the temporary directory is destroyed at the end of the function.
std::vector<uint8_t> PngBytes(int w, int h) {
    gImage image;
    image.Create(QSize(w, h));
    QTemporaryDir dir;
    const std::string path = dir.filePath("p.png").toStdString();
    image.SaveFile(path, "PNG", nullptr);
    return ReadBytes(path);
}

// Lower case without leading zeros, the form the clients use in the names of their temporary
// files: 0x1f3 becomes 1f3.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// The transfer events alone, as text.
std::vector<std::string> TransferCalls(const RecordingSink& sink) {
    // Selects by name, so that chat, busy and list events do not disturb the exact sequences
    // compared. OnFileRemoved is not among those kept; tests that need it count it directly.
    std::vector<std::string> out;
    for (const auto& c : sink.calls)
        if (c.name.find("Transfer") != std::string::npos || c.name.find("Progress") != std::string::npos ||
            c.name.find("Received") != std::string::npos || c.name.rfind("Ask", 0) == 0 || c.name == "ReportError")
            out.push_back(c.ToString());
    return out;
}

class TransferTest : public ChannelTest {
protected:
    void SetUp() override {
        // The application registers the codecs at start.
        if (!HasFilter(gPNGFilter::GetName())) {
            // The registry outlives a single test, so the five codecs are added only once, with
            // PNG standing for all of them in the check.
            RegisterFilter(gDIBFilter::GetName(), std::make_unique<gDIBFilter>());
            RegisterFilter(gJPEGFilter::GetName(), std::make_unique<gJPEGFilter>());
            RegisterFilter(gGIFFilter::GetName(), std::make_unique<gGIFFilter>());
            RegisterFilter(gPNGFilter::GetName(), std::make_unique<gPNGFilter>());
            RegisterFilter(gTARGAFilter::GetName(), std::make_unique<gTARGAFilter>());
        }
        ChannelTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("up.bin").toStdString();
        target = dir.filePath("got.bin").toStdString();
        // By default bob agrees to whatever he is asked and saves at `target`. Tests about
        // refusals set the answer to 0.
        bobSink.answer = 1;
        bobSink.savePathAnswer = target;
    }
    // alice offers `bytes` as up.bin; true once bob lists it.
    bool Offer(const std::vector<uint8_t>& bytes) {
        WriteBytes(source, bytes);
        if (alice->SendFile(source.c_str(), "bin", "") != 1) return false;
        // Waits for exactly one entry, so the helper serves only the first offer of a test.
        // alice's upload has ended by then, which is why the tests can check her events right
        // away.
        return PumpBoth([&] { return bob->GetFiles().GetCount() == 1; }, 60000);
    }
    // Valid only once bob lists a file, so after a successful Offer or an equal wait.
    uint32_t OfferedId() const { return bob->GetFiles().GetAt(0)->GetId(); }
    std::vector<std::string> DirEntries() const {
        std::vector<std::string> names;
        // Hidden files are included so that a partial file under a dot name would show too. The
        // entries come sorted by name, which the ordered comparisons rely on.
        for (const QString& n : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            names.push_back(n.toStdString());
        return names;
    }
    // The payload length of each chunk the server received in this session, in order. A frame that
    // can't be decoded counts as 0, so it turns up as a wrong length and not as a crash.
    std::vector<size_t> ChunkLengths(const LoopServer::Session& s) const {
        std::vector<size_t> lengths;
        for (const LoopFrame& f : s.ReceivedOf(FAMILY_BIG, 0)) {
            auto chunk = CreateBigPacket(f.bytes.data(), f.bytes.size(), 12);
            lengths.push_back(chunk ? static_cast<const pBigPacket&>(*chunk).GetChunkLength() : 0);
        }
        return lengths;
    }

    // Made anew for each test and deleted with everything in it, so no test sees another one's
    // files.
    QTemporaryDir dir;
    std::string source, target;
};

TEST_F(TransferTest, AFileGoesUpInChunksAndComesDownByteForByteEachChunkAcknowledged) {
    const auto bytes = Pattern(5000);
    ASSERT_TRUE(Offer(bytes));
    // 5000 = 2048 + 2048 + 904: every chunk is full but the last.
    EXPECT_THAT(ChunkLengths(SessionOf("alice")), ElementsAre(2048, 2048, 904));
    // Percentages are cut, not rounded: 2048 of 5000 is 40.96 and shows as 40, 4096 is 81.92 and
    // shows as 81. The sender's events name the full path, the receiver's only the offered name.
    EXPECT_THAT(TransferCalls(aliceSink),
                ElementsAre("OnTransferStart(" + source + ")", "OnTransferProgress(" + source + ",40)",
                            "OnTransferProgress(" + source + ",81)", "OnTransferProgress(" + source + ",100)",
                            "OnTransferDone(" + source + ")"));
    EXPECT_EQ(bob->GetFiles().GetAt(0)->GetName(), "up.bin");
    EXPECT_EQ(static_cast<const pFile*>(bob->GetFiles().GetAt(0))->GetAuthor(), "alice");

    // The second argument comes back as the last field of AskSaveFile below.
    ASSERT_EQ(bob->DownloadFile(OfferedId(), 1), 1);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnTransferDone") == 1; }));
    EXPECT_EQ(ReadBytes(target), bytes);
    const std::string id = std::to_string(OfferedId());
    // The file is reported as received before the transfer is reported as done.
    EXPECT_THAT(TransferCalls(bobSink),
                ElementsAre("AskSaveFile(alice,5000,up.bin,1)", "OnTransferStart(up.bin)",
                            "OnTransferProgress(up.bin,40)", "OnTransferProgress(up.bin,81)",
                            "OnTransferProgress(up.bin,100)", "OnFileReceived(alice," + target + "," + id + ",0)",
                            "OnTransferDone(up.bin)"));
    // The last acknowledgement may still be on its way when bob's transfer is done, so the server
    // gets time to receive it before they are counted.
    Settle();
    EXPECT_EQ(SessionOf("bob").ReceivedOf(FAMILY_CONTROL, ACK).size(), 3u);
    // No temporary file remains next to the finished download.
    EXPECT_THAT(DirEntries(), ElementsAre("got.bin", "up.bin"));
}

// A length of exactly one chunk is the edge case: no empty second chunk may follow, and the only
// progress reported is 100.
TEST_F(TransferTest, AFileOfOneChunkStartsReportsAHundredAndEnds) {
    ASSERT_TRUE(Offer(Pattern(2048)));
    EXPECT_THAT(ChunkLengths(SessionOf("alice")), ElementsAre(2048));
    EXPECT_THAT(TransferCalls(aliceSink), ElementsAre("OnTransferStart(" + source + ")",
                                                      "OnTransferProgress(" + source + ",100)",
                                                      "OnTransferDone(" + source + ")"));
}

TEST_F(TransferTest, ALateJoinerFindsTheFileInTheJoinReply) {
    ASSERT_TRUE(Offer(Pattern(100)));
    RecordingSink carolSink;
    // She joins after the offer went out, so she can know the file only from the reply to her own
    // join.
    auto carol = Join("carol", carolSink);
    ASSERT_TRUE(carol);
    ASSERT_EQ(carol->GetFiles().GetCount(), 1);
    EXPECT_EQ(carol->GetFiles().GetAt(0)->GetName(), "up.bin");
    EXPECT_EQ(carol->GetFiles().GetAt(0)->GetSize(), 100u);
}

TEST_F(TransferTest, ARemovedFileLeavesEveryList) {
    ASSERT_TRUE(Offer(Pattern(100)));
    // The id is read from bob's list and used by alice: both clients know the file under the same
    // one.
    ASSERT_EQ(alice->RemoveFile(OfferedId(), nullptr), 1);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnFileRemoved") == 1 && aliceSink.Count("OnFileRemoved") == 1; }));
    EXPECT_EQ(bobSink.calls.back().ToString(), "OnFileRemoved(up.bin)");
    EXPECT_EQ(bob->GetFiles().GetCount(), 0);
    EXPECT_EQ(alice->GetFiles().GetCount(), 0);
}

TEST_F(TransferTest, TwoOffersInARowTakeConsecutiveIds) {
    WriteBytes(source, Pattern(10));
    // The counter belongs to the class and not to one client, so it may already have moved in
    // earlier tests. Ids are therefore compared with this starting value.
    const uint32_t first = pClient::GetTransferCounter();
    alice->SendFile(source.c_str(), "", "");
    alice->SendFile(source.c_str(), "", "");
    // Checked before anything is pumped: the numbers are taken when SendFile is called, not when
    // the offers leave.
    EXPECT_EQ(pClient::GetTransferCounter(), first + 2);
    ASSERT_TRUE(PumpBoth([&] { return SessionOf("alice").ReceivedOf(FAMILY_CONTROL, FILE_QUERY).size() == 2; }));
    std::vector<uint32_t> ids;
    for (const LoopFrame& f : SessionOf("alice").ReceivedOf(FAMILY_CONTROL, FILE_QUERY)) {
        auto offer = CreatePacketFromFrame(f.bytes.data(), f.bytes.size(), 12);
        ids.push_back(static_cast<const pFileQueryPacket&>(*offer).GetItemInfo()->GetId());
    }
    EXPECT_THAT(ids, ElementsAre(first, first + 1));
}

// The file is read from its path; the others see the name it is offered
// under, and a download is saved under that name.
TEST_F(TransferTest, AnOfferedNameReplacesThePathsLastPart) {
    WriteBytes(source, Pattern(10));
    // The name travels as plain bytes, here with 0xE9. In the literal the hex escape ends at the
    // next character that is no hex digit, so an `a` to `f` after it would need a split string.
    ASSERT_EQ(alice->SendFile(source.c_str(), "bin", "", "r\xE9sum\xE9.bin"), 1);
    ASSERT_TRUE(PumpBoth([&] { return bob->GetFiles().GetCount() == 1; }));
    EXPECT_EQ(bob->GetFiles().GetAt(0)->GetName(), "r\xE9sum\xE9.bin");
    // Declining is enough here, since the question itself already shows the name and the size.
    bobSink.answer = 0;
    ASSERT_EQ(bob->DownloadFile(OfferedId(), 0), 1);
    EXPECT_THAT(TransferCalls(bobSink), ElementsAre("AskSaveFile(alice,10,r\xE9sum\xE9.bin,0)"));
}

TEST_F(TransferTest, NothingIsOfferedForAnEmptyOrMissingFile) {
    // An empty file has no chunk to send, so it is turned down like a missing one.
    WriteBytes(source, {});
    EXPECT_EQ(alice->SendFile(source.c_str(), "", ""), 0);
    EXPECT_EQ(alice->SendFile(dir.filePath("none").toStdString().c_str(), "", ""), 0);
    // An id that is in no list is refused at once, for downloads, removals and advertisements
    // alike.
    EXPECT_EQ(alice->DownloadFile(12345, 0), 0);
    EXPECT_EQ(alice->RemoveFile(12345, nullptr), 0);
    EXPECT_EQ(alice->RequestAdvert(12345), 0);
}

TEST_F(TransferTest, AnUploadWhoseFileVanishedEndsInsteadOfHoldingTheQueue) {
    // The file exists while it is offered and is deleted before anything is pumped, so the upload
    // first misses it when its turn comes.
    WriteBytes(source, Pattern(5000));
    ASSERT_EQ(alice->SendFile(source.c_str(), "", ""), 1);
    ::RemoveFile(source);
    // Queued behind the upload: it can reach bob only if the failed transfer makes way.
    alice->SendChat("still here", nullptr);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnChatText") == 1; }));
    // The end is reported although no start was, so whoever shows the transfer can still clear it
    // away.
    EXPECT_THAT(TransferCalls(aliceSink), ElementsAre("OnTransferDone(" + source + ")"));
}

// Each chunk goes out as the file at the path holds it then, whether the
// file was replaced by another or rewritten in place after the first chunk.
TEST_F(TransferTest, ChunksAfterTheFileChangedComeFromTheFileAsItIsNow) {
    const auto before = Pattern(5000);
    std::vector<uint8_t> after(5000);
    // XOR with a value other than zero changes every byte, so each byte that arrives shows which
    // version of the file it came from.
    for (size_t i = 0; i < after.size(); ++i) after[i] = static_cast<uint8_t>(before[i] ^ 0x5A);
    std::vector<uint8_t> expected(before.begin(), before.begin() + 2048);
    // The first 2048 bytes were sent before the change, the other 2952 after it.
    expected.insert(expected.end(), after.begin() + 2048, after.end());
    const std::string other = dir.filePath("other.bin").toStdString();
    const std::vector<std::function<void()>> changes = {
        [&] {
            WriteBytes(other, after);
            // Another file takes over the path. A handle kept open from the first chunk would
            // still read the old content, so this fails unless the path is opened again.
            ASSERT_EQ(::rename(other.c_str(), source.c_str()), 0);
        },
        [&] {
            // Same file, same length, other bytes.
            std::FILE* f = std::fopen(source.c_str(), "r+b");
            ASSERT_NE(f, nullptr);
            // Opened for update, the file is not truncated, so it keeps its length and identity;
            // only content read again can show the difference.
            std::fwrite(after.data(), 1, after.size(), f);
            std::fclose(f);
        },
    };
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(c);
        WriteBytes(source, before);
        bool changed = false;
        // The first progress event marks the moment after chunk one. `changed` keeps the later
        // events from applying the change again.
        aliceSink.onCall = [&](const RecordingSink::Call& call) {
            if (call.name == "OnTransferProgress" && !changed) {
                changed = true;
                changes[c]();
            }
        };
        // Read before the offer, because this is the id the server will give to the new item.
        const uint32_t id = server.nextItemId;
        ASSERT_EQ(alice->SendFile(source.c_str(), "bin", ""), 1);
        ASSERT_TRUE(PumpBoth([&] { return server.FindItem(id) && server.FindItem(id)->complete; }, 60000));
        // The callback refers to locals of this round, so it must be gone before they are.
        aliceSink.onCall = nullptr;
        EXPECT_EQ(server.FindItem(id)->bytes, expected);
    }
}

TEST_F(TransferTest, ADeclinedDownloadAsksForNothing) {
    ASSERT_TRUE(Offer(Pattern(10)));
    bobSink.answer = 0;
    // The result is 1 for a declined download as well: it says that the file was found, not that
    // it is being fetched.
    EXPECT_EQ(bob->DownloadFile(OfferedId(), 0), 1);
    // Absence proves something only after a request has had time to arrive.
    Settle();
    EXPECT_TRUE(SessionOf("bob").ReceivedOf(FAMILY_CONTROL, BIG_PACKET_ACK).empty());
}

// Each fault ends the transfer with its report; no partial file is left
// and the file already at the target stays as it was.
struct FaultCase {
    const char* what;
    // Sets up the server's misbehaviour before the transfer begins.
    std::function<void(LoopServer&)> fault;
    // Chooses the branch of the test: true when alice's upload fails, so that bob never lists the
    // file and `downloadCalls` is not used.
    bool uploadFails;
    // After AskSaveFile and OnTransferStart; only the last when `lastOnly`
    // (how many chunks come before a close is the server's affair).
    std::vector<std::string> downloadCalls;
    // Whether the target holds the new bytes at the end. If not, it must still hold what was there
    // before.
    bool received;
    bool lastOnly = false;
};

// GoogleTest calls this to print the parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

class TransferFaultTest : public TransferTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(TransferFaultTest, EndsTheTransferWithoutAPartialFile) {
    const FaultCase& c = GetParam();
    c.fault(server);
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    // Something has to be at the target beforehand, or a failed download that wiped it could not
    // be told from one that left it alone.
    WriteBytes(target, old);
    const auto bytes = Pattern(5000);
    WriteBytes(source, bytes);
    ASSERT_EQ(alice->SendFile(source.c_str(), "bin", ""), 1);
    if (c.uploadFails) {
        ASSERT_TRUE(PumpBoth([&] { return aliceSink.Count("ReportError") == 1; }));
        Settle();
        EXPECT_EQ(bob->GetFiles().GetCount(), 0);
    } else {
        ASSERT_TRUE(PumpBoth([&] { return bob->GetFiles().GetCount() == 1; }));
        ASSERT_EQ(bob->DownloadFile(OfferedId(), 0), 1);
        // Either event may end the transfer, depending on the fault. The result is not asserted,
        // because the comparison of the calls below shows a missing end as well.
        PumpBoth([&] { return bobSink.Count("OnTransferDone") + bobSink.Count("ReportError") == 1; });
        Settle();
        auto calls = TransferCalls(bobSink);
        // Makes sure that the erase below stays within the vector.
        ASSERT_GE(calls.size(), 2u);
        // Drops the question and the start. With `lastOnly` everything but the last call goes: of
        // five calls, the first four.
        calls.erase(calls.begin(), calls.begin() + (c.lastOnly ? static_cast<long>(calls.size()) - 1 : 2));
        // Path and id are cut off because the table is built before either is known.
        for (auto& call : calls)
            if (call.rfind("OnFileReceived", 0) == 0) call = "OnFileReceived";
        EXPECT_EQ(calls, c.downloadCalls);
    }
    if (c.received)
        EXPECT_EQ(ReadBytes(target), bytes);
    else
        EXPECT_EQ(ReadBytes(target), old);
    EXPECT_THAT(DirEntries(), ElementsAre("got.bin", "up.bin"));
}

// In the last case 4900 bytes are announced for 5000, so the progress reads 41 and 83 (2048 and
// 4096 of 4900). The third chunk would go past the announced size, and the transfer ends with
// neither 100 nor a received file. The names become part of the test names, so they must be unique
// and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransferFaultTest,
    testing::Values(
        FaultCase{"CloseMidUpload", [](LoopServer& s) { s.closeUploadAfterChunks = 1; }, true, {}, false},
        FaultCase{"CloseMidDownload", [](LoopServer& s) { s.closeDownloadAfterChunks = 1; }, false,
                  {"ReportError(5)"}, false, true},
        FaultCase{"AChunkTooMany", [](LoopServer& s) { s.sendExtraChunk = true; }, false,
                  {"OnTransferProgress(up.bin,40)", "OnTransferProgress(up.bin,81)", "OnTransferProgress(up.bin,100)",
                   "OnFileReceived", "OnTransferDone(up.bin)"},
                  true},
        FaultCase{"LessAnnouncedThanSent", [](LoopServer& s) { s.announcedSizeDelta = -100; }, false,
                  {"OnTransferProgress(up.bin,41)", "OnTransferProgress(up.bin,83)", "OnTransferDone(up.bin)"},
                  false}),
    [](const testing::TestParamInfo<FaultCase>& p) { return std::string(p.param.what); });

TEST_F(TransferTest, APictureTravelsAndIsDecodedBeforeItIsShown) {
    gImage image;
    ASSERT_TRUE(image.Create(QSize(24, 16)));
    // The number that goes into the sender's temporary file name, read before SendPicture uses it
    // up.
    const uint32_t id0 = pClient::GetTransferCounter();
    ASSERT_EQ(alice->SendPicture(0, &image, QPoint(5, 7), nullptr), 1);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnProgressDone") == 1 && aliceSink.Count("OnProgressDone") == 1; }));
    // The server has already moved on to the next id, so the picture just sent is one below it.
    const auto* item = server.FindItem(server.nextItemId - 1);
    ASSERT_NE(item, nullptr);
    // The receiver's nick and the item id in hex make up the name of the received file. It lies in
    // the common temporary directory, so the test removes it itself.
    const std::string path = GetTempDirString() + "bob" + Hex(item->id) + ".png";
    EXPECT_THAT(TransferCalls(bobSink),
                testing::Contains("OnImageReceived(alice," + path + ",5,7,-1)"));
    // The question comes before anything else and gives the size of the encoded file, not that of
    // the picture.
    EXPECT_EQ(TransferCalls(bobSink).front(), "AskAcceptImage(alice," + std::to_string(item->bytes.size()) + ")");
    gImage got;
    EXPECT_TRUE(got.LoadFile(path, nullptr));
    EXPECT_EQ(got.GetSize(), QSize(24, 16));
    ::RemoveFile(path);
    // The sender's temporary file is gone once sent; the next offer's name
    // takes the next number.
    EXPECT_FALSE(IsFile(GetTempDirString() + "send" + Hex(id0) + ".png"));
    EXPECT_EQ(pClient::GetTransferCounter(), id0 + 1);
}

TEST_F(TransferTest, AMalformedPictureIsRefused) {
    gImage image;
    ASSERT_TRUE(image.Create(QSize(24, 16)));
    const uint32_t id0 = pClient::GetTransferCounter();
    ASSERT_EQ(alice->SendPicture(0, &image, QPoint(0, 0), nullptr), 1);
    // Garbage of the same length goes out instead of the picture.
    const std::string sent = GetTempDirString() + "send" + Hex(id0) + ".png";
    // Written before anything is pumped, and with the length already offered, so the transfer
    // itself runs through and only the decoding can fail.
    WriteBytes(sent, std::vector<uint8_t>(static_cast<size_t>(GetFileLength(sent)), 'x'));
    // The progress display ends for a picture that can't be decoded too, so this is the event to
    // wait for.
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnProgressDone") == 1; }));
    EXPECT_EQ(bobSink.Count("OnImageReceived"), 0);
    // The file that failed to decode is deleted as well as not shown.
    EXPECT_FALSE(IsFile(GetTempDirString() + "bob" + Hex(server.nextItemId - 1) + ".png"));
}

TEST_F(TransferTest, ADeclinedPictureIsNotFetched) {
    bobSink.answer = 0;
    gImage image;
    ASSERT_TRUE(image.Create(QSize(4, 4)));
    ASSERT_EQ(alice->SendPicture(0, &image, QPoint(0, 0), nullptr), 1);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("AskAcceptImage") == 1; }));
    Settle();
    EXPECT_TRUE(SessionOf("bob").ReceivedOf(FAMILY_CONTROL, BIG_PACKET_ACK).empty());
    // Without an image the displayed frame is sent, which only the
    // application can give.
    EXPECT_EQ(alice->SendPicture(0, nullptr, QPoint(0, 0), nullptr), 0);
    // With a source set, a null image is replaced by the frame the callback fills in; the same
    // call returned 0 just before.
    alice->SetDisplayedFrameSource([](gImage& frame) { return frame.Create(QSize(6, 6)); });
    const uint32_t id = pClient::GetTransferCounter();
    EXPECT_EQ(alice->SendPicture(0, nullptr, QPoint(0, 0), nullptr), 1);
    // The file is written by SendPicture itself, before anything is sent, so it already exists
    // here.
    ASSERT_TRUE(IsFile(GetTempDirString() + "send" + Hex(id) + ".png"));
    // An offer that ends with the session takes its temporary file along.
    alice->Disconnect();
    EXPECT_FALSE(IsFile(GetTempDirString() + "send" + Hex(id) + ".png"));
}

TEST_F(TransferTest, AdvertisementPicturesAreListedAtLoginFetchedAndDecoded) {
    const auto png = PngBytes(8, 8);
    // The first entry announces the true length of a real PNG, the second 16 bytes that are no
    // picture. Both must be on the server before carol logs in, since the list comes with the
    // login.
    server.ads = {KTAdvInfo(0x1f3, static_cast<uint32_t>(png.size()), 5, 1, "http://ads.example/"),
                  KTAdvInfo(0x1f4, 16, 5, 1, "")};
    server.advertBytes[0x1f3] = png;
    server.advertBytes[0x1f4] = std::vector<uint8_t>(16, 'x');
    RecordingSink carolSink;
    auto carol = Join("carol", carolSink);
    ASSERT_TRUE(carol);
    ASSERT_EQ(carol->GetAdverts().GetCount(), 2);
    // Until it is given another name, an advertisement is named by its id in hex.
    EXPECT_EQ(carol->GetAdverts().GetAt(0)->GetName(), "1f3");
    EXPECT_EQ(static_cast<const pAdv*>(carol->GetAdverts().GetAt(0))->GetUrl(), "http://ads.example/");
    const std::string good = dir.filePath("ad.png").toStdString(), bad = dir.filePath("bad.png").toStdString();
    // The name is also the path the picture is saved at, so it has to be set before the request.
    carol->GetAdverts().GetAt(0)->SetName(good);
    carol->GetAdverts().GetAt(1)->SetName(bad);
    ASSERT_EQ(carol->RequestAdvert(0x1f3), 1);
    ASSERT_EQ(carol->RequestAdvert(0x1f4), 1);
    // Both requests end their progress, the undecodable one included, which makes two.
    ASSERT_TRUE(PumpUntil({alice.get(), bob.get(), carol.get()}, [&] { return carolSink.Count("OnProgressDone") == 2; }));
    // 499 is 0x1f3 in decimal.
    EXPECT_THAT(TransferCalls(carolSink), testing::Contains("OnAdvertReceived(" + good + ",499)"));
    EXPECT_EQ(carolSink.Count("OnAdvertReceived"), 1);
    EXPECT_EQ(ReadBytes(good), png);
    EXPECT_FALSE(IsFile(bad));

    carolSink.Clear();
    // Sent from the server's side without any request by carol, as a withdrawn advertisement would
    // be.
    SessionOf("carol").Send(pAdvRemovePacket(0x1f3, ""));
    ASSERT_TRUE(PumpUntil({carol.get()}, [&] { return carolSink.Count("OnAdvertListChanged") == 1; }));
    EXPECT_FALSE(carol->GetAdverts().ContainsId(0x1f3));
}

TEST_F(TransferTest, AResetDuringADownloadTakesThePartialFileWithIt) {
    // 50000 bytes make 25 chunks, so the transfer is far from finished when the second progress
    // event arrives.
    ASSERT_TRUE(Offer(Pattern(50000)));
    ASSERT_EQ(bob->DownloadFile(OfferedId(), 0), 1);
    ASSERT_TRUE(PumpBoth([&] { return bobSink.Count("OnTransferProgress") >= 2; }));
    bob->Disconnect();
    // Neither the target nor a partial file is left, only alice's source.
    EXPECT_THAT(DirEntries(), ElementsAre("up.bin"));
}

TEST(OfferedFileName, OnlyAPlainLastComponentIsKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Users\\x\\notes.txt", "notes.txt"},
        {".bashrc", "bashrc"},
        {"-rf", "rf"},
        {"a\nb\tc\x7f.txt", "abc.txt"},
        {"..", "file"},
        {"dir/", "file"},
        {"", "file"},
        {"CON", "_CON"},
        {"com1.txt", "_com1.txt"},
        {"console.txt", "console.txt"},
        {"trailing. ", "trailing"},
    };
    // Both kinds of slash separate components, and control characters are dropped. Leading dots
    // and dashes go, as do trailing dots and spaces; if nothing remains, the name becomes file.
    // Windows device names get an underscore in any case and with any extension, but only as the
    // whole stem: com1.txt is changed, console.txt is not.
    for (const auto& [in, out] : cases) EXPECT_EQ(ReduceOfferedFileName(in), out) << in;
}

}  // namespace

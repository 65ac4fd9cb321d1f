// The file pane and the Send and Receive dialogs: the cells, sorting by
// each column while rows stay addressed by the client's index, and files
// sent by one member and received by another through the loopback server.
#include "app/cktfiles.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/ktcassoctable.h"
#include "protocol/client/pfilelist.h"
#include "protocol/packets/ktiteminfo.h"
#include "tests/app/app_environment.h"
#include "tests/protocol/client/login_fixture.h"
#include "widgets/wgbitmap.h"
#include "widgets/wggrid.h"

namespace {

using ktest::ReadFile;
using ktest::TempDir;
using ktest::WriteFile;

// ---- Cells

TEST(FileCells, SizeTypeAndDateTexts) {
    // Sizes are rounded up to whole KB: 1024 bytes are 1KB, 1025 are 2KB, and only 0 gives 0KB.
    // The largest 32-bit size shows that rounding up doesn't wrap around to 0.
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}, {4294967295ull, "4194304KB"}};
    for (const auto& [size, text] : sizes) EXPECT_EQ(CKTFiles::SizeText(size), text) << size;
    // The slash appears only when both parts are there.
    EXPECT_EQ(CKTFiles::TypeText("Image", "Gif"), "Image/Gif");
    EXPECT_EQ(CKTFiles::TypeText("Image", ""), "Image");
    EXPECT_EQ(CKTFiles::TypeText("", "Gif"), "Gif");
    EXPECT_EQ(CKTFiles::TypeText("", ""), "");
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March. Setting tm_isdst to -1 lets
    // mktime work out whether summer time applies, and noon keeps an hour's shift from changing
    // the date.
    std::tm day{};
    day.tm_year = 2026 - 1900;
    day.tm_mon = 2;
    day.tm_mday = 5;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    EXPECT_EQ(CKTFiles::DateText(static_cast<uint32_t>(std::mktime(&day))), "05.03.2026");
}

// A pane whose table, directory, dialogs and opener a test holds.
class TestFiles : public CKTFiles {
public:
    KTCAssocTable table;
    std::string directory;
    // Plays the user at the receive dialog; left unset, the answer is No.
    std::function<int(CKTReceiveDlg&)> answer;
    std::vector<std::string> prompts;
    std::vector<std::string> opened;  // "application|path"
    std::vector<std::string> menus;
    // The program the user is taken to pick when openFails is set and the entry names none.
    std::string chosenApplication;
    bool confirmProgram = false;
    int programQuestions = 0;
    bool openFails = false;

    TestFiles() { table.SetDefaults(); }

protected:
    KTCAssocTable* GetAssocTable() const override { return const_cast<KTCAssocTable*>(&table); }
    std::string GetReceiveDirectory() const override { return directory; }
    // Shows the dialog without a modal loop, runs its set-up, notes the prompt and then lets the
    // test answer. The execute flag is noted before the answer, so "|on" or "|off" is the state in
    // which the dialog opened.
    int RunReceiveDialog(CKTReceiveDlg& d) override {
        d.show();
        // Naming OnInitDialog through a derived class gets past its protected access, and the
        // resulting member pointer can be applied to any CKTReceiveDlg.
        struct Init : CKTReceiveDlg {
            static void Run(CKTReceiveDlg& x) { (x.*(&Init::OnInitDialog))(); }
        };
        Init::Run(d);
        prompts.push_back(d.prompt.toStdString() + (d.execute ? "|on" : "|off"));
        return answer ? answer(d) : IDNO;
    }
    void RunPopupMenu(QMenu& menu, const QPoint&) override {
        std::string items;
        // Writes each action's id followed by a blank, the last one included, so expected strings
        // end in a blank.
        for (QAction* a : menu.actions()) items += std::to_string(a->data().toInt()) + " ";
        menus.push_back(items);
    }
    // Records what would be opened instead of starting a program. The entry may be null for a type
    // that the table doesn't hold; then there is nowhere to keep the chosen program.
    void OpenWithApplication(KTCFileAssoc* entry, const std::string& path) override {
        const std::string application = entry ? entry->GetApplication() : std::string();
        if (!openFails || !application.empty()) {
            opened.push_back(application + "|" + path);
            return;
        }
        // The desktop's opener failed: the chosen program is kept.
        if (entry) entry->SetApplication(chosenApplication);
        opened.push_back(chosenApplication + "|" + path);
    }
    bool ConfirmOpenProgram(const std::string&) override {
        ++programQuestions;
        return confirmProgram;
    }
};

// Drives a pane from a client's events, as the document does.
class PaneSink : public RecordingSink {
public:
    // Neither pointer is owned. The client takes the sink in its constructor, so both are filled
    // in afterwards, before it connects.
    pClient* client = nullptr;
    TestFiles* pane = nullptr;
    std::vector<std::string> progress;  // "row:percent" as the pane showed it

    // Rows are addressed by the file's place in the client's list, found by id; a null file gives
    // -1.
    int IndexOf(const pFile* file) const { return file ? client->GetFiles().FindById(file->GetId()) : -1; }
    void OnFilesChanged() override {
        RecordingSink::OnFilesChanged();
        pane->ClearFileList();
        for (int i = 0; i < client->GetFiles().GetCount(); ++i)
            pane->AddFileRow(static_cast<const pFile&>(*client->GetFiles().GetAt(i)));
    }
    void OnFileAdded(pFile* file) override {
        RecordingSink::OnFileAdded(file);
        pane->AddFileRow(*file);
    }
    // The index is looked up in the client's list, so this depends on the file still being in that
    // list when the event arrives.
    void OnFileRemoved(pFile* file) override {
        RecordingSink::OnFileRemoved(file);
        pane->RemoveFileRow(IndexOf(file));
    }
    // The base class only records the call; the answer that counts is the pane's.
    int AskSaveFile(pUser* author, long size, std::string& path, int& execute) override {
        RecordingSink::AskSaveFile(author, size, path, execute);
        return pane->AskSaveFile(author, size, path, execute);
    }
    void OnFileReceived(pUser* sender, const std::string& path, long id, int execute) override {
        RecordingSink::OnFileReceived(sender, path, id, execute);
        if (execute) pane->OpenReceivedFile(path, static_cast<uint32_t>(id));
    }
    void OnTransferStart(pFile* file) override {
        RecordingSink::OnTransferStart(file);
        Show(file, 0);
    }
    void OnTransferDone(pFile* file) override {
        RecordingSink::OnTransferDone(file);
        Show(file, 100);
    }
    void OnTransferProgress(pFile* file, int percent) override {
        RecordingSink::OnTransferProgress(file, percent);
        Show(file, percent);
    }
    // Sets the progress by the client's index, then finds the row where sorting has put that file.
    // The percentage noted is read back from the cell, so it proves what the pane shows. With no
    // row or no progress cell nothing is noted.
    void Show(pFile* file, int percent) {
        const int index = IndexOf(file);
        pane->SetFileProgress(index, percent);
        const int row = pane->RowOfIndex(index);
        if (auto* cell = row >= 0 ? dynamic_cast<wgItemProgress*>(pane->GetGrid()->GetCell(row, 5)) : nullptr)
            progress.push_back(pane->GetGrid()->GetCell(row, 0)->GetText().toStdString() + ":" +
                               std::to_string(cell->percent));
    }
};

// Members are destroyed in reverse order, so the client goes first, while the sink and pane its
// events lead to still exist.
struct Member {
    PaneSink sink;
    TestFiles pane;
    std::unique_ptr<pClient> client;
};

// Collects the texts from top to bottom as displayed, so the result follows the current sorting.
QStringList Column(const CKTFiles& pane, int column) {
    QStringList texts;
    for (int row = 0; row < pane.GetRowCount(); ++row) texts << pane.GetGrid()->GetCell(row, column)->GetText();
    return texts;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAppHooks(AppHooks());
        ktest::AnswerMessages(messages);
        // The remembered flag is shared by all receive dialogs, so a box ticked in an earlier test
        // would otherwise change the first prompt here.
        CKTReceiveDlg::SetRememberedExecute(false);
        // The channel has to be there before the members join it.
        server.channels.push_back(ChannelNamed("lobby"));
        ASSERT_TRUE(Join(alice, "alice"));
        ASSERT_TRUE(Join(bob, "bob"));
        bob.pane.directory = dir.Path();
    }
    void TearDown() override {
        // The clients are closed while the server and the panes still exist. Deferred deletions
        // are then delivered by hand, before the hooks are removed.
        for (Member* m : {&alice, &bob, &carol}) m->client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RemoveAppHooks();
    }
    // True only once the client has joined the channel; a successful Connect is just the start,
    // and the rest comes through pumping.
    bool Join(Member& m, const char* nick) {
        m.client = std::make_unique<pClient>(&m.sink);
        m.sink.client = m.client.get();
        m.sink.pane = &m.pane;
        m.client->SetNick(nick);
        if (!m.client->Connect(pServerAttr("127.0.0.1", server.Port()), nullptr, "lobby", nullptr)) return false;
        return Pump([&] { return m.client->CopyState().IsJoined(); });
    }
    // Serves the clients in turn until the condition holds or the time is up. The limit of 1000
    // steps keeps one busy client from holding up the others and the check; a member that hasn't
    // joined has no client and is skipped.
    bool Pump(const std::function<bool()>& done, int ms = 10000) {
        return RunUntil(
            [&] {
                for (Member* m : {&alice, &bob, &carol})
                    for (int i = 0; m->client && i < 1000 && m->client->Pump(); ++i) {
                    }
                return done();
            },
            ms);
    }
    // alice offers the file; true once bob lists it.
    bool Offer(const std::string& name, const std::string& bytes, const char* type, const char* subtype,
               const char* offeredName = nullptr) {
        const std::string path = source / name;
        WriteFile(path, bytes);
        // The number of files before the offer is also the number of uploads alice has finished,
        // as long as only she offers files and none are removed. With 2 files listed, the wait
        // ends at 3 files and 3 finished transfers.
        const int before = bob.client->GetFiles().GetCount();
        if (alice.client->SendFile(path.c_str(), type, subtype, offeredName) != 1) return false;
        return Pump([&] {
            return bob.client->GetFiles().GetCount() == before + 1 && alice.sink.Count("OnTransferDone") > before;
        });
    }
    uint32_t IdAt(int index) const { return bob.client->GetFiles().GetAt(index)->GetId(); }

    ktest::MessageLog messages;
    LoopServer server;
    TempDir source, dir;
    Member alice, bob, carol;
};

TEST_F(FilesTest, ListFillsSortsByEachColumnAndKeepsRowsByTheClientsIndex) {
    ASSERT_TRUE(Offer("b.txt", std::string(3000, 'b'), "Text", "Plain"));
    ASSERT_TRUE(Offer("c.gif", std::string(10, 'c'), "Image", "Gif"));
    ASSERT_TRUE(Offer("a.doc", std::string(1025, 'a'), "Application", "Microsoft Word"));
    EXPECT_EQ(Column(bob.pane, 0), QStringList({"b.txt", "c.gif", "a.doc"}));
    EXPECT_EQ(Column(alice.pane, 0), QStringList({"b.txt", "c.gif", "a.doc"}));
    // 3000, 10 and 1025 bytes, each rounded up to whole KB.
    EXPECT_EQ(Column(bob.pane, 1), QStringList({"3KB", "1KB", "2KB"}));
    EXPECT_EQ(Column(bob.pane, 2), QStringList({"alice", "alice", "alice"}));
    EXPECT_EQ(Column(bob.pane, 4), QStringList({"Text/Plain", "Image/Gif", "Application/Microsoft Word"}));
    EXPECT_EQ(static_cast<wgItemImage*>(bob.pane.GetGrid()->GetCell(1, 0))->GetBitmap(), KTCAssocTable::kIconImage);
    // The icon number in the cell must also lead to a bitmap that can be loaded.
    EXPECT_FALSE(wgLoadResourceBitmap(KTCAssocTable::kIconImage).isNull());
    // The uploads showed their progress at the sender.
    EXPECT_EQ(alice.sink.progress.back(), "a.doc:100");

    // A late joiner's list fills from the join.
    ASSERT_TRUE(Join(carol, "carol"));
    EXPECT_EQ(Column(carol.pane, 0), QStringList({"b.txt", "c.gif", "a.doc"}));

    // The same three files in each sort order: by name, by size (10, 1025, 3000 bytes) and by type
    // (Application, Image, Text).
    struct Case {
        int column;
        QStringList names;
    } cases[] = {
        {0, {"a.doc", "b.txt", "c.gif"}},
        {1, {"c.gif", "a.doc", "b.txt"}},
        {4, {"a.doc", "c.gif", "b.txt"}},
    };
    for (const Case& c : cases) {
        bob.pane.GetGrid()->SortByColumn(c.column);
        EXPECT_EQ(Column(bob.pane, 0), c.names) << c.column;
    }
    // After sorting, the client's index 0 is still b.txt.
    bob.pane.SetFileProgress(0, 42);
    // After the last sort, by type, b.txt stands in row 2. RowOfIndex leads from the client's
    // index to that row, and GetSelectedFileIndex leads from the selected row back to 0.
    const int row = bob.pane.RowOfIndex(0);
    EXPECT_EQ(bob.pane.GetGrid()->GetCell(row, 0)->GetText(), "b.txt");
    EXPECT_EQ(static_cast<wgItemProgress*>(bob.pane.GetGrid()->GetCell(row, 5))->percent, 42u);
    bob.pane.GetGrid()->SetCurSel(row);
    EXPECT_EQ(bob.pane.GetSelectedFileIndex(), 0);

    // Deleted by its author: gone from every list, the right row each time.
    ASSERT_EQ(alice.client->RemoveFile(IdAt(1), nullptr), 1);
    ASSERT_TRUE(Pump([&] { return bob.pane.GetRowCount() == 2 && carol.pane.GetRowCount() == 2; }));
    EXPECT_EQ(Column(bob.pane, 0), QStringList({"a.doc", "b.txt"}));
    EXPECT_EQ(Column(carol.pane, 0), QStringList({"b.txt", "a.doc"}));
    EXPECT_EQ(alice.pane.GetRowCount(), 2);
}

TEST_F(FilesTest, AFileSentByOneIsReceivedByTheOtherByteForByte) {
    std::string bytes;
    // 7 is odd, so the pattern runs through all 256 byte values, zero and line breaks included.
    // Text conversion or a cut at a zero byte would show.
    for (int i = 0; i < 7000; ++i) bytes += static_cast<char>(i * 7 + 3);
    ASSERT_TRUE(Offer("report.bin", bytes, "Application", "Octet-stream"));
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    };
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 0), 1);
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 1; }));
    EXPECT_EQ(ReadFile(dir / "report.bin"), bytes);
    EXPECT_EQ(bob.pane.prompts, (std::vector<std::string>{"Are you sure you want to receive file  report.bin?|off"}));
    // The steps fit pieces of 2048 bytes, rounded down: 2048 of 7000 is 29 percent, 4096 is 58 and
    // 6144 is 87. The second 100 comes from OnTransferDone, which the sink also shows as 100.
    EXPECT_EQ(bob.sink.progress, (std::vector<std::string>{"report.bin:0", "report.bin:29", "report.bin:58",
                                                           "report.bin:87", "report.bin:100", "report.bin:100"}));
}

// The wire names the file in its code page, the sender's own list by its
// path; both show the name, and the file is saved under it as this system
// writes names. The code page's bytes were saved as they came, no UTF-8.
TEST_F(FilesTest, AFileNamedInTheCodePageIsListedAndSavedUnderItsName) {
    const QString name = QString::fromUtf8("r\xC3\xA9sum\xC3\xA9.txt");
    // The file on disk has the UTF-8 name, while the last argument offers it under the code page's
    // bytes.
    ASSERT_TRUE(Offer(name.toStdString(), "text", "Text", "Plain", "r\xE9sum\xE9.txt"));
    EXPECT_EQ(Column(bob.pane, 0), QStringList({name}));
    EXPECT_EQ(Column(alice.pane, 0), QStringList({name}));
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    };
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 0), 1);
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 1; }));
    EXPECT_EQ(ReadFile(dir / name.toStdString()), "text");
    EXPECT_EQ(bob.pane.prompts.back(), "Are you sure you want to receive file  " + name.toStdString() + "?|off");
}

TEST_F(FilesTest, ReceiveAnswersYesNoAndSaveAs) {
    ASSERT_TRUE(Offer("same.txt", "new text", "Text", "Plain"));
    // The old content is longer than the new, so overwriting without truncating would leave a
    // visible tail.
    WriteFile(dir / "same.txt", "old text that is longer");
    // No: nothing is asked for and the old file stays.
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QPushButton*>(d.GetDlgItem(IDNO))->click();
        return d.result();
    };
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 0), 1);
    // The condition never holds, so this pumps for the full 100 ms and gives a transfer that
    // shouldn't start the time to show itself.
    Pump([] { return false; }, 100);
    EXPECT_EQ(bob.sink.Count("OnTransferStart"), 0);
    EXPECT_EQ(ReadFile(dir / "same.txt"), "old text that is longer");
    EXPECT_EQ(bob.pane.prompts.back(), "same.txt.The file already exists. Relpace existing file?|off");

    // Save as: the chosen place, the flag as ticked, taken at once.
    const std::string elsewhere = dir / "elsewhere.txt";
    bob.pane.answer = [&](CKTReceiveDlg& d) {
        static_cast<QCheckBox*>(d.GetDlgItem(CKTReceiveDlg::kExecute))->setChecked(true);
        d.path = elsewhere;  // as the save dialog hands it back
        d.OnYes();
        return d.result();
    };
    // The download is asked for without the execute flag; the tick in the dialog is what gets the
    // file opened.
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 0), 1);
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 1; }));
    EXPECT_EQ(ReadFile(elsewhere), "new text");
    EXPECT_EQ(bob.pane.opened, (std::vector<std::string>{"notepad|" + elsewhere}));
    EXPECT_TRUE(CKTReceiveDlg::GetRememberedExecute());

    // Yes over an existing file: replaced, and the remembered flag shown.
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QCheckBox*>(d.GetDlgItem(CKTReceiveDlg::kExecute))->setChecked(false);
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    };
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 0), 1);
    // The sink's counts run on through the test, so the second finished transfer is 2.
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 2; }));
    EXPECT_EQ(ReadFile(dir / "same.txt"), "new text");
    // The request again passes 0, so "|on" can only come from the tick remembered from the answer
    // before. Unticking it here is remembered in turn.
    EXPECT_EQ(bob.pane.prompts.back(), "same.txt.The file already exists. Relpace existing file?|on");
    EXPECT_FALSE(CKTReceiveDlg::GetRememberedExecute());
}

TEST_F(FilesTest, NewTypesEnterTheTableAndKeepTheirApplication) {
    ASSERT_TRUE(Offer("one.kst", "1", "Kestrel", "Notes"));
    ASSERT_TRUE(Offer("two.kst", "2", "Kestrel", "Notes"));
    // A type containing ']' is received and opened like the others but doesn't enter the table.
    ASSERT_TRUE(Offer("bad.x", "3", "Bad]Type", "Sub"));
    // With no program known, the first Kestrel file takes the chosen one and keeps it in its
    // entry; the second finds it there.
    bob.pane.openFails = true;
    bob.pane.chosenApplication = "kviewer";
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QCheckBox*>(d.GetDlgItem(CKTReceiveDlg::kExecute))->setChecked(true);
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    };
    const int before = bob.pane.table.GetCount();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(bob.client->DownloadFile(IdAt(i), 1), 1);
        ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == i + 1; }));
    }
    const KTCFileAssoc* entry = bob.pane.table.LookupByType("Kestrel", "Notes");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetExtensions(), "*.kst");
    EXPECT_EQ(entry->GetApplication(), "kviewer");
    // Three files add one entry: the two Kestrel files share it, and the third type is left out.
    EXPECT_EQ(bob.pane.table.GetCount(), before + 1);
    EXPECT_EQ(bob.pane.opened, (std::vector<std::string>{"kviewer|" + dir / "one.kst", "kviewer|" + dir / "two.kst",
                                                         "kviewer|" + dir / "bad.x"}));
}

TEST_F(FilesTest, AReceivedProgramOpensOnlyAfterASecondYes) {
    ASSERT_TRUE(Offer("run.sh", "#!/bin/sh\necho hi\n", "Application", "Octet-stream"));
    bob.pane.answer = [](CKTReceiveDlg& d) {
        static_cast<QCheckBox*>(d.GetDlgItem(CKTReceiveDlg::kExecute))->setChecked(true);
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    };
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 1), 1);
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 1; }));
    // The tick in the receive dialog isn't enough for a program: a separate question is asked. It
    // was answered No, so the file is received but not opened.
    EXPECT_EQ(bob.pane.programQuestions, 1);
    EXPECT_TRUE(bob.pane.opened.empty());
    bob.pane.confirmProgram = true;
    ASSERT_EQ(bob.client->DownloadFile(IdAt(0), 1), 1);
    ASSERT_TRUE(Pump([&] { return bob.sink.Count("OnTransferDone") == 2; }));
    EXPECT_EQ(bob.pane.programQuestions, 2);
    // Still a single entry after two downloads, because only the second was confirmed.
    EXPECT_EQ(bob.pane.opened.size(), 1u);
}

// ---- The pane's mouse

class PaneMouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pane needs a size and has to be shown, so that its cells have rectangles to aim the
        // mouse at.
        pane.resize(600, 200);
        pane.show();
        // Commands are collected here instead of being carried out, so no client is needed.
        pane.postCommand = [this](int id) { posted.push_back(id); };
        KTFileInfo record;
        record.SetName("x.txt");
        pFile file(record);
        pane.AddFileRow(file);
    }
    // Aims at the middle of a cell in row 0. The event goes to the viewport, because that is where
    // a scrolling widget gets its mouse events and what its positions relate to.
    void Send(QEvent::Type type, Qt::MouseButton button, int column) {
        wgRect r;
        pane.GetGrid()->GetCellRect(0, column, r);
        const QPointF at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
        QWidget* viewport = pane.GetGrid()->viewport();
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    TestFiles pane;
    std::vector<int> posted;
};

TEST_F(PaneMouseTest, DoubleClickOnTheNameAsksToReceive) {
    // A double click outside the name column posts nothing.
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, 1);
    EXPECT_TRUE(posted.empty());
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, 0);
    EXPECT_EQ(posted, (std::vector<int>{CKTFiles::kReceiveCommand}));
}

TEST_F(PaneMouseTest, RightButtonSelectsTheRowAndOffersTheCommands) {
    // Clears the selection, so that the index checked at the end can only come from the right
    // click.
    pane.GetGrid()->SetCurSel(-1);
    QWidget* viewport = pane.GetGrid()->viewport();
    // With a single row, a point at height 150 lies below the list. The menu there has one
    // command, while the click on the row offers three.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(5, 150), viewport->mapToGlobal(QPointF(5, 150)),
                        Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &outside);
    Send(QEvent::MouseButtonRelease, Qt::RightButton, 2);
    EXPECT_EQ(pane.menus, (std::vector<std::string>{"32786 ", "32786 32795 32787 "}));
    EXPECT_EQ(pane.GetSelectedFileIndex(), 0);
}

// ---- Send dialog

class ChosenSendDlg : public CKTSendFileDlg {
public:
    using CKTSendFileDlg::CKTSendFileDlg;
    // What the file chooser returns; the filter passed to it is noted so the test can check it.
    QString chosen;
    std::vector<QString> filters;

protected:
    QString ChooseFile(const QString&, const QString& filter) override {
        filters.push_back(filter);
        return chosen;
    }
};

TEST(FilesOpening, TheFramesOpenerGetsTheEntrysProgramAndItsAnswerIsKept) {
    // The using declaration makes the protected method callable from the test.
    struct Pane : CKTFiles {
        using CKTFiles::OpenWithApplication;
    } pane;
    std::vector<std::string> asked;
    pane.findApplication = [&asked](const std::string& program, const std::string& document) {
        asked.push_back(program + "|" + document);
        return std::string("chosen");
    };
    KTCFileAssoc entry(0, "text", "plain", "viewer", "*.txt");
    pane.OpenWithApplication(&entry, "/tmp/a.txt");
    // Without an entry the opener is asked with an empty program name, and its answer is not kept
    // anywhere.
    pane.OpenWithApplication(nullptr, "/tmp/b");
    EXPECT_EQ(asked, (std::vector<std::string>{"viewer|/tmp/a.txt", "|/tmp/b"}));
    EXPECT_EQ(entry.GetApplication(), "chosen");
}

TEST(SendFileDlg, OpensDisabledProposesTheTypeAndSplitsIt) {
    KTCAssocTable table;
    table.SetDefaults();
    TempDir dir;
    WriteFile(dir / "notes.doc", "x");
    ChosenSendDlg d(&table);
    d.show();
    // The dialog is only shown, not run modally, so its set-up is called by hand, through a
    // derived class because it is protected.
    struct Init : CKTSendFileDlg {
        static void Run(CKTSendFileDlg& x) { (x.*(&Init::OnInitDialog))(); }
    };
    Init::Run(d);
    EXPECT_EQ(d.GetTypeBox()->count(), table.GetCount());
    EXPECT_EQ(d.GetTypeBox()->currentText(), "Application/Octet-stream");
    EXPECT_FALSE(d.GetSendButton()->isEnabled());
    // A path with no file behind it keeps Send disabled, even though a type is already proposed.
    d.GetPathEdit()->setText(QString::fromStdString(dir / "missing"));
    EXPECT_FALSE(d.GetSendButton()->isEnabled());

    d.chosen = QString::fromStdString(dir / "notes.doc");
    // Choosing a file fills in the path and proposes the type by its extension: .doc gives
    // Application/Microsoft Word. Only then can it be sent.
    d.OnBrowse();
    ASSERT_EQ(d.filters.size(), 1u);
    EXPECT_TRUE(d.filters[0].contains("All Files (*.*)")) << d.filters[0].toStdString();
    EXPECT_EQ(d.GetTypeBox()->currentText(), "Application/Microsoft Word");
    EXPECT_TRUE(d.GetSendButton()->isEnabled());
    d.GetTypeBox()->setEditText("");
    EXPECT_FALSE(d.GetSendButton()->isEnabled());
    // A type typed without a slash is all type and leaves the subtype empty.
    d.GetTypeBox()->setEditText("Image");
    d.GetSendButton()->click();
    EXPECT_EQ(d.result(), IDOK);
    std::string type, subtype;
    d.GetTypeSubtype(type, subtype);
    EXPECT_EQ(type, "Image");
    EXPECT_EQ(subtype, "");
    EXPECT_EQ(d.path.toStdString(), dir / "notes.doc");
}

class SavingReceiveDlg : public CKTReceiveDlg {
public:
    // The path the save dialog hands back; empty means that it was cancelled.
    std::string chosen;

protected:
    std::string ChooseSaveFile(const std::string&) override { return chosen; }
};

TEST(ReceiveDlg, SaveAsCancelledStaysOpenChosenAnswersYes) {
    SavingReceiveDlg d;
    d.path = "/tmp/offered";
    d.show();
    // Nothing was chosen, so the receive dialog must stay open with the offered path unchanged.
    static_cast<QPushButton*>(d.GetDlgItem(CKTReceiveDlg::kSaveAs))->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.path, "/tmp/offered");
    d.chosen = "/tmp/chosen";
    // A chosen place counts as Yes, so no further click is needed.
    static_cast<QPushButton*>(d.GetDlgItem(CKTReceiveDlg::kSaveAs))->click();
    EXPECT_EQ(d.result(), IDYES);
    EXPECT_EQ(d.path, "/tmp/chosen");
    // QDialog calls reject for Escape and for closing the window, so the dialog must turn it into
    // IDCANCEL instead of QDialog's own result of 0.
    static_cast<QDialog&>(d).reject();
    EXPECT_EQ(d.result(), IDCANCEL);
}

}  // namespace

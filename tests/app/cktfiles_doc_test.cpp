// The file pane as the document's files view: the document finds it among
// its views and drives it from the client's events.
#include "app/cktfiles.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <fstream>
#include <sstream>

#include "tests/support/app/docfixture.h"
#include "widgets/wggrid.h"

namespace {

using doctest::Channel;
using doctest::Peer;

// Answers the receive dialog itself with a click on Yes. The dialog is only shown, not run
// modally, so the call returns at once and the test's pumping goes on.
class DocFiles : public CKTFiles {
public:
    std::string directory;

protected:
    std::string GetReceiveDirectory() const override { return directory; }
    int RunReceiveDialog(CKTReceiveDlg& d) override {
        d.show();
        static_cast<QPushButton*>(d.GetDlgItem(IDYES))->click();
        return d.result();
    }
};

TEST(FilesPaneOfTheDocument, ListsReceivesAndRemovesTheChannelsFiles) {
    LoopServer server;
    server.channels = {Channel("lobby")};
    Peer alice("alice", false);
    Peer bob("bob", false);
    DocFiles pane;
    // The document is given a pointer to a pane on the stack, so the view has to be removed again
    // before the pane goes out of scope.
    alice.doc->AddView(&pane);
    ASSERT_EQ(alice.doc->GetFilesView(), &pane);
    ASSERT_TRUE(alice.Login(server, "lobby"));
    ASSERT_TRUE(bob.Login(server, "lobby"));

    // mkdtemp writes the name it chose into its argument, so the patterns have to be writable
    // arrays.
    char sendPattern[] = "/tmp/ktpaneXXXXXX";
    char receivePattern[] = "/tmp/ktpaneXXXXXX";
    const std::string from = ::mkdtemp(sendPattern);
    const std::string dir = ::mkdtemp(receivePattern);
    pane.directory = dir;
    const std::string content(3000, 'q');
    std::ofstream(from + "/sent.txt", std::ios::binary) << content;
    // A result of 1 means the request was accepted; the row appears at the other peer only after
    // both have been pumped.
    ASSERT_EQ(bob.Client().SendFile((from + "/sent.txt").c_str(), "Text", "Plain"), 1);
    ASSERT_TRUE(Peer::Pump({&alice, &bob}, [&] { return pane.GetRowCount() == 1; }));
    EXPECT_EQ(pane.GetGrid()->GetCell(0, 0)->GetText(), "sent.txt");
    EXPECT_EQ(pane.GetGrid()->GetCell(0, 2)->GetText(), "bob");

    // Received in the receive directory under the offered name.
    const uint32_t id = alice.Client().GetFiles().GetAt(0)->GetId();
    ASSERT_EQ(alice.Client().DownloadFile(id, 0), 1);
    // Waits for the reply waits to drain as well as for 100 percent, so that the file is read only
    // after the exchange is over. The cast gives null if the cell shows no progress.
    ASSERT_TRUE(Peer::Pump({&alice, &bob}, [&] {
        auto* cell = dynamic_cast<wgItemProgress*>(pane.GetGrid()->GetCell(0, 5));
        return cell && cell->percent == 100 && alice.Client().GetReplyWaits().GetCount() == 0;
    }));
    std::ifstream in(dir + "/sent.txt", std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), content);

    // The sender withdraws the file, and the row must vanish from the other peer's pane through
    // the client's event.
    ASSERT_EQ(bob.Client().RemoveFile(id, ""), 1);
    ASSERT_TRUE(Peer::Pump({&alice, &bob}, [&] { return pane.GetRowCount() == 0; }));
    alice.doc->RemoveView(&pane);
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(from);
}

}  // namespace

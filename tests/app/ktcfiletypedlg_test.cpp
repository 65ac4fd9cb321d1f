/*
 * Drives the file type dialogs without showing them: the tests call handlers such as OnNewType and
 * OnEdit directly, then read the widgets back. The list dialog edits a copy of the table it is
 * given, and the changes reach that table on accept, while reject drops them. Small subclasses
 * override the virtual calls that would open a nested dialog or a program chooser, so scripted
 * answers come back instead. Message boxes are answered from the fixture's message log, whose
 * answer a test sets before the call that asks.
 */
#include "app/ktcfiletypedlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>

#include "tests/app/app_environment.h"

namespace {

QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Answers the type dialog by filling its controls.
class DrivenTypesDlg : public CKTFileTypesDlg {
public:
    using CKTFileTypesDlg::CKTFileTypesDlg;
    // Set this before OnNewType or OnEdit: calling an empty std::function throws.
    std::function<int(CKTFileTypeDlg&)> answer;
    std::vector<std::string> presets;

protected:
    int RunTypeDialog(CKTFileTypeDlg& dialog) override {
        // Nothing executes the dialog here, so its initialisation is run by hand. The presets are
        // recorded before the answer touches the controls, so they show what the caller passed in.
        dialog.OnInitDialog();
        presets.push_back(dialog.GetTypeText() + "|" + dialog.GetApplication() + "|" + dialog.GetExtensions());
        return answer(dialog);
    }
};

std::function<int(CKTFileTypeDlg&)> Fill(const char* type, const char* application, const char* extensions) {
    // The capture copies the pointers, not the text, so the arguments must outlive the function.
    // String literals do.
    return [=](CKTFileTypeDlg& d) {
        d.GetTypeBox()->setEditText(type);
        d.GetApplicationEdit()->setText(application);
        d.GetExtensionsEdit()->setText(extensions);
        d.accept();
        return d.result();
    };
}

class FileTypesDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.SetDefaults();
        InstallAppHooks(AppHooks());
        ktest::AnswerMessages(messages);
    }
    // The message hook works on the fixture's own log, so the hooks must go before the fixture is
    // destroyed.
    void TearDown() override { RemoveAppHooks(); }
    // A failed ASSERT leaves just this helper. The test then goes on with the former selection.
    void Select(CKTFileTypesDlg& d, const char* text) {
        auto found = d.GetList()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text;
        d.GetList()->setCurrentItem(found.front());
    }

    KTCAssocTable table;
    ktest::MessageLog messages;
};

TEST_F(FileTypesDlgTest, ListsSortedTypesAndShowsTheSelectedOne) {
    CKTFileTypesDlg d(&table);
    EXPECT_EQ(d.GetList()->objectName(), "1106");
    QStringList rows = Rows(d.GetList());
    ASSERT_EQ(rows.size(), 21);
    QStringList sorted = rows;
    sorted.sort();
    EXPECT_EQ(rows, sorted);
    EXPECT_FALSE(d.GetRemoveButton()->isEnabled());
    EXPECT_FALSE(d.GetEditButton()->isEnabled());

    Select(d, "Image/Gif");
    EXPECT_EQ(d.GetApplicationText()->text(), "iexplore");
    EXPECT_EQ(d.GetExtensionsText()->text(), "*.gif");
    EXPECT_TRUE(d.GetRemoveButton()->isEnabled());
    EXPECT_TRUE(d.GetEditButton()->isEnabled());
}

TEST_F(FileTypesDlgTest, RemoveAsksAndSelectsTheNextRow) {
    CKTFileTypesDlg d(&table);
    Select(d, "Image/Gif");
    // The neighbour's text is taken before the removal, because the rows below move up by one
    // afterwards.
    int row = d.GetList()->currentRow();
    QString next = d.GetList()->item(row + 1)->text();

    messages.answer = IDNO;
    d.OnRemove();
    EXPECT_EQ(d.GetList()->count(), 21);
    messages.answer = IDYES;
    d.OnRemove();
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], "Are you sure you want to remove the file type ?");
    EXPECT_EQ(d.GetList()->count(), 20);
    EXPECT_EQ(d.GetCopy().LookupByType("Image", "Gif"), nullptr);
    EXPECT_EQ(d.GetList()->currentItem()->text(), next);

    // The last row removed: the new last one is selected.
    d.GetList()->setCurrentRow(d.GetList()->count() - 1);
    // With 20 rows the last index is 19, so the row at 18 is noted. It becomes the last one once
    // 19 is gone. The answer is still IDYES from above.
    QString before = d.GetList()->item(d.GetList()->count() - 2)->text();
    d.OnRemove();
    EXPECT_EQ(d.GetList()->currentItem()->text(), before);

    // Cancel: the table is as it was.
    d.reject();
    // The result is 2, the value of IDCANCEL, and not QDialog::Rejected, which is 0.
    EXPECT_EQ(d.result(), 2);
    EXPECT_EQ(table.GetCount(), 21);
    EXPECT_NE(table.LookupByType("Image", "Gif"), nullptr);
}

TEST_F(FileTypesDlgTest, NewAndEditGoToTheTableOnlyOnOk) {
    DrivenTypesDlg d(&table);
    d.answer = Fill("Model/Mesh", "meshview", "*.msh");
    d.OnNewType();
    EXPECT_EQ(d.GetList()->currentItem()->text(), "Model/Mesh");
    EXPECT_EQ(d.GetApplicationText()->text(), "meshview");
    // Lookup ignores case: the entry was typed as "Model/Mesh".
    ASSERT_NE(d.GetCopy().LookupByType("model", "mesh"), nullptr);
    EXPECT_EQ(d.GetCopy().LookupByType("model", "mesh")->GetIcon(), 524);
    EXPECT_EQ(table.LookupByType("Model", "Mesh"), nullptr);

    // The same key in another case replaces the entry and its row.
    d.answer = Fill("model/MESH", "other", "");
    d.OnNewType();
    // The filter ignores case too, so a leftover row in the old spelling would show up as a second
    // match.
    EXPECT_EQ(Rows(d.GetList()).filter("mesh", Qt::CaseInsensitive), QStringList{"model/MESH"});

    Select(d, "Text/Plain");
    d.answer = Fill("Text/Plain", "editor", "*.txt");
    d.OnEdit();
    EXPECT_EQ(d.presets.back(), "Text/Plain|notepad|*.txt;*.text");
    EXPECT_EQ(d.GetCopy().LookupByType("Text", "Plain")->GetApplication(), "editor");

    // A cancelled edit changes nothing.
    Select(d, "Video/Avi");
    d.answer = [](CKTFileTypeDlg& t) {
        t.GetApplicationEdit()->setText("changed");
        t.reject();
        return t.result();
    };
    d.OnEdit();
    EXPECT_EQ(d.GetCopy().LookupByType("Video", "Avi")->GetApplication(), "mplayer");
    EXPECT_EQ(d.GetList()->currentItem()->text(), "Video/Avi");

    // Editing the type moves the entry.
    d.answer = Fill("Video/Avi2", "mplayer", "*.avi");
    d.OnEdit();
    EXPECT_EQ(d.GetCopy().LookupByType("Video", "Avi"), nullptr);
    // The match must be exact, since "Video/Avi" is also the start of the new name.
    EXPECT_TRUE(d.GetList()->findItems("Video/Avi", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(d.GetList()->currentItem()->text(), "Video/Avi2");

    d.accept();
    EXPECT_EQ(d.result(), 1);
    EXPECT_EQ(table.LookupByType("Text", "Plain")->GetApplication(), "editor");
    EXPECT_NE(table.LookupByType("Model", "Mesh"), nullptr);
    // 21 defaults plus Model/Mesh make 22. Replacing Text/Plain and renaming Video/Avi leave the
    // count alone.
    EXPECT_EQ(table.GetCount(), 22);
}

class DrivenTypeDlg : public CKTFileTypeDlg {
public:
    using CKTFileTypeDlg::CKTFileTypeDlg;
    std::string chosen;

protected:
    std::string ChooseProgram() override { return chosen; }
};

TEST_F(FileTypesDlgTest, TypeDialogPresetsAndEnablesOk) {
    // A preset selects an entry that begins with it, whatever the case, and an empty one takes the
    // first entry. A preset without a match stays as text with OK off, although typing a new type
    // later turns OK on.
    struct Case {
        const char* preset;
        const char* selected;  // empty: none
        bool ok;
    } cases[] = {
        {"image/g", "Image/Gif", true},
        {"", "Application/Microsoft Access", true},
        {"Nothing/Like", "", false},
    };
    for (const Case& c : cases) {
        CKTFileTypeDlg d(&table);
        d.SetTypeText(c.preset);
        d.OnInitDialog();
        EXPECT_EQ(d.GetTypeBox()->count(), 21);
        EXPECT_EQ(d.GetTypeBox()->currentText().toStdString(), *c.selected ? c.selected : c.preset) << c.preset;
        EXPECT_EQ(d.GetOkButton()->isEnabled(), c.ok) << c.preset;
    }

    DrivenTypeDlg d(&table);
    d.SetApplication("old");
    d.OnInitDialog();
    EXPECT_EQ(d.GetApplicationEdit()->text(), "old");
    d.GetTypeBox()->setEditText("");
    EXPECT_FALSE(d.GetOkButton()->isEnabled());
    d.GetTypeBox()->setEditText("New/Kind");
    EXPECT_TRUE(d.GetOkButton()->isEnabled());
    // An empty path stands for a chooser that was cancelled, and the old application must survive
    // it.
    d.chosen = "";
    d.OnBrowse();
    EXPECT_EQ(d.GetApplicationEdit()->text(), "old");
    d.chosen = "/usr/bin/viewer";
    d.OnBrowse();
    d.accept();
    EXPECT_EQ(d.GetTypeText(), "New/Kind");
    EXPECT_EQ(d.GetApplication(), "/usr/bin/viewer");
}

class DrivenBrowseDlg : public CKTBrowseDlg {
public:
    using CKTBrowseDlg::CKTBrowseDlg;
    std::string chosen;

protected:
    std::string ChooseProgram() override { return chosen; }
};

TEST_F(FileTypesDlgTest, BrowseDialog) {
    DrivenBrowseDlg d;
    d.SetCaption("Choose application.");
    d.OnInitDialog();
    EXPECT_EQ(d.windowTitle(), "Choose application.");
    EXPECT_FALSE(d.GetOkButton()->isEnabled());
    d.chosen = "/opt/tool";
    d.OnBrowse();
    EXPECT_TRUE(d.GetOkButton()->isEnabled());
    // The command line is read from the edit field, so arguments added after browsing are kept.
    d.GetCommandEdit()->setText("/opt/tool --flag");
    d.accept();
    EXPECT_EQ(d.GetCommandLine(), "/opt/tool --flag");

    CKTBrowseDlg plain;
    plain.SetCommandLine("run");
    plain.OnInitDialog();
    EXPECT_EQ(plain.windowTitle(), "Browse");
    EXPECT_TRUE(plain.GetOkButton()->isEnabled());
}

TEST(FileDialogFilterTest, ConvertsTheResourceForm) {
    // The input holds name and pattern pairs split by "|" and ended by "||". Semicolons between
    // patterns become blanks, and "*.*" becomes "*", because as a plain wildcard "*.*" demands a
    // dot in the name.
    EXPECT_EQ(FileDialogFilter("Programs |*.exe;*.com;*.bat;*.pif;*.lnk|All Files (*.*)|*.*||").toStdString(),
              "Programs (*.exe *.com *.bat *.pif *.lnk);;All Files (*.*) (*)");
}

}  // namespace

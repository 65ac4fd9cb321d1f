// The question, password, wait and progress dialogs, driven through their
// keys and buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "app/base/passwordbox.h"
#include "app/base/progressbox.h"
#include "app/base/questionbox.h"
#include "app/base/waitbox.h"
#include "foundation/apphooks.h"
#include "protocol/client/pclient.h"
#include "tests/support/client/recordingsink.h"
#include "widgets/wgprogress.h"

namespace {

// Acts on the modal dialog once it runs.
void WhenModal(std::function<void(IdDialog&)> act) {
    // The zero timer fires only when an event loop runs, which here is the one inside DoModal. So
    // this must be called before DoModal, once for each dialog, and the action has to end the
    // dialog or DoModal does not return.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<IdDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

void Click(IdDialog& d, int id) {
    auto* button = qobject_cast<QPushButton*>(d.GetDlgItem(id));
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void Press(QWidget* w, int key) {
    // The event goes straight to the widget, so neither keyboard focus nor a window system is
    // involved, and its effect is complete when the call returns.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The control exists even in a box without check-box text, where it is merely hidden, so callers
// can ask for its visibility.
QCheckBox* Check(IdDialog& d) { return qobject_cast<QCheckBox*>(d.GetDlgItem(QuestionBox::kCheck)); }

// Return on a focusable button counts as clicking it, and Escape on the dialog counts as cancel.
TEST(QuestionBox, EachWayOutGivesItsId) {
    const struct {
        std::function<void(IdDialog&)> act;
        int result;
    } cases[] = {
        {[](IdDialog& d) { Click(d, 1502); }, 1502},
        {[](IdDialog& d) { Click(d, 1503); }, 1503},
        {[](IdDialog& d) { Click(d, IDCANCEL); }, IDCANCEL},
        {[](IdDialog& d) { Press(d.GetDlgItem(1502), Qt::Key_Return); }, 1502},
        {[](IdDialog& d) { Press(&d, Qt::Key_Escape); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        QuestionBox box({}, "Go?", "&Yes", "&No");
        WhenModal(c.act);
        EXPECT_EQ(box.DoModal(), c.result);
    }
}

TEST(QuestionBox, TextsReplaceTheDefaultsOnlyWhenGiven) {
    // Only the question is given, so the title and the cancel button fall back to the box's own
    // texts.
    QuestionBox plain({}, "Question", "", "");
    WhenModal([](IdDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Kestrova");
        EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(QuestionBox::kText))->text(), "Question");
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->text(), "Cancel");
        EXPECT_FALSE(Check(d)->isVisible()) << "no check-box text, no check box";
        Click(d, IDCANCEL);
    });
    plain.DoModal();

    QuestionBox full("Title", "Q", "&One", "&Two", "&Stop", "Remember", {});
    WhenModal([](IdDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Title");
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(1502))->text(), "&One");
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(1503))->text(), "&Two");
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->text(), "&Stop");
        EXPECT_TRUE(Check(d)->isVisible());
        EXPECT_EQ(Check(d)->text(), "Remember");
        // The two-button box has no third button at all, not a hidden one; QuestionBox3 adds it.
        EXPECT_EQ(d.GetDlgItem(1504), nullptr);
        Click(d, 1503);
    });
    EXPECT_EQ(full.DoModal(), 1503);
}

// The box is ticked in both rounds, so the way out alone decides: 1502 stores 1 in checkValue,
// while cancel leaves the 0 set beforehand.
TEST(QuestionBox, AnswersTakeTheCheckBoxOverAndCancelDoesNot) {
    for (int answer : {1502, IDCANCEL}) {
        QuestionBox box({}, "Q", "A", "B", {}, "Check");
        box.checkValue = 0;
        WhenModal([answer](IdDialog& d) {
            Check(d)->setChecked(true);
            Click(d, answer);
        });
        box.DoModal();
        EXPECT_EQ(box.checkValue, answer == 1502 ? 1 : 0);
    }
}

TEST(QuestionBox3, ThirdButtonGivesItsId) {
    QuestionBox3 box({}, "Q", "A", "B", "C");
    WhenModal([](IdDialog& d) {
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(1504))->text(), "C");
        Click(d, 1504);
    });
    EXPECT_EQ(box.DoModal(), 1504);
    EXPECT_EQ(box.GetTemplateId(), 530);
}

// The same button means different numbers for different questions: 1502 gives 1 when saving frames
// but 0 when sending a selection. Cancel has a number of its own, 2 for these two and 3 for the
// import questions, so callers cannot treat 0 as cancel.
TEST(AskQuestions, MapTheAnswers) {
    const struct {
        std::function<int()> ask;
        int button;
        int result;
    } cases[] = {
        {AskSaveFrames, 1502, 1}, {AskSaveFrames, 1503, 0}, {AskSaveFrames, IDCANCEL, 2},
        {AskSendSelection, 1502, 0}, {AskSendSelection, 1503, 1}, {AskSendSelection, IDCANCEL, 2},
        {[] { bool fit = false; return AskImportModeInsert(fit); }, 1504, 2},
        {[] { bool fit = false; return AskImportModeInsert(fit); }, 1502, 0},
        {[] { bool fit = false; return AskImportModeInsert(fit); }, IDCANCEL, 3},
        {[] { bool fit = false; return AskImportMode(fit); }, 1502, 0},
    };
    for (const auto& c : cases) {
        // Capturing the case by reference works because the dialog runs and ends inside c.ask(),
        // within the same round of the loop.
        WhenModal([&c](IdDialog& d) { Click(d, c.button); });
        EXPECT_EQ(c.ask(), c.result) << c.button;
    }
    WhenModal([](IdDialog& d) {
        EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(QuestionBox::kText))->text(),
                  "Would you like to save Current frame only\nor All frames ?");
        EXPECT_EQ(qobject_cast<QPushButton*>(d.GetDlgItem(1502))->text(), "&Current Frame");
        Click(d, IDCANCEL);
    });
    AskSaveFrames();
}

// Each line the text breaks itself stays one line: a narrow box wrapped
// "only" of the export question onto a line of its own.
TEST(QuestionBox, KeepsTheTextsOwnLinesWhole) {
    // The ids choose which question is asked and name it in a failure message; they are not passed
    // to the box.
    for (int id : {15012, 15015, 15016}) {
        WhenModal([id](IdDialog& d) {
            // The layout has to be settled first, or the label's width would not be the one the
            // text is wrapped to.
            d.adjustSize();
            auto* label = qobject_cast<QLabel*>(d.GetDlgItem(QuestionBox::kText));
            const QFontMetrics metrics(label->font());
            // Measured line by line, since the text holds breaks of its own; each piece must fit
            // the label's inner width, or word wrap would split it further.
            for (const QString& line : label->text().split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << id << " " << line.toStdString();
            Click(d, IDCANCEL);
        });
        if (id == 15012) {
            AskSaveFrames();
        } else {
            bool fit = false;
            id == 15015 ? AskImportModeInsert(fit) : AskImportMode(fit);
        }
    }
}

// The flag goes in and out by reference. It sets the check box at the start, and it is written
// back only with an answer: clearing the box and cancelling leaves true, clearing it and choosing
// 1503 gives 1 and false.
TEST(AskQuestions, ImportModeKeepsTheFitFlagOnCancel) {
    bool fit = true;
    WhenModal([](IdDialog& d) {
        EXPECT_TRUE(Check(d)->isChecked());
        EXPECT_EQ(Check(d)->text(), "Fit to the whiteboard's size");
        Check(d)->setChecked(false);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(AskImportMode(fit), 3);
    EXPECT_TRUE(fit);
    WhenModal([](IdDialog& d) {
        Check(d)->setChecked(false);
        Click(d, 1503);
    });
    EXPECT_EQ(AskImportMode(fit), 1);
    EXPECT_FALSE(fit);
}

// The same text is typed in both rounds. Return in the edit field acts as OK and hands it to
// box.password; cancel leaves that member empty.
TEST(PasswordBox, OkTakesTheMaskedPasswordAndCancelDoesNot) {
    for (int button : {IDOK, IDCANCEL}) {
        PasswordBox box;
        box.prompt = "Channel #x";
        WhenModal([button](IdDialog& d) {
            auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(PasswordBox::kPassword));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(PasswordBox::kLabel))->text(), "Admin password :");
            EXPECT_EQ(qobject_cast<QLabel*>(d.GetDlgItem(PasswordBox::kPrompt))->text(), "Channel #x");
            edit->setText("s3cret");
            if (button == IDOK)
                Press(edit, Qt::Key_Return);
            else
                Click(d, IDCANCEL);
        });
        EXPECT_EQ(box.DoModal(), button);
        EXPECT_EQ(box.password, button == IDOK ? "s3cret" : "");
    }
}

// Without the password field the box is as narrow as its buttons, and
// "mode ?" of the read-only question stood on a line of its own.
TEST(PasswordBox, ThePromptKeepsItsOwnLines) {
    PasswordBox box(nullptr);
    box.prompt = "Are you sure you want to set read only mode ?";
    // Hiding the field removes what would otherwise widen the box, so the prompt alone has to make
    // it wide enough.
    box.showPassword = false;
    WhenModal([](IdDialog& d) {
        d.adjustSize();
        auto* label = qobject_cast<QLabel*>(d.GetDlgItem(PasswordBox::kPrompt));
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
        Click(d, IDCANCEL);
    });
    box.DoModal();
}

// The field and its label are still there as controls, only invisible, and OK remains a valid way
// out.
TEST(PasswordBox, HiddenFieldGivesAnEmptyPassword) {
    PasswordBox box;
    box.showPassword = false;
    WhenModal([](IdDialog& d) {
        EXPECT_FALSE(d.GetDlgItem(PasswordBox::kPassword)->isVisible());
        EXPECT_FALSE(d.GetDlgItem(PasswordBox::kLabel)->isVisible());
        Click(d, IDOK);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(box.password, "");
}

TEST(WaitBox, DisconnectEndsTheConnectionAndTheSinkMayDestroyTheBox) {
    RecordingSink sink;
    pClient client(&sink);
    // On the heap because the sink deletes it in the middle of the button's click, as the
    // application may do when the busy state ends.
    auto* box = new WaitBox(&client);
    ASSERT_TRUE(box->Create());
    EXPECT_EQ(box->windowTitle(), "Wait");
    EXPECT_EQ(qobject_cast<QLabel*>(box->GetDlgItem(WaitBox::kText))->text(), "Please wait ...");
    sink.onCall = [&](const RecordingSink::Call& call) {
        if (call.name == "OnBusyEnd") delete box;
    };
    Press(box, Qt::Key_Escape);
    // The box is still alive here, which shows that Escape neither closed it nor ended the
    // connection.
    EXPECT_TRUE(box->isVisible()) << "Escape does not leave the wait";
    // The box is gone once this returns, so from here on only the sink may be looked at. The click
    // handler must not touch the box after telling the client to disconnect.
    qobject_cast<QPushButton*>(box->GetDlgItem(WaitBox::kDisconnect))->click();
    // The client is destroyed before the sink at the end of the test; with the hook cleared, a
    // late OnBusyEnd cannot delete the box a second time.
    sink.onCall = nullptr;
    EXPECT_EQ(sink.Count("ReportError"), 0);
    ASSERT_FALSE(sink.calls.empty());
    EXPECT_EQ(sink.calls.back().name, "OnBusyEnd");
}

TEST(WaitBox, CloseEndsIt) {
    // Without a client the disconnect button has nothing to end, and clicking it must still be
    // harmless. The box then goes away through Close.
    WaitBox box(nullptr);
    // Set before Create, which is when the label takes its text.
    box.text = "Joining ...";
    box.Create();
    EXPECT_EQ(qobject_cast<QLabel*>(box.GetDlgItem(WaitBox::kText))->text(), "Joining ...");
    qobject_cast<QPushButton*>(box.GetDlgItem(WaitBox::kDisconnect))->click();
    box.Close();
    EXPECT_FALSE(box.isVisible());
}

// Showing is not counted: a second ShowProgress keeps the same box, and one HideProgress ends it.
TEST(ProgressBox, OneBoxBetweenShowAndHide) {
    EXPECT_EQ(SetProgress(50), 0);
    EXPECT_EQ(GetProgressBox(), nullptr);
    ShowProgress();
    ProgressBox* box = GetProgressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Progress");
    ShowProgress();
    EXPECT_EQ(GetProgressBox(), box);
    // Qt stacks override cursors, so the second ShowProgress must not push another one; if it did,
    // the wait cursor would remain after the single HideProgress below.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetProgress(42);
    EXPECT_EQ(box->GetGauge()->GetPos(), 42);
    EXPECT_EQ(box->GetGauge()->GetCell().GetText(), "42%");
    HideProgress();
    EXPECT_EQ(GetProgressBox(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // Hiding with no box open does nothing, and in particular takes no cursor off the stack.
    HideProgress();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(StatusBar, ProgressAndCoordinatesGoToTheInstalledBar) {
    // With no bar installed both calls are simply dropped.
    SetStatusProgress(5);
    SetStatusCoordinates(1, 2);
    int percent = -1, x = -1, y = -1;
    SetStatusBarTarget([&](int p) { percent = p; }, [&](int a, int b) { x = a, y = b; });
    SetStatusProgress(70);
    SetStatusCoordinates(12, 34);
    EXPECT_EQ(percent, 70);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    // The installed functions refer to this test's local variables, so they must be removed before
    // the test returns.
    SetStatusBarTarget(nullptr, nullptr);
}

}  // namespace

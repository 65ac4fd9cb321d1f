// Start-up with the document: the window shows the whiteboard view of the
// document, whose client the application drives.
#include <gtest/gtest.h>

#include <QMainWindow>

#include "app/ktdocparts.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gpicture.h"
#include "tests/app/app_environment.h"
#include "app/base/ktcdocument.h"
#include "app/ktview.h"

TEST(DocumentParts, StartUpShowsTheDocumentsWhiteboard) {
    ktest::TempDir dir;
    ktest::MessageLog messages;
    auto app = ktest::MakeApp(CreateDocumentAppParts(), dir, messages);
    ASSERT_TRUE(app->InitInstance(""));
    CKTAppParts& parts = app->GetParts();
    QMainWindow* frame = parts.GetMainFrame();
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CKTView*>(frame->centralWidget());
    ASSERT_NE(view, nullptr);
    KTCDocument* doc = view->GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(parts.GetClient(), doc->GetClient());
    EXPECT_EQ(gConfig::Instance().GetDrawingTarget(), doc->GetPicture());
    EXPECT_EQ(doc->GetPicture()->GetFrameCount(), 1);
    // Not joined: no drawing, and the idle step has nothing to do.
    EXPECT_FALSE(parts.CanDraw());
    EXPECT_FALSE(parts.PumpClient());
    // Closing asks nothing for an untouched board.
    messages.texts.clear();
    EXPECT_TRUE(frame->close());
    EXPECT_TRUE(messages.texts.empty());
    app.reset();
    EXPECT_EQ(gConfig::Instance().GetDrawingTarget(), nullptr);
}

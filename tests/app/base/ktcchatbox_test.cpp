/*
 * Tests the chat window from text to screen. The parser cuts a message into words, web addresses
 * and emoticons; a chat line holds these as cells behind an author prefix; the box adds lines,
 * wraps them to its width, copies them and turns mouse clicks into calls of its hooks. The parser
 * is tested by itself, while the box is tested as a shown widget that receives real Qt events.
 * Chat colours and the style map are shared by all boxes, so the fixture resets the colours before
 * each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/base/chatcolors.h"
#include "app/base/ktcchatbox.h"
#include "app/base/ktcchatitem.h"
#include "app/base/ktcstringparser.h"
#include "widgets/wgbitmap.h"
#include "widgets/wgstylemap.h"

namespace {

// Kind 0 is plain text, 1 an address and 2 an emoticon. The bitmap is -1 except for emoticons.
struct Token {
    std::string text;
    int kind;
    int bitmap;
    bool operator==(const Token&) const = default;
};

// Lets a failed comparison print the tokens in the form used in the cases below.
std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{\"" << t.text << "\"," << t.kind << "," << t.bitmap << "}";
}

std::vector<Token> Tokens(const char* text) {
    KTCStringParser parser(QString::fromLatin1(text));
    std::vector<Token> out;
    QString token;
    int bitmap = 0;
    // The parser keeps its own position, so it is asked again until it returns -1, which marks the
    // end and adds no token.
    for (int kind; (kind = parser.NextToken(token, bitmap)) != -1;) out.push_back({token.toStdString(), kind, bitmap});
    return out;
}

struct ParseCase {
    const char* text;
    std::vector<Token> tokens;
};

class ParserCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParserCases, SplitsIntoTokens) { EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens); }

// A word takes the blanks after it, so "hello  " keeps both. An address ends before the blank,
// which then leads the next token, as in " now". An emoticon is also cut out of the middle of a
// word: "abc:-)def" gives three tokens. A blank left between two emoticons becomes a token of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParserCases,
    testing::Values(
        ParseCase{"", {}}, ParseCase{"   ", {{"   ", 0, -1}}},
        ParseCase{"hello  big world", {{"hello  ", 0, -1}, {"big ", 0, -1}, {"world", 0, -1}}},
        // Word and blank, address, blank and word.
        ParseCase{"see http://example.org/x now",
                  {{"see ", 0, -1}, {"http://example.org/x", 1, -1}, {" now", 0, -1}}},
        ParseCase{"abc:-)def", {{"abc", 0, -1}, {":-)", 2, 507}, {"def", 0, -1}}},
        // ":-]" is earlier in the table, so ":-(" stays plain text.
        ParseCase{"a :-( b :-]", {{"a ", 0, -1}, {":-( ", 0, -1}, {"b ", 0, -1}, {":-]", 2, 506}}},
        ParseCase{"wink;-> 8-(", {{"wink", 0, -1}, {";->", 2, 516}, {" ", 0, -1}, {"8-(", 2, 509}}},
        // Case matters: ":-o" is no emoticon, ":-O" is.
        ParseCase{":-o :-O", {{":-o ", 0, -1}, {":-O", 2, 512}}},
        ParseCase{"x:-\\", {{"x", 0, -1}, {":-\\", 2, 508}}}));

TEST(StringParser, SkipWordCountsBlanksWordBlanks) {
    KTCStringParser parser(QString{});
    // Two leading blanks, two letters and two following blanks make 6; "cd" is left for the next
    // call.
    EXPECT_EQ(parser.SkipWord(QStringLiteral("  ab  cd")), 6);
    EXPECT_EQ(parser.SkipWord(QStringLiteral("ab\tcd ")), 6);  // only the space is a blank
    EXPECT_EQ(parser.SkipWord(QString{}), 0);
}

// The order is part of the parser's behaviour: with two emoticons in one text, the one earlier in
// the table is taken first. Moving an entry can change how a line is split.
TEST(StringParser, EmoticonTableIsInSearchOrder) {
    EXPECT_EQ(kEmoticonCount, 15);
    EXPECT_STREQ(kEmoticons[0].text, ":-]");
    EXPECT_STREQ(kEmoticons[14].text, ":-(");
    EXPECT_EQ(kEmoticons[14].bitmapId, 504);
}

// Each face of the table looks like no other, the wink included.
TEST(StringParser, EveryEmoticonBitmapIsItsOwnFace) {
    // The bitmaps must be registered before they can be loaded by id.
    RegisterChatBitmaps();
    std::map<int, QImage> faces;
    // Keyed by bitmap id, so the 15 spellings fall together into the 10 faces they share.
    for (int i = 0; i < kEmoticonCount; ++i) faces[kEmoticons[i].bitmapId] = wgLoadResourceBitmap(kEmoticons[i].bitmapId);
    EXPECT_EQ(faces.size(), 10u);
    for (auto a = faces.begin(); a != faces.end(); ++a) {
        EXPECT_FALSE(a->second.isNull()) << a->first;
        // Starting after a compares each pair of faces just once.
        for (auto b = std::next(a); b != faces.end(); ++b) EXPECT_NE(a->second, b->second) << a->first << " " << b->first;
    }
}

// A chat box whose hooks record what they are handed.
class RecordingBox : public KTCChatBox {
public:
    std::vector<QString> logged, opened;
    std::vector<std::pair<QString, int>> replies;
    // Borrowed, not owned: a test that sets it must clear it before its style goes out of scope,
    // since the box lives longer.
    const wgTextStyle* userStyle = nullptr;

    void OnLogLine(const QString& text) override { logged.push_back(text); }
    void OnOpenUrl(const QString& address) override { opened.push_back(address); }
    void OnReply(const QString& author, const QString& message, int type) override {
        // Author and message are joined with a bar so that one comparison checks both.
        replies.push_back({author + QStringLiteral("|") + message, type});
    }
    const wgTextStyle* GetUserStyle(const QString&) override { return userStyle; }
};

class ChatBoxTest : public testing::Test {
protected:
    void SetUp() override {
        // The colours are global, so what an earlier test left in them would otherwise show up
        // here.
        GetChatColors() = ChatColors();
        box.resize(400, 300);
        box.show();
    }
    KTCChatItem* Line(int row) { return box.GetLine(row); }
    void Mouse(QEvent::Type type, QPoint pos) {
        // Qt reports the buttons still held after the event, so a release has none. The events go
        // to the viewport because that is the part of a scrolling widget that receives the mouse.
        QMouseEvent event(type, pos, box.viewport()->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box.viewport(), &event);
    }
    // The centre of sub-cell `sub` of the row's first line.
    QPoint CellCentre(int row, int sub) {
        // Cells lie side by side from the row's left edge, so the widths of those before the
        // wanted one give its start, and half its own width leads to the middle. This holds only
        // while the cells are on the first line, hence the small fixed distance from the top.
        wgRect r;
        box.GetItemRect(row, r);
        wgItemContext ctx(&box, nullptr, nullptr, TA_LEFT);
        int x = r.left;
        for (int i = 0; i < sub; ++i) x += Line(row)->GetItem(i)->Measure(ctx).cx;
        return {x + Line(row)->GetItem(sub)->Measure(ctx).cx / 2, r.top + 3};
    }

    RecordingBox box;
};

// The prefix appears when the author or the type differs from the line before. The second line
// repeats both and hides it, the third has a new type, and the fourth a new author, since "Bob"
// and "bob" differ. The last text becomes two rows, because its empty middle piece is dropped, and
// both hide the prefix.
TEST_F(ChatBoxTest, AuthorShownOnlyWhenAuthorOrTypeChanges) {
    box.AddLine(QStringLiteral("bob"), QStringLiteral("one"), 0);
    box.AddLine(QStringLiteral("bob"), QStringLiteral("two"), 0);
    box.AddLine(QStringLiteral("bob"), QStringLiteral("three"), 1);
    box.AddLine(QStringLiteral("Bob"), QStringLiteral("four"), 1);
    box.AddLine(QStringLiteral("Bob"), QStringLiteral("five\r\n\r\nsix"), 1);
    ASSERT_EQ(box.GetCount(), 6);
    const bool shown[] = {true, false, true, true, false, false};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Line(i)->IsAuthorShown(), shown[i]) << i;
    // Hiding affects only what is drawn; the row's text still begins with the author.
    EXPECT_EQ(box.GetItemText(5), QStringLiteral("Bob : six"));
    // The log gets the whole line, prefix included, even when it is hidden.
    EXPECT_EQ(box.logged[1], QStringLiteral("bob : two"));

    // Clearing also forgets the last author, or the first line of the empty box would appear
    // without a name.
    box.Clear();
    box.AddLine(QStringLiteral("Bob"), QStringLiteral("again"), 1);
    EXPECT_TRUE(Line(0)->IsAuthorShown());
}

// A text made of line breaks only has no piece left to add, so it reaches neither the box nor the
// log.
TEST_F(ChatBoxTest, EmptyTextsAndPiecesAddNothing) {
    box.AddLine(QStringLiteral("bob"), QString(), 0);
    box.AddLine(QStringLiteral("bob"), QStringLiteral("\r\n\n\r"), 0);
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_TRUE(box.logged.empty());
}

TEST_F(ChatBoxTest, LineKeepsTypePrefixAndTokens) {
    // The type picks both the wording of the prefix and its style. An unknown type such as 9 is
    // treated like 0.
    struct Case {
        int type;
        const char* text;
        int style;
    } cases[] = {{0, "bob : ", 4}, {1, "bob : ", 3}, {2, "Msg from bob : ", 1}, {3, "Msg to bob : ", 0}, {9, "bob : ", 4}};
    for (const Case& c : cases) {
        box.Clear();
        box.AddLine(QStringLiteral("bob"), QStringLiteral("hi :-) http://a.example/"), c.type);
        KTCChatItem* line = Line(0);
        EXPECT_EQ(line->GetType(), c.type);
        EXPECT_EQ(line->GetTokenText(0), QString::fromLatin1(c.text));
        EXPECT_EQ(static_cast<wgItemText*>(line->GetItem(0))->GetStyleId(), c.style);
        EXPECT_EQ(line->GetMessageText(), QStringLiteral("hi :-) http://a.example/"));
        // The prefix, "hi ", the emoticon, the blank and the address, so the emoticon is cell 2
        // and the address cell 4.
        ASSERT_EQ(line->GetItemCount(), 5);
        EXPECT_EQ(line->GetTokenKind(2), kTokenEmoticon);
        EXPECT_EQ(line->GetTokenText(2), QStringLiteral(":-)"));  // copied as characters
        EXPECT_EQ(line->GetTokenKind(4), kTokenAddress);
        EXPECT_EQ(static_cast<wgItemText*>(line->GetItem(4))->GetStyleId(), 2);
    }
}

TEST_F(ChatBoxTest, HiddenAuthorSurvivesCloneAndTypeStaysReadable) {
    KTCChatItem line;
    // Set before Build, which must respect it and not show the author again.
    line.ShowAuthor(false);
    line.Build(QStringLiteral("al"), QStringLiteral("x"), 3, nullptr, nullptr);
    EXPECT_FALSE(line.IsAuthorShown());
    EXPECT_EQ(line.GetType(), 3);
    auto copy = line.Clone();
    // Clone returns a base pointer, so the cast proves that the copy is still a chat line and has
    // not been reduced to a plain one.
    auto* chat = dynamic_cast<KTCChatItem*>(copy.get());
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->GetAuthor(), QStringLiteral("al"));
    EXPECT_FALSE(chat->IsAuthorShown());
    KTCChatItem other;
    other.CopyFrom(line);
    // The prefix belongs to the text even while it is hidden.
    EXPECT_EQ(other.GetText(), QStringLiteral("Msg to al : x"));
}

TEST_F(ChatBoxTest, WrapsWithHangingIndentAndNeverBeforeFirstToken) {
    box.resize(120, 300);
    // Lets the resize take effect before the line is wrapped.
    QApplication::processEvents();
    // Wider than the whole box, to show what happens to a token that cannot fit on any line.
    const QString wide = QString(40, u'w');
    box.AddLine(QStringLiteral("bob"), wide + QStringLiteral(" aa bb cc dd ee ff gg hh ii jj"), 0);
    KTCChatItem* line = Line(0);
    // Cell 1 is the wide token. Breaking before it would leave the prefix alone on its line, so it
    // stays there and the first break comes before cell 2.
    EXPECT_FALSE(line->IsBreak(1));
    ASSERT_TRUE(line->IsBreak(2));
    EXPECT_GT(line->GetLineCount(), 2);

    wgItemContext ctx(&box, nullptr, nullptr, TA_LEFT);
    const int prefix = line->GetItem(0)->Measure(ctx).cx;
    const wgSize size = line->Measure(ctx);
    wgRect r;
    box.GetItemRect(0, r);
    // A row is one pixel higher than the text it holds.
    EXPECT_EQ(r.Height(), size.cy + 1);
    const int lineHeight = size.cy / line->GetLineCount();
    // Continuation lines fit the width after the indent, but for a single
    // token that is wider.
    for (int l = 1; l < line->GetLineCount(); ++l) {
        int first = 0, count = 0;
        line->GetLineRect(l, wgRect(0, 0, 120, size.cy), first, count);
        // Continuation lines start under the message and not under the author, so the prefix width
        // counts on each of them.
        int width = prefix;
        for (int i = first; i < first + count; ++i) width += line->GetItem(i)->Measure(ctx).cx;
        EXPECT_TRUE(width <= 120 || count == 1) << l;
    }
    // The indent of a continuation line hits nothing; just after it the
    // line's first token.
    int first = 0, count = 0;
    line->GetLineRect(1, wgRect(0, 0, 1, size.cy), first, count);
    wgHitTestInfo info;
    // The height given lies two pixels inside the second line, and half the prefix width is still
    // within the indent.
    EXPECT_FALSE(box.HitTest(prefix / 2, r.top + lineHeight + 2, &info));
    ASSERT_TRUE(box.HitTest(prefix + 1, r.top + lineHeight + 2, &info));
    EXPECT_EQ(info.subIndex, first);
}

TEST_F(ChatBoxTest, WidthChangeRewrapsAndHeightChangeDoesNot) {
    box.resize(120, 300);
    QApplication::processEvents();
    box.AddLine(QStringLiteral("bob"), QStringLiteral("aa bb cc dd ee ff gg hh ii jj kk ll"), 0);
    // The line must really be wrapped at this width, or the single line after widening would prove
    // nothing.
    ASSERT_GT(Line(0)->GetLineCount(), 1);
    box.resize(2000, 300);
    QApplication::processEvents();
    EXPECT_EQ(Line(0)->GetLineCount(), 1);
    wgRect r;
    box.GetItemRect(0, r);
    wgItemContext ctx(&box, nullptr, nullptr, TA_LEFT);
    // The row height has to follow the new line count; otherwise the row would keep the space of
    // its old lines.
    EXPECT_EQ(r.Height(), Line(0)->Measure(ctx).cy + 1);

    // A break set by hand survives a change of height alone.
    Line(0)->SetBreak(3, true);
    // Wrapping again at this width would need no break at all, so the one at cell 3 survives only
    // if a change of height skips the wrapping.
    box.resize(2000, 200);
    QApplication::processEvents();
    EXPECT_TRUE(Line(0)->IsBreak(3));
}

TEST_F(ChatBoxTest, CopyJoinsSelectedRowsWithCrLf) {
    box.AddLine(QStringLiteral("a"), QStringLiteral("zero"), 0);
    box.AddLine(QStringLiteral("b"), QStringLiteral("one"), 0);
    box.AddLine(QStringLiteral("b"), QStringLiteral("two"), 0);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // With nothing selected the clipboard keeps its former content instead of being emptied.
    box.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    // Selected from the bottom up, to show that rows are returned and copied in their order in the
    // box.
    box.SetSel(2, true);
    box.SetSel(0, true);
    std::vector<int> rows;
    box.GetSelectedRows(rows);
    EXPECT_EQ(rows, (std::vector<int>{0, 2}));
    box.CopySelection();
    // Each row ends with a line break, the last one too. Row 2 hides its author on screen, yet the
    // copy names it.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a : zero\r\nb : two\r\n"));
}

TEST_F(ChatBoxTest, StylesFollowTypeUserStyleAndColourChanges) {
    wgTextStyle user(777, 0x123456);
    box.userStyle = &user;
    wgTextStyle s(0, 0);
    // For type 0 the user's own style wins; type 2, a private message, takes its fixed style 1 and
    // ignores the user's.
    box.GetTextStyle(s, 0, QStringLiteral("bob"));
    EXPECT_EQ(s.GetId(), 777);
    EXPECT_EQ(s.GetTextColor(), 0x123456u);
    box.GetTextStyle(s, 2, QStringLiteral("bob"));
    EXPECT_EQ(s.GetId(), 1);
    EXPECT_EQ(s.GetTextColor(), 0x0000A4u);
    // The style is a local of this test while the box belongs to the fixture and outlives it.
    box.userStyle = nullptr;

    box.AddLine(QStringLiteral("bob"), QStringLiteral("psst http://x.example/"), 2);
    GetChatColors().othersPrivate = 0x00FF00;
    GetChatColors().url = 0x0000FF;
    // These two bits give a bold and struck-out font without underline, as the checks below show.
    GetChatColors().urlStyle = 1 | 8;
    // Changing the colours alone does nothing visible; this call carries them into the shared
    // styles, where existing lines find them by id.
    box.ApplyStyles();
    EXPECT_EQ(GetStyleMap()->GetStyle(1)->GetTextColor(), 0x00FF00u);
    const wgTextStyle* url = GetStyleMap()->GetStyle(2);
    EXPECT_EQ(url->GetTextColor(), 0x0000FFu);
    EXPECT_EQ(url->LogFont().lfWeight, 700);
    EXPECT_EQ(url->LogFont().lfUnderline, 0);
    EXPECT_EQ(url->LogFont().lfStrikeOut, 1);
    // The style map is shared too, so the default colours are applied again for the tests that
    // follow.
    GetChatColors() = ChatColors();
    box.ApplyStyles();
}

TEST_F(ChatBoxTest, ClickOpensAddressAndDoubleClickReplies) {
    // The cells are the prefix, "go ", the address and " now", so 2 is the address and 1 is plain
    // text.
    box.AddLine(QStringLiteral("bob"), QStringLiteral("go http://x.example/ now"), 0);
    // Built by hand because Mouse sends the left button with every event, and a move over an
    // address must work with no button pressed.
    QMouseEvent over(QEvent::MouseMove, CellCentre(0, 2), box.viewport()->mapToGlobal(CellCentre(0, 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &over);
    EXPECT_EQ(box.viewport()->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent away(QEvent::MouseMove, CellCentre(0, 1), box.viewport()->mapToGlobal(CellCentre(0, 1)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &away);
    EXPECT_EQ(box.viewport()->cursor().shape(), Qt::ArrowCursor);

    // The address opens on a full click, a press and a release on the same cell.
    Mouse(QEvent::MouseButtonPress, CellCentre(0, 2));
    Mouse(QEvent::MouseButtonRelease, CellCentre(0, 2));
    ASSERT_EQ(box.opened.size(), 1u);
    EXPECT_EQ(box.opened[0], QStringLiteral("http://x.example/"));

    // A double click on the address is not taken as a reply, because a click there already has a
    // meaning.
    Mouse(QEvent::MouseButtonDblClick, CellCentre(0, 2));
    EXPECT_TRUE(box.replies.empty());
    Mouse(QEvent::MouseButtonPress, CellCentre(0, 1));
    Mouse(QEvent::MouseButtonRelease, CellCentre(0, 1));
    Mouse(QEvent::MouseButtonDblClick, CellCentre(0, 1));
    ASSERT_EQ(box.replies.size(), 1u);
    EXPECT_EQ(box.replies[0].first, QStringLiteral("bob|go http://x.example/ now"));
    // Still one: clicking and double-clicking plain text opens nothing.
    EXPECT_EQ(box.opened.size(), 1u);
}

TEST_F(ChatBoxTest, ControlCharactersAreKeptAndDrawnHarmlessly) {
    const QString text = QStringLiteral("a\x01\x07\tb\x1b[31m");
    box.AddLine(QStringLiteral("bob"), text, 0);
    // The message is stored unchanged, control characters included; only the drawing has to cope
    // with them.
    EXPECT_EQ(Line(0)->GetMessageText(), text);
    QImage image(400, 300, QImage::Format_RGB32);
    // No pixels are compared. Drawing into an image runs the paint code at once, and the test
    // passes if that completes.
    box.viewport()->render(&image);
}

}  // namespace

// Splits one chat line into plain text, address and emoticon tokens. A
// plain word travels with the blanks around it; an address or emoticon that
// starts inside the current word becomes a token of its own.
#pragma once

#include <QString>

// The emoticons, in the order they are searched and offered in menus.
struct KTCEmoticon {
    const char* text;
    int bitmapId;
};
inline constexpr int kEmoticonCount = 15;
extern const KTCEmoticon kEmoticons[kEmoticonCount];

// Token kinds; NextToken returns -1 at the end.
enum : int { kTokenPlain = 0, kTokenAddress = 1, kTokenEmoticon = 2 };

class KTCStringParser {
public:
    explicit KTCStringParser(const QString& text) : text_(text) {}
    virtual ~KTCStringParser() = default;

    virtual int NextToken(QString& token, int& bitmapId);
    virtual bool FindUrl(const QString& text, int& pos, int& len);
    // The first table entry occurring anywhere wins, even when a later one
    // occurs sooner.
    virtual bool FindEmoticon(const QString& text, int& pos, int& len, int& bitmapId);
    // Leading blanks, one word, trailing blanks (blank = the space only).
    virtual int SkipWord(const QString& text);

private:
    QString text_;
    int position_ = 0;
};

// The pictures of the emoticons and the user list's marks, registered once
// under their bitmap ids unless the program already has them.
void RegisterChatBitmaps();

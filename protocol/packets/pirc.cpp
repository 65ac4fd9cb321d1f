/*
 * Translates between packets and single IRC lines. Writers append their form to the caller's
 * string through AppendIrc, while readers take a line with FirstLine, match it with Scan and
 * return 0, or 1 when they refuse it. IrcToPackets is the way in for received text: it rebuilds
 * the line without bells, looks its command up in kIrcCommands and passes it to one packet's
 * reader or to the JOIN and MODE converters, which may give several packets. A refused line is
 * logged or dropped and yields an empty list. ClassifyCtcp works on its own and builds no packet.
 */
#include "protocol/packets/pirc.h"

#include <initializer_list>
#include <optional>

#include "foundation/log.h"
#include "protocol/packets/pchannel.h"
#include "protocol/packets/pchat.h"
#include "protocol/packets/plogin.h"
#include "protocol/packets/pmoderation.h"

// Must keep the order of IrcCommand, because FindIrcCommand returns the index and IrcToPackets
// switches on it as the enum value.
const char* const kIrcCommands[IRC_LAST + 1] = {"PASS", "NICK", "USER",  "SERVER", "QUIT",    "JOIN",   "PART",
                                                "KICK", "MODE", "NAMES", "LIST",   "PING",    "PRIVMSG", "NOTICE",
                                                "__LAST__"};

// Same order as CtcpRequest, since ClassifyCtcp returns the index. There is no end marker here, so
// loops must stop before CTCP_UNKNOWN.
const char* const kCtcpRequests[CTCP_UNKNOWN] = {"CLIENTINFO", "FINGER", "PING", "PONG", "USERINFO", "VERSION", "ACTION"};

namespace {

constexpr char kCtcpMark = '\x01';
// The CTCP ping that ACK and PING carry as message text.
constexpr std::string_view kCtcpPingText = "\x01PING\x01";
// One fixed text whatever it replaces, so the log does not show the length of a password either.
constexpr std::string_view kHidden = "********";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Changes ASCII letters only; bytes above 127 stay as they are, whatever the locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The first line of a received text, through its line feed; the text ends
// at a NUL as the peer's C strings do. Nothing when the line is longer than
// an IRC line may be, or when `needFeed` and it has no line feed.
std::optional<std::string_view> FirstLine(std::string_view text, bool needFeed) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    const size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
        // With no line feed the whole text counts as the line, so its size is held against the
        // same limit.
        if (needFeed || text.size() > kMaxIrcLine) return std::nullopt;
        return text;
    }
    // The index of the feed equals the number of characters before it: 510 characters and a feed
    // pass, 511 do not.
    if (feed > kMaxIrcLine) return std::nullopt;
    return text.substr(0, feed + 1);
}

// What a scan took: `count` fields, or -1 when the input ended before the
// first; `complete` when the whole format matched, `end` where it stopped.
struct ScanResult {
    int count = 0;
    bool complete = false;
    size_t end = 0;
};

// The part of the C library's scanning that the IRC formats use: white
// space in the format skips any white space, %s takes a word, %d a number
// (not kept), %[^...] a non-empty run without those characters; any other
// character must match itself. Every field is emptied first and filled in
// order; a null field is skipped.
ScanResult Scan(std::string_view in, std::string_view format, std::initializer_list<std::string*> fields) {
    // Clearing first means a format that stops halfway leaves no values from an earlier try.
    // Callers that scan twice into the same strings depend on it.
    for (std::string* f : fields)
        if (f) f->clear();
    auto field = fields.begin();
    ScanResult r;
    size_t i = 0;
    auto stop = [&](bool inputEnded) {
        // -1 is kept for input that ran out before the first field; a character that does not
        // match leaves the count at 0.
        if (inputEnded && r.count == 0) r.count = -1;
        r.end = i;
        return r;
    };
    for (size_t f = 0; f < format.size(); ++f) {
        const char c = format[f];
        if (IsSpace(c)) {
            while (i < in.size() && IsSpace(in[i])) ++i;
            continue;
        }
        // A percent sign at the very end of the format has no conversion letter and is matched as
        // itself.
        if (c != '%' || f + 1 >= format.size()) {
            if (i >= in.size()) return stop(true);
            if (in[i] != c) return stop(false);
            ++i;
            continue;
        }
        const char conversion = format[++f];
        // A %[ run does not skip leading blanks, so in "PRIVMSG bob :  hi" the message keeps its
        // two spaces.
        if (conversion != '[') {
            while (i < in.size() && IsSpace(in[i])) ++i;
        }
        if (i >= in.size()) return stop(true);
        const size_t start = i;
        if (conversion == 's') {
            while (i < in.size() && !IsSpace(in[i])) ++i;
        } else if (conversion == 'd') {
            if (in[i] == '+' || in[i] == '-') ++i;
            // A sign alone is no number: "+" followed by a letter leaves i at digits and stops the
            // scan.
            const size_t digits = i;
            while (i < in.size() && in[i] >= '0' && in[i] <= '9') ++i;
            if (i == digits) return stop(false);
        } else {
            // "[^" then the stop characters up to "]".
            const size_t close = format.find(']', f + 2);
            // f stands on "[", so the set begins two characters on. The format must hold the
            // closing bracket. Setting f to it lets the loop's own step move past it.
            const std::string_view stopSet = format.substr(f + 2, close - (f + 2));
            f = close;
            while (i < in.size() && stopSet.find(in[i]) == std::string_view::npos) ++i;
            if (i == start) return stop(false);
        }
        if (field != fields.end()) {
            if (*field) (*field)->assign(in.substr(start, i - start));
            ++field;
        }
        // Skipped fields count as well, so callers compare with the number of conversions in the
        // format. "SERVER %s %d :%s" gives 3 although only two strings are stored.
        ++r.count;
    }
    // Says that the format was used up, not the input; text left behind it is not looked at, and
    // `end` tells where it begins.
    r.complete = true;
    r.end = i;
    return r;
}

// The words of a text, split at white space.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (true) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        if (i >= text.size()) return words;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        words.push_back(text.substr(start, i - start));
    }
}

// A line as the log shows it: without its line feed, and with what follows
// a PASS command or a JOIN's channel list hidden, since those are
// passwords.
std::string Logged(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::vector<std::string_view> words = Words(line);
    // A first word starting with a colon is the source, which makes the second word the command.
    // Words gives no empty words, so front() has a character to read.
    const size_t command = !words.empty() && words[0].front() == ':' ? 1 : 0;
    size_t keep = 0;
    if (command < words.size() && EqualsNoCase(words[command], "PASS"))
        keep = command;
    else if (command < words.size() && EqualsNoCase(words[command], "JOIN"))
        keep = command + 1;
    else
        return std::string(line);
    // Nothing stands behind the last word to keep, so there is nothing to hide.
    if (keep + 1 >= words.size()) return std::string(line);
    // The words are views into `line`, so the pointer difference is the length up to the end of
    // the kept word. For ":al JOIN #a key" it is 11, and the log shows ":al JOIN #a ********".
    const size_t visible = static_cast<size_t>(words[keep].data() + words[keep].size() - line.data());
    std::string shown(line.substr(0, visible));
    shown += ' ';
    shown += kHidden;
    return shown;
}

// A field of a written line ends at the first line break, so that no text
// can add a command of its own.
std::string_view IrcField(std::string_view text) { return text.substr(0, text.find_first_of(std::string_view("\r\n\0", 3))); }

// Appends one IRC form: each %s takes the next field, %% gives a percent
// sign. Returns the characters appended.
size_t AppendIrc(std::string& out, std::string_view format, std::initializer_list<std::string_view> fields) {
    const size_t start = out.size();
    auto field = fields.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        // Inserted fields are not searched for percent signs again. The format "#%%s +o %s" with
        // "al" gives "#%s +o al": the doubled sign leaves a literal %s in the written line.
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == '%')) {
            if (format[++i] == '%') {
                out += '%';
            } else if (field != fields.end()) {
                // A %s with no field left adds nothing.
                out += IrcField(*field++);
            }
            continue;
        }
        out += format[i];
    }
    // Only the characters added here are counted, so callers can append to a filled string and sum
    // the results.
    return out.size() - start;
}

// A single packet read from the line, or nothing when its reader refused it.
template <class T>
IrcPacketList ReadOne(const std::string& line) {
    IrcPacketList list;
    auto packet = std::make_unique<T>();
    // A reader returns 0 for success; a refused packet is destroyed here and the list stays empty.
    if (packet->ReadIrc(line) == 0) list.push_back(std::move(packet));
    return list;
}

}  // namespace

int FindIrcCommand(std::string_view word) {
    // Stops before the "__LAST__" entry, so an unknown or empty word ends with i at IRC_LAST.
    int i = 0;
    while (i < IRC_LAST && !EqualsNoCase(word, kIrcCommands[i])) ++i;
    return i;
}

// ---------------------------------------------------------------- user record

size_t WriteUserAttrsIrc(const pUserAttrs& user, std::string& out) {
    const std::string& email = user.GetEmail();
    const size_t at = email.find('@');
    // The user name is the part of the email before "@": "al@host" gives "al", and an email
    // without "@" gives "nobody".
    const std::string_view name = at == std::string::npos ? std::string_view("nobody") : std::string_view(email).substr(0, at);
    size_t n = AppendIrc(out, "NICK %s :1\n", {user.GetNick()});
    // The doubled percent sign leaves a literal %s in the place where pUserPacket::ReadIrc scans
    // the server word.
    n += AppendIrc(out, ":%s USER %s %s %%s :%s\n", {user.GetNick(), name, user.GetStringAttr(), user.GetRealName()});
    return n;
}

// ---------------------------------------------------------------- USER

size_t pUserPacket::WriteIrc(std::string& out) const {
    // In the IRC form hasPassword chooses the line: set, it is a nick change from `from` to the
    // record's nick; clear, it is the full NICK and USER pair.
    if (hasPassword) return AppendIrc(out, ":%s NICK %s\n", {from, User.GetNick()});
    return WriteUserAttrsIrc(User, out);
}

int pUserPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    // Reset before the scan, so a line refused further down leaves an empty record. A line refused
    // by FirstLine leaves the packet as it was.
    User = pUserAttrs();
    Password.clear();
    hasPassword = false;
    std::string nick, user, host, server, realName;
    // All five fields are needed, and the real name must have at least one character. ":al USER al
    // host srv :Al B" gives the email "al@host"; the server word is read but not kept.
    if (Scan(*line, ":%s USER %s %s %s :%[^\n]", {&nick, &user, &host, &server, &realName}).count == 5) {
        SetFrom(nick);
        User.SetNick(nick);
        User.SetRealName(realName);
        User.SetEmail(user + "@" + host);
    } else {
        std::string oldNick, newNick;
        const int n = Scan(*line, ":%s NICK %s\n", {&oldNick, &newNick}).count;
        if (n != 2) {
            Dbg->Printf("Error format for IRC command(NICK/USER): (%d)'%s'", n, Logged(*line).c_str());
            RSequencer = 1;
            return 1;
        }
        // A nick change: marked by has-password, as the writer reads it.
        hasPassword = true;
        SetFrom(oldNick);
        // The new nick may come with or without a colon: both ":al NICK bob" and ":al NICK :bob"
        // give "bob".
        User.SetNick(std::string_view(newNick).substr(newNick.starts_with(':') ? 1 : 0));
    }
    // The line carries none of these settings, so each user read from IRC gets the same fixed
    // ones, for the USER and the NICK form alike.
    User.SetClientTypeText("IRC");
    User.SetReceiveGraphics(false);
    User.SetReceiveText(true);
    User.SetFlag7(false);
    User.SetReceiveCursor(false);
    User.SetPrivileged(false);
    User.SetReadOnly(false);
    User.SetClientType(3);
    return 0;
}

// ---------------------------------------------------------------- SERVER

size_t pServerPacket::WriteIrc(std::string& out) const {
    // The order matters to the receiver: the server introduces itself first, then its users, and
    // only then the channel lines that name those users.
    const size_t start = out.size();
    AppendIrc(out, "PASS %s\n", {FifthString});
    AppendIrc(out, "NICK %s\n", {Nick});
    AppendIrc(out, "SERVER %s 1 :%s\n", {Email, FullName});
    for (const pUserAttrs& user : Users) WriteUserAttrsIrc(user, out);
    for (const pChannelDesc& room : Channels) {
        const std::string& name = room.Name.GetString();
        for (const pChannelMember& member : room.Members) {
            const std::string& who = member.Name.GetString();
            // Channel keys go out only when the packet has a FifthString, the text sent after
            // PASS.
            if (FifthString.empty())
                AppendIrc(out, ":%s JOIN #%s\n", {who, name});
            else
                AppendIrc(out, ":%s JOIN #%s %s\n", {who, name, room.AccessPassword});
            // Follows the member's JOIN, because operator status applies to someone already in the
            // channel. The server's own Nick is the source of the line.
            if (member.Status & 2) AppendIrc(out, ":%s MODE #%s +o %s\n", {Nick, name, who});
        }
    }
    return out.size() - start;
}

int pServerPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    // The IRC readers set the category again; family and type are the
    // class's own whatever the packet was built from.
    SetCategory(NOT_BROADCASTED);
    std::string nick, name;
    // The line must begin with the command, without a source. The number has to be there but is
    // dropped through the null field. The scan fills local strings, so the packet's names change
    // only after a full match.
    if (Scan(*line, "SERVER %s %d :%s\n", {&nick, nullptr, &name}).count != 3) {
        Dbg->Printf("Error format for IRC command(SERVER): '%s'", Logged(*line).c_str());
        RSequencer = 1;
        return 1;
    }
    Nick = nick;
    FullName = name;
    return 0;
}

// ---------------------------------------------------------------- QUIT

size_t pQuitPacket::WriteIrc(std::string& out) const { return AppendIrc(out, ":%s QUIT\n", {from}); }

int pQuitPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    // Set before the scan, so the category changes even when the line is then refused.
    SetCategory(BROADCASTED_TO_SERVERS);
    std::string source;
    // One field is enough, so choosing the right command rests with IrcToPackets, and a reason
    // behind QUIT is left unread.
    if (Scan(*line, ":%s QUIT\n", {&source}).count != 1) {
        Err->Printf("Error format for IRC command(QUIT): '%s'", Logged(*line).c_str());
        return 1;
    }
    SetFrom(source);
    return 0;
}

// ---------------------------------------------------------------- JOIN

size_t pJoinPacket::WriteIrc(std::string& out) const {
    // The form without a key is separate so that the line does not end in a stray blank.
    if (GetAccessPassword().empty()) return AppendIrc(out, ":%s JOIN #%s\n", {from, GetChannel()});
    return AppendIrc(out, ":%s JOIN #%s %s\n", {from, GetChannel(), GetAccessPassword()});
}

int pJoinPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    SetCategory(BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS);
    // The key may be missing, hence two fields are enough and `key` is then empty. The second
    // format takes the channel with a colon before it, as in ":al JOIN :#a".
    std::string source, room, key;
    if (Scan(*line, ":%s JOIN #%s %s\n", {&source, &room, &key}).count < 2 &&
        Scan(*line, ":%s JOIN :#%s %s\n", {&source, &room, &key}).count < 2) {
        Err->Printf("Error format for IRC command(JOIN): '%s'", Logged(*line).c_str());
        return 1;
    }
    SetFrom(source);
    // The word runs to the next blank, so "#a,#b" arrives as "a,#b" and is cut to "a".
    // IrcJoinToPackets is the one that handles a whole list.
    Texts[0] = room.substr(0, room.find(','));
    Texts[1] = key;
    return 0;
}

// ---------------------------------------------------------------- LEAVE

size_t pLeavePacket::WriteIrc(std::string& out) const { return AppendIrc(out, ":%s PART #%s\n", {from, GetChannel()}); }

int pLeavePacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    SetCategory(BROADCASTED_TO_ALL_CLIENTS_ON_SAME_CHANNEL_AND_SERVERS);
    std::string source, room;
    // Source and channel must both be there; a parting message is ignored. The "#" belongs to the
    // format, so Texts[0] holds the bare name.
    if (Scan(*line, ":%s PART #%s\n", {&source, &room}).count != 2) {
        Err->Printf("Error format for IRC command(PART): '%s'", Logged(*line).c_str());
        return 1;
    }
    SetFrom(source);
    Texts[0] = room;
    return 0;
}

// ---------------------------------------------------------------- ACK, PING

size_t pAckPacket::WriteIrc(std::string& out) const {
    // Without a source there is no IRC form: nothing is appended and the caller gets 0.
    if (from.empty()) return 0;
    // The answer goes out as a NOTICE, which ClassifyCtcp reports as CTCP_PONG.
    return AppendIrc(out, ":%s NOTICE %s :%s\n", {from, to, kCtcpPingText});
}

size_t pPingPacket::WriteIrc(std::string& out) const {
    // A ping with a source is a CTCP request to `to`; one without is the plain PING command.
    if (!from.empty()) return AppendIrc(out, ":%s PRIVMSG %s :%s\n", {from, to, kCtcpPingText});
    if (to.empty()) return AppendIrc(out, "PING %%s\n", {});
    return AppendIrc(out, "PING %s\n", {to});
}

int pPingPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    // The word after PING is required but not kept, hence the null field.
    if (Scan(*line, "PING %s\n", {nullptr}).count != 1) {
        Err->Printf("Error format for IRC command(PING): '%s'", Logged(*line).c_str());
        RSequencer = 1;
        return 1;
    }
    // An empty source makes WriteIrc choose the plain PING form for this packet.
    SetFrom("");
    RSequencer = 0;
    return 0;
}

// ---------------------------------------------------------------- moderation

namespace {
// The member concerned, or the sender when the packet names none.
const std::string& ModeTarget(const pChopPacket& packet, const std::string& from) {
    return packet.GetUserName().empty() ? from : packet.GetUserName();
}
}  // namespace

// READ_ONLY and READ_WRITE write this form too.
size_t pChopPacket::WriteIrc(std::string& out) const {
    // The channel is not filled in here: the line is written with a literal "#%s" in its place.
    // The same holds for UNCHOP and KICK.
    return AppendIrc(out, ":%s MODE #%%s +o %s\n", {from, ModeTarget(*this, from)});
}

size_t pUnchopPacket::WriteIrc(std::string& out) const {
    return AppendIrc(out, ":%s MODE #%%s -o %s\n", {from, ModeTarget(*this, from)});
}

size_t pKickPacket::WriteIrc(std::string& out) const { return AppendIrc(out, ":%s KICK #%%s %s\n", {from, GetUserName()}); }

int pKickPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    std::string source, first, target;
    // The reason is optional in both forms.
    if (Scan(*line, ":%s KICK %s %s %s\n", {&source, &first, &target, nullptr}).count >= 3) {
        // The word after KICK is the channel here and is not stored: ":al KICK #a bob" sets
        // Texts[0] to "bob".
        SetFrom(source);
        Texts[0] = target;
    } else if (Scan(*line, "KICK %s %s %s\n", {&first, nullptr, nullptr}).count >= 2) {
        from.clear();
        Texts[0] = first;
    } else {
        Err->Printf("Error format for IRC command(KICK): '%s'", Logged(*line).c_str());
        RSequencer = 1;
        return 1;
    }
    RSequencer = 0;
    return 0;
}

// ---------------------------------------------------------------- TEXT

size_t pTextPacket::WriteIrc(std::string& out) const {
    const std::string_view command = IsNotice ? "NOTICE" : "PRIVMSG";
    // With no receiver the text is meant for a channel, whose name stays a literal "#%s". Either
    // way AppendIrc cuts the text at its first line break.
    if (to.empty()) return AppendIrc(out, ":%s %s #%%s :%s\n", {from, command, Text});
    return AppendIrc(out, ":%s %s %s :%s\n", {from, command, to, Text});
}

int pTextPacket::ReadIrc(const std::string& text) {
    const std::optional<std::string_view> line = FirstLine(text, true);
    if (!line) return 1;
    std::string source, target, message;
    // An empty message is refused, since the last field needs at least one character.
    if (Scan(*line, ":%s PRIVMSG %s :%[^\n]", {&source, &target, &message}).count != 3) {
        Dbg->Printf("Error format for IRC command(PRIVMSG): '%s'", Logged(*line).c_str());
        RSequencer = 1;
        return 1;
    }
    // The "#" decides the kind: "#a" sets the channel name "a", while "bob" becomes the receiver
    // of a direct packet. The channel branch leaves the category alone.
    if (target.starts_with('#')) {
        SetChannelName(target.substr(1));
    } else {
        SetTo(target);
        SetCategory(DIRECT_PACKET);
    }
    SetFrom(source);
    Text = message;
    RSequencer = 0;
    return 0;
}

// ---------------------------------------------------------------- converters

IrcPacketList IrcToPackets(std::string_view text) {
    // A line without a feed is accepted here, unlike in the packets' own readers, because one is
    // added below.
    const std::optional<std::string_view> first = FirstLine(text, false);
    if (!first) return {};
    const std::string_view content = first->substr(0, first->find('\n'));
    // A bell drops itself and the byte behind it, but never the line's end.
    std::string line;
    line.reserve(content.size() + 1);
    for (size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\x07')
            ++i;
        else
            line += content[i];
    }
    // The readers called below refuse a line without a feed. Removing bells can only shorten the
    // text, so it still fits kMaxIrcLine.
    line += '\n';
    // The traces are built only when someone reads them.
    const std::string shown = Dbg->HasSinks() ? Logged(line) : std::string();
    Dbg->Printf("Received IRC string: %s", shown.c_str());

    std::string prefix, command, argument;
    // Two fields mean that a source and a command were found. A line without a leading colon fails
    // at once and is scanned again with its first word as the command.
    if (Scan(line, ":%s %s %s\n", {&prefix, &command, &argument}).count < 2)
        Scan(line, "%s %s\n", {&command, &argument});
    const int index = FindIrcCommand(command);
    if (index == IRC_LAST) {
        Dbg->Printf("Received _UNSUPPORTED!!!_ IRC string: %s", shown.c_str());
        return {};
    }
    Dbg->Printf("Received _SUPPORTED_ (%s) IRC string: %s", kIrcCommands[index], shown.c_str());

    switch (index) {
    case IRC_SERVER: return ReadOne<pServerPacket>(line);
    case IRC_USER:
    // USER and NICK share a reader, which tries both formats itself.
    case IRC_NICK: return ReadOne<pUserPacket>(line);
    case IRC_JOIN: return IrcJoinToPackets(line);
    case IRC_QUIT: return ReadOne<pQuitPacket>(line);
    case IRC_PART: return ReadOne<pLeavePacket>(line);
    case IRC_KICK: return ReadOne<pKickPacket>(line);
    case IRC_MODE: return IrcModeToPackets(line);
    // PASS, NAMES, LIST, PING, PRIVMSG and NOTICE are in the table and logged as supported, but
    // give no packets here.
    default: return {};
    }
}

IrcPacketList IrcJoinToPackets(std::string_view text) {
    const std::optional<std::string_view> line = FirstLine(text, false);
    if (!line) return {};
    std::string source;
    const ScanResult head = Scan(*line, ":%s JOIN", {&source});
    // `complete` is tested because the count is already 1 before the word JOIN has been compared.
    if (!head.complete) {
        Err->Printf("Error format for IRC command(JOIN): '%s'", Logged(*line).c_str());
        return {};
    }
    // Every "#" starts a token; the tokens are channels until a blank ends
    // one, keys after that.
    std::vector<std::string_view> channels, keys;
    bool inKeys = false;
    size_t pos = head.end;
    // In "#a,#b #k" the comma after "a" keeps the list going, the blank after "b" switches to
    // keys, and "k" becomes the first key. A key without "#" is not found by this search.
    while ((pos = line->find('#', pos)) != std::string_view::npos) {
        const size_t end = line->find_first_of(" ,\n", pos);
        // With no end character, npos serves as the length and takes the rest of the line.
        const std::string_view token = line->substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1);
        (inKeys ? keys : channels).push_back(token);
        if (end == std::string_view::npos) break;
        // Checked after the token is stored, so the channel that the blank ends still counts as a
        // channel.
        if ((*line)[end] == ' ') inKeys = true;
        pos = end + 1;
    }
    IrcPacketList list;
    for (size_t n = 0; n < channels.size(); ++n) {
        // Copied into strings because the views have no NUL at their end, which c_str() must
        // supply.
        const std::string channel(channels[n]);
        // Keys go to channels by position; with "#a,#b #k", "a" gets "k" and "b" gets an empty
        // key.
        const std::string key(n < keys.size() ? keys[n] : std::string_view());
        auto join = std::make_unique<pJoinPacket>(channel.c_str(), key.c_str(), nullptr);
        join->SetFrom(source);
        join->SetChannelName(channel);
        list.push_back(std::move(join));
    }
    return list;
}

IrcPacketList IrcModeToPackets(std::string_view text) {
    const std::optional<std::string_view> line = FirstLine(text, false);
    if (!line) return {};
    std::string source, channel, modes;
    // A colon before the modes marks a form that is not converted, such as ":al MODE al :+i"; it
    // is logged and skipped.
    if (Scan(*line, ":%s MODE %s :%s\n", {&source, &channel, &modes}).count == 3) {
        Dbg->Printf("Unsupported mode (%s). Skipping...", Logged(*line).c_str());
        return {};
    }
    // The format ends right after the modes, so head.end is where the list of nicks begins.
    const ScanResult head = Scan(*line, ":%s MODE #%s %s", {&source, &channel, &modes});
    if (head.count != 3) {
        Dbg->Printf("Error format for IRC command(MODE): '%s'", Logged(*line).c_str());
        return {};
    }
    const std::vector<std::string_view> nicks = Words(line->substr(head.end));
    if (nicks.empty()) {
        Err->Printf("Error parsing MODE packet: %s", Logged(*line).c_str());
        return {};
    }
    IrcPacketList list;
    int sign = 0;
    size_t next = 0;
    // Each "o" takes the next nick under the latest sign: "+o-o al bob" gives a CHOP for "al" and
    // an UNCHOP for "bob". Letters left over once the nicks run out are ignored.
    for (size_t i = 0; i < modes.size() && next < nicks.size(); ++i) {
        const char letter = modes[i];
        if (letter == '+') {
            sign = 1;
        } else if (letter == '-') {
            sign = -1;
        } else if (letter == 'o' || letter == 'O') {
            const std::string nick(nicks[next++]);
            std::unique_ptr<pPacket> packet;
            if (sign > 0) packet = std::make_unique<pChopPacket>(nick.c_str());
            if (sign < 0) packet = std::make_unique<pUnchopPacket>(nick.c_str());
            // An "o" before any sign makes no packet, yet its nick is used up, so later letters
            // keep their own nicks.
            if (!packet) continue;
            packet->SetChannelName(channel);
            packet->SetFrom(source);
            list.push_back(std::move(packet));
        } else {
            Dbg->Printf("Unsupported mode '%c'. Skipping...", letter);
        }
    }
    return list;
}

int ClassifyCtcp(std::string_view text, std::string& source, std::string& target, std::string& request) {
    source.clear();
    target.clear();
    request.clear();
    const std::optional<std::string_view> line = FirstLine(text, false);
    if (!line) return -1;
    std::string argument;
    // The first format is a channel request with an argument, and its target comes without "#".
    // For ":al PRIVMSG #a :\x01ACTION waves hi\x01" the request ends up as "waves hi". The second
    // format takes requests without an argument and keeps the target word whole.
    if (Scan(*line, ":%s PRIVMSG #%s :\x01%s %[^\x01\n]", {&source, &target, &request, &argument}).count == 4 ||
        Scan(*line, ":%s PRIVMSG %s :\x01%s\x01", {&source, &target, &request}).count == 3) {
        // %s runs to the next white space and takes the closing mark along: "VERSION\x01" becomes
        // "VERSION" here, which the table lookup needs.
        if (!request.empty() && request.back() == kCtcpMark) request.pop_back();
        if (EqualsNoCase(request, kCtcpRequests[CTCP_ACTION])) {
            request = argument;
            return CTCP_ACTION;
        }
        for (int i = 0; i < CTCP_UNKNOWN; ++i)
            if (EqualsNoCase(request, kCtcpRequests[i])) return i;
        return CTCP_UNKNOWN;
    }
    // Uses `complete` so that the colon before the text must match too; the text itself is not
    // examined.
    if (Scan(*line, ":%s NOTICE %s :", {&source, &target}).complete) return CTCP_PONG;
    // The scans above may have filled these two before they stopped. `request` needs no clearing,
    // as filling it in the second scan would have returned already.
    source.clear();
    target.clear();
    return -1;
}

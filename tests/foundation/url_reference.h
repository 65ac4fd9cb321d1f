// Oracle for the address scanner: the grammar written down literally, with
// the host name recursive per label and a record built on every attempt,
// against which the flat production scanner is compared on short texts.
// Shared by the unit tests and the fuzz target.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "foundation/url.h"

namespace urlref {

// One successful find: where, and the callbacks it made, in order.
struct Find {
    // A failed find keeps -1 here, while the end still tells where the last attempt left the match
    // end, so that position is compared too.
    long start = -1;
    long end = -1;
    std::vector<std::string> events;
    bool operator==(const Find&) const = default;
};

class Reference {
public:
    explicit Reference(std::string text) : t_(std::move(text)), n_(static_cast<long>(t_.size())) {}

    // The list closes with the failed find, so it is never empty. The loop ends because each find
    // reaches past its own colon and the next search starts behind it.
    std::vector<Find> All() {
        std::vector<Find> out;
        matchEnd_ = -1;
        for (;;) {
            Find f = Next();
            out.push_back(f);
            if (f.start < 0) return out;
        }
    }

private:
    // strchr also finds the NUL that ends the set. Without the first test the NUL that At returns
    // behind the text would be in every set, and Chars would not stop there.
    static bool In(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }
    static bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    static bool Hex(char c) { return Digit(c) || In(c, "abcdefABCDEF"); }
    static bool UrlChar(char c) { return Letter(c) || Digit(c) || In(c, "$_-.+!*'(),"); }
    char At(long i) const { return i < n_ ? t_[static_cast<size_t>(i)] : '\0'; }
    std::string Sub(long a, long b) const { return t_.substr(static_cast<size_t>(a), static_cast<size_t>(b - a)); }
    void Event(const char* what, long a, long b) { events_.push_back(std::string(what) + "=" + Sub(a, b)); }

    // Only the text is folded, so the list entries have to be lowercase. The lengths must be
    // equal, which keeps "https" from passing as "http".
    static bool Is(const std::string& s, std::initializer_list<const char*> list) {
        for (const char* k : list) {
            if (std::strlen(k) != s.size()) continue;
            bool same = true;
            for (size_t i = 0; i < s.size(); ++i) {
                char c = s[i];
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                if (c != k[i]) same = false;
            }
            if (same) return true;
        }
        return false;
    }

    // Takes the longest run of scheme characters and wants a colon right behind it. After a
    // failure it goes on behind the character that ended the run, so "xhttp:" is not tried again
    // from its "h".
    Find Next() {
        long c = matchEnd_ + 1;
        while (c < n_) {
            long i = c;
            while (i < n_ && (Letter(At(i)) || Digit(At(i)) || In(At(i), "+-."))) ++i;
            if (At(i) == ':' && i > c) {
                const std::string scheme = Sub(c, i);
                if (Is(scheme, {"ftp", "http", "file", "gopher", "nntp", "telnet", "wais", "prospero"})) {
                    OnScheme(scheme);
                    long r = Authority(i + 1);
                    // Set on failure as well: Authority then returns i + 1, which leaves the match
                    // end on the colon.
                    matchEnd_ = r - 1;
                    if (r > i + 1) return {c, matchEnd_, events_};
                }
                if (Is(scheme, {"mailto", "news", "file"})) {
                    OnScheme(scheme);
                    long r = Path(i + 1);
                    matchEnd_ = r - 1;
                    if (r > i + 1) {
                        Event("path", i + 1, r);
                        return {c, matchEnd_, events_};
                    }
                }
            }
            c = i + 1;
        }
        return {-1, matchEnd_, {}};
    }

    void OnScheme(const std::string& s) {
        events_.clear();
        events_.push_back("scheme=" + s);
    }

    long Authority(long a) {
        if (At(a) != '/' || At(a + 1) != '/') return a;
        long s = a + 2, b = Server(s);
        if (b == s) return a;
        if (At(b) != '/') return b;
        long e = Path(b + 1);
        Event("path", b + 1, e);
        return e;
    }
    // Reads up to the "@" as user and optional password, and falls back to a plain host if that
    // fails. The user is logged after host and port because it counts only once a host follows the
    // "@". A failed HostPort logs nothing, so the second try starts with clean events.
    long Server(long a) {
        long u = Chars(a, ";?&="), p = -1, cand = u;
        if (u > a) {
            if (At(u) == ':') cand = p = Chars(u + 1, ";?&=");
            if (At(cand) == '@') {
                long e = HostPort(cand + 1);
                if (e > cand + 1) {
                    Event("user", a, u);
                    if (p >= 0) Event("password", u + 1, p);
                    return e;
                }
            }
        }
        return HostPort(a);
    }
    long HostPort(long p) {
        long h = Ip(p);
        if (h == p) h = HostName(p);
        if (h == p) return p;
        Event("host", p, h);
        // A colon without digits is left outside the match: "host:/x" ends at "host".
        if (At(h) == ':') {
            long d = Digits(h + 1);
            if (d > h + 1) {
                Event("port", h + 1, d);
                return d;
            }
        }
        return h;
    }
    long Ip(long p) {
        long q = p;
        for (int g = 0; g < 4; ++g) {
            if (g > 0 && At(q++) != '.') return p;
            long d = q;
            while (q - d < 3 && Digit(At(q))) ++q;
            if (q == d) return p;
        }
        return q;
    }
    // A "." with text behind it demands a further label, and if that fails the whole name fails. A
    // "." at the very end of the text is left out instead. One call per label, hence short texts
    // only.
    long HostName(long p) {
        long e = Label(p, false);
        if (e == p) return p;
        if (At(e) == '.' && e + 1 < n_) {
            long r = HostName(e + 1);
            return r != e + 1 ? r : p;
        }
        // This is the last label, so it is read again under the stricter rule that it starts with
        // a letter; "1.2.3" fails here.
        return Label(p, true);
    }
    long Label(long p, bool top) {
        if (!(Letter(At(p)) || (!top && Digit(At(p))))) return p;
        long q = p + 1;
        while (Letter(At(q)) || Digit(At(q)) || At(q) == '-') ++q;
        // Gives back a single "-", so "ab--" yields "ab-". The first character is never a "-", so
        // a label keeps at least that one.
        return At(q - 1) == '-' ? q - 1 : q;
    }
    long Digits(long p) {
        while (Digit(At(p))) ++p;
        return p;
    }
    long Path(long p) { return Chars(p, ";/?:@&=~|"); }
    long Chars(long p, const char* goOn) {
        for (;;) {
            if (UrlChar(At(p))) {
                ++p;
            } else if (At(p) == '%' && p + 2 < n_ && Hex(At(p + 1)) && Hex(At(p + 2))) {
                p += 3;
            } else if (In(At(p), goOn)) {
                ++p;
            } else {
                return p;
            }
        }
    }

    // Must stay declared before n_, which the constructor computes from the size of this member
    // after the move.
    std::string t_;
    long n_;
    long matchEnd_ = -1;
    std::vector<std::string> events_;
};

// The production scanner, logging its callbacks in the oracle's form.
class Recorder : public UrlScanner {
public:
    using UrlScanner::UrlScanner;

    // Events are dropped for the closing failure, since the list may still hold those of an
    // earlier match, and the oracle reports none there.
    std::vector<urlref::Find> All() {
        std::vector<urlref::Find> out;
        for (Index s = Find();; s = FindNext()) {
            out.push_back({static_cast<long>(s), static_cast<long>(GetMatchEnd()),
                           s < 0 ? std::vector<std::string>() : events});
            if (s < 0) return out;
        }
    }

    std::vector<std::string> events;

protected:
    std::unique_ptr<Url> OnScheme(const char* scheme, Index length) override {
        // Each scheme starts a new list, so events of an abandoned attempt or an earlier match do
        // not leak into the next find.
        events.clear();
        events.push_back("scheme=" + std::string(scheme, static_cast<size_t>(length)));
        return UrlScanner::OnScheme(scheme, length);
    }
    // clang-format off
    void OnUser(Index a, Index b) override { Log("user", a, b); UrlScanner::OnUser(a, b); }
    void OnPassword(Index a, Index b) override { Log("password", a, b); UrlScanner::OnPassword(a, b); }
    void OnHost(Index a, Index b) override { Log("host", a, b); UrlScanner::OnHost(a, b); }
    void OnPort(Index a, Index b) override { Log("port", a, b); UrlScanner::OnPort(a, b); }
    void OnPath(Index a, Index b) override { Log("path", a, b); UrlScanner::OnPath(a, b); }
    // clang-format on

private:
    void Log(const char* what, Index a, Index b) {
        events.push_back(std::string(what) + "=" + Text().substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
    }
};

// Empty when both agree on every find of the text, else a description.
inline std::string Diff(const std::string& text) {
    const std::vector<Find> want = Reference(text).All();
    const std::vector<Find> got = Recorder(text).All();
    // Compares positions, events and their order, including the closing failure of both lists.
    if (want == got) return std::string();
    auto show = [](const std::vector<Find>& v) {
        std::string s;
        for (const Find& f : v) {
            s += "[" + std::to_string(f.start) + "," + std::to_string(f.end);
            for (const std::string& e : f.events) s += " " + e;
            s += "]";
        }
        return s;
    };
    return "reference " + show(want) + "\n  scanner " + show(got);
}

}  // namespace urlref

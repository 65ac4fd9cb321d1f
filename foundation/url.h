// Web and mail addresses: the parsed record and the scanner that finds
// addresses in free text (chat lines, channel texts, the command line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stringitem.h"

class Url {
public:
    Url() = default;
    Url(const StringItem& scheme, const std::string& user, const std::string& password, const StringItem& host,
        int32_t port, const std::string& path);
    Url(const Url& other);
    Url& operator=(const Url& other);
    virtual ~Url() = default;

    void SetScheme(const StringItem& scheme) { scheme_.Assign(scheme); }
    void SetUser(const std::string& user) { user_ = user; }
    void SetPassword(const std::string& password) { password_ = password; }
    void SetHost(const StringItem& host) { host_.Assign(host); }
    // 0 and below mean "no port" and are kept as -1.
    void SetPort(int32_t port) { port_ = port > 0 ? port : -1; }
    void SetPath(const std::string& path) { path_ = path; }

    const StringItem& GetScheme() const { return scheme_; }
    const std::string& GetUser() const { return user_; }
    const std::string& GetPassword() const { return password_; }
    const StringItem& GetHost() const { return host_; }
    int32_t GetPort() const { return port_; }
    const std::string& GetPath() const { return path_; }

private:
    StringItem scheme_;
    StringItem host_;
    std::string user_;
    std::string password_;
    int32_t port_ = -1;
    std::string path_;
};

// Finds addresses that start with a known scheme and ":" and builds a record
// for each through one callback per component, so that a subclass can build
// a richer record. It runs over text written by other people, so it works
// in loops (no recursion per character or label) and stays linear.
class UrlScanner {
public:
    using Index = std::ptrdiff_t;

    explicit UrlScanner(const char* text);  // null counts as empty
    explicit UrlScanner(std::string text);
    UrlScanner(const UrlScanner&) = delete;
    UrlScanner& operator=(const UrlScanner&) = delete;
    virtual ~UrlScanner();

    // A copy of the current record, or null when there is none.
    virtual std::unique_ptr<Url> GetUrl() const;

    // Replace the extra scheme lists (besides the built-in ones).
    void SetAuthoritySchemes(int count, const char* const* names);
    void SetPlainSchemes(int count, const char* const* names);

    // Start of the first / next address, or -1.
    Index Find();
    Index FindNext();

    std::string GetMatchText() const;
    Index GetMatchStart() const { return matchStart_; }
    // Index of the last character of the match; meaningful only while the
    // match start is not -1.
    Index GetMatchEnd() const { return matchEnd_; }

protected:
    // Callbacks in the order they run for a match: scheme, host, port, user,
    // password, path. Ranges are [start, end) indexes into the text. Only a
    // successful match calls them; the setters do nothing without a record.
    virtual std::unique_ptr<Url> OnScheme(const char* scheme, Index length);
    virtual void OnUser(Index start, Index end);
    virtual void OnPassword(Index start, Index end);
    virtual void OnHost(Index start, Index end);
    virtual void OnPort(Index start, Index end);
    virtual void OnPath(Index start, Index end);

    Url* CurrentRecord() const { return current_.get(); }
    const std::string& Text() const { return text_; }
    Index Length() const { return static_cast<Index>(text_.size()); }

private:
    struct Range {
        Index start = -1;
        Index end = -1;
        bool Present() const { return start >= 0; }
    };
    // What an attempt found; handed to the callbacks only once it succeeds,
    // so that a failed attempt builds nothing.
    struct Parts {
        Range host, port, user, password, path;
    };

    bool IsAuthorityScheme(const char* scheme, Index length) const;
    bool IsPlainScheme(const char* scheme, Index length) const;
    void Deliver(const char* scheme, Index length, const Parts& parts);

    char At(Index i) const { return i < Length() ? text_[static_cast<std::size_t>(i)] : '\0'; }
    Index ScanAuthority(Index a, Parts& parts) const;
    Index ScanServer(Index a, Parts& parts) const;
    Index ScanHostPort(Index p, Parts& parts) const;
    Index ScanIpAddress(Index p) const;
    Index ScanHostName(Index p) const;
    Index ScanDomainLabel(Index p) const;
    Index ScanTopLabel(Index p) const;
    Index ScanDigits(Index p) const;
    Index ScanUserChars(Index p) const;
    Index ScanPath(Index p) const;
    Index ScanUrlChars(Index p, bool path) const;

    std::vector<std::string> authoritySchemes_;
    std::vector<std::string> plainSchemes_;
    Index matchStart_ = -1;
    Index matchEnd_ = -1;
    std::string text_;
    std::unique_ptr<Url> current_;
};

// Replaces each "%" followed by two hex digits by the byte they give.
// A negative length means up to the NUL; a NUL always ends the text.
std::string UrlDecode(const char* text, std::ptrdiff_t length = -1);

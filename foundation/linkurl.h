// Connection links in the program's own scheme:
//   kest://[user[:password]@]server:port[/name=value[,name=value...]]
#pragma once

#include <unordered_map>

#include "foundation/stringitem.h"
#include "foundation/url.h"

class LinkUrl : public Url {
public:
    using ParamTable = std::unordered_map<StringItem, StringItem, StringItemHashNoCase, StringItemEqualNoCase>;

    LinkUrl();
    // Parameters come along only from a link record with the link scheme.
    LinkUrl(const Url& source);  // NOLINT: converting on purpose
    LinkUrl(const LinkUrl& source) : LinkUrl(static_cast<const Url&>(source)) {}
    LinkUrl& operator=(const Url& source);
    LinkUrl& operator=(const LinkUrl& source) { return *this = static_cast<const Url&>(source); }
    ~LinkUrl() override = default;

    // Names ignore letter case; a later value replaces an earlier one.
    void AddParam(const StringItem& name, const StringItem& value);
    // Leaves value untouched when the name is absent.
    bool GetParam(const StringItem& name, StringItem& value) const;

private:
    ParamTable params_;
};

// A UrlScanner that knows the link scheme, builds LinkUrl records for it and
// splits a link's path into parameters.
class LinkUrlScanner : public UrlScanner {
public:
    explicit LinkUrlScanner(const char* text);
    explicit LinkUrlScanner(std::string text);

    std::unique_ptr<Url> GetUrl() const override;

    // Index into the text where parameter parsing stopped on bad input, or
    // -1 when the last parse had none.
    Index GetErrorIndex() const { return errorIndex_; }

    static bool IsLinkSpecialChar(char c);

protected:
    std::unique_ptr<Url> OnScheme(const char* scheme, Index length) override;
    void OnPath(Index start, Index end) override;

    Index ScanParamName(Index p) const;
    Index ScanParamValue(Index p) const;

private:
    void Init();
    void ParseParams(LinkUrl& link, Index start, Index end);

    Index pathEnd_ = 0;
    Index errorIndex_ = -1;
};

/*
 * Turns a kest link into connection fields and back, and hands the personal and proxy part of them
 * to a client. Parse lets the URL scanner find the link, then copies its fixed parts and its named
 * parameters. Build writes the same parameter names that Parse reads, so a name changed in one
 * must change in the other.
 */
#include "app/base/connectlink.h"

#include "foundation/linkurl.h"
#include "foundation/sysutil.h"

namespace {

// Reads digits up to the first other character: "443x" gives 443, while "x" or "-5" gives 0. The
// early return caps large values at 0x7fffffff before n can overflow.
int LeadingNumber(const std::string& text) {
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 0x7fffffffLL) return 0x7fffffff;
    }
    return static_cast<int>(n);
}

}  // namespace

bool ConnectLink::Parse(const std::string& text) {
    LinkUrlScanner scanner(text);
    if (scanner.Find() < 0) return false;
    std::unique_ptr<Url> found = scanner.GetUrl();
    // The scheme and type checks come before the first assignment, which is what keeps the record
    // unchanged on failure.
    if (!found || !found->GetScheme().EqualsNoCase(StringItem("kest"))) return false;
    const auto* link = dynamic_cast<const LinkUrl*>(found.get());
    if (!link) return false;

    user = link->GetUser();
    serverPassword = link->GetPassword();
    serverHost = link->GetHost().GetString();
    serverPort = link->GetPort();

    // The four fields above are overwritten even by empty values, but a parameter GetParam does
    // not report leaves its field, and so its default, in place.
    StringItem value;
    if (link->GetParam("realname", value)) realName = value.GetString();
    if (link->GetParam("email", value)) email = value.GetString();
    if (link->GetParam("proxyhost", value)) {
        proxyHost = value.GetString();
        if (!proxyHost.empty()) useProxy = 1;
    }
    if (link->GetParam("proxyport", value)) proxyPort = LeadingNumber(value.GetString());
    if (link->GetParam("join", value)) channel = value.GetString();
    if (link->GetParam("password", value)) channelPassword = value.GetString();
    return true;
}

std::string ConnectLink::Build() const {
    // With useProxy at 0 the host is written empty, so reading the link back does not switch the
    // proxy on.
    std::string text = FormatStringN(kBuildLimit, "kest://%s:%s@%s:%d/%s=%s,%s=%d,%s=%s,%s=%s,%s=%s,%s=%s", user.c_str(),
                                     serverPassword.c_str(), serverHost.c_str(), serverPort, "proxyhost",
                                     useProxy ? proxyHost.c_str() : "", "proxyport", proxyPort, "join",
                                     channel.c_str(), "password", channelPassword.c_str(), "realname",
                                     realName.c_str(), "email", email.c_str());
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

bool ConnectLink::IsValid() const { return !user.empty() && !serverHost.empty(); }

bool ConnectLink::HasJoin() const { return !channel.empty(); }

void ConnectLink::Apply(pClient& client) const {
    // Empty user data is skipped, leaving the client's own values, whereas the proxy settings are
    // passed on even when the proxy is off.
    if (!user.empty()) client.SetNick(user);
    if (!realName.empty()) client.SetRealName(realName);
    if (!email.empty()) client.SetEmail(email);
    pServerAttr proxy(proxyHost, proxyPort, timeout);
    client.SetUseProxy(useProxy != 0);
    client.SetProxy(proxy);
}

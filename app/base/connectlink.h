// A connection link in the kest scheme, and at the same time the
// application's record of connection defaults.
#pragma once

#include <string>

#include "protocol/client/pclient.h"

class ConnectLink {
public:
    static constexpr int kDefaultPort = 3010;
    static constexpr int kDefaultProxyPort = 443;
    static constexpr int kDefaultTimeout = 20000;
    static constexpr std::size_t kBuildLimit = 4096;

    ConnectLink() = default;
    ConnectLink(const ConnectLink&) = default;
    ConnectLink& operator=(const ConnectLink&) = default;
    virtual ~ConnectLink() = default;

    // From the first URL in the text; false, the record unchanged, when
    // there is none or it is not a kest link.
    virtual bool Parse(const std::string& text);
    virtual std::string Build() const;
    // User and server host both set.
    virtual bool IsValid() const;
    virtual bool HasJoin() const;
    // The user data and the proxy settings; the server and channel go with
    // the connect.
    virtual void Apply(pClient& client) const;

    // Whether the link text carries a secret (server or channel password).
    bool HasPassword() const { return !serverPassword.empty() || !channelPassword.empty(); }

    std::string user;
    std::string realName;
    std::string email;
    std::string serverHost;
    std::string serverPassword;
    int serverPort = kDefaultPort;
    int useProxy = 0;
    std::string proxyHost;
    int proxyPort = kDefaultProxyPort;
    int timeout = kDefaultTimeout;
    std::string channel;
    std::string channelPassword;
};

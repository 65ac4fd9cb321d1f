// An HTTP proxy for client tests: a QTcpServer on 127.0.0.1 with a port
// the system picks, in the test's own event loop. It reads a request up to
// its blank line ("\n\n" or "\r\n\r\n"), keeps the bytes, and answers as
// its mode says. A tunnel always leads to the loopback server's port given
// at construction, whatever the request asked for. Refusing modes keep the
// connection open until CloseAll (or the lifetime) ends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;

class ProxyStandIn {
public:
    static constexpr int kLifetimeMs = 30000;

    enum class Mode {
        Accept,    // a 200 status and one header line, then the tunnel
        Refuse,    // `refusal` as the status line, then the blank line
        Late,      // as Accept, after `lateMs`
        LongLine,  // 1100 bytes without a line feed
        Bare,      // `bareStatus` alone (no header lines), then the tunnel
        Hangup,    // no answer at all: the connection is closed at once
    };

    explicit ProxyStandIn(uint16_t targetPort);
    ~ProxyStandIn();
    ProxyStandIn(const ProxyStandIn&) = delete;
    ProxyStandIn& operator=(const ProxyStandIn&) = delete;

    uint16_t Port() const { return port_; }

    Mode mode = Mode::Accept;
    std::string refusal = "HTTP/1.0 403 Forbidden";
    std::string bareStatus = "HTTP/1.0 200 OK\r\n";
    int lateMs = 200;

    // What each connection asked, up to and with its blank line.
    std::vector<std::string> Requests() const;
    size_t ConnectionCount() const { return connections_.size(); }
    bool IsOpen(size_t index) const;
    // Ends every connection from the proxy's side.
    void CloseAll();

private:
    struct Connection;
    void OnNewConnection();
    void OnRequest(Connection& c);
    void Answer(Connection& c);
    void OpenTunnel(Connection& c);

    std::unique_ptr<QTcpServer> listener_;
    std::vector<std::unique_ptr<Connection>> connections_;
    uint16_t targetPort_;
    uint16_t port_ = 0;
};

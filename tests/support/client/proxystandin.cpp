/*
 * Each accepted client socket gets a Connection, which gathers bytes until the blank line and then
 * gets the answer that the mode calls for. In the tunnelling modes a second socket connects to the
 * target port, and from then on the readyRead handlers copy bytes both ways. When either side of a
 * tunnel disconnects, its handler closes the other. Everything runs from Qt signals, so nothing
 * moves unless the event loop runs. Connections stay in the list after they close, which keeps
 * indexes and recorded requests valid.
 */
#include "tests/support/client/proxystandin.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

struct ProxyStandIn::Connection {
    QTcpSocket* client = nullptr;
    QTcpSocket* upstream = nullptr;
    std::string request;
    bool asked = false;
    // Starts true, and goes false when either socket disconnects or CloseAll runs; nothing sets it
    // back.
    bool open = true;
    // Client bytes that came behind the request, before the tunnel stood.
    QByteArray early;

    ~Connection() {
        for (QTcpSocket* s : {client, upstream}) {
            if (!s) continue;
            // Signals are cut before the abort, since abort can emit disconnected and its handler
            // would reach into this half-destroyed object.
            s->disconnect();
            s->abort();
            delete s;
        }
    }
};

ProxyStandIn::ProxyStandIn(uint16_t targetPort) : listener_(std::make_unique<QTcpServer>()), targetPort_(targetPort) {
    // Keeps an application-wide proxy setting from applying to the listener itself.
    listener_->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(listener_.get(), &QTcpServer::newConnection, listener_.get(), [this] { OnNewConnection(); });
    listener_->listen(QHostAddress::LocalHost, 0);
    // Must follow listen: serverPort gives 0 while the server isn't listening.
    port_ = listener_->serverPort();
    // The listener is the timer's context, so destroying it also cancels the callback that uses
    // this object.
    QTimer::singleShot(kLifetimeMs, listener_.get(), [this] {
        CloseAll();
        listener_->close();
    });
}

ProxyStandIn::~ProxyStandIn() {
    connections_.clear();
    listener_.reset();
}

std::vector<std::string> ProxyStandIn::Requests() const {
    std::vector<std::string> out;
    for (const auto& c : connections_)
        if (c->asked) out.push_back(c->request);
    return out;
}

bool ProxyStandIn::IsOpen(size_t index) const { return index < connections_.size() && connections_[index]->open; }

void ProxyStandIn::CloseAll() {
    for (auto& c : connections_) {
        // Set at once, so IsOpen is false right away even while a socket still has bytes to write.
        c->open = false;
        for (QTcpSocket* s : {c->client, c->upstream})
            if (s) s->disconnectFromHost();
    }
}

void ProxyStandIn::OnNewConnection() {
    while (QTcpSocket* socket = listener_->nextPendingConnection()) {
        // The server is the parent of its pending sockets; without one, the Connection is the sole
        // owner and deletes it.
        socket->setParent(nullptr);
        connections_.push_back(std::make_unique<Connection>());
        // The handlers keep this reference. It stays valid as the vector grows, because only the
        // unique_ptrs move.
        Connection& c = *connections_.back();
        c.client = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, &c] { OnRequest(c); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [&c] {
            c.open = false;
            if (c.upstream) c.upstream->disconnectFromHost();
        });
    }
}

void ProxyStandIn::OnRequest(Connection& c) {
    const QByteArray data = c.client->readAll();
    // After the request, bytes go straight to a connected upstream or wait in early. Modes without
    // a tunnel have no upstream, so there they just gather.
    if (c.asked) {
        if (c.upstream && c.upstream->state() == QAbstractSocket::ConnectedState)
            c.upstream->write(data);
        else
            c.early += data;
        return;
    }
    c.request.append(data.constData(), static_cast<size_t>(data.size()));
    // Searches all the bytes so far, so a blank line split between two reads is still found.
    size_t end = c.request.find("\r\n\r\n");
    size_t blank = 4;
    // The earlier of the two endings wins. For "CONNECT x\n\nab", lf is 9 and blank is 2, so the
    // request keeps 11 bytes and "ab" goes to early.
    if (const size_t lf = c.request.find("\n\n"); lf != std::string::npos && (end == std::string::npos || lf < end)) {
        end = lf;
        blank = 2;
    }
    if (end == std::string::npos) return;
    c.early = QByteArray::fromStdString(c.request.substr(end + blank));
    c.request.resize(end + blank);
    c.asked = true;
    // Answer reads the mode again when it runs, so a change during the delay decides what is sent.
    if (mode == Mode::Late)
        QTimer::singleShot(lateMs, c.client, [this, &c] { Answer(c); });
    else
        Answer(c);
}

void ProxyStandIn::Answer(Connection& c) {
    switch (mode) {
    case Mode::Accept:
    case Mode::Late:
        c.client->write("HTTP/1.0 200 Connection established\r\nProxy-agent: t\r\n\r\n");
        OpenTunnel(c);
        break;
    case Mode::Refuse: c.client->write(QByteArray::fromStdString(refusal + "\r\n\r\n")); break;
    case Mode::LongLine: c.client->write(QByteArray(1100, 'x')); break;
    case Mode::Bare:
        c.client->write(QByteArray::fromStdString(bareStatus));
        OpenTunnel(c);
        break;
    case Mode::Hangup: c.client->disconnectFromHost(); break;
    }
}

void ProxyStandIn::OpenTunnel(Connection& c) {
    c.upstream = new QTcpSocket();
    c.upstream->setProxy(QNetworkProxy::NoProxy);
    QObject::connect(c.upstream, &QTcpSocket::connected, c.upstream, [&c] {
        // Bytes held back go first, ahead of what OnRequest will write directly from now on, so
        // the client's order is kept.
        if (!c.early.isEmpty()) c.upstream->write(c.early);
        c.early.clear();
    });
    QObject::connect(c.upstream, &QTcpSocket::readyRead, c.upstream, [&c] { c.client->write(c.upstream->readAll()); });
    QObject::connect(c.upstream, &QTcpSocket::disconnected, c.upstream, [&c] {
        c.open = false;
        c.client->disconnectFromHost();
    });
    c.upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
}

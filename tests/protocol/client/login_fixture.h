// A client whose member list a test fills (the channel's members are kept
// by the record classes, which these tests do not need), with the state a
// test sets, and helpers to drive clients against the loopback server.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include "protocol/client/pclient.h"
#include "protocol/packets/pfactory.h"
#include "tests/support/client/loopserver.h"
#include "tests/support/client/recordingsink.h"

class MemberClient : public pClient {
public:
    using pClient::pClient;

    std::map<std::string, pUserAttrs> members;

    void SetState(uint32_t flags) {
        state.ClearAll();
        state.Set(flags);
    }
    pChannel* AddChannel(const pChannelDesc& desc) {
        channels.push_back(std::make_unique<pChannel>(desc));
        return channels.back().get();
    }
    void EnterChannel(const pChannelDesc& desc) { currentChannel = AddChannel(desc); }
    void SetPrivileged(bool on) { ownAttrs.SetPrivileged(on); }
    void SetOwnVersion(int version) { ownAttrs.SetVersion(version); }

protected:
    const pUserAttrs* FindMemberAttrs(const std::string& nick) const override {
        auto it = members.find(nick);
        return it == members.end() ? nullptr : &it->second;
    }
    bool HasPrivilegedMember() const override {
        for (const auto& [nick, attrs] : members)
            if (attrs.IsPrivileged()) return true;
        return false;
    }
};

inline pChannelDesc ChannelNamed(const char* name, const char* accessPassword = "") {
    pChannelDesc desc;
    desc.Name = StringItem(name);
    desc.AccessPassword = accessPassword;
    desc.Txt = desc.Graph = desc.Cursors = 1;
    return desc;
}

// A frame decoded as a client at that version would; null when malformed.
inline std::unique_ptr<pPacket> Decode(const LoopFrame& frame, int version = 12) {
    return CreatePacketFromFrame(frame.bytes.data(), frame.bytes.size(), version);
}

// Pumps the clients from the test's loop until `done` holds.
inline bool PumpUntil(std::initializer_list<pClient*> clients, const std::function<bool()>& done, int ms = 3000) {
    return RunUntil(
        [&] {
            for (pClient* c : clients) c->Pump();
            return done();
        },
        ms);
}

// A fresh loopback server and a client with the nick alice.
class LoginTest : public testing::Test {
protected:
    void SetUp() override {
        client = std::make_unique<MemberClient>(&sink);
        client->SetNick("alice");
    }
    void TearDown() override {
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    pServerAttr Server() const { return pServerAttr("127.0.0.1", server.Port(), 500); }
    int Login(const char* password = nullptr, const char* channel = nullptr, const char* channelPassword = nullptr) {
        return client->Connect(Server(), password, channel, channelPassword);
    }
    bool Pump(const std::function<bool()>& done, int ms = 3000) { return PumpUntil({client.get()}, done, ms); }
    // Pumps a little longer, for things that must not happen.
    void Settle(int ms = 60) { Pump([] { return false; }, ms); }
    bool LoggedIn() const { return client->CopyState().IsConnected(); }

    LoopServer server;
    RecordingSink sink;
    std::unique_ptr<MemberClient> client;
};

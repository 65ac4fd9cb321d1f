// A chat pane and a user list wired to a client whose state and channel a
// test sets, with message boxes recorded instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/cktchat.h"
#include "app/cktuser.h"
#include "protocol/client/pchannel.h"
#include "tests/app/app_environment.h"
#include "tests/protocol/client/login_fixture.h"

class ChatPaneTest : public testing::Test {
protected:
    void SetUp() override {
        ktest::AnswerMessages(messages);
        client.SetNick("me");
        client.SetReceiveText(true);
        client.SetState(pClientState::kConnected | pClientState::kJoined);
        // AddMember uses the current channel without a null check, so a channel must be entered
        // before members are added.
        client.EnterChannel(ChannelNamed("lobby"));
        chat.SetClient(&client);
        chat.SetUserList(&users);
        chat.SetUrlOpener([this](const std::string& a) { opened.push_back(a); });
        users.SetClient(&client);
        users.SetChat(&chat);
        users.SetCommandSink([this](int id) { commands.push_back(id); });
        chat.resize(400, 300);
        users.resize(200, 300);
        // Comes last, when the client's state, its channel and the links between the panes are all
        // in place.
        chat.UpdateInputState();
    }
    void TearDown() override {
        users.ClosePrivateMessage();
        // Objects released with deleteLater wait for an event loop. Sending these events deletes
        // them now, while the client and the panes still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The channel owns the new user; the returned pointer is only for looking at it or changing
    // it.
    pUser* AddMember(const char* nick, bool privileged = false, bool readOnly = false) {
        auto user = std::make_unique<pUser>(nick, "", "", privileged, readOnly);
        return client.GetCurrentChannel()->AddUser(std::move(user));
    }
    int Queued() const { return client.GetSendQueue().GetCount(); }

    ktest::MessageLog messages;
    // Declared before the panes, which are given its address, so it outlives them.
    MemberClient client{nullptr};
    CKTChat chat;
    CKTUser users;
    std::vector<std::string> opened;
    std::vector<int> commands;
};

#pragma once

#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "SignedInClient.h"
#include "TestWaits.h"
#include "UserMessageWidget.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <memory>

// One person's program for the tests of what clients tell each other: link,
// store and crypto (vouching and signing on, or off as an older client has
// it), the hub with its list and conversation host side by side in a window.
struct VouchingPerson
{
    // The name keeps the person's settings (and remembered keys) apart, and
    // the same name finds them again.
    VouchingPerson(const QString &name, bool vouching, const QuorvelSettings::OrganisationPolicy &policy = {})
        : client(name, policy)
    {
        client.crypt->setVouching(vouching);
        window.setWindowTitle(name);
        window.resize(1000, 640);
        hub = std::make_unique<ContactChatFlow>(
            &window,
            ContactChatFlow::Services {client.client.get(), client.contacts.get(), client.parameters.get(),
                                       client.crypt.get(), client.settings.get()});
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(hub->listWidget(), 1);
        layout->addWidget(hub->hostWidget(), 2);
        window.show();
    }

    Wnd_MsgHistory *host() const { return static_cast<Wnd_MsgHistory *>(hub->hostWidget()); }

    UserMessageWidget *dialogWith(int id)
    {
        ZK_User *user = client.contacts->findUserById(id);
        if (!user)
            return nullptr;
        if (host()->findUserIndex(user) < 0)
            hub->openConversation(user);
        if (!QTest::qWaitFor([&] { return host()->findUserIndex(user) >= 0; }, QuorvelTest::kEventWait))
            return nullptr;
        UserMessageWidget *pane = host()->dialogPane(host()->findUserIndex(user));
        if (!QTest::qWaitFor([&] { return !pane->model()->isLoading(); }, QuorvelTest::kEventWait))
            return nullptr;
        return pane;
    }

    ChatWidget *chat(int id)
    {
        ZK_Chat *record = client.contacts->findChatById(id);
        if (!record)
            return nullptr;
        if (host()->findChatIndex(record) < 0)
            hub->openConversation(record);
        if (!QTest::qWaitFor([&] { return host()->findChatIndex(record) >= 0; }, QuorvelTest::kEventWait))
            return nullptr;
        ChatWidget *pane = host()->chatPane(host()->findChatIndex(record));
        if (!QTest::qWaitFor([&] { return !pane->model()->isLoading(); }, QuorvelTest::kEventWait))
            return nullptr;
        return pane;
    }

    SignedInClient client;
    QWidget window;
    std::unique_ptr<ContactChatFlow> hub;
};

/*
 * Builds a conversation host from real objects, with the network replaced by a list. The
 * constructor creates the parts in the order they depend on each other, fills the contact store
 * and its keys, and ends with the host, which gets plain pointers to the rest. What the client
 * sends lands in frames, where a test can read it; incoming messages can be prepared with seal()
 * and the matching key.
 */
#pragma once

#include "ContactList.h"
#include "Parameters.h"
#include "Settings.h"
#include "StoreFixture.h"
#include "TestKeys.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QDir>

#include <memory>

// A conversation host over a small store of the signed-in user 1, without a
// server: bob (2) and carol (3) with dialog keys, chats 100 (with bob) and
// 101 (with carol) with keys. Frames the panes would send are collected.
struct HostRig
{
    static QByteArray dialogKey() { return QByteArray(32, '\x21'); }
    static QByteArray chatKey() { return QByteArray(32, '\x42'); }

    HostRig()
    {
        parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        // The same id is passed to loadContactList() below and set in the process-wide parameters;
        // all three must agree on who the signed-in user is.
        parameters->setId(1);
        parameters->setPrivateKey(TestSupport::TestKeys::pair(0).privatePem);
        QuorvelSettings::Parameters::getInstance()->setId(1);
        settings = std::make_unique<QuorvelSettings::Settings>(parameters.get());
        contacts = std::make_unique<ContactList>();
        namespace F = StoreFixture;
        // Contacts must be loaded before the keys are set, because the loops below use the found
        // records without a check. User 4 is only "requested" and gets no key.
        contacts->loadContactList(
            F::contactList({F::user(1, "Я", "authed"), F::user(2, "Борис", "authed"),
                            F::user(3, "Карина", "authed"), F::user(4, "Гость", "requested")},
                           {}, {F::chat(100, "С Борисом", 1, {1, 2}), F::chat(101, "С Кариной", 1, {1, 3})}),
            1);
        // Both dialogs share one key as version 1, so a text sealed with dialogKey() can be read
        // in either.
        for (int id : {2, 3})
            contacts->findUserById(id)->setGroupKey(1, {QDateTime::currentDateTime(), true, dialogKey()});
        for (int id : {100, 101})
            contacts->findChatById(id)->setGroupKey(1, {QDateTime::currentDateTime(), true, chatKey()});
        crypt = std::make_unique<ZK_Crypt>(parameters.get(), contacts.get());
        client = std::make_unique<WSClient>(settings.get(), parameters.get(), crypt.get(), contacts.get());
        // Installed before the host exists, so nothing it sends is missed. The lambda keeps this,
        // so the rig must not be moved after construction.
        client->setFrameSink([this](const QString &frame) { frames.append(frame); });

        Wnd_MsgHistory::Services services;
        services.contacts = contacts.get();
        services.crypt = crypt.get();
        services.dialog.crypt = crypt.get();
        services.dialog.contacts = contacts.get();
        services.dialog.parameters = parameters.get();
        // There is no connection, so the dialog panes are told that the link is open and go on to
        // send.
        services.dialog.linkOpen = [] { return true; };
        services.dialog.files = filesServices();
        services.chat.client = client.get();
        services.chat.crypt = crypt.get();
        services.chat.contacts = contacts.get();
        services.chat.parameters = parameters.get();
        services.chat.files = filesServices();
        host = std::make_unique<Wnd_MsgHistory>(services);
        host->resize(800, 600);
    }

    // Copies the current pointers, so the constructor may call it only after client, the last of
    // the five, has been made.
    ChatFilesWidget::Services filesServices()
    {
        ChatFilesWidget::Services files;
        files.client = client.get();
        files.settings = settings.get();
        files.download = {{settings.get(), parameters.get()}, contacts.get(), crypt.get()};
        return files;
    }

    ZK_User *user(int id) const { return contacts->findUserById(id); }
    ZK_Chat *chat(int id) const { return contacts->findChatById(id); }

    // Gives the same form as a message's "msg" field on the wire: AES-256 with PKCS7 padding, in
    // base64.
    static QString seal(const QString &text, const QByteArray &key)
    {
        return QString::fromLatin1(
            ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
    }

    // Each object uses ones declared above it. Destruction runs in reverse, so the host goes
    // before the objects it points to; keep this order when adding a member.
    std::unique_ptr<QuorvelSettings::Parameters> parameters;
    std::unique_ptr<QuorvelSettings::Settings> settings;
    std::unique_ptr<ContactList> contacts;
    std::unique_ptr<ZK_Crypt> crypt;
    std::unique_ptr<WSClient> client;
    std::unique_ptr<Wnd_MsgHistory> host;
    QStringList frames;
};

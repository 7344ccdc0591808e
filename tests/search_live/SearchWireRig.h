#pragma once

// alice's whole workspace on the process-wide services against our server
// (the demo organisation with key pairs for alice, bob and carol), as the
// program runs it, with helpers to search and to read what the Chats search
// shows.

#include "AppSectionController.h"
#include "ApplicationEngineFixture.h"
#include "ChatSection.h"
#include "ChatWidget.h"
#include "ContactChatFlow.h"
#include "ContactList.h"
#include "ContactListWidgetV2.h"
#include "DemoOrganisation.h"
#include "DoubleWidget.h"
#include "FixtureEditor.h"
#include "MessageSearch.h"
#include "Parameters.h"
#include "SearchProxyModel.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "WSClient.h"
#include "Wnd_MsgHistory.h"
#include "ZKSearchLineEdit.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <functional>
#include <memory>

struct SearchWireRig
{
    static constexpr int kChat = 100; // "Демо-команда": alice, bob, carol
    static constexpr int kAlice = 1;
    static constexpr int kBob = 2;
    static constexpr int kCarol = 3;

    static QJsonObject fixture()
    {
        using namespace TestSupport;
        return FixtureEditor(DemoOrganisation::fixture())
            .withKeyPair("alice", TestKeys::pair(0))
            .withKeyPair("bob", TestKeys::pair(1))
            .withKeyPair("carol", TestKeys::pair(2))
            .fixture();
    }

    static QString sealed(const QString &text, const QByteArray &key)
    {
        return QString::fromLatin1(
            ZK_Crypt::encrypt(text.toUtf8(), key, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7).toBase64());
    }

    std::unique_ptr<TestSupport::TestServer> server;
    std::unique_ptr<DoubleWidget> workspace;

    bool startServer(QString *error)
    {
        server = TestSupport::TestServer::started(fixture(), error);
        return server != nullptr;
    }

    static WSClient *link() { return WSClient::getInstance(); }

    // alice signed in on the process-wide link, her workspace made and shown.
    bool signInAlice(const QString &password = QStringLiteral("alice-demo"))
    {
        QSignalSpy auth(link(), &WSClient::auth);
        link()->start(server->address());
        if (!auth.wait(QuorvelTest::kEventWait))
            return false;
        QSignalSpy listed(link(), &WSClient::contactListReceived);
        link()->sendLogin(QStringLiteral("alice"), password);
        if (!listed.wait(QuorvelTest::kEventWait))
            return false;
        return makeWorkspace();
    }

    // made: told of the workspace's search before anything of it runs.
    bool makeWorkspace(const std::function<void(MessageSearch *)> &made = {})
    {
        workspace = std::make_unique<DoubleWidget>();
        workspace->search()->setWalkDelay(0);
        if (made)
            made(workspace->search());
        workspace->resize(1100, 700);
        workspace->show();
        if (!QTest::qWaitForWindowExposed(workspace.get()))
            return false;
        QApplication::setActiveWindow(workspace.get());
        return true;
    }

    MessageSearch *search() const { return workspace->search(); }
    ContactListWidgetV2 *list() const { return workspace->hub().listWidget(); }

    bool searchReady() const { return search()->state() == MessageSearch::State::Ready; }

    // The walk has gone through every conversation it had (texts it could
    // not open, for want of a key, may be left).
    bool walked() const
    {
        const HistoryWalk::Progress progress = search()->walk().progress();
        // Before the first walk begins (a moment after the index opens) nothing is pending either.
        return searchReady() && progress.ended && !progress.walking && progress.pending.isEmpty();
    }

    // The answer of one query through the search's own channel.
    SearchAnswer find(const QString &text, const SearchScope &scope = SearchScope::everywhere(),
                      int limit = 50)
    {
        MessageSearch *messages = search();
        if (m_channelOf != messages) {
            m_channelOf = messages;
            m_channel = messages->newChannel();
        }
        const int channel = m_channel;
        SearchAnswer answer;
        bool answered = false;
        const QMetaObject::Connection connection = QObject::connect(
            messages, &MessageSearch::answered, messages, [&](int from, const SearchAnswer &given) {
                if (from == channel) {
                    answer = given;
                    answered = true;
                }
            });
        messages->search(channel, text, scope, limit);
        if (!QTest::qWaitFor([&] { return answered; }, QuorvelTest::kEventWait))
            qWarning() << "no answer to" << text;
        QObject::disconnect(connection);
        return answer;
    }

    // The texts of the hits of a query (the texts as stored, newest first).
    QStringList foundTexts(const QString &text, const SearchScope &scope = SearchScope::everywhere())
    {
        QStringList texts;
        for (const SearchHit &hit : find(text, scope).hits)
            texts << hit.message.text;
        return texts;
    }

    // Keys that type text (any letters, not only ASCII), one by one.
    static void typeInto(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &release);
        }
    }

    // The Chats search field: typed in, as a person types.
    void typeInSearch(const QString &text)
    {
        ZKSearchLineEdit *line = list()->searchLine();
        line->setFocus();
        line->clear();
        typeInto(line, text);
    }

    // The rows of the "Сообщения" group, as the list shows them.
    QList<QModelIndex> messageRows() const
    {
        QList<QModelIndex> rows;
        const QAbstractItemModel *model = list()->searchProxy();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(ContactListWidgetV2::TypeRole).toInt() == ContactListWidgetV2::MessageItem)
                rows << index;
        }
        return rows;
    }

    void signOut()
    {
        workspace.reset();
        link()->stop();
    }

    void stop()
    {
        signOut();
        server.reset();
    }

    // alice's pane of the team chat; null while it is not open.
    ChatWidget *chatPane() const
    {
        auto *host = static_cast<Wnd_MsgHistory *>(workspace->hub().hostWidget());
        return host->chatPane(
            host->findChatIndex(ContactList::getInstance()->findChatById(SearchWireRig::kChat)));
    }

    // Types the words in the Chats search and opens the first found message with the keyboard.
    void openHit(const QString &words)
    {
        workspace->controller()->setCurrent(workspace->chatsSection()->id());
        typeInSearch(words);
        QTRY_VERIFY(!messageRows().isEmpty());
        QListView *view = list()->listView();
        QTest::keyClick(list()->searchLine(), Qt::Key_Down);
        QVERIFY(view->hasFocus());
        // Down to the first found message.
        while (view->currentIndex().data(ContactListWidgetV2::TypeRole).toInt()
                   != ContactListWidgetV2::MessageItem
               && view->currentIndex().row() + 1 < view->model()->rowCount())
            QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->currentIndex().data(ContactListWidgetV2::TypeRole).toInt(),
                 int(ContactListWidgetV2::MessageItem));
        QTest::keyClick(view, Qt::Key_Return);
    }

private:
    QPointer<MessageSearch> m_channelOf;
    int m_channel = -1;
};

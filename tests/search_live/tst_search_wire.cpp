// Message search over the wire: alice's whole workspace and further real
// clients through our server. A text is found as it arrives, listed by the
// Chats search under "Сообщения", and leaves the index with its removal;
// self-destructing texts never enter it; after sign-out the account's folder
// holds no word of any message; Ctrl+F steps through one conversation; a
// removed hit leaves the index; a hostile page cannot put a text into
// another conversation; the index switch; two clients of one account.
// (The walk through the demo's history: tst_search_walk.cpp.)

#include "SearchWireRig.h"

#include "Announcer.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ChatWidget.h"
#include "ContentsWidget.h"
#include "ConversationFindBar.h"
#include "DemoDialog.h"
#include "DemoHistory.h"
#include "FoundMessageMark.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "IndexWorker.h"
#include "MessageSearchBox.h"
#include "MessageStore.h"
#include "Organisation.h"
#include "PeerCrypto.h"
#include "ScriptedPrompt.h"
#include "SearchResultSpeech.h"
#include "SearchSettings.h"
#include "Settings.h"
#include "SystemDateDividerMessage.h"
#include "Wnd_MsgHistory.h"

#include <QAccessible>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace TestSupport;

namespace {

const ConversationRef kTeamChat {ConversationRef::Kind::Chat, SearchWireRig::kChat};
const ConversationRef kDialogWithBob {ConversationRef::Kind::Dialog, SearchWireRig::kBob};

// The utterances the window of widget has said or is gathering (they stay half a minute).
QList<QObject *> utterancesOf(QWidget *widget)
{
    const QList<QWidget *> found = widget->window()->findChildren<QWidget *>(
        QStringLiteral("quorvelAnnouncement"), Qt::FindDirectChildrenOnly);
    return QList<QObject *>(found.cbegin(), found.cend());
}

// What the utterances of now that were not in before say.
QStringList newUtterances(QWidget *widget, const QList<QObject *> &before)
{
    QStringList said;
    for (QObject *utterance : utterancesOf(widget)) {
        if (before.contains(utterance))
            continue;
        QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(utterance);
        said << (spoken ? spoken->text(QAccessible::Name) : QString());
    }
    return said;
}

// Every file under folder holds none of the words, in UTF-8 or UTF-16, in any case.
QStringList wordsFoundIn(const QString &folder, const QStringList &words)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QString &word : words) {
            for (const QString &form : {word, word.toLower(), word.toUpper()}) {
                const QByteArray utf16(reinterpret_cast<const char *>(form.utf16()), form.size() * 2);
                if (bytes.contains(form.toUtf8()) || bytes.contains(utf16))
                    found << file.fileName() + QStringLiteral(": ") + word;
            }
        }
    }
    return found;
}

// What keeps the found message of that id from standing in full sight:
// a part out of the history's window, under the button to the newest
// messages, or the line of its day just above it cut off. Empty when nothing.
QString outOfFullSight(ChatView *view, int messageId)
{
    HistoryCursor *cursor = view->cursor();
    BaseMessage *record = view->model()->record(messageId);
    if (!record)
        return QStringLiteral("not loaded");
    const QRect window(view->contents()->mapToGlobal(QPoint(0, 0)), view->contents()->size());
    const QRect shown = cursor->screenRectOf(record);
    if (shown.isEmpty() || !window.contains(shown))
        return QStringLiteral("cut by the window's edge");
    // A long text's bubble reaches the button's side: the band the button
    // stands in is no place for the hit.
    const QToolButton *newest = view->newestButton();
    if (newest->isVisible() && shown.bottom() >= newest->mapToGlobal(QPoint(0, 0)).y())
        return QStringLiteral("under the button to the newest messages");
    const int index = cursor->items()->indexOf(record);
    BaseMessage *before = index > 0 ? cursor->items()->recordAt(index - 1) : nullptr;
    if (dynamic_cast<SystemDateDividerMessage *>(before) && !window.contains(cursor->screenRectOf(before)))
        return QStringLiteral("its day's line cut at the top");
    return {};
}

} // namespace

class TestSearchWire : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApplicationEngineFixture> m_application;
    SearchWireRig m_rig;
    std::unique_ptr<SignedInClient> m_bob;

    // bob signed in with the chat's key.
    bool signInBob()
    {
        m_bob = std::make_unique<SignedInClient>();
        if (!m_bob->signIn(*m_rig.server, "bob", "bob-demo"))
            return false;
        ZK_Chat *chat = m_bob->contacts->findChatById(SearchWireRig::kChat);
        return chat && SignedInClient::await([&](std::function<void()> done) {
                   m_bob->crypt->getChatKey(chat, done, this);
               });
    }

    // alice makes the dialog's key (both get a copy); bob fetches his.
    bool dialogKeys()
    {
        ZK_User *bobAtAlice = ContactList::getInstance()->findUserById(SearchWireRig::kBob);
        ZK_User *aliceAtBob = m_bob->contacts->findUserById(SearchWireRig::kAlice);
        return bobAtAlice && aliceAtBob && SignedInClient::await([&](std::function<void()> done) {
                   ZK_Crypt::getInstance()->getGroupKey(bobAtAlice, done, this);
               })
            && SignedInClient::await(
                   [&](std::function<void()> done) { m_bob->crypt->getGroupKey(aliceAtBob, done, this); });
    }

    // The id the server gave bob's text once its echo is back.
    int echoedId(const std::function<void()> &send, void (WSClient::*echo)(QJsonObject *))
    {
        int id = 0;
        const QMetaObject::Connection connection
            = connect(m_bob->client.get(), echo, this,
                      [&id](QJsonObject *event) { id = event->value("msg_id").toInt(); });
        send();
        const bool echoed = QTest::qWaitFor([&id] { return id != 0; }, QuorvelTest::kEventWait);
        disconnect(connection);
        return echoed ? id : 0;
    }

    int bobWritesToTheChat(const QString &text)
    {
        ZK_Chat *chat = m_bob->contacts->findChatById(SearchWireRig::kChat);
        return echoedId(
            [&] {
                m_bob->client->sendChatMessage(SearchWireRig::kChat,
                                               SearchWireRig::sealed(text, chat->lastGroupKey()),
                                               chat->maxKeyVersion());
            },
            &WSClient::chat_message);
    }

    int bobWritesToAlice(const QString &text, bool selfDestructing = false)
    {
        ZK_User *alice = m_bob->contacts->findUserById(SearchWireRig::kAlice);
        const QString sealed = SearchWireRig::sealed(text, alice->lastGroupKey());
        return echoedId(
            [&] {
                if (selfDestructing)
                    m_bob->client->sendSDMessage(SearchWireRig::kAlice, sealed, 60, alice->maxKeyVersion());
                else
                    m_bob->client->sendMessage(SearchWireRig::kAlice, sealed, alice->maxKeyVersion());
            },
            selfDestructing ? &WSClient::messageSDReceived : &WSClient::messageReceived);
    }

    // With QUORVEL_GRAB_DIR set, the workspace as it looks now is kept there to be looked at.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR");
        if (!folder.isEmpty())
            QVERIFY(m_rig.workspace->grab().save(QDir(folder).filePath(name)));
    }

    void start(bool demoHistory)
    {
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        if (demoHistory)
            QVERIFY(DemoHistory::seed(*m_rig.server, SearchWireRig::kChat, QStringLiteral("alice"),
                                      QStringLiteral("carol")));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY(m_rig.searchReady());
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestKeys::prepare(3);
        m_application = std::make_unique<ApplicationEngineFixture>();
    }
    void cleanupTestCase() { m_application.reset(); }

    void cleanup()
    {
        m_bob.reset();
        m_rig.stop();
        QuorvelSettings::Settings::getInstance()->remove(SearchSettings::kIndexEnabledKey);
    }

    // bob's text is in alice's index as it arrives, and the Chats search
    // lists it under "Сообщения": author, conversation, time and the text
    // around the match, read by a screen reader in that order.
    void textFromBobIsFound()
    {
        start(false);
        QVERIFY(signInBob());
        m_rig.workspace->controller()->setCurrent(m_rig.workspace->chatsSection()->id());
        QObject context;
        int arrived = 0;
        connect(SearchWireRig::link(), &WSClient::chat_message, &context, [&arrived] { ++arrived; });
        QVERIFY(bobWritesToTheChat(QStringLiteral("Квартальный отчёт готов, посмотрите до пятницы")) > 0);
        QTRY_COMPARE(arrived, 1);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("отчет")),
                     QStringList {"Квартальный отчёт готов, посмотрите до пятницы"});

        m_rig.typeInSearch(QStringLiteral("квартальн"));
        QTRY_COMPARE(m_rig.messageRows().size(), 1);
        const QModelIndex row = m_rig.messageRows().first();
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("Борис Петров"));
        QCOMPARE(row.data(ContactListWidgetV2::ConversationNameRole).toString(),
                 QStringLiteral("Демо-команда"));
        const QString snippet = row.data(ContactListWidgetV2::SubtitleRole).toString();
        QCOMPARE(snippet, QStringLiteral("Квартальный отчёт готов, посмотрите до пятницы"));
        const QVariantList marks = row.data(ContactListWidgetV2::MarksRole).toList();
        QCOMPARE(marks.size(), 1);
        QCOMPARE(snippet.mid(marks.first().toPoint().x(), marks.first().toPoint().y()),
                 QStringLiteral("Квартальный"));
        const QString spoken = row.data(Qt::AccessibleTextRole).toString();
        QVERIFY2(spoken.startsWith(QStringLiteral("Борис Петров, Демо-команда, ")), qPrintable(spoken));
        QVERIFY2(spoken.endsWith(QStringLiteral(", Квартальный отчёт готов, посмотрите до пятницы")),
                 qPrintable(spoken));
        bool header = false;
        const QAbstractItemModel *model = m_rig.list()->searchProxy();
        for (int i = 0; i < model->rowCount(); ++i)
            header = header || model->index(i, 0).data().toString() == QStringLiteral("Сообщения");
        QVERIFY(header);
        grab(QStringLiteral("chats-search-messages.png"));
        // Once typing pauses, a screen reader is told what was found, the
        // messages included.
        QTRY_VERIFY2(Announcer::lastAnnouncement(m_rig.list()).endsWith(QStringLiteral("Сообщения: 1")),
                     qPrintable(Announcer::lastAnnouncement(m_rig.list())));
        QTRY_VERIFY(!Announcer::gathering(m_rig.list()));
        // Each character typed asks again: one more letter no word has empties the group.
        const QList<QObject *> saidBefore = utterancesOf(m_rig.list());
        SearchWireRig::typeInto(m_rig.list()->searchLine(), QStringLiteral("щ"));
        QTRY_COMPARE(m_rig.messageRows().size(), 0);
        // (An arrival elsewhere may be said beside it.)
        QTRY_VERIFY2(
            !newUtterances(m_rig.list(), saidBefore).filter(QStringLiteral("Ничего не найдено")).isEmpty(),
            qPrintable(newUtterances(m_rig.list(), saidBefore).join(QStringLiteral(" | "))));
        // A person sees it too, above the empty list, until the next answer has rows.
        const auto *notice = m_rig.list()->findChild<QLabel *>(QStringLiteral("empty_result_notice"));
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Ничего не найдено"));
        grab(QStringLiteral("chats-search-nothing-found.png"));
        QTest::keyClick(m_rig.list()->searchLine(), Qt::Key_Backspace);
        QVERIFY(!notice->isVisible());
        QTRY_COMPARE(m_rig.messageRows().size(), 1);
        QTest::qWait(SearchResultSpeech::kSettleMs * 2);
        QVERIFY(!notice->isVisible());
    }

    void removalsLeaveTheIndex_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("chat text removed by its author") << "remove_chat_msg_by_id";
        QTest::newRow("chat history cleared") << "chat_history_cleared";
        QTest::newRow("chat removed") << "chat_removed";
        QTest::newRow("taken out of the chat") << "chat_update";
        QTest::newRow("dialog text removed") << "remove_dialog_msg_by_id";
        QTest::newRow("dialog history deleted") << "history_deleted";
        QTest::newRow("contact deleted") << "contact_delete";
    }
    // What the server removes leaves alice's index at once; other texts stay.
    void removalsLeaveTheIndex()
    {
        QFETCH(QString, how);
        start(false);
        QVERIFY(signInBob());
        QVERIFY(dialogKeys());
        const bool chat
            = how.startsWith(QLatin1String("chat")) || how.startsWith(QLatin1String("remove_chat"));
        const int removed = chat ? bobWritesToTheChat(QStringLiteral("Удаляемый текст про смету"))
                                 : bobWritesToAlice(QStringLiteral("Удаляемый текст про смету"));
        QVERIFY(removed > 0);
        // A text of the other conversation stays.
        QVERIFY((chat ? bobWritesToAlice(QStringLiteral("Смета остаётся"))
                      : bobWritesToTheChat(QStringLiteral("Смета остаётся")))
                > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("смет")).size(), 2);

        WSClient *alice = SearchWireRig::link();
        if (how == QLatin1String("remove_chat_msg_by_id"))
            m_bob->client->removeChatMsgById(SearchWireRig::kChat, removed);
        else if (how == QLatin1String("chat_history_cleared"))
            alice->clearChat(SearchWireRig::kChat);
        else if (how == QLatin1String("chat_removed"))
            alice->removeChat(SearchWireRig::kChat);
        else if (how == QLatin1String("chat_update"))
            m_rig.server->deliver(SearchWireRig::kAlice,
                                  {{"command", "chat_update"},
                                   {"chat", QJsonObject {{"id", SearchWireRig::kChat}}},
                                   {"status", "delete"}});
        else if (how == QLatin1String("remove_dialog_msg_by_id"))
            m_bob->client->removeDialogMessageById(SearchWireRig::kAlice, removed);
        else if (how == QLatin1String("contact_delete"))
            alice->contactDelete(SearchWireRig::kBob);
        else
            alice->deleteHistory(SearchWireRig::kBob);
        QTRY_VERIFY(m_rig.foundTexts(QStringLiteral("удаляем")).isEmpty());
        QCOMPARE(m_rig.foundTexts(QStringLiteral("смет")).size(), 1);
    }

    // A self-destructing text is never found: not as it arrives, not once
    // revealed, not from a history page.
    void selfDestructingNeverFound()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(dialogKeys());
        const int sealedId = bobWritesToAlice(QStringLiteral("Пароль сгорает: хризантема"), true);
        QVERIFY(sealedId > 0);
        QVERIFY(bobWritesToAlice(QStringLiteral("Обычный текст про хризантемы")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("хризантем")),
                     QStringList {"Обычный текст про хризантемы"});
        // Revealed.
        QObject context;
        int revealed = 0;
        connect(SearchWireRig::link(), &WSClient::showSDtext, &context, [&revealed] { ++revealed; });
        SearchWireRig::link()->showSDMessage(SearchWireRig::kBob, sealedId);
        QTRY_COMPARE(revealed, 1);
        // A history page with it (the dialog opened).
        ZK_User *bob = ContactList::getInstance()->findUserById(SearchWireRig::kBob);
        m_rig.workspace->hub().openConversation(bob);
        QTRY_VERIFY(!m_rig.server->framesOf("historyLoad").isEmpty());
        // The page is in: a text that came only with it is found.
        m_rig.server->messages().addDialogMessage(
            SearchWireRig::kBob, SearchWireRig::kAlice, QStringLiteral("msg"),
            SearchWireRig::sealed(QStringLiteral("Хризантема из страницы"), bob->lastGroupKey()),
            bob->maxKeyVersion());
        m_rig.search()->rebuild();
        QTRY_VERIFY(m_rig.walked());
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("хризантем")).size(), 2);
        QVERIFY(!m_rig.foundTexts(QStringLiteral("хризантем"))
                     .join(QLatin1Char(' '))
                     .contains(QStringLiteral("сгорает")));
        QVERIFY(m_rig.foundTexts(QStringLiteral("пароль")).isEmpty());
    }

    // Signed out, the account's folder tells no word of what was written.
    void signedOutFolderHoldsNoText()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(dialogKeys());
        const QStringList words {"Абракадабра", "Zephyrine", "шпинатный", "Кукушкино"};
        QVERIFY(bobWritesToTheChat(QStringLiteral("Абракадабра и Zephyrine")) > 0);
        QVERIFY(bobWritesToAlice(QStringLiteral("Шпинатный пирог в Кукушкино")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("абракадабра zephyrine")).size(), 1);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("кукушкино")).size(), 1);
        const QString folder = m_rig.search()->folder();
        QVERIFY(QFile::exists(IndexWorker::indexPath(folder)));
        // While signed in the journal may hold the newest pages: none of them is readable either.
        QCOMPARE(wordsFoundIn(folder, words), QStringList());

        m_rig.signOut();
        QVERIFY(QFile::exists(IndexWorker::indexPath(folder)));
        QCOMPARE(wordsFoundIn(folder, words), QStringList());
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(wordsFoundIn(data, words), QStringList());
        QCOMPARE(wordsFoundIn(config, words), QStringList());
    }

    // Ctrl+F in the open chat: the bar finds this chat's texts only, newest
    // first; Enter steps to the older ones (loading history back to one
    // beyond the loaded pages), Shift+Enter back; the keyboard stays in the
    // field; Escape leaves it on the message last shown.
    void findBarStepsThroughTheConversation()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(dialogKeys());
        // Written yesterday: the line of today's day stands just above the middle hit.
        QVector<int> yesterday;
        for (int i = 0; i < 3; ++i)
            yesterday << bobWritesToTheChat(QStringLiteral("Текст до всего номер %1").arg(i));
        const int first = yesterday.first();
        const int oldest = bobWritesToTheChat(QStringLiteral("Первая ежевика: старая запись"));
        yesterday << oldest;
        // Five pages of ten back, the oldest is the last of its page: the
        // page before it is loaded too, and it stays in sight after that.
        for (int i = 0; i < 27; ++i)
            yesterday << bobWritesToTheChat(QStringLiteral("Промежуточный текст номер %1").arg(i));
        const int middle = bobWritesToTheChat(QStringLiteral("Вторая ежевика"));
        for (int i = 0; i < 20; ++i)
            QVERIFY(bobWritesToTheChat(QStringLiteral("Текст после второй номер %1").arg(i)) > 0);
        const int newest = bobWritesToTheChat(QStringLiteral("Третья ежевика, самая новая"));
        QVERIFY(middle > 0 && newest > 0 && !yesterday.contains(0));
        const qint64 dayAgo = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
        for (const int id : qAsConst(yesterday))
            QVERIFY(m_rig.server->messages().setTime(id, dayAgo));
        // A text of the dialog with the same word is not this chat's.
        QVERIFY(bobWritesToAlice(QStringLiteral("Ежевика в личной беседе")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("ежевик")).size(), 4);

        m_rig.workspace->controller()->setCurrent(m_rig.workspace->chatsSection()->id());
        m_rig.workspace->chatsSection()->openChat(
            ContactList::getInstance()->findChatById(SearchWireRig::kChat));
        QTRY_VERIFY(m_rig.chatPane() && m_rig.chatPane()->model()->contains(newest));
        ChatWidget *pane = m_rig.chatPane();
        // (The chat opens at its first unread message, so what is loaded depends on what alice read.)
        // Focus outside the conversation: the bar is not the pane's to open.
        QVERIFY(!m_rig.workspace->hub().openFindBar(m_rig.list()->searchLine()));
        // The keyboard in the chat's message field, as after opening it.
        QTextEdit *composer = pane->findChild<QTextEdit *>();
        QVERIFY(composer);
        composer->setFocus();
        QTRY_VERIFY(composer->hasFocus());
        QVERIFY(m_rig.workspace->hub().openFindBar(QApplication::focusWidget()));
        ConversationFindBar *bar = ConversationFindBar::existing(pane->view());
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible() && bar->field()->hasFocus());

        SearchWireRig::typeInto(bar->field(), QStringLiteral("ежевик"));
        QTRY_COMPARE(bar->hits(), (QVector<int> {newest, middle, oldest}));
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("1 из 3"));
        // Once typing pauses, the count is said with the start of the message
        // shown, once: a screen reader cuts what is said for each key it
        // echoes, so nothing is said between keys.
        const QString firstSaid = QStringLiteral("1 из 3. Третья ежевика, самая новая");
        // (An arrival elsewhere may be said in the same breath.)
        QTRY_VERIFY2(!newUtterances(bar, {}).filter(firstSaid).isEmpty(),
                     qPrintable(newUtterances(bar, {}).join(QStringLiteral(" | "))));
        QTRY_VERIFY(!Announcer::gathering(bar));
        const QList<QObject *> saidBefore = utterancesOf(bar);
        QTest::qWait(2 * ConversationFindBar::kSettleMs);
        QCOMPARE(newUtterances(bar, saidBefore).filter(QStringLiteral(" из ")), QStringList());
        // A letter more that finds the same is said again once typing pauses:
        // the echo of that letter may have cut what was said before it.
        SearchWireRig::typeInto(bar->field(), QStringLiteral("а"));
        QTRY_COMPARE(bar->hits(), (QVector<int> {newest, middle, oldest}));
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("1 из 3"));
        QTRY_COMPARE(newUtterances(bar, saidBefore).filter(QStringLiteral(" из ")).size(), 1);
        QVERIFY(newUtterances(bar, saidBefore).filter(QStringLiteral(" из ")).first().contains(firstSaid));
        QTRY_VERIFY(FoundMessageMark::of(pane->view())
                    && FoundMessageMark::of(pane->view())->messageId() == newest);
        QVERIFY(bar->field()->hasFocus());

        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("2 из 3"));
        QVERIFY(Announcer::lastAnnouncement(bar).endsWith(QStringLiteral("2 из 3. Вторая ежевика")));
        QTRY_COMPARE(FoundMessageMark::of(pane->view())->messageId(), middle);
        QTest::keyClick(bar->field(), Qt::Key_Return);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("3 из 3"));
        QVERIFY(!bar->olderButton()->isEnabled());
        // Paged back until the oldest is there and the page before it too; then marked, in sight.
        QTRY_VERIFY(pane->model()->oldestNumberedId() < oldest && !pane->model()->isLoading());
        QTRY_VERIFY(FoundMessageMark::of(pane->view())
                    && FoundMessageMark::of(pane->view())->messageId() == oldest
                    && FoundMessageMark::of(pane->view())->isVisible());
        QTRY_VERIFY(pane->view()->cursor()->isInSight(pane->model()->record(oldest)));
        QVERIFY(bar->field()->hasFocus());

        QTest::keyClick(bar->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(bar->countLabel()->text(), QStringLiteral("2 из 3"));
        QTRY_COMPARE(FoundMessageMark::of(pane->view())->messageId(), middle);
        QTRY_VERIFY(pane->view()->cursor()->isInSight(pane->model()->record(middle)));
        QTRY_VERIFY(FoundMessageMark::of(pane->view())->isVisible());
        // Regression: shown from above, the hit stood at the window's foot
        // under the button to the newest messages.
        QTRY_VERIFY2(outOfFullSight(pane->view(), middle).isEmpty(),
                     qPrintable(outOfFullSight(pane->view(), middle)));
        grab(QStringLiteral("conversation-find-bar.png"));
        // Regression: shown from below, the hit stood at the window's top
        // edge, the line of its day just above it cut off.
        pane->view()->goToNewest();
        QTRY_VERIFY(!pane->view()->cursor()->isInSight(pane->model()->record(middle)));
        QVERIFY(FoundMessageMark::show(pane->view(), middle, false));
        QTRY_VERIFY2(outOfFullSight(pane->view(), middle).isEmpty(),
                     qPrintable(outOfFullSight(pane->view(), middle)));
        // Regression: shown from above with history below it, the hit stood
        // at the window's foot, under the button to the newest messages.
        QVERIFY(FoundMessageMark::show(pane->view(), first, false));
        QTRY_VERIFY(!pane->view()->cursor()->isInSight(pane->model()->record(middle)));
        QVERIFY(FoundMessageMark::show(pane->view(), middle, false));
        QTRY_VERIFY(pane->view()->newestButton()->isVisible());
        QTRY_VERIFY2(outOfFullSight(pane->view(), middle).isEmpty(),
                     qPrintable(outOfFullSight(pane->view(), middle)));

        QTest::keyClick(bar->field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QTRY_VERIFY(pane->view()->cursor()->hasFocus());
        QCOMPARE(pane->view()->cursor()->current(), pane->model()->record(middle));

        // A word no text of the chat has.
        QVERIFY(m_rig.workspace->hub().openFindBar(QApplication::focusWidget()));
        QVERIFY(bar->field()->hasFocus());
        SearchWireRig::typeInto(bar->field(), QStringLiteral("щщщ"));
        QTRY_COMPARE(bar->countLabel()->text(), QStringLiteral("Не найдено"));
        QVERIFY(bar->hits().isEmpty());
    }

    // A hit whose message the server no longer has (removed while this
    // client was away, say) opens nowhere: the person is told, and the hit
    // leaves the index.
    void goneHitLeavesTheIndex()
    {
        start(false);
        QVERIFY(signInBob());
        const int gone = bobWritesToTheChat(QStringLiteral("Этот текст пропадёт с сервера: ревень"));
        QVERIFY(gone > 0);
        QVERIFY(bobWritesToTheChat(QStringLiteral("А этот останется")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("ревень")).size(), 1);
        // Removed on the server without a word to alice.
        QVERIFY(m_rig.server->messages().removeMessage(gone));
        ScriptedPrompt prompts;
        m_rig.openHit(QStringLiteral("ревень"));
        QTRY_COMPARE(prompts.titles(), QStringList {"Поиск по сообщениям"});
        QVERIFY(prompts.seen().first().text.contains(QStringLiteral("больше нет")));
        QTRY_VERIFY(m_rig.foundTexts(QStringLiteral("ревень")).isEmpty());
        QVERIFY(m_rig.chatPane());
        QVERIFY(!FoundMessageMark::of(m_rig.chatPane()->view()));
    }

    // A page that names one conversation cannot put texts into it that
    // belong to another: an item of another chat, a dialog text copied into
    // the chat's page, an id the server made up.
    void hostilePageCannotMisfile()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(dialogKeys());
        const int dialogText = bobWritesToAlice(QStringLiteral("Только для двоих: лимонад"));
        QVERIFY(dialogText > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("лимонад"), SearchScope::within(kDialogWithBob)).size(),
                     1);
        const StoredMessage *stored = m_rig.server->messages().message(dialogText);
        QVERIFY(stored);
        MessageStore &messages = m_rig.server->messages();
        // The dialog's ciphertext in the chat's history, under the chat's key version.
        messages.addRawChatItem(SearchWireRig::kChat, SearchWireRig::kBob,
                                {{"type", "msg"},
                                 {"from", SearchWireRig::kBob},
                                 {"msg", stored->text},
                                 {"key_version", stored->keyVersion}});
        // An item naming another chat, sealed with that chat's... key the server does not have:
        // the team chat's key of the client is used by the test to seal it.
        ZK_Chat *team = ContactList::getInstance()->findChatById(SearchWireRig::kChat);
        messages.addRawChatItem(
            SearchWireRig::kChat, SearchWireRig::kBob,
            {{"type", "msg"},
             {"from", SearchWireRig::kBob},
             {"chat_id", 101},
             {"msg", SearchWireRig::sealed(QStringLiteral("Чужой чат: лимонад"), team->lastGroupKey())},
             {"key_version", team->maxKeyVersion()}});
        // A made-up id: the dialog text's own id, in the chat.
        messages.addRawChatItem(
            SearchWireRig::kChat, SearchWireRig::kBob,
            {{"type", "msg"},
             {"from", SearchWireRig::kBob},
             {"msg_id", dialogText},
             {"msg",
              SearchWireRig::sealed(QStringLiteral("Подмена id: лимонад в чате"), team->lastGroupKey())},
             {"key_version", team->maxKeyVersion()}});
        // Walked again: a page indexed since the rebuild, then the walk's end
        // (until the walk starts, the one before looks finished).
        QSignalSpy indexed(&m_rig.search()->walk(), &HistoryWalk::pageToIndex);
        m_rig.search()->rebuild();
        QTRY_VERIFY(!indexed.isEmpty() && m_rig.walked());
        const QStringList inChat
            = m_rig.foundTexts(QStringLiteral("лимонад"), SearchScope::within(kTeamChat));
        QCOMPARE(inChat, QStringList {"Подмена id: лимонад в чате"});
        QCOMPARE(m_rig.foundTexts(QStringLiteral("лимонад"), SearchScope::within(kDialogWithBob)),
                 QStringList {"Только для двоих: лимонад"});
        const SearchAnswer everywhere = m_rig.find(QStringLiteral("лимонад"));
        QCOMPARE(everywhere.hits.size(), 2);
        for (const SearchHit &hit : everywhere.hits) {
            if (hit.message.text.startsWith(QStringLiteral("Только для двоих")))
                QCOMPARE(hit.message.conversation, kDialogWithBob);
            else
                QCOMPARE(hit.message.conversation, kTeamChat);
        }
    }

    // Off: the index and its folder's files go at once, and search covers
    // the loaded messages (and says so); on again: built from the server.
    void switchedOffDeletesTheIndex()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(bobWritesToTheChat(QStringLiteral("Пирожки с капустой в обед")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("пирожк")).size(), 1);
        const QString path = IndexWorker::indexPath(m_rig.search()->folder());
        QVERIFY(QFile::exists(path));

        m_rig.search()->setIndexEnabled(false);
        QVERIFY(!SearchSettings::indexEnabled(*QuorvelSettings::Settings::getInstance()));
        QCOMPARE(m_rig.search()->state(), MessageSearch::State::Off);
        QTRY_VERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        const SearchAnswer loadedOnly = m_rig.find(QStringLiteral("пирожк"));
        QVERIFY(loadedOnly.loadedOnly);
        QVERIFY(loadedOnly.hits.isEmpty());
        // The chat open: its loaded texts are searched.
        m_rig.workspace->hub().openConversation(
            ContactList::getInstance()->findChatById(SearchWireRig::kChat));
        QTRY_COMPARE(m_rig.find(QStringLiteral("пирожк")).hits.size(), 1);
        QVERIFY(m_rig.find(QStringLiteral("пирожк")).loadedOnly);

        // A new sign-in with the switch off makes no index either.
        m_rig.workspace.reset();
        QVERIFY(m_rig.makeWorkspace());
        QCOMPARE(m_rig.search()->state(), MessageSearch::State::Off);
        QVERIFY(!QFile::exists(path));

        m_rig.search()->setIndexEnabled(true);
        QTRY_VERIFY(m_rig.searchReady());
        QTRY_VERIFY(m_rig.walked());
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("пирожк")).size(), 1);
        QVERIFY(!m_rig.find(QStringLiteral("пирожк")).loadedOnly);
    }

    // Regression: the walk went past texts it could not open (carol held
    // the only key of their dialog), and when the keys came later nothing
    // was indexed again while Settings said every conversation was read.
    // The newly readable texts are found, whichever way the keys come, and
    // Settings names the conversation while its texts cannot be read.
    void textsReadableAfterKeysCameAreFound_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("carol hands the keys over") << "gk_sent";
        QTest::newRow("a key answer") << "answer";
        QTest::newRow("the next sign-in") << "sign-in";
    }
    void textsReadableAfterKeysCameAreFound()
    {
        QFETCH(QString, road);
        QString error;
        QVERIFY2(m_rig.startServer(&error), qPrintable(error));
        DemoDialog::Key key;
        QVERIFY(DemoDialog::seed(*m_rig.server, QStringLiteral("carol"), QStringLiteral("alice"), &key));
        QVERIFY(m_rig.signInAlice());
        QTRY_VERIFY(m_rig.searchReady());
        m_rig.search()->setKeyWait(200);
        const ConversationRef withCarol {ConversationRef::Kind::Dialog, SearchWireRig::kCarol};
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.walked() && !m_rig.search()->walk().progress().unreadable.isEmpty(),
                                 QuorvelTest::kEventWait);
        QCOMPARE(m_rig.search()->walk().progress().unreadable, QVector<ConversationRef> {withCarol});
        QVERIFY(m_rig.foundTexts(QStringLiteral("диалог")).isEmpty());
        {
            MessageSearchBox box(m_rig.search());
            const QString said = box.progress()->text();
            const HistoryWalk::Progress walk = m_rig.search()->walk().progress();
            QVERIFY2(said.contains(QStringLiteral("%1 из %2").arg(walk.total - 1).arg(walk.total)),
                     qPrintable(said));
            QVERIFY2(said.contains(QStringLiteral("нельзя прочитать без ключей беседы: Карина Смирнова")),
                     qPrintable(said));
            if (const QString folder = qEnvironmentVariable("QUORVEL_GRAB_DIR"); !folder.isEmpty()) {
                const int height
                    = box.hasHeightForWidth() ? box.heightForWidth(640) : box.sizeHint().height();
                box.resize(640, qMax(height, box.sizeHint().height()));
                QVERIFY(
                    box.grab().save(QDir(folder).filePath(QStringLiteral("search-settings-unreadable.png"))));
            }
        }

        // carol's copy for alice, as a hand-over stores it.
        Organisation &organisation = m_rig.server->organisation();
        const QByteArray copy = PeerCrypto::wrapKey(key.key, TestKeys::pair(0).publicPem);
        QVERIFY(organisation.setDialogKeyCopy(SearchWireRig::kCarol, SearchWireRig::kAlice, key.version,
                                              SearchWireRig::kAlice, copy));
        ZK_User *carol = ContactList::getInstance()->findUserById(SearchWireRig::kCarol);
        QVERIFY(carol);
        if (road == QLatin1String("gk_sent")) {
            const StoredMessage handOver = m_rig.server->messages().addRawDialogItem(
                SearchWireRig::kCarol, SearchWireRig::kAlice, {{"type", "gk_sent"}});
            QJsonObject event = MessageStore::item(handOver, SearchWireRig::kAlice);
            event.insert("command", "gk_sent");
            event.insert("keys",
                         QJsonObject {{QString::number(key.version),
                                       QJsonObject {{"date", QDateTime::currentSecsSinceEpoch()},
                                                    {"key", QString::fromLatin1(copy)}}}});
            m_rig.server->deliver(SearchWireRig::kAlice, event);
        } else if (road == QLatin1String("answer")) {
            QVERIFY(SignedInClient::await([&](std::function<void()> done) {
                ZK_Crypt::getInstance()->getGroupKey(carol, done, this);
            }));
        } else {
            m_rig.signOut();
            QVERIFY(m_rig.signInAlice());
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_rig.foundTexts(QStringLiteral("диалог")).size(), 2,
                                  QuorvelTest::kEventWait);
        QTRY_VERIFY(m_rig.walked());
        const HistoryWalk::Progress walk = m_rig.search()->walk().progress();
        QVERIFY(walk.unreadable.isEmpty());
        MessageSearchBox box(m_rig.search());
        const QString said = box.progress()->text();
        QVERIFY2(said.contains(QStringLiteral("%1 из %1").arg(walk.total)), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("без ключей")), qPrintable(said));
    }

    // Two clients of one account: in two homes, two indexes; sharing one
    // data folder, the second finds the index taken, searches what it has
    // loaded and says so, and the first is not disturbed.
    void twoClientsOfOneAccount()
    {
        start(false);
        QVERIFY(signInBob());
        QVERIFY(bobWritesToTheChat(QStringLiteral("Общий текст про черешню")) > 0);
        QTRY_COMPARE(m_rig.foundTexts(QStringLiteral("черешн")).size(), 1);

        MessageSearch shared({});
        QTRY_COMPARE(shared.state(), MessageSearch::State::Unavailable);
        QVERIFY(shared.stateText().contains(QStringLiteral("другим")));
        QCOMPARE(m_rig.foundTexts(QStringLiteral("черешн")).size(), 1);

        const QByteArray home = qgetenv("XDG_DATA_HOME");
        QTemporaryDir otherHome;
        qputenv("XDG_DATA_HOME", QFile::encodeName(otherHome.path()));
        MessageSearch second({});
        qputenv("XDG_DATA_HOME", home);
        if (home.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        QVERIFY(second.folder().startsWith(otherHome.path()));
        QVERIFY(second.folder() != m_rig.search()->folder());
        QTRY_COMPARE(second.state(), MessageSearch::State::Ready);
        QVERIFY(QFile::exists(IndexWorker::indexPath(second.folder())));
    }
};

QUORVEL_TEST_MAIN(TestSearchWire)
#include "tst_search_wire.moc"

#pragma once

#include "HeldRemovals.h"
#include "HistoryWalk.h"
#include "SearchExchange.h"
#include "SearchTypes.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class ContactList;
class IndexWorker;
class QThread;
class WSClient;
class WireIndexer;
class WordStemmer;
class ZK_Crypt;
class ZKBaseChat;
namespace QuorvelSettings {
class Parameters;
class Settings;
} // namespace QuorvelSettings

// Message search of one signed-in account: the encrypted index in the
// account's folder (docs/SEARCH.md), fed from the server link as texts
// arrive and by the walk back through every conversation's history, and the
// queries of the search fields. One per workspace: made at sign-in, gone
// (index closed, its key wiped) at sign-out.
//
// The index lives on a thread of its own (IndexWorker); this object only
// picks items out of server events, keeps the walk going and passes answers
// on. Without an index (the setting is off, or it cannot be opened) queries
// search the messages loaded in the open conversations, and the answers say
// so.
//
// Wiring (by the hub): history pages come in through takeHistoryPage, with
// whether the walk asked for them; the walk's requests leave through
// wantPage and must be marked in the host's ledger of pending pages.
class MessageSearch : public QObject
{
    Q_OBJECT

public:
    enum class State { Off, Opening, Ready, Unavailable };

    // Null members take the process-wide ones.
    struct Services
    {
        WSClient *link = nullptr;
        ContactList *store = nullptr;
        ZK_Crypt *crypt = nullptr;
        QuorvelSettings::Parameters *parameters = nullptr;
        QuorvelSettings::Settings *settings = nullptr;
    };
    using LoadedMessages = std::function<QVector<IndexedMessage>(const SearchScope &scope)>;

    // The walk's first start after the index opened, and after each sign-in of the link.
    static constexpr int kWalkDelay = 2000;
    // After the disk was found full: the next try to write the index.
    static constexpr int kRoomRetryDelay = 30000;

    explicit MessageSearch(const Services &services, QObject *parent = nullptr);
    ~MessageSearch() override;

    // The account's index folder: under the application's data folder, named
    // by a hash of the server and the user id.
    static QString accountFolder(const QString &serverHash, int userId);
    QString folder() const { return m_folder; }

    State state() const { return m_state; }
    // One sentence on what search covers now, for Settings.
    QString stateText() const;
    bool indexEnabled() const;
    // The organisation locked the setting (its policy file): setIndexEnabled does nothing.
    bool indexLocked() const;
    // Off: the index is closed and its files are deleted at once.
    void setIndexEnabled(bool enabled);
    // The index is deleted and built again from the server's history.
    void rebuild();
    void setCallActive(bool active);
    void setWalkDelay(int milliseconds) { m_walkTimer.setInterval(milliseconds); }
    void setRoomRetryDelay(int milliseconds) { m_roomTimer.setInterval(milliseconds); }
    // How long texts wait for a conversation's key (test seam; WireIndexer::kKeyWaitMs).
    void setKeyWait(int milliseconds);
    HistoryWalk &walk() { return *m_walk; }
    // The names of the conversations, as the contact list shows them.
    QStringList namesOf(const QVector<ConversationRef> &conversations) const;
    int messageCount() const { return m_messageCount; }

    void setLoadedMessages(LoadedMessages provider) { m_loaded = std::move(provider); }

    // Queries. Each asker takes a channel; only the newest query of a
    // channel is answered (answered(channel, …)).
    int newChannel();
    int search(int channel, const QString &text, const SearchScope &scope, int limit, qint64 before = 0);
    // A hit whose message the server no longer has: it leaves the index.
    void messageGone(const ConversationRef &conversation, int messageId);

    // A history page, and whether the walk asked for it.
    void takeHistoryPage(const ConversationRef &conversation, const QJsonArray &items, bool forWalk);

Q_SIGNALS:
    void stateChanged();
    void progressChanged();
    void answered(int channel, const SearchAnswer &answer);
    // Said once: something the person should know (the index was damaged).
    void notice(const QString &text);
    void wantPage(const ConversationRef &conversation, int beforeId, int count);

private:
    void setState(State state, const QString &why = {});
    void open();
    void closeIndex(bool deleteFiles);
    void onOpened(int result, const QByteArray &wrappedKey);
    void onUnlocked(bool ok, const QHash<ConversationRef, QByteArray> &walkStates);
    void onDamaged();
    void onCommitFailed(bool noSpace, const QHash<ConversationRef, QByteArray> &walkStates);
    void onCommitted();
    void startWalk();
    static ConversationRef conversationOf(const ZKBaseChat *record);
    // The walk could not open texts of the conversation, and a key for them is held now.
    bool nowReadable(const ConversationRef &conversation) const;
    int ownId() const;
    void indexPage(const ConversationRef &conversation, const QJsonArray &items, const WalkStep &step);
    void indexEvent(QJsonObject *event, bool chat);
    void removeMessage(const ConversationRef &conversation, int messageId);
    void removeConversation(const ConversationRef &conversation);
    void connectLink();
    SearchAnswer searchLoaded(const SearchRequest &request);
    // Runs fn on the index thread.
    template<class Fn> void onIndexThread(Fn &&fn);

    WSClient *m_link;
    ContactList *m_store;
    ZK_Crypt *m_crypt;
    QuorvelSettings::Parameters *m_parameters;
    QuorvelSettings::Settings *m_settings;
    QString m_folder;
    State m_state = State::Off;
    QString m_stateWhy;
    int m_messageCount = 0;
    bool m_linkUp = true;
    bool m_callActive = false;
    bool m_rebuildAfterDamage = false;
    LoadedMessages m_loaded;
    std::unique_ptr<WordStemmer> m_stemmer; // for the loaded messages, on this thread
    std::shared_ptr<std::atomic<bool>> m_stopping;
    QThread *m_thread = nullptr;
    IndexWorker *m_worker = nullptr;
    WireIndexer *m_wire = nullptr;
    HistoryWalk *m_walk = nullptr;
    QTimer m_walkTimer;
    QTimer m_roomTimer;
    bool m_noSpace = false; // the last write or opening found the disk full
    QVector<std::shared_ptr<std::atomic<int>>> m_channels;
    HeldRemovals m_heldRemovals;
    int m_lastQuery = 0;
};

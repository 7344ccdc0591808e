#pragma once

#include "MessageIndex.h"
#include "SearchExchange.h"
#include "TextCopies.h"
#include "WireItems.h"

#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <memory>

// The index thread's side: it alone touches the database. It takes the lock
// of the index folder, opens and unlocks the index, decrypts and adds what
// the GUI thread hands it, removes, reconciles walk pages and answers
// queries. Changes are gathered into one transaction that is committed
// after 1,000 messages or 300 ms, whichever comes first; queries see what is
// not committed yet. When damage shows, the index is closed and its files
// deleted, and damaged() says so (the owner builds a new one).
//
// Made on the GUI thread and moved to the index thread; every function but
// the constructor runs there (queued by MessageSearch). What it emits
// reaches the GUI thread queued.
class IndexWorker : public QObject
{
    Q_OBJECT

public:
    // NoSpace: the disk is full (the folder, its lock or the file could not be made).
    enum class Opened { Stored, New, Locked, Damaged, Failed, NoSpace };
    Q_ENUM(Opened)

    static constexpr int kBatchMessages = 1000;
    static constexpr int kBatchMilliseconds = 300;
    // The most messages the index holds: past that, nothing more is added
    // (the walk still goes on, removals still apply). With copies of a text
    // under new ids not taken (TextCopies), what a server sends can make the
    // index no larger than this.
    static constexpr int kMaxMessages = 2000000;

    // stopping: set by the owner when it goes; queued work is then skipped.
    explicit IndexWorker(std::shared_ptr<const std::atomic<bool>> stopping);
    ~IndexWorker() override;

    static QString indexPath(const QString &folder);

    void open(const QString &folder);
    void unlock(const QByteArray &masterKey);
    void initialise(const QByteArray &masterKey, const QByteArray &wrappedKey);
    void add(const WireItems::Batch &batch);
    void addPage(const WireItems::Batch &batch, const WalkStep &step);
    void remove(const ConversationRef &conversation, int messageId);
    void removeConversation(const ConversationRef &conversation);
    // The conversations the index holds that are not among these leave it.
    void keepOnly(const QVector<ConversationRef> &conversations);
    void search(const SearchRequest &request);
    // Commits, closes and wipes the keys; the lock is let go.
    void close();
    // close(), then the index files go.
    void destroy(const QString &folder);

Q_SIGNALS:
    void opened(IndexWorker::Opened result, QByteArray wrappedKey);
    // false: the key is not this index's.
    void unlocked(bool ok, QHash<ConversationRef, QByteArray> walkStates);
    // unreadable: key versions of the page's texts that had no key.
    void pageDone(ConversationRef conversation, quint64 ticket, QVector<int> unreadable);
    void countChanged(int messages);
    void answered(SearchAnswer answer);
    void damaged();
    void destroyed(bool removed);
    // A batch did not reach the disk and was undone: the walk states of what
    // the index holds, to go on from. noSpace: the disk is full.
    void commitFailed(bool noSpace, QHash<ConversationRef, QByteArray> walkStates);
    // A batch is on the disk.
    void committed();

private:
    bool stopping() const { return m_stopping->load(); }
    bool ready() const { return !stopping() && m_index.isUnlocked(); }
    // Makes the file (the owner's only) when missing, and opens it.
    MessageIndex::Status openIndex(const QString &path);
    // Opens the transaction of the batch under way (when none is open).
    bool inBatch();
    void changed(int messages);
    void commit();
    // After an operation: damage closes and deletes the index.
    bool checkDamage();
    QSet<int> &knownIds(const ConversationRef &conversation);
    // Decrypts and adds the batch's texts (known: the conversation's ids,
    // kept up to date when given; those are not opened again); how many were
    // added. unreadable, when given, gets the key versions without a key.
    int addTexts(const WireItems::Batch &batch, QSet<int> *known, QVector<int> *unreadable = nullptr);

    std::shared_ptr<const std::atomic<bool>> m_stopping;
    MessageIndex m_index;
    std::unique_ptr<QLockFile> m_lock;
    QString m_folder;
    QTimer m_commitTimer;
    QTimer m_quietTimer;
    int m_pending = 0;
    int m_reportedCount = -1;
    // The ids the index holds of the conversation the walk is in.
    ConversationRef m_knownConversation;
    QSet<int> m_knownIds;
    bool m_knownLoaded = false;
    TextCopies m_copies;
    int m_copiesSkipped = 0;
    bool m_fullSaid = false;
};

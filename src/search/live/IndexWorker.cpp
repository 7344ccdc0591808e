/*
 * Owns the message index and its lock file, and gathers writes into batches. open() reports
 * whether a stored key has to be unlocked or a new one set, and unlock() or initialise() then
 * makes the index usable. A write enters through inBatch(), which begins a transaction when none
 * is open, and ends in changed(), which commits once enough messages are pending; otherwise the
 * timer does. After work on the index checkDamage() is asked, and when it returns true the index
 * is already closed and deleted. The known ids and the copies mirror what the index holds and are
 * dropped whenever a batch is undone or the index closes.
 */
#include "IndexWorker.h"

#include "AllocatorTuning.h"
#include "SafeFiles.h"
#include "SearchQuery.h"
#include "search_live_logging.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// How long after the last write the index hands back the memory it kept.
constexpr int kQuietMilliseconds = 5000;

} // namespace

IndexWorker::IndexWorker(std::shared_ptr<const std::atomic<bool>> stopping)
    : m_stopping(std::move(stopping))
{
    // A child, so that it moves to the index thread with this object.
    m_commitTimer.setParent(this);
    // Started by the first write of a batch and not again by later ones, so a steady flow of
    // writes cannot keep putting the commit off.
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setInterval(kBatchMilliseconds);
    connect(&m_commitTimer, &QTimer::timeout, this, &IndexWorker::commit);
    m_quietTimer.setParent(this);
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(kQuietMilliseconds);
    // Each commit that succeeds starts this timer again, so memory is handed back only after 5000
    // ms without one.
    connect(&m_quietTimer, &QTimer::timeout, this, [this] {
        m_index.releaseMemory();
        QuorvelCommon::giveFreeHeapBack();
    });
}

IndexWorker::~IndexWorker()
{
    close();
}

QString IndexWorker::indexPath(const QString &folder)
{
    return folder + QStringLiteral("/index.db");
}

void IndexWorker::open(const QString &folder)
{
    close();
    if (stopping())
        return;
    m_folder = folder;
    // Looks at the free space at the moment of the failure, so that a full disk is reported as
    // such and not as a broken index.
    const auto failed = [this, folder](const char *what) {
        const bool noSpace = QuorvelCommon::SafeFiles::lowOnSpace(folder);
        qCWarning(lcSearchLive) << "IndexWorker:" << what << (noSpace ? "(the disk is full)" : "");
        emit opened(noSpace ? Opened::NoSpace : Opened::Failed, {});
    };
    if (!QDir().mkpath(folder)) {
        failed("cannot make the index folder");
        return;
    }
    // A folder needs the execute bit to be entered; the files in it do without.
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    // One index, one process: a second client of the account that shares
    // this folder finds it taken.
    auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/index.lock"));
    // The lock is held for as long as the index is open, so its age must not make it count as
    // stale. tryLock(0) below does not wait for the holder.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // Only a lock somebody holds is another process; a lock file that
        // cannot be written is a disk that cannot take it.
        if (lock->error() != QLockFile::LockFailedError) {
            failed("cannot make the index's lock file");
            return;
        }
        qCInfo(lcSearchLive) << "IndexWorker: the index is in use by another process";
        emit opened(Opened::Locked, {});
        return;
    }
    m_lock = std::move(lock);
    const QString path = indexPath(folder);
    MessageIndex::Status status = openIndex(path);
    if (status == MessageIndex::Status::Outdated) {
        // It only holds what the server holds: the walk fills a new one.
        qCInfo(lcSearchLive)
            << "IndexWorker: the index is of an earlier format; it is deleted and built again";
        status = MessageIndex::removeFiles(path) ? openIndex(path) : MessageIndex::Status::Failed;
    }
    // Stored is to be followed by unlock() with the key that the wrapped one yields, New by
    // initialise(). A damaged index is closed but the lock stays held until close(); any other
    // failure gives it up at once.
    switch (status) {
    case MessageIndex::Status::Ok:
        emit opened(Opened::Stored, m_index.wrappedKey());
        return;
    case MessageIndex::Status::NoKey:
        emit opened(Opened::New, {});
        return;
    case MessageIndex::Status::Damaged:
        m_index.close();
        emit opened(Opened::Damaged, {});
        return;
    default:
        m_index.close();
        m_lock.reset();
        failed("cannot open the index");
    }
}

// Creates the file empty first, so that the permissions are narrowed before anything is written to
// it.
MessageIndex::Status IndexWorker::openIndex(const QString &path)
{
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, kOwnerOnly);
    return m_index.open(path);
}

void IndexWorker::unlock(const QByteArray &masterKey)
{
    if (stopping() || !m_index.isOpen())
        return;
    const MessageIndex::Status status = m_index.unlock(masterKey);
    if (status == MessageIndex::Status::Ok) {
        QHash<ConversationRef, QByteArray> states;
        for (const ConversationRef &conversation : m_index.conversations())
            states.insert(conversation, m_index.conversationState(conversation));
        emit unlocked(true, states);
        // close() set the reported count to -1, so this sends the first countChanged even for an
        // index with no messages.
        changed(0);
        return;
    }
    // On damage checkDamage() has already sent damaged(); the plain refusal is for every other
    // failure, such as a key that does not fit.
    if (!checkDamage())
        emit unlocked(false, {});
}

void IndexWorker::initialise(const QByteArray &masterKey, const QByteArray &wrappedKey)
{
    if (stopping() || !m_index.isOpen())
        return;
    if (m_index.initialise(masterKey, wrappedKey) == MessageIndex::Status::Ok) {
        emit unlocked(true, {});
        changed(0);
        return;
    }
    if (!checkDamage())
        emit unlocked(false, {});
}

// True when a transaction is open after the call. The timer is asked as well as the count, because
// a batch of removals alone leaves m_pending at 0. On false nothing may be written.
bool IndexWorker::inBatch()
{
    if (m_pending > 0 || m_commitTimer.isActive())
        return true;
    if (!m_index.begin())
        return false;
    m_commitTimer.start();
    return true;
}

void IndexWorker::changed(int messages)
{
    // Removals pass 0 and so wait for the timer; only added texts bring the batch to its size
    // limit.
    m_pending += messages;
    if (m_pending >= kBatchMessages)
        commit();
    if (m_index.messageCount() != m_reportedCount) {
        m_reportedCount = m_index.messageCount();
        emit countChanged(m_reportedCount);
    }
}

void IndexWorker::commit()
{
    // Both marks of an open batch are cleared before the commit, so the next write begins a new
    // transaction whether this one succeeds or not.
    m_commitTimer.stop();
    m_pending = 0;
    if (!m_index.isOpen())
        return;
    if (m_index.commit()) {
        m_quietTimer.start();
        emit committed();
        return;
    }
    if (checkDamage())
        return;
    // Undone: what the batch held is not in the index, and what was
    // learned of it here goes with it. The walk goes on from what is.
    m_knownConversation = {};
    m_knownIds.clear();
    m_knownLoaded = false;
    m_copies.clear();
    QHash<ConversationRef, QByteArray> states;
    for (const ConversationRef &conversation : m_index.conversations())
        states.insert(conversation, m_index.conversationState(conversation));
    const bool noSpace = QuorvelCommon::SafeFiles::lowOnSpace(m_folder);
    qCWarning(lcSearchLive) << "IndexWorker: a batch did not reach the disk"
                            << (noSpace ? "(the disk is full)" : "");
    emit commitFailed(noSpace, states);
}

// Returning true means that the index is closed, its files were told to go and damaged() is sent,
// so the caller stops without its usual signal or count.
bool IndexWorker::checkDamage()
{
    if (!m_index.isDamaged())
        return false;
    qCWarning(lcSearchLive) << "IndexWorker: the index is damaged; it is deleted and built again";
    m_commitTimer.stop();
    m_pending = 0;
    // Closed before the files are deleted, and the lock given up only after that, so that another
    // client cannot open them in between.
    m_index.close();
    MessageIndex::removeFiles(indexPath(m_folder));
    m_lock.reset();
    m_knownConversation = {};
    m_knownIds.clear();
    m_knownLoaded = false;
    m_copies.clear();
    emit damaged();
    return true;
}

// Holds the ids of one conversation at a time: the walk stays on one for many pages, and its ids
// are read from the index once rather than for each page. The reference is to the member, so a
// call for another conversation changes what it shows.
QSet<int> &IndexWorker::knownIds(const ConversationRef &conversation)
{
    if (!m_knownLoaded || m_knownConversation != conversation) {
        const QVector<int> ids = m_index.messageIds(conversation);
        m_knownIds = QSet<int>(ids.cbegin(), ids.cend());
        m_knownConversation = conversation;
        m_knownLoaded = true;
    }
    return m_knownIds;
}

// Returns how many texts were newly added. unreadable receives key versions, not message ids, each
// once: three texts under a missing key 4 add a single 4. known, when given, is kept in step with
// what is added.
int IndexWorker::addTexts(const WireItems::Batch &batch, QSet<int> *known, QVector<int> *unreadable)
{
    int added = 0;
    for (const WireItems::Item &item : batch.items) {
        if (batch.keys.value(item.keyVersion).isEmpty()) {
            if (unreadable && !unreadable->contains(item.keyVersion))
                unreadable->append(item.keyVersion);
            continue;
        }
        // Walked again (keys came): what the index holds is not opened twice.
        if (known && known->contains(item.messageId))
            continue;
        if (m_index.messageCount() >= kMaxMessages) {
            // m_fullSaid limits the warning to one until close(). The check comes after the one
            // for known ids, so walking again over indexed messages does not set it off.
            if (!std::exchange(m_fullSaid, true))
                qCWarning(lcSearchLive) << "IndexWorker: the index holds" << m_index.messageCount()
                                        << "messages, as many as it takes; no more are added";
            break;
        }
        // What the server hands out again under another id adds nothing.
        if (m_copies.isCopy(batch.conversation, item)) {
            ++m_copiesSkipped;
            continue;
        }
        const std::optional<IndexedMessage> message = WireItems::openItem(batch, item);
        if (!message || !m_index.add(*message))
            continue;
        ++added;
        // Noted only once the index took the text; noted earlier, a failed add would make a later
        // copy of it be skipped with neither one indexed.
        m_copies.indexed(batch.conversation, item);
        if (known)
            known->insert(message->messageId);
    }
    return added;
}

void IndexWorker::add(const WireItems::Batch &batch)
{
    if (!ready() || batch.items.isEmpty() || !inBatch())
        return;
    // The known ids are used only when they are already those of this conversation. Loading them
    // here would push out the set of the conversation being walked.
    const bool knownHere = m_knownLoaded && m_knownConversation == batch.conversation;
    const int added = addTexts(batch, knownHere ? &m_knownIds : nullptr);
    if (!checkDamage())
        changed(added);
}

// Unlike add(), an empty page goes through too, since its state and its span still count. Texts,
// removals and the new state are written in one batch, so the stored state does not run ahead of
// the texts.
void IndexWorker::addPage(const WireItems::Batch &batch, const WalkStep &step)
{
    if (!ready() || !inBatch())
        return;
    const ConversationRef conversation = batch.conversation;
    QSet<int> &known = knownIds(conversation);
    QVector<int> unreadable;
    int added = addTexts(batch, &known, &unreadable);
    // What the index holds in the span of the page but the page lacks is
    // gone from the server.
    if (step.coveredTo > 0) {
        const QSet<int> onPage(step.pageIds.cbegin(), step.pageIds.cend());
        // Gathered first and removed after, because removing from known while looping over it
        // would upset the loop. For a span from 120 to 200 with 130 and 150 known and only 150 on
        // the page, 130 goes; a known 200 is outside the span and stays.
        QVector<int> gone;
        for (const int id : qAsConst(known)) {
            if (id >= step.coveredFrom && id < step.coveredTo && !onPage.contains(id))
                gone.append(id);
        }
        for (const int id : qAsConst(gone)) {
            if (m_index.remove(conversation, id))
                --added;
            known.remove(id);
            m_copies.removed(conversation, id);
        }
        if (!gone.isEmpty())
            qCInfo(lcSearchLive) << "IndexWorker:" << gone.size()
                                 << "messages no longer on the server left the index";
    }
    WalkState state = step.state;
    state.addUnreadable(unreadable);
    m_index.setConversationState(conversation, state.toBytes());
    if (checkDamage())
        return;
    // Removals were taken off, so 2 added and 5 gone give -3; counted as 0, they cannot lower the
    // number pending from earlier writes.
    changed(std::max(added, 0));
    emit pageDone(conversation, step.ticket, unreadable);
}

void IndexWorker::remove(const ConversationRef &conversation, int messageId)
{
    if (!ready() || !inBatch())
        return;
    if (m_index.remove(conversation, messageId) && m_knownLoaded && m_knownConversation == conversation)
        m_knownIds.remove(messageId);
    // Told even when the index did not hold the message.
    m_copies.removed(conversation, messageId);
    if (!checkDamage())
        changed(0);
}

void IndexWorker::removeConversation(const ConversationRef &conversation)
{
    if (!ready() || !inBatch())
        return;
    const int removed = m_index.removeConversation(conversation);
    m_copies.removedConversation(conversation);
    // The walk starts over: what the server still has is found again.
    m_index.setConversationState(conversation, WalkState().toBytes());
    // Only marked as not loaded: the next knownIds() reads the ids anew.
    if (m_knownConversation == conversation)
        m_knownLoaded = false;
    if (removed > 0)
        qCInfo(lcSearchLive) << "IndexWorker: a conversation's" << removed << "messages left the index";
    if (!checkDamage())
        changed(0);
}

// Conversations held but not in the list are removed one by one, each with its walk state reset;
// an empty list removes them all.
void IndexWorker::keepOnly(const QVector<ConversationRef> &conversations)
{
    if (!ready())
        return;
    for (const ConversationRef &held : m_index.conversations()) {
        if (!conversations.contains(held))
            removeConversation(held);
    }
}

void IndexWorker::search(const SearchRequest &request)
{
    // A request that a newer one has replaced is dropped without an answer. One that carries no
    // latest is not checked for this.
    if (stopping() || (request.latest && request.latest->load() != request.id))
        return;
    SearchAnswer answer;
    answer.id = request.id;
    answer.text = request.text;
    answer.scope = request.scope;
    // With the index locked or closed the answer still goes out, without hits, so the asker is not
    // left waiting. A before of 0 starts from the newest message.
    if (m_index.isUnlocked()) {
        const MessageIndex::Page page
            = m_index.search(SearchQuery::parse(request.text, m_index.stemmer()), request.scope,
                             request.limit, request.before > 0 ? request.before : MessageIndex::kNewest);
        answer.hits = page.hits;
        answer.more = page.more;
        answer.nextBefore = page.nextBefore;
        if (checkDamage())
            answer.hits.clear();
    }
    emit answered(answer);
}

void IndexWorker::close()
{
    if (m_index.isOpen()) {
        m_commitTimer.stop();
        // An unlocked index is committed even with nothing pending, as a batch of removals alone
        // does not show in m_pending. This goes to the index directly, so neither committed() nor
        // commitFailed() is sent.
        if (m_pending > 0 || m_index.isUnlocked())
            m_index.commit();
        m_pending = 0;
        m_index.close();
    }
    m_commitTimer.stop();
    m_lock.reset();
    m_knownConversation = {};
    m_knownIds.clear();
    m_knownLoaded = false;
    m_reportedCount = -1;
    m_copies.clear();
    m_fullSaid = false;
    if (m_copiesSkipped > 0)
        qCInfo(lcSearchLive) << "IndexWorker:" << std::exchange(m_copiesSkipped, 0)
                             << "copies of indexed texts under other ids were not indexed";
}

void IndexWorker::destroy(const QString &folder)
{
    // Closing comes first, so that the files are no longer in use when they are removed. m_folder
    // outlasts close(), which lets an empty folder stand for the one opened last.
    close();
    const QString path = indexPath(folder.isEmpty() ? m_folder : folder);
    emit destroyed(MessageIndex::removeFiles(path));
}

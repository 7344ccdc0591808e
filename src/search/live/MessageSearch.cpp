/*
 * Runs message search from the GUI thread while an IndexWorker on a thread of its own does the
 * database work. Calls go to the worker through onIndexThread() and its results come back as
 * queued signals. Opening takes several turns: open(), then onOpened() with the key, then
 * onUnlocked(), which makes the state Ready, applies the removals held meanwhile and lets the
 * history walk begin. New messages, history pages and removals then pass from the link to the
 * worker, texts by way of WireIndexer. While the state is not Ready, searches are answered from
 * the loaded messages. The handlers check m_state first where a late result could meet an index
 * that has since been turned off.
 */
#include "MessageSearch.h"

#include "ContactList.h"
#include "IndexKeys.h"
#include "IndexWorker.h"
#include "Json.h"
#include "MessageMatcher.h"
#include "Parameters.h"
#include "SearchQuery.h"
#include "SearchSettings.h"
#include "Settings.h"
#include "WSClient.h"
#include "WireIndexer.h"
#include "WireItems.h"
#include "WordStemmer.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "search_live_logging.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QThread>

#include <openssl/crypto.h>

#include <algorithm>

namespace Json = QuorvelCommon::Json;

namespace {

// Overwrites the bytes of a key wherever its copies share them.
void wipe(QByteArray &bytes)
{
    // constData() matters here: data() would detach a shared array, and only a fresh private copy
    // would be overwritten while the key stayed in the other one.
    if (!bytes.isEmpty())
        OPENSSL_cleanse(const_cast<char *>(bytes.constData()), size_t(bytes.size()));
    bytes.clear();
}

void registerTypes()
{
    // A static local is initialised once, so further MessageSearch objects register nothing again.
    // Qt can carry these types in a queued signal between the threads only once they are
    // registered.
    static const bool registered = [] {
        qRegisterMetaType<ConversationRef>();
        qRegisterMetaType<SearchAnswer>();
        qRegisterMetaType<WalkStep>();
        qRegisterMetaType<IndexWorker::Opened>();
        qRegisterMetaType<QHash<ConversationRef, QByteArray>>();
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace

// Services left null fall back to the program-wide instances. The worker's signals are connected
// before the thread starts and before open() posts the first call, so no result can be missed.
MessageSearch::MessageSearch(const Services &services, QObject *parent)
    : QObject(parent)
    , m_link(services.link ? services.link : WSClient::getInstance())
    , m_store(services.store ? services.store : ContactList::getInstance())
    , m_crypt(services.crypt ? services.crypt : ZK_Crypt::getInstance())
    , m_parameters(services.parameters ? services.parameters : QuorvelSettings::Parameters::getInstance())
    , m_settings(services.settings ? services.settings : QuorvelSettings::Settings::getInstance())
    , m_stemmer(std::make_unique<WordStemmer>())
    , m_stopping(std::make_shared<std::atomic<bool>>(false))
{
    registerTypes();
    m_folder = accountFolder(m_settings->serverHash(), m_parameters->getId());

    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("search index"));
    m_worker = new IndexWorker(m_stopping);
    // A QObject with a parent cannot be moved to another thread, so the worker has none and the
    // destructor deletes it.
    m_worker->moveToThread(m_thread);
    // The index closes (its keys wiped) on its own thread as that ends.
    connect(
        m_thread, &QThread::finished, m_worker, [worker = m_worker] { worker->close(); },
        Qt::DirectConnection);
    connect(
        m_worker, &IndexWorker::opened, this,
        [this](IndexWorker::Opened result, const QByteArray &wrapped) { onOpened(int(result), wrapped); });
    connect(m_worker, &IndexWorker::unlocked, this, &MessageSearch::onUnlocked);
    connect(m_worker, &IndexWorker::damaged, this, &MessageSearch::onDamaged);
    connect(m_worker, &IndexWorker::commitFailed, this, &MessageSearch::onCommitFailed);
    connect(m_worker, &IndexWorker::committed, this, &MessageSearch::onCommitted);
    connect(m_worker, &IndexWorker::countChanged, this, [this](int count) {
        m_messageCount = count;
        emit progressChanged();
    });
    // Finds the channel whose latest query this answers. When channel 0 has asked query 5 and then
    // query 6, its atomic holds 6, so answer 5 matches no channel and is dropped without a signal.
    connect(m_worker, &IndexWorker::answered, this, [this](const SearchAnswer &answer) {
        for (int channel = 0; channel < m_channels.size(); ++channel) {
            if (m_channels.at(channel)->load() == answer.id) {
                emit answered(channel, answer);
                return;
            }
        }
    });
    m_thread->start(QThread::LowPriority);

    m_wire = new WireIndexer(m_store, m_crypt, this);
    m_walk = new HistoryWalk(this);
    connect(m_walk, &HistoryWalk::wantPage, this, &MessageSearch::wantPage);
    connect(m_walk, &HistoryWalk::pageToIndex, this, &MessageSearch::indexPage);
    connect(m_walk, &HistoryWalk::progressChanged, this, &MessageSearch::progressChanged);
    connect(m_worker, &IndexWorker::pageDone, m_walk, &HistoryWalk::pageDone);
    // Keys that came (a key answer, a hand-over): what the walk could not open goes in now.
    connect(m_store, &ContactList::sgChatKeysGained, this, [this](ZKBaseChat *record) {
        if (m_state != State::Ready || !record)
            return;
        const ConversationRef conversation = conversationOf(record);
        if (!nowReadable(conversation))
            return;
        qCInfo(lcSearchLive)
            << "MessageSearch: keys came for texts not indexed; the conversation is walked again";
        m_walk->again(conversation);
        if (!m_walk->progress().walking && m_linkUp && !m_walkTimer.isActive())
            m_walkTimer.start();
    });

    // One shot, begun again by each start(): several reasons to walk that come within kWalkDelay
    // lead to one walk.
    m_walkTimer.setSingleShot(true);
    m_walkTimer.setInterval(kWalkDelay);
    connect(&m_walkTimer, &QTimer::timeout, this, &MessageSearch::startWalk);
    // A full disk: tried again a while later (the walk, or the opening).
    m_roomTimer.setSingleShot(true);
    m_roomTimer.setInterval(kRoomRetryDelay);
    // m_noSpace with Unavailable means the index could not be made, so it is opened again. With
    // Ready it means a batch was undone, so the walk goes on from the states the index reported.
    // In other states the timer does nothing.
    connect(&m_roomTimer, &QTimer::timeout, this, [this] {
        if (m_state == State::Unavailable && m_noSpace)
            open();
        else if (m_state == State::Ready && m_noSpace)
            startWalk();
    });

    connectLink();
    // With the setting off, destroy() is still posted, so that index files left from a time when
    // it was on do not stay on the disk.
    if (indexEnabled())
        open();
    else
        closeIndex(true);
}

// The order matters. The flag comes first so that queued work is skipped and wait() is short;
// quit() then ends the event loop, and the finished handler closes the index on its own thread
// before wait() returns. Only after that does no thread use the worker, and it can be deleted from
// here.
MessageSearch::~MessageSearch()
{
    m_stopping->store(true);
    m_walk->stop();
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

// One folder for each pair of server and account: server hash "ab" and id 7 give the text "ab:7",
// whose SHA-256 is cut to 24 hex digits. A change to this text or to the length would give another
// folder, and an index already stored would no longer be found.
QString MessageSearch::accountFolder(const QString &serverHash, int userId)
{
    const QByteArray name
        = QCryptographicHash::hash((serverHash + QLatin1Char(':') + QString::number(userId)).toUtf8(),
                                   QCryptographicHash::Sha256)
              .toHex()
              .left(24);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/accounts/")
        + QString::fromLatin1(name) + QStringLiteral("/search");
}

// The calls run one after another in the order they were posted, which rebuild() relies on. They
// run after the caller has returned, so a lambda given here must capture by value, never by
// reference to locals.
template<class Fn> void MessageSearch::onIndexThread(Fn &&fn)
{
    QMetaObject::invokeMethod(m_worker, std::forward<Fn>(fn), Qt::QueuedConnection);
}

int MessageSearch::ownId() const
{
    return m_parameters->getId();
}

bool MessageSearch::indexEnabled() const
{
    return SearchSettings::indexEnabled(*m_settings);
}

bool MessageSearch::indexLocked() const
{
    return SearchSettings::indexLocked(*m_settings);
}

void MessageSearch::setIndexEnabled(bool enabled)
{
    // Nothing to do only when both the setting and the state agree with the wish. If the setting
    // is already on but the state is Off, the index is still opened; if it is off but the state is
    // not, the index is still closed.
    if (enabled == indexEnabled() && (enabled ? m_state != State::Off : m_state == State::Off))
        return;
    // A setting the organisation locked stays as it is.
    if (!SearchSettings::setIndexEnabled(*m_settings, enabled))
        return;
    if (enabled) {
        open();
    } else {
        closeIndex(true);
        setState(State::Off);
    }
}

// closeIndex() posts destroy() and open() posts the opening after it, so the worker deletes the
// old files before it looks into the folder again. The state goes to Opening, and removals that
// come meanwhile are held.
void MessageSearch::rebuild()
{
    if (!indexEnabled())
        return;
    qCInfo(lcSearchLive) << "MessageSearch: the index is built again";
    closeIndex(true);
    open();
}

void MessageSearch::setKeyWait(int milliseconds)
{
    m_wire->setKeyWait(milliseconds);
}

void MessageSearch::setCallActive(bool active)
{
    // Kept as well as passed on, because startWalk() sets the pause again for each walk it starts.
    m_callActive = active;
    m_walk->setPaused(active);
}

QString MessageSearch::stateText() const
{
    switch (m_state) {
    case State::Off:
        return tr("Индекс не хранится: поиск идёт только по сообщениям, загруженным в открытых беседах.");
    case State::Opening:
        return tr("Индекс поиска открывается…");
    // A reason can be present in Ready too: the index works but is being rebuilt after damage, or
    // its last batch could not be written.
    case State::Ready:
        return m_stateWhy.isEmpty() ? tr("Индекс поиска хранится на этом компьютере зашифрованным.")
                                    : m_stateWhy;
    case State::Unavailable:
        return m_stateWhy;
    }
    return {};
}

// The signal goes out only when the state or its reason changes. Held removals are dropped before
// that check, so they go even if the state was already Off or Unavailable. Calling it without a
// reason clears the former one, which onCommitted() uses.
void MessageSearch::setState(State state, const QString &why)
{
    // Without an index being opened, no removal waits for one.
    if (state == State::Off || state == State::Unavailable)
        m_heldRemovals.clear();
    if (m_state == state && m_stateWhy == why)
        return;
    m_state = state;
    m_stateWhy = why;
    emit stateChanged();
}

// Only posts the work; the outcome arrives in onOpened(). The state is Opening from this point, so
// removeMessage() and removeConversation() hold what they get instead of posting it to an index
// that is not unlocked yet.
void MessageSearch::open()
{
    m_walk->stop();
    m_walkTimer.stop();
    m_roomTimer.stop();
    setState(State::Opening);
    onIndexThread([worker = m_worker, folder = m_folder] { worker->open(folder); });
}

// Leaves m_state alone: the caller must follow with setState() or open(), or the state would go on
// naming an index that is closed. Without deleteFiles the files stay for a later start.
void MessageSearch::closeIndex(bool deleteFiles)
{
    m_walk->stop();
    m_walkTimer.stop();
    m_roomTimer.stop();
    m_noSpace = false;
    m_messageCount = 0;
    if (deleteFiles)
        onIndexThread([worker = m_worker, folder = m_folder] { worker->destroy(folder); });
    else
        onIndexThread([worker = m_worker] { worker->close(); });
    emit progressChanged();
}

// An answer that comes when the state is no longer Opening, for example after the index was turned
// off, is dropped. The cases Stored and New leave the state at Opening; it becomes Ready only in
// onUnlocked().
void MessageSearch::onOpened(int result, const QByteArray &wrappedKey)
{
    if (m_state != State::Opening)
        return;
    switch (static_cast<IndexWorker::Opened>(result)) {
    case IndexWorker::Opened::Stored: {
        // The keys may arrive after this object is gone or the index was turned off, so the
        // callback works through the guard and checks the state again.
        const QPointer<MessageSearch> guard(this);
        m_crypt->decodeGroupKeys({wrappedKey}, this, [guard](const QVector<QByteArray> &keys) {
            if (!guard || guard->m_state != State::Opening)
                return;
            // value(0) gives an empty array for an empty list, so an unwrapping that yielded
            // nothing fails the size check below like a key of the wrong length.
            QByteArray key = keys.value(0);
            if (key.size() != IndexKeys::kMasterKeySize) {
                // Not for this key pair: made for keys the account no longer has.
                qCWarning(lcSearchLive)
                    << "MessageSearch: the index key does not unwrap; the index is built again";
                // Both steps are in one call, so no other queued work can come between them. The
                // state stays Opening, and the result of the new open() comes back to onOpened().
                guard->onIndexThread([worker = guard->m_worker, folder = guard->m_folder] {
                    worker->destroy(folder);
                    worker->open(folder);
                });
                wipe(key);
                return;
            }
            // Held through a shared pointer so that copies of the lambda all refer to one array.
            // The lambda is not mutable, so a key captured by value could not be passed to wipe().
            auto held = std::make_shared<QByteArray>(std::move(key));
            guard->onIndexThread([worker = guard->m_worker, held] {
                worker->unlock(*held);
                wipe(*held);
            });
        });
        return;
    }
    case IndexWorker::Opened::New: {
        // The index is encrypted under a random key of its own, and the account's key only wraps
        // that one. The wrapped form goes along to initialise(); at a later start it comes back
        // with Opened::Stored and is unwrapped above.
        QByteArray master = IndexKeys::randomMasterKey();
        const QByteArray wrapped = m_crypt->encodeOwnGroupKey(master);
        if (master.isEmpty() || wrapped.isEmpty()) {
            wipe(master);
            qCWarning(lcSearchLive) << "MessageSearch: no key to wrap the index key with";
            // Lets go of the folder's lock, which the worker took when it opened. The state is set
            // afterwards, since closeIndex() does not touch it.
            closeIndex(false);
            setState(State::Unavailable, tr("Индекс поиска недоступен: нет ключа учётной записи."));
            return;
        }
        auto held = std::make_shared<QByteArray>(std::move(master));
        onIndexThread([worker = m_worker, held, wrapped] {
            worker->initialise(*held, wrapped);
            wipe(*held);
        });
        return;
    }
    // Unlike the case NoSpace, this one starts no timer: the index stays Unavailable until
    // something opens it anew.
    case IndexWorker::Opened::Locked:
        setState(State::Unavailable,
                 tr("Индекс поиска занят другим запущенным экземпляром программы: поиск идёт только по "
                    "сообщениям, загруженным в открытых беседах."));
        return;
    case IndexWorker::Opened::Damaged:
        onDamaged();
        return;
    case IndexWorker::Opened::NoSpace:
        // The timer's handler opens again only when this flag is set along with Unavailable. If
        // the disk is still full, the next attempt ends here again and the timer is started once
        // more.
        m_noSpace = true;
        setState(
            State::Unavailable,
            tr("Индекс поиска не создан: нет места на диске. Поиск идёт только по сообщениям, загруженным в "
               "открытых беседах; индекс будет создан, когда место освободится."));
        m_roomTimer.start();
        return;
    case IndexWorker::Opened::Failed:
        setState(State::Unavailable,
                 tr("Индекс поиска не открывается: поиск идёт только по сообщениям, загруженным в открытых "
                    "беседах."));
        return;
    }
}

// Last step of opening. The order below is needed: the clean-up is posted first, then the state
// becomes Ready, then the walk gets its states, then the held removals go, and only then is the
// walk timed to start.
void MessageSearch::onUnlocked(bool ok, const QHash<ConversationRef, QByteArray> &walkStates)
{
    if (m_state != State::Opening)
        return;
    if (!ok) {
        qCWarning(lcSearchLive) << "MessageSearch: the index is not this key's; it is built again";
        onIndexThread([worker = m_worker, folder = m_folder] {
            worker->destroy(folder);
            worker->open(folder);
        });
        return;
    }
    QHash<ConversationRef, WalkState> states;
    for (auto it = walkStates.cbegin(); it != walkStates.cend(); ++it)
        states.insert(it.key(), WalkState::fromBytes(it.value()));
    // What the index still holds of conversations the account no longer has goes.
    QVector<ConversationRef> present;
    for (const ZK_User *user : m_store->contacts())
        present.append({ConversationRef::Kind::Dialog, user->id()});
    for (const ZK_Chat *chat : m_store->chats())
        present.append({ConversationRef::Kind::Chat, chat->id()});
    onIndexThread([worker = m_worker, present] { worker->keepOnly(present); });
    const QString why
        = m_rebuildAfterDamage ? tr("Индекс поиска был повреждён и строится заново.") : QString();
    m_rebuildAfterDamage = false;
    m_noSpace = false;
    m_roomTimer.stop();
    // Must come before the held removals are replayed: in Opening, removeMessage() and
    // removeConversation() would only put them back among the held ones.
    setState(State::Ready, why);
    // Set before the replay, because removeConversation() makes the walk forget a conversation;
    // states set after that would bring the forgotten one back.
    m_walk->setStates(states);
    // What was removed while the index opened goes now.
    const HeldRemovals::Taken held = m_heldRemovals.take();
    for (const ConversationRef &conversation : held.conversations)
        removeConversation(conversation);
    for (const auto &message : held.messages)
        removeMessage(message.first, message.second);
    // When the link is not up yet, the contactListReceived handler starts this timer later.
    if (m_linkUp)
        m_walkTimer.start();
}

void MessageSearch::onDamaged()
{
    qCWarning(lcSearchLive) << "MessageSearch: the index is damaged; it is deleted and built again";
    m_walk->stop();
    m_walkTimer.stop();
    // The flag stays set until an index unlocks, so damage that shows again during the rebuilding
    // gives no second notice. onUnlocked() turns it into the reason shown with Ready.
    if (!m_rebuildAfterDamage)
        emit notice(tr("Индекс поиска был повреждён и строится заново."));
    m_rebuildAfterDamage = true;
    setState(State::Opening);
    onIndexThread([worker = m_worker, folder = m_folder] {
        worker->destroy(folder);
        worker->open(folder);
    });
}

// The undone batch may have held pages the walk already counts as indexed. Its states are
// therefore replaced by those of the index; going on from the old ones would leave a gap in the
// history that nothing fills.
void MessageSearch::onCommitFailed(bool noSpace, const QHash<ConversationRef, QByteArray> &walkStates)
{
    if (m_state != State::Ready)
        return;
    // The walk stops where the index is, and goes on from there later.
    m_walk->stop();
    m_walkTimer.stop();
    QHash<ConversationRef, WalkState> states;
    for (auto it = walkStates.cbegin(); it != walkStates.cend(); ++it)
        states.insert(it.key(), WalkState::fromBytes(it.value()));
    m_walk->setStates(states);
    // Set for any failed write, not only for a full disk: it makes the timer try the walk again
    // and lets onCommitted() take the message back.
    m_noSpace = true;
    setState(State::Ready,
             noSpace ? tr("Поиск неполный: нет места на диске.")
                     : tr("Поиск неполный: индекс не удаётся записать на диск."));
    m_roomTimer.start();
}

// Matters only after a failed batch: the first one that reaches the disk clears the reason and
// stops the retry. A commit in ordinary running changes nothing here.
void MessageSearch::onCommitted()
{
    if (!m_noSpace || m_state != State::Ready)
        return;
    m_noSpace = false;
    m_roomTimer.stop();
    setState(State::Ready);
}

// The record must not be null. Whatever is not a ZK_Chat counts as a dialog, with the record's id
// as the peer.
ConversationRef MessageSearch::conversationOf(const ZKBaseChat *record)
{
    if (const auto *chat = qobject_cast<const ZK_Chat *>(record))
        return {ConversationRef::Kind::Chat, chat->id()};
    return {ConversationRef::Kind::Dialog, record->id()};
}

bool MessageSearch::nowReadable(const ConversationRef &conversation) const
{
    const WalkState state = m_walk->stateOf(conversation);
    if (!state.hasUnreadable())
        return false;
    const ZKBaseChat *record = conversation.kind == ConversationRef::Kind::Chat
        ? static_cast<ZKBaseChat *>(m_store->findChatById(conversation.id))
        : static_cast<ZKBaseChat *>(m_store->findUserById(conversation.id));
    if (!record)
        return false;
    // One key is enough. If texts of versions 3 and 5 were unreadable and only the key of version
    // 5 has come, the result is true, and version 3 stays unread until its key comes as well.
    for (const int version : state.unreadableVersions) {
        if (!record->groupKey(version).isEmpty())
            return true;
    }
    return false;
}

QStringList MessageSearch::namesOf(const QVector<ConversationRef> &conversations) const
{
    QStringList names;
    for (const ConversationRef &conversation : conversations) {
        const ZKModelAbstract *record = conversation.kind == ConversationRef::Kind::Chat
            ? static_cast<ZKModelAbstract *>(m_store->findChatById(conversation.id))
            : static_cast<ZKModelAbstract *>(m_store->findUserById(conversation.id));
        // Conversations without a record or a name are left out, so the list can be shorter than
        // the input and its positions do not match.
        if (record && !record->name().isEmpty())
            names << record->name();
    }
    return names;
}

// Works in three steps: conversations whose keys have come are marked to be walked again, the list
// is gathered, and the walk is started with the newest first. The timers call it without checks of
// their own, so the state and the link are checked here.
void MessageSearch::startWalk()
{
    if (m_state != State::Ready || !m_linkUp)
        return;
    // A session restored, its keys read again: what could not be opened before is walked again.
    // Keys of conversations that still hold texts without one are asked for
    // once a sign-in: a hand-over made while the user was away comes that way.
    const auto readAgain = [this](ZKBaseChat *record) {
        const ConversationRef conversation = conversationOf(record);
        if (nowReadable(conversation)) {
            m_walk->again(conversation);
            return;
        }
        if (!m_walk->stateOf(conversation).hasUnreadable() || !m_crypt)
            return;
        // The callbacks are empty because nothing waits for the answer here: keys that come are
        // taken up by the sgChatKeysGained handler.
        if (auto *chat = qobject_cast<ZK_Chat *>(record))
            m_crypt->getChatKeyInBackground(
                chat, [] {}, this);
        else
            m_crypt->getGroupKeyInBackground(
                static_cast<ZK_User *>(record), [] {}, this);
    };
    for (ZK_User *user : m_store->contacts())
        readAgain(user);
    for (ZK_Chat *chat : m_store->chats())
        readAgain(chat);
    QVector<HistoryWalk::Conversation> conversations;
    const auto add = [&](const ConversationRef &conversation, const QDateTime &last) {
        // A conversation without messages is not asked for.
        if (!last.isValid() && !m_walk->stateOf(conversation).isStarted())
            return;
        // A conversation whose walk has begun but which has no last message time gets 0 and so
        // comes after the dated ones.
        conversations.append({conversation, last.isValid() ? last.toSecsSinceEpoch() : 0});
    };
    for (const ZK_User *user : m_store->contacts())
        add({ConversationRef::Kind::Dialog, user->id()}, user->lastMessageTime());
    for (const ZK_Chat *chat : m_store->chats())
        add({ConversationRef::Kind::Chat, chat->id()}, chat->lastMessageTime());
    // Newest first, so recent messages become searchable early. The sort is stable: with equal
    // times, contacts stay ahead of chats, as they were added.
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const HistoryWalk::Conversation &a, const HistoryWalk::Conversation &b) {
                         return a.lastMessageTime > b.lastMessageTime;
                     });
    // Set before start(), so a walk that begins during a call does not ask for pages until the
    // call is over.
    m_walk->setPaused(m_callActive);
    m_walk->start(conversations);
}

void MessageSearch::connectLink()
{
    connect(m_link, &WSClient::connectionError, this, [this] {
        m_linkUp = false;
        m_walk->stop();
        m_walkTimer.stop();
    });
    // The link counts as up only from here, not from the connection itself: startWalk() builds its
    // list from the contacts and chats.
    connect(m_link, &WSClient::contactListReceived, this, [this] {
        m_linkUp = true;
        if (m_state == State::Ready)
            m_walkTimer.start();
    });
    connect(m_link, &WSClient::messageReceived, this,
            [this](QJsonObject *event) { indexEvent(event, false); });
    connect(m_link, &WSClient::chat_message, this, [this](QJsonObject *event) { indexEvent(event, true); });
    connect(m_link, &WSClient::removeDialogMsgById, this, [this](QJsonObject *event) {
        const int from = Json::toIdOrZero(event->value(QLatin1String("from")));
        const int to = Json::toIdOrZero(event->value(QLatin1String("to")));
        // The peer is the side that is not the own account. With own id 7, both 7 to 9 and 9 to 7
        // give peer 9. An id that reads as 0 is dropped by the check below or by removeMessage().
        const int peer = from == ownId() ? to : from;
        if (peer > 0)
            removeMessage({ConversationRef::Kind::Dialog, peer},
                          Json::toIdOrZero(event->value(QLatin1String("msg_id"))));
    });
    connect(m_link, &WSClient::remove_chat_msg_by_id, this, [this](QJsonObject *event) {
        if (const std::optional<int> chat = Json::toId(event->value(QLatin1String("chat_id"))))
            removeMessage({ConversationRef::Kind::Chat, *chat},
                          Json::toIdOrZero(event->value(QLatin1String("msg_id"))));
    });
    connect(m_link, &WSClient::historyDeleted, this, [this](QJsonObject *event) {
        // Only a clearing done by this account empties the index; the other side clearing its
        // history leaves the texts here searchable.
        if (Json::toIdOrZero(event->value(QLatin1String("from"))) != ownId())
            return;
        if (const std::optional<int> peer = Json::toId(event->value(QLatin1String("user_id"))))
            removeConversation({ConversationRef::Kind::Dialog, *peer});
    });
    connect(m_link, &WSClient::chat_history_cleared, this, [this](QJsonObject *event) {
        if (const std::optional<int> chat = Json::toId(event->value(QLatin1String("chat_id"))))
            removeConversation({ConversationRef::Kind::Chat, *chat});
    });
    connect(m_link, &WSClient::chat_removed, this, [this](QJsonObject *event) {
        if (const std::optional<int> chat = Json::toId(event->value(QLatin1String("chat_id"))))
            removeConversation({ConversationRef::Kind::Chat, *chat});
    });
    connect(m_link, &WSClient::chat_update, this, [this](QJsonObject *event) {
        // Other updates of a chat leave its messages where they are; only a deleted chat leaves
        // the index.
        if (Json::toString(event->value(QLatin1String("status"))) != QLatin1String("delete"))
            return;
        const QJsonObject chat = event->value(QLatin1String("chat")).toObject();
        if (const std::optional<int> id = Json::toId(chat.value(QLatin1String("id"))))
            removeConversation({ConversationRef::Kind::Chat, *id});
    });
    connect(m_link, &WSClient::contact_delete, this, [this](QJsonObject *event) {
        if (Json::toString(event->value(QLatin1String("msg"))) != QLatin1String("user")
            || Json::toIdOrZero(event->value(QLatin1String("from"))) != ownId())
            return;
        if (const std::optional<int> peer = Json::toId(event->value(QLatin1String("to"))))
            removeConversation({ConversationRef::Kind::Dialog, *peer});
    });
}

// Messages are taken only in the state Ready. The batch reaches the worker from the callback, once
// WireIndexer hands it back, not within this call.
void MessageSearch::indexEvent(QJsonObject *event, bool chat)
{
    if (m_state != State::Ready || !event)
        return;
    const ConversationRef conversation = WireItems::conversationOfEvent(*event, chat, ownId());
    const QVector<WireItems::Item> items = WireItems::fromEvent(conversation, *event, ownId());
    if (items.isEmpty())
        return;
    m_wire->submit(conversation, items, [this](const WireItems::Batch &batch) {
        onIndexThread([worker = m_worker, batch] { worker->add(batch); });
    });
}

void MessageSearch::takeHistoryPage(const ConversationRef &conversation, const QJsonArray &items,
                                    bool forWalk)
{
    if (m_state != State::Ready || !conversation.isValid())
        return;
    // The walk is offered the page first. If it takes it, the page comes back through pageToIndex
    // to indexPage() with its step; if it refuses, the page is indexed below like a pane's,
    // without a step.
    if (forWalk && m_walk->takePage(conversation, items))
        return;
    // A pane's page: as many items as a pane asks for.
    const QVector<WireItems::Item> texts = WireItems::fromPage(
        conversation, items, ownId(), WireItems::itemsLookedAt(WSClient::kHistoryPageSize));
    if (texts.isEmpty())
        return;
    m_wire->submit(conversation, texts, [this](const WireItems::Batch &batch) {
        onIndexThread([worker = m_worker, batch] { worker->add(batch); });
    });
}

void MessageSearch::indexPage(const ConversationRef &conversation, const QJsonArray &items,
                              const WalkStep &step)
{
    // The walk hands on only the part of the page it asked for.
    const QVector<WireItems::Item> texts = WireItems::fromPage(conversation, items, ownId(), items.size());
    // Submitted even when no texts were found, unlike in takeHistoryPage(): the step still has to
    // reach addPage(), since the walk learns from pageDone that the page is finished.
    m_wire->submit(conversation, texts, [this, step](const WireItems::Batch &batch) {
        onIndexThread([worker = m_worker, batch, step] { worker->addPage(batch, step); });
    });
}

void MessageSearch::removeMessage(const ConversationRef &conversation, int messageId)
{
    if (!conversation.isValid() || messageId <= 0)
        return;
    // Kept until the index is open.
    if (m_state == State::Opening) {
        m_heldRemovals.message(conversation, messageId);
        return;
    }
    // In Off and Unavailable no index is open, so the removal is dropped rather than held.
    if (m_state != State::Ready)
        return;
    onIndexThread([worker = m_worker, conversation, messageId] { worker->remove(conversation, messageId); });
}

void MessageSearch::removeConversation(const ConversationRef &conversation)
{
    if (!conversation.isValid())
        return;
    if (m_state == State::Opening) {
        m_heldRemovals.conversation(conversation);
        return;
    }
    if (m_state != State::Ready)
        return;
    // Both sides must forget: the walk's state here and the messages at the worker. With only the
    // messages gone, the walk would still count the conversation as walked.
    m_walk->forget(conversation);
    onIndexThread([worker = m_worker, conversation] { worker->removeConversation(conversation); });
}

void MessageSearch::messageGone(const ConversationRef &conversation, int messageId)
{
    removeMessage(conversation, messageId);
}

// The number is the position in m_channels, which only grows, so it stays valid as long as this
// object lives. Each channel keeps the id of its latest query.
int MessageSearch::newChannel()
{
    m_channels.append(std::make_shared<std::atomic<int>>(0));
    return m_channels.size() - 1;
}

// Gives the query's id, or 0 for a channel that does not exist. The id is stored in the channel
// before the work is posted, so an earlier query of that channel is outdated at once; the worker
// can see this through request.latest, which shares the same atomic.
int MessageSearch::search(int channel, const QString &text, const SearchScope &scope, int limit,
                          qint64 before)
{
    if (channel < 0 || channel >= m_channels.size())
        return 0;
    SearchRequest request;
    request.id = ++m_lastQuery;
    request.latest = m_channels.at(channel);
    request.text = text;
    request.scope = scope;
    request.limit = limit;
    request.before = before;
    m_channels.at(channel)->store(request.id);
    if (m_state == State::Ready) {
        onIndexThread([worker = m_worker, request] { worker->search(request); });
    } else {
        // Answered on the next turn, as the index would answer.
        const SearchAnswer answer = searchLoaded(request);
        // Delayed so that the caller has the returned id before answered() is emitted. The channel
        // is compared again, because a newer search may have been made in the meantime.
        QTimer::singleShot(0, this, [this, channel, answer] {
            if (channel < m_channels.size() && m_channels.at(channel)->load() == answer.id)
                emit answered(channel, answer);
        });
    }
    return request.id;
}

// Runs on the GUI thread over the messages that m_loaded supplies, and marks the answer
// loadedOnly. An empty query, or no such function set, gives an answer without hits.
SearchAnswer MessageSearch::searchLoaded(const SearchRequest &request)
{
    SearchAnswer answer;
    answer.id = request.id;
    answer.text = request.text;
    answer.scope = request.scope;
    answer.loadedOnly = true;
    const SearchQuery query = SearchQuery::parse(request.text, *m_stemmer);
    if (query.isEmpty() || !m_loaded)
        return answer;
    QVector<IndexedMessage> messages = m_loaded(request.scope);
    // Newest first; messages of the same second or equal time are ordered by the higher id, so the
    // order does not depend on how they were loaded.
    std::stable_sort(messages.begin(), messages.end(), [](const IndexedMessage &a, const IndexedMessage &b) {
        return a.time != b.time ? a.time > b.time : a.messageId > b.messageId;
    });
    for (const IndexedMessage &message : qAsConst(messages)) {
        if (!request.scope.isEverywhere() && message.conversation != request.scope.conversation)
            continue;
        QVector<TextRange> marks = MessageMatcher::match(query, message.text, *m_stemmer);
        if (marks.isEmpty())
            continue;
        // Checked after the match, so more is set only when a further hit really exists. With a
        // limit of 2 and three matches, the third sets it and ends the loop; with exactly two it
        // is not set.
        if (answer.hits.size() >= request.limit) {
            answer.more = true;
            break;
        }
        answer.hits.append({message, std::move(marks)});
    }
    return answer;
}

/*
 * Writes key events into the history as rows, either live at the end or back at their own time
 * after a reload. Live events go straight from onKeyEvent to place. After a reset, row changes in
 * the model lead through a queued check to placeWaiting, which places the known events and keeps
 * those whose time is not loaded in m_waiting for a later page. m_placed keeps an event from
 * getting a second row, and m_anchors outlives a reset so that a row returns below the same
 * message.
 */
#include "KeyChangeRows.h"

#include "Announcer.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "SystemKeyChangeMessage.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

SystemKeyChangeMessage::Kind kindOf(ContactKeys::EventKind kind)
{
    switch (kind) {
    case ContactKeys::EventKind::Held:
        return SystemKeyChangeMessage::Kind::Held;
    case ContactKeys::EventKind::Unconfirmed:
        return SystemKeyChangeMessage::Kind::Unconfirmed;
    case ContactKeys::EventKind::NamedAgain:
        return SystemKeyChangeMessage::Kind::NamedAgain;
    case ContactKeys::EventKind::Changed:
        // Changed leaves the switch and shares the return below with values outside the
        // enumeration.
        break;
    }
    return SystemKeyChangeMessage::Kind::Changed;
}

// The numbered message right above the record in the model; 0 when none is.
int numberedAbove(const ChatModel *model, const BaseMessage *record)
{
    // Records without a positive id are stepped over: for ids 5, 0 and then the record, the answer
    // is 5. A record that the model does not hold gives 0.
    int above = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const BaseMessage *message : model->messagesAt(row)) {
            if (message == record)
                return above;
            if (message->id() > 0)
                above = message->id();
        }
    }
    return 0;
}

} // namespace

KeyChangeRows::KeyChangeRows(ChatView *view, ChatModel *model, ContactKeys *keys,
                             std::function<QString(int)> nameOf, std::function<void(int)> openCode,
                             QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_keys(keys)
    , m_nameOf(std::move(nameOf))
    , m_openCode(std::move(openCode))
{
    // Without keys or a model nothing is connected, so m_historyShown stays false and addRowFor
    // returns at once.
    if (!keys || !model)
        return;
    connect(keys, &ContactKeys::keyEvent, this, &KeyChangeRows::onKeyEvent);
    // The first page is in when the loading row it brought goes again.
    connect(model, &QAbstractItemModel::rowsInserted, this, &KeyChangeRows::onModelChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &KeyChangeRows::onModelChange);
    connect(model, &QAbstractItemModel::modelReset, this, &KeyChangeRows::onModelReset);
}

qint64 KeyChangeRows::identity(const ContactKeys::KeyEvent &event)
{
    // The sign keeps the two ranges apart: serial 12 gives 12, while an event of user 12 without a
    // serial gives -12.
    return event.serial > 0 ? qint64(event.serial) : -qint64(event.userId);
}

void KeyChangeRows::membersChanged(const QList<int> &userIds)
{
    for (const int id : userIds)
        addRowFor(id);
}

void KeyChangeRows::addRowFor(int userId)
{
    // Before the history is shown nothing needs noting here: placeWaiting later goes through the
    // contacts with events itself.
    if (!m_keys || !m_historyShown || m_nameOf(userId).isEmpty())
        return;
    for (const ContactKeys::KeyEvent &event : m_keys->eventsOf(userId)) {
        // Repeated calls can put an event into m_waiting more than once; the test of m_placed in
        // placeWaiting still leaves it one row.
        if (!m_placed.contains(identity(event)) && !place(event, false))
            m_waiting.append(event);
    }
}

void KeyChangeRows::onModelReset()
{
    // The history is loaded anew: its rows go back once its first page is in.
    m_historyShown = false;
    m_sawLoading = false;
    // m_anchors and m_anchorWhenPlaced are kept on purpose: they say below which message the rows
    // belong when the history is back.
    m_placed.clear();
    m_waiting.clear();
}

void KeyChangeRows::onModelChange()
{
    // Once the history is shown, changes of rows matter only while some event still waits for its
    // time.
    if (!m_model || (m_historyShown && m_waiting.isEmpty()))
        return;
    if (m_model->isLoading())
        m_sawLoading = true;
    // The model ends its loading after its last change of rows: looked at
    // once the page's turn of the event loop is over.
    if (!m_sawLoading || m_checkQueued)
        return;
    // One page can insert and remove rows several times; the flag folds these changes into one
    // check.
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        // If another load has begun meanwhile, nothing is placed now; a later change of rows
        // queues a new check.
        if (m_model && !m_model->isLoading())
            placeWaiting();
    });
}

void KeyChangeRows::placeWaiting()
{
    if (!m_keys)
        return;
    // The first pass takes the events from ContactKeys, not from m_waiting; addRowFor fills
    // m_waiting with those that find no place yet. The flag must be set first, because addRowFor
    // returns while it is false.
    if (!m_historyShown) {
        m_historyShown = true;
        for (const int id : m_keys->contactsWithEvents())
            addRowFor(id);
        return;
    }
    // The list is emptied before the loop, since the loop appends to m_waiting the events that
    // still do not fit.
    const QVector<ContactKeys::KeyEvent> waiting = std::exchange(m_waiting, {});
    for (const ContactKeys::KeyEvent &event : waiting) {
        if (!m_placed.contains(identity(event)) && !place(event, false))
            m_waiting.append(event);
    }
}

void KeyChangeRows::onKeyEvent(const ContactKeys::KeyEvent &event)
{
    if (m_nameOf(event.userId).isEmpty())
        return;
    // Before the first page, the row comes with the others at its time, and
    // stays after the message it follows then.
    if (!m_historyShown) {
        // Only the identity is noted; the event itself is read from ContactKeys again in the first
        // pass.
        m_anchorWhenPlaced.insert(identity(event));
        return;
    }
    place(event, true);
}

bool KeyChangeRows::place(const ContactKeys::KeyEvent &event, bool live)
{
    // True here means that there is nothing to wait for: with false the caller would keep the
    // event in m_waiting.
    if (!m_view || !m_model || !m_keys)
        return true;
    const QString name = m_nameOf(event.userId);
    if (name.isEmpty())
        return true;
    SystemKeyChangeMessage::Actions actions;
    const int userId = event.userId;
    const QByteArray key = event.key;
    const QPointer<ContactKeys> keys(m_keys);
    if (m_openCode) {
        // The actions travel with the row, so they hold this object, the keys and the view weakly
        // and test them when used.
        QPointer<KeyChangeRows> self(this);
        actions.compare = [self, userId] {
            if (self && self->m_openCode)
                self->m_openCode(userId);
        };
    }
    if (event.kind == ContactKeys::EventKind::Held) {
        // The key this row is about, and no other the server named since.
        actions.canAccept = [keys, userId, key] {
            return keys && keys->state(userId) == ContactKeys::KeyState::Held
                && keys->currentKey(userId) == key;
        };
        const QPointer<ChatView> view(m_view);
        actions.accept = [keys, userId, key, view, name] {
            // The key is passed along with the user, so that what is accepted is the key this row
            // shows; the result chooses between the two announcements.
            const bool accepted = keys && keys->acceptNewKey(userId, key);
            if (view)
                Announcer::announce(view,
                                    accepted
                                        ? tr("Новый код %1 принят. Он не отмечен как проверенный.").arg(name)
                                        : tr("Ключ %1 уже другой: сравните новый код.").arg(name));
            return accepted;
        };
        actions.watch = [keys, userId](QObject *receiver, std::function<void()> changed) {
            // The receiver is the connection's context, so the connection ends with it; changes of
            // other contacts are filtered out.
            if (keys)
                QObject::connect(keys, &ContactKeys::contactChanged, receiver, [userId, changed](int id) {
                    if (id == userId)
                        changed();
                });
        };
    }
    // A live row takes the current time and goes to the end even when the event carries a time of
    // its own.
    const bool timeKnown = event.at.isValid() && !live;
    auto *row = new SystemKeyChangeMessage(timeKnown ? event.at.toLocalTime() : QDateTime::currentDateTime(),
                                           userId, name, kindOf(event.kind), std::move(actions));
    // An event without an anchor passes 0. On false the row is still owned here, so it is deleted
    // and the event is tried again later.
    if (timeKnown && !m_model->placeAtTime(row, m_anchors.value(identity(event)))) {
        delete row;
        return false;
    }
    m_placed.insert(identity(event));
    // A live row is anchored before it is added, to the newest numbered message of that moment; a
    // row noted during loading is anchored to the message found above its place.
    if (live)
        m_anchors.insert(identity(event), m_model->newestNumberedId());
    else if (m_anchorWhenPlaced.remove(identity(event)))
        m_anchors.insert(identity(event), numberedAbove(m_model, row));
    // Read before the row is handed to the view, so the announcement does not depend on the row
    // afterwards.
    const QString text = row->text();
    if (!timeKnown)
        m_view->addMessage(row);
    // Rows put back after a reload are not announced, as they are not news.
    if (live && m_view->isVisible())
        Announcer::announce(m_view, text);
    return true;
}

#include "KeyChangeRows.h"

#include "Announcer.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContactKeys.h"
#include "SystemKeyChangeMessage.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

SystemKeyChangeMessage::Kind kindOf(ContactKeys::KeyState state)
{
    switch (state) {
    case ContactKeys::KeyState::Held:
        return SystemKeyChangeMessage::Kind::Held;
    case ContactKeys::KeyState::Unconfirmed:
        return SystemKeyChangeMessage::Kind::Unconfirmed;
    default:
        break;
    }
    return SystemKeyChangeMessage::Kind::Changed;
}

} // namespace

KeyChangeRows::KeyChangeRows(ChatView *view, ChatModel *model, ContactKeys *keys,
                             std::function<QString(int)> nameOf, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_keys(keys)
    , m_nameOf(std::move(nameOf))
{
    if (!keys || !model)
        return;
    connect(keys, &ContactKeys::keyChanged, this, &KeyChangeRows::onKeyChanged);
    // The first page is in when the loading row it brought goes again.
    connect(model, &QAbstractItemModel::rowsInserted, this, &KeyChangeRows::onModelChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &KeyChangeRows::onModelChange);
    connect(model, &QAbstractItemModel::modelReset, this, &KeyChangeRows::onModelChange);
    for (const int id : keys->contactsNeedingAttention()) {
        if (!m_nameOf(id).isEmpty()) {
            m_pending.insert(id);
            m_shown.insert(id);
        }
    }
}

void KeyChangeRows::membersChanged(const QList<int> &userIds)
{
    if (!m_keys)
        return;
    for (const int id : userIds) {
        if (m_shown.contains(id) || !m_keys->needsAttention(id) || m_nameOf(id).isEmpty())
            continue;
        m_shown.insert(id);
        addRowFor(id);
    }
}

void KeyChangeRows::onModelChange()
{
    if (m_historyShown || !m_model)
        return;
    if (m_model->isLoading())
        m_sawLoading = true;
    // The model ends its loading after its last change of rows: looked at
    // once the page's turn of the event loop is over.
    if (!m_sawLoading || m_checkQueued)
        return;
    m_checkQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_checkQueued = false;
        if (!m_historyShown && m_model && !m_model->isLoading())
            showPending();
    });
}

void KeyChangeRows::showPending()
{
    m_historyShown = true;
    const QSet<int> pending = std::exchange(m_pending, {});
    QList<int> ids(pending.cbegin(), pending.cend());
    std::sort(ids.begin(), ids.end());
    for (const int id : ids)
        addRowFor(id);
}

void KeyChangeRows::onKeyChanged(int userId)
{
    if (m_nameOf(userId).isEmpty())
        return;
    addRowFor(userId);
}

void KeyChangeRows::addRowFor(int userId)
{
    if (!m_view || !m_keys)
        return;
    if (!m_historyShown) {
        m_pending.insert(userId);
        return;
    }
    const QString name = m_nameOf(userId);
    if (name.isEmpty())
        return;
    auto *row = new SystemKeyChangeMessage(QDateTime::currentDateTime(), userId, name,
                                           kindOf(m_keys->state(userId)));
    const QString text = row->text();
    m_view->addMessage(row);
    if (m_view->isVisible())
        Announcer::announce(m_view, text);
}

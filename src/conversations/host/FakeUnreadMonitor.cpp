#include "FakeUnreadMonitor.h"

#include "ContactList.h"
#include "ZK_User.h"
#include "conversations_host_logging.h"

#include <QStringList>

namespace {

const QSet<QString> &monitoredCommands()
{
    static const QSet<QString> commands {QStringLiteral("contact_delete"),
                                         QStringLiteral("subscribe_accepted")};
    return commands;
}

} // namespace

bool FakeUnreadMonitor::isMonitoredCommand(const QString command)
{
    qCInfo(fuMonitorLogger) << Q_FUNC_INFO << command;
    return monitoredCommands().contains(command);
}

void FakeUnreadMonitor::add(const IdType id)
{
    qCInfo(fuMonitorLogger) << Q_FUNC_INFO << id;
    m_ids.insert(id);
}

bool FakeUnreadMonitor::remove(const IdType id)
{
    qCInfo(fuMonitorLogger) << Q_FUNC_INFO << id;
    return m_ids.remove(id);
}

void FakeUnreadMonitor::dropFakeUnread(ContactList &store, int userId, const QList<int> &messageIds)
{
    for (const int id : messageIds) {
        if (!remove(id))
            continue;
        ZK_User *contact = store.findUserById(userId);
        if (!contact)
            return;
        contact->setUnreadCount(qMax(0, contact->unreadCount() - 1));
        store.countSumUnread();
    }
}

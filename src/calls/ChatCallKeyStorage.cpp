/*
 * Guards a call's key with a mutex: reads copy it under the lock, writes share the header's
 * test-and-set template.
 */
#include "ChatCallKeyStorage.h"

namespace Calls {

ChatCallKeyStorage::ChatCallKeyStorage(QObject *parent)
    : QObject(parent)
{
}

QByteArray ChatCallKeyStorage::key() const
{
    QMutexLocker lock(&m_mutex);
    return m_key;
}

bool ChatCallKeyStorage::setKeyIfEmpty(const QByteArray &key)
{
    return makeKeyIfEmpty([&key] { return key; });
}

} // namespace Calls

#include "moc_ChatCallKeyStorage.cpp"

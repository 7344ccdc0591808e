#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>

namespace Calls {

// The 32-byte symmetric key of one call. Set once, never changed; a new call
// gets a new storage. Shared (QSharedPointer) by every signalling object of a
// group call, owned by its one signalling object in a one-to-one call.
class ChatCallKeyStorage : public QObject
{
    Q_OBJECT

public:
    explicit ChatCallKeyStorage(QObject *parent = nullptr);

    QByteArray key() const;
    // Stores key when none is stored yet (key not empty); true when it did.
    // keyChanged() follows outside the lock.
    bool setKeyIfEmpty(const QByteArray &key);
    // Stores make() when no key is stored yet, testing and setting under one
    // lock; true when it did. keyChanged() follows unless the caller sends it
    // itself later (notify false).
    template<class Make> bool makeKeyIfEmpty(Make make, bool notify = true)
    {
        QByteArray made;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_key.isEmpty())
                return false;
            made = make();
            if (made.isEmpty())
                return false;
            m_key = made;
        }
        if (notify)
            Q_EMIT keyChanged();
        return true;
    }

Q_SIGNALS:
    void keyChanged();

private:
    mutable QMutex m_mutex;
    QByteArray m_key;
};

} // namespace Calls

/*
 * Makes test key pairs on demand in one list shared by the process and guarded by one mutex:
 * pair() first lets prepare() fill the list up to its index, then reads from it.
 */
#include "TestKeys.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <future>
#include <vector>

namespace TestSupport {

namespace {

QMutex &keysMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<PeerCrypto::KeyPair> &keys()
{
    static QList<PeerCrypto::KeyPair> made;
    return made;
}

} // namespace

void TestKeys::prepare(int count)
{
    QMutexLocker lock(&keysMutex());
    std::vector<std::future<PeerCrypto::KeyPair>> pending;
    // Starting at the current size makes only the missing pairs: with 2 made and count 5, three
    // tasks run. A smaller count adds nothing.
    for (int i = keys().size(); i < count; ++i)
        pending.push_back(std::async(std::launch::async, [] { return PeerCrypto::generateKeyPair(); }));
    for (auto &future : pending)
        keys().append(future.get());
}

PeerCrypto::KeyPair TestKeys::pair(int index)
{
    prepare(index + 1);
    // prepare() has released the lock by now; QMutex is not recursive, so holding it across that
    // call would deadlock.
    QMutexLocker lock(&keysMutex());
    return keys().value(index);
}

} // namespace TestSupport

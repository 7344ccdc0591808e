/*
 * Turns the walk's position in a conversation into bytes and back, and keeps its list of
 * unreadable key versions sorted, distinct and bounded. Both reading and merging go through
 * addUnreadable, so a restored list obeys the same rules as one built during a walk.
 */
#include "WalkState.h"

#include <QDataStream>

#include <algorithm>

namespace {
constexpr quint8 kVersionWithoutKeys = 1;
constexpr quint8 kVersion = 2;
} // namespace

void WalkState::addUnreadable(const QVector<int> &versions)
{
    for (const int version : versions) {
        if (version < 0 || unreadableVersions.contains(version))
            continue;
        // When the list is full, the versions that came first stay, whatever their size. The cap
        // of 64 also lets the count fit the single byte toBytes gives it.
        if (unreadableVersions.size() >= kMaxUnreadableVersions)
            break;
        unreadableVersions.append(version);
    }
    std::sort(unreadableVersions.begin(), unreadableVersions.end());
}

QByteArray WalkState::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kVersion << qint32(coveredNewest) << qint32(coveredOldest) << qint64(newestTime) << complete;
    out << quint8(unreadableVersions.size());
    for (const int version : unreadableVersions)
        out << qint32(version);
    return bytes;
}

WalkState WalkState::fromBytes(const QByteArray &bytes)
{
    QDataStream in(bytes);
    quint8 version = 0;
    qint32 newest = 0;
    qint32 oldest = 0;
    qint64 time = 0;
    bool complete = false;
    in >> version >> newest >> oldest >> time >> complete;
    // Input that ends early leaves the stream's status not Ok, so it gives a fresh state too.
    if (in.status() != QDataStream::Ok || (version != kVersion && version != kVersionWithoutKeys)
        || newest < 0 || oldest < 0)
        return {};
    WalkState state {newest, oldest, time, complete, {}};
    // Bytes of version 1 end after complete, so the list stays empty.
    if (version == kVersionWithoutKeys)
        return state;
    quint8 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > kMaxUnreadableVersions)
        return {};
    QVector<int> versions;
    for (int i = 0; i < count; ++i) {
        qint32 one = -1;
        in >> one;
        if (in.status() != QDataStream::Ok || one < 0)
            return {};
        versions.append(one);
    }
    state.addUnreadable(versions);
    return state;
}

#include "WalkState.h"

#include <QDataStream>

namespace {
constexpr quint8 kVersion = 1;
} // namespace

QByteArray WalkState::toBytes() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kVersion << qint32(coveredNewest) << qint32(coveredOldest) << qint64(newestTime) << complete;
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
    if (in.status() != QDataStream::Ok || version != kVersion || newest < 0 || oldest < 0)
        return {};
    return {newest, oldest, time, complete};
}

#pragma once

#include <QSharedPointer>
#include <QStringList>
#include <QTemporaryFile>
#include <QVector>

#include <functional>

class QObject;

namespace FileSystem {

// Replaces each target with a copy of source (Functions::copyReplacing: a
// new file synced and renamed over the old) on a worker thread, so that a
// large file does not hold up the window. done gets, on context's thread,
// whether each target was written, in the order given; it is not called when
// context is gone by then. source is held until the copies are made.
void copyInBackground(const QSharedPointer<QTemporaryFile> &source, const QStringList &targets,
                      QObject *context, std::function<void(const QVector<bool> &copied)> done);

} // namespace FileSystem

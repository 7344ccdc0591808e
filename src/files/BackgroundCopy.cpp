/*
 * Copies on a thread pool and brings the results back through a future watcher that is a child of
 * the context.
 */
#include "BackgroundCopy.h"

#include "Functions.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void FileSystem::copyInBackground(const QSharedPointer<QTemporaryFile> &source, const QStringList &targets,
                                  QObject *context, std::function<void(const QVector<bool> &copied)> done)
{
    auto *copying = new QFutureWatcher<QVector<bool>>(context);
    // Connected before setFuture(), so that even a quick copy is heard.
    QObject::connect(copying, &QFutureWatcher<QVector<bool>>::finished, context,
                     [copying, done = std::move(done)] {
                         copying->deleteLater();
                         done(copying->result());
                     });
    // With no source the path is empty and each target gets false, so the result still matches
    // targets by index.
    const QString path = source ? source->fileName() : QString();
    copying->setFuture(QtConcurrent::run([path, targets, source] {
        QVector<bool> copied;
        for (const QString &target : targets)
            copied.append(!path.isEmpty() && QuorvelCommon::Functions::copyReplacing(path, target));
        return copied;
    }));
}

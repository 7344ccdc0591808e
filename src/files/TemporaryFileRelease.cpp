/*
 * Deletes a temporary file on a pool worker when both caller and file belong to the application's
 * thread, and in place otherwise.
 */
#include "TemporaryFileRelease.h"

#include <QCoreApplication>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

void FileSystem::releaseTemporaryFile(QTemporaryFile *file)
{
    if (!file)
        return;
    const QCoreApplication *application = QCoreApplication::instance();
    QThreadPool *workers = QThreadPool::globalInstance();
    // moveToThread() must be called from the file's own thread.
    if (!application || !workers || QThread::currentThread() != application->thread()
        || file->thread() != QThread::currentThread()) {
        delete file;
        return;
    }
    // No thread's object any more: the worker may delete it.
    file->moveToThread(nullptr);
    workers->start([file] { delete file; });
}

/*
 * Keeps each added line in memory and, when a file is open, writes it there too, below a time
 * stamp written once as the log opens.
 */
#include "InstallLog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

InstallLog::InstallLog(const QString &path, Mode mode)
{
    if (path.isEmpty())
        return;
    QDir().mkpath(QFileInfo(path).path());
    m_file.setFileName(path);
    const QIODevice::OpenMode openMode
        = QIODevice::WriteOnly | (mode == Mode::Append ? QIODevice::Append : QIODevice::Truncate);
    // A file that cannot be opened is not reported; add() then fills only m_lines.
    if (m_file.open(openMode)) {
        m_file.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + '\n');
        m_file.flush();
    }
}

void InstallLog::add(const QString &line)
{
    m_lines << line;
    if (m_file.isOpen()) {
        m_file.write(line.toUtf8() + '\n');
        m_file.flush();
    }
}

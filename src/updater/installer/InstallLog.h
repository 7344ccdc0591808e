#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// "log_upd.log": one line per step of an install or of the recovery of an
// interrupted one. Each line reaches the file as it is written, so a killed
// install leaves what it had done.
class InstallLog
{
public:
    enum class Mode { Append, Truncate };

    // An empty path keeps the lines in memory only.
    explicit InstallLog(const QString &path = QString(), Mode mode = Mode::Append);

    void add(const QString &line);
    QStringList lines() const { return m_lines; }

private:
    QFile m_file;
    QStringList m_lines;
};

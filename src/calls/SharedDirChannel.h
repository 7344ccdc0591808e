#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace Calls {

// The file transport to the streamer program: one JSON request file written
// whole (under a temporary name, then renamed), and reply files read and
// deleted as they appear in the watched folder.
class SharedDirChannel : public QObject
{
    Q_OBJECT

public:
    SharedDirChannel(QObject *parent, const QString &sharedDirPath, const QString &requestFileName,
                     const QString &replyFileName);

    QString sharedDirPath() const { return m_sharedDirPath; }

public Q_SLOTS:
    void setSharedDirPath(const QString &sharedDirPath);
    void send(const QJsonObject &request);
    void dirChanged(const QString &path);

Q_SIGNALS:
    void receive(QJsonObject reply);
    void failSend();

private:
    QString m_sharedDirPath;
    QString m_requestFileName;
    QString m_replyFileName;
    QFileSystemWatcher *m_watcher;
};

} // namespace Calls

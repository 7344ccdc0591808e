#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// The update side of the file service, over plain HTTP on 127.0.0.1:
//   GET <base>?action=last_version_info&target=T  (header Type: lastVersionData)
//       -> JSON array of {"fn", "crc", "id"} for target T
//   GET <base>?action=get_version_file&id=N       (header Type: versionFile, FileName: fn)
//       -> the file's bytes
class UpdateService : public QObject
{
    Q_OBJECT

public:
    struct Received
    {
        QString method;
        QString target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
    };

    explicit UpdateService(QObject *parent = nullptr);

    bool listen();
    // Base address of the service, e.g. http://127.0.0.1:4711/update
    QString baseUrl() const;

    // Adds a file to the newest version of a target. The digest in the list is
    // the MD5 of the content unless listedDigest is given.
    void addFile(const QString &target, const QString &fn, const QByteArray &content,
                 const QString &listedDigest = QString());
    // Adds a raw JSON value to the target's list (for malformed entries).
    void addRawEntry(const QString &target, const QByteArray &json);
    void clearTarget(const QString &target);
    // Serve this body instead of a file's real content (a tampered download).
    void overrideFileBody(const QString &fn, const QByteArray &body);

    QList<Received> received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

Q_SIGNALS:
    void requestServed(const QString &target);

private:
    struct File
    {
        QString fn;
        QByteArray content;
        QString digest;
        int id = 0;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, int status, const QByteArray &body, const QByteArray &contentType);

    QTcpServer *m_server = nullptr;
    QMap<QString, QList<QByteArray>> m_lists; // target -> raw JSON entries
    QHash<int, File> m_files;
    QHash<QString, QByteArray> m_overrides;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Received> m_received;
    int m_nextId = 1;
};

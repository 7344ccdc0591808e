#include "UpdateService.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

UpdateService::UpdateService(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &UpdateService::onNewConnection);
}

bool UpdateService::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

QString UpdateService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/update").arg(m_server->serverPort());
}

void UpdateService::addFile(const QString &target, const QString &fn, const QByteArray &content,
                            const QString &listedDigest)
{
    File file;
    file.fn = fn;
    file.content = content;
    file.digest = listedDigest.isNull()
        ? QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())
        : listedDigest;
    file.id = m_nextId++;
    m_files.insert(file.id, file);
    const QJsonObject entry {{QStringLiteral("fn"), file.fn},
                             {QStringLiteral("crc"), file.digest},
                             {QStringLiteral("id"), QString::number(file.id)}};
    m_lists[target] << QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

void UpdateService::addRawEntry(const QString &target, const QByteArray &json)
{
    m_lists[target] << json;
}

void UpdateService::clearTarget(const QString &target)
{
    m_lists.remove(target);
}

void UpdateService::overrideFileBody(const QString &fn, const QByteArray &body)
{
    m_overrides.insert(fn, body);
}

void UpdateService::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void UpdateService::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();

    Received request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(first.value(0));
    request.target = QString::fromLatin1(first.value(1));
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                   lines[i].mid(colon + 1).trimmed());
    }
    m_received << request;

    const QUrlQuery query(QUrl(request.target).query());
    const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    if (request.method != QLatin1String("GET")) {
        respond(socket, 405, QByteArray(), "text/plain");
    } else if (action == QLatin1String("last_version_info")) {
        const QString target = query.queryItemValue(QStringLiteral("target"), QUrl::FullyDecoded);
        QByteArray body = "[";
        const QList<QByteArray> entries = m_lists.value(target);
        for (int i = 0; i < entries.size(); ++i)
            body += (i ? "," : "") + entries[i];
        body += "]";
        respond(socket, 200, body, "application/json");
    } else if (action == QLatin1String("get_version_file")) {
        const int id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).toInt();
        if (!m_files.contains(id)) {
            respond(socket, 404, QByteArray(), "text/plain");
        } else {
            const File &file = m_files[id];
            respond(socket, 200, m_overrides.value(file.fn, file.content), "application/octet-stream");
        }
    } else {
        respond(socket, 400, QByteArray(), "text/plain");
    }
    emit requestServed(request.target);
}

void UpdateService::respond(QTcpSocket *socket, int status, const QByteArray &body,
                            const QByteArray &contentType)
{
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Error";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}

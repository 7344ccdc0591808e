#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVector>

class QNetworkAccessManager;
class QNetworkReply;

// One room request to the conference service: a form POST of "id" and "name"
// to the service address (the server parameter "BBB_URL", https only, the
// peer verified as every TLS peer of the client) followed by "room/". A reply with an accepted status whose
// body is one http(s) link ends in linkReady; anything else in failed. The link is a credential: the reply
// body is never logged, only its status and length.
//
// The request is a child of its context and goes away with it; the reply
// belongs to the given network manager.
class ConferenceRoomRequest : public QObject
{
    Q_OBJECT

public:
    // The longest link that is sent on, in characters.
    static constexpr int kMaxLinkLength = 2048;

    // The room of a group chat: 8 lower-case hexadecimal digits of the SHA-1
    // of "chat" and the id in decimal; the same on every client.
    [[nodiscard]] static QString chatRoomId(int chatId);
    // The room of the dialog of two users, whichever of them asks: "dialog"
    // followed by the smaller id and then the larger.
    [[nodiscard]] static QString dialogRoomId(int firstUserId, int secondUserId);
    // A chat's name as a room name: dollar signs removed, backslashes made slashes.
    [[nodiscard]] static QString roomName(const QString &chatName);
    // The service address with "room/" glued on, as the server gives it.
    [[nodiscard]] static QUrl endpoint(const QString &serviceAddress);
    // The fully encoded form body "id=...&name=..." as UTF-8.
    [[nodiscard]] static QByteArray formBody(const QString &roomId, const QString &roomName);
    // The link in a reply body (UTF-8 up to its first NUL, surrounding white
    // space trimmed): one http or https URL with a host, at most
    // kMaxLinkLength characters; empty for anything else.
    [[nodiscard]] static QString linkFromBody(const QByteArray &body);
    // The translated invitation that goes before the link.
    [[nodiscard]] static QString invitationText();

    // Posts at once; acceptedStatuses are the HTTP statuses whose body counts
    // as the link. An address that is empty or not https fails on the next
    // turn of the event loop without a request.
    ConferenceRoomRequest(QNetworkAccessManager *network, const QString &serviceAddress,
                          const QString &roomId, const QString &roomName,
                          const QVector<int> &acceptedStatuses, QObject *context);
    ~ConferenceRoomRequest() override;

Q_SIGNALS:
    void linkReady(const QString &link);
    void failed();

private:
    void onFinished();
    void finish(const QString &link);

    QPointer<QNetworkReply> m_reply;
    QVector<int> m_acceptedStatuses;
};

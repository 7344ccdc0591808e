/*
 * Asks a conference service for the link of a room and reports the outcome by one signal, after
 * which the request deletes itself. The static helpers work out the room's id and name, the form
 * to post and the check of the reply, and need no object. The constructor posts at once or
 * schedules a failure; onFinished reads the reply and hands the checked link, or an empty string,
 * to finish. An empty link is the mark of failure throughout.
 */
#include "ConferenceRoomRequest.h"

#include "TrustedTls.h"
#include "conversations_common_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

// Keeps the first 4 bytes of the digest, which make 8 hexadecimal digits. Clients work the id out
// separately, so a change to the hash, the cut or the letter case would send them to different
// rooms.
QString roomIdOf(const QString &text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.left(4).toHex());
}

bool isWebScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

QString ConferenceRoomRequest::chatRoomId(int chatId)
{
    return roomIdOf(QLatin1String("chat") + QString::number(chatId));
}

QString ConferenceRoomRequest::dialogRoomId(int firstUserId, int secondUserId)
{
    // Sorting the ids makes both sides hash the same text: users 12 and 7 give "dialog712"
    // whichever of them asks.
    return roomIdOf(QLatin1String("dialog") + QString::number(qMin(firstUserId, secondUserId))
                    + QString::number(qMax(firstUserId, secondUserId)));
}

QString ConferenceRoomRequest::roomName(const QString &chatName)
{
    // For example, "a$b\c" becomes "ab/c".
    QString name = chatName;
    name.remove(QLatin1Char('$'));
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

QUrl ConferenceRoomRequest::endpoint(const QString &serviceAddress)
{
    // No slash is added between the parts, so the address must bring its own: one ending in "api"
    // would end in "apiroom/".
    return QUrl(serviceAddress + QLatin1String("room/"));
}

QByteArray ConferenceRoomRequest::formBody(const QString &roomId, const QString &roomName)
{
    // Every byte but the unreserved ones percent-encoded, so that "&", "=" and
    // "+" in a chat's name stay part of the name.
    return "id=" + QUrl::toPercentEncoding(roomId) + "&name=" + QUrl::toPercentEncoding(roomName);
}

QString ConferenceRoomRequest::linkFromBody(const QByteArray &body)
{
    QByteArray bytes = body;
    // The cut comes before decoding and trimming, so bytes after the first NUL neither count
    // towards the length nor make the link invalid.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (text.isEmpty() || text.size() > kMaxLinkLength)
        return QString();
    // The ends are already trimmed, so white space found here is inside the text: two links, or a
    // link with words around it, are refused whole.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return QString();
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return QString();
    // The checked text itself is returned, not the parsed URL written out again, so the link goes
    // on as the service spelled it.
    return text;
}

QString ConferenceRoomRequest::invitationText()
{
    return QCoreApplication::translate("ConferenceRoomRequest",
                                       "Присоединяйтесь к видеоконференции.\nНажимая на эту ссылку, Вы "
                                       "покидаете Защищённый периметр Quorvel и "
                                       "переходите в режим Открытой Конференции\n");
}

ConferenceRoomRequest::ConferenceRoomRequest(QNetworkAccessManager *network, const QString &serviceAddress,
                                             const QString &roomId, const QString &roomName,
                                             const QVector<int> &acceptedStatuses, QObject *context)
    : QObject(context)
    , m_acceptedStatuses(acceptedStatuses)
{
    const QUrl url = endpoint(serviceAddress);
    // The room's link is a credential: it is asked for over TLS only.
    if (!network || serviceAddress.isEmpty() || !url.isValid()
        || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) {
        qCWarning(lcConference) << "no conference request: the service address is not an https address";
        // The caller can connect only after the constructor returns, so a signal emitted right
        // here would reach nobody. Waiting one turn of the event loop gives it that chance.
        QTimer::singleShot(0, this, [this] { finish(QString()); });
        return;
    }
    QNetworkRequest request(url);
    request.setSslConfiguration(TrustedTls::configured());
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray body = formBody(roomId, roomName);
    qCInfo(lcConference).noquote() << "POST url" << QString::fromUtf8(body);
    m_reply = network->post(request, body);
    connect(m_reply, &QNetworkReply::finished, this, &ConferenceRoomRequest::onFinished);
}

ConferenceRoomRequest::~ConferenceRoomRequest()
{
    if (m_reply) {
        // abort() emits finished at once. Disconnecting first keeps onFinished from running on an
        // object that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void ConferenceRoomRequest::onFinished()
{
    QNetworkReply *reply = m_reply;
    // Cleared first, so that the destructor does not abort a reply that has already ended.
    m_reply = nullptr;
    if (!reply)
        return;
    // The reply is still emitting its signal, so it may only be deleted later; its body and
    // attributes stay readable below.
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    qCInfo(lcConference) << "conference reply: status" << (status.isValid() ? status.toInt() : -1) << "length"
                         << body.size() << "error" << reply->error();
    // A request that never got an HTTP answer has no status and fails here. The reply's error code
    // is only logged: the list of accepted statuses decides whether the body is read as a link.
    if (!status.isValid() || !m_acceptedStatuses.contains(status.toInt())) {
        finish(QString());
        return;
    }
    const QString link = linkFromBody(body);
    if (link.isEmpty() && !body.isEmpty())
        qCWarning(lcConference) << "conference reply is not one http(s) link; nothing is sent";
    finish(link);
}

// Reached once per request, from the constructor's timer or from onFinished. Deletion is deferred
// because both callers are still running inside this object.
void ConferenceRoomRequest::finish(const QString &link)
{
    if (link.isEmpty())
        emit failed();
    else
        emit linkReady(link);
    deleteLater();
}

#include "moc_ConferenceRoomRequest.cpp"

// The download half of FileLoader.

#include "FileLoader.h"

#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "files_logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <exception>

namespace {

constexpr int kMaxErrorBody = 64 * 1024;
// What the network stack may hold of a download before the loader has
// written it out; without a bound a slow disk or a busy GUI thread lets the
// whole file pile up in memory.
constexpr qint64 kReadBufferSize = 1024 * 1024;

} // namespace

void FileLoader::downloadFile(const QString &key, bool isCrypted, int keyVersion)
{
    Q_UNUSED(isCrypted)
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    m_fileId = key;
    if (!filesUrlUsable()) {
        setErrorState(EmptyDecryptedFile);
        return;
    }
    QUrl url(m_filesUrl);
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("file_download"));
    query.addQueryItem(QStringLiteral("key"), QString::fromUtf8(QUrl::toPercentEncoding(key)));
    query.addQueryItem(QStringLiteral("from"), QString::number(m_from));
    url.setQuery(query);

    auto *manager = new QNetworkAccessManager(this);
    auto *received = new QTemporaryFile(manager);
    if (!received->open()) {
        qCCritical(lcFileLoader) << "cannot create the download file:" << received->errorString();
        delete manager;
        setErrorState(EmptyDecryptedFile);
        return;
    }
    QNetworkReply *reply = manager->get(buildDownloadFileReq(url));
    reply->setReadBufferSize(kReadBufferSize);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileLoader::sgLoadProgress);
    connect(reply, &QIODevice::readyRead, this, [reply, received] {
        const QByteArray piece = reply->readAll();
        if (received->write(piece) != piece.size()) {
            qCCritical(lcFileLoader) << "writing the download failed:" << received->errorString();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::errorOccurred, this, [this, reply, received](QNetworkReply::NetworkError) {
        qCCritical(lcFileLoader) << "download failed:" << reply->errorString();
        const qint64 end = received->pos();
        received->seek(0);
        const QByteArray body = received->read(kMaxErrorBody);
        received->seek(end);
        showServiceError(body);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, manager, keyVersion] {
        qCInfo(lcFileLoader) << "auto FileLoader::downloadFile(const QString &, bool, int)::(anonymous "
                                "class)::operator()() const"
                             << "QNetworkAccessManager::finished";
        const QByteArray rest = reply->readAll();
        received->write(rest);
        received->seek(0);
        try {
            downloadComplete(reply, received, false, keyVersion);
        } catch (const std::exception &error) {
            qCCritical(lcFileLoader) << error.what();
            setErrorState(FileProcessingFailed);
        }
        reply->deleteLater();
        manager->deleteLater();
    });
}

void FileLoader::downloadComplete(QNetworkReply *reply, QIODevice *replyData, bool isCrypted, int keyVersion)
{
    Q_UNUSED(isCrypted)
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    QByteArray disposition = reply->rawHeader("Content-Disposition");
    const int nul = disposition.indexOf('\0');
    if (nul >= 0)
        disposition.truncate(nul);
    static const QRegularExpression namePattern(QStringLiteral("attachment; filename=\"(.*)\""));
    const QRegularExpressionMatch match = namePattern.match(QString::fromUtf8(disposition));
    m_fileName = match.hasMatch() ? match.captured(1) : QString();

    const QByteArray key = m_chat ? m_chat->groupKey(keyVersion) : QByteArray();
    if (key.isEmpty()) {
        qCCritical(lcFileLoader) << "failed to found group key";
        setErrorState(EmptyDecryptedFile);
        return;
    }
    auto decrypted = QSharedPointer<QTemporaryFile>::create();
    if (!decrypted->open()) {
        qCCritical(lcFileLoader) << "cannot create the decrypted file:" << decrypted->errorString();
        setErrorState(EmptyDecryptedFile);
        return;
    }
    // Success is the stream passing its CRC check; an empty file is a file.
    const bool decryptedOk
        = reply->error() == QNetworkReply::NoError && ZK_Crypt::decrypt(replyData, decrypted.data(), key);
    if (!decryptedOk) {
        if (decrypted->size() == 0)
            qCCritical(lcFileLoader) << "Result file size is 0";
        setErrorState(EmptyDecryptedFile);
        return;
    }
    decrypted->close();
    emit sgDownloadCompleted(decrypted);
    reset();
}

// The download half of FileLoader.

#include "FileLoader.h"

#include "Parameters.h"
#include "UnnamedTemporaryFile.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "files_logging.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrlQuery>

#include <exception>
#include <memory>

namespace {

constexpr int kMaxErrorBody = 64 * 1024;
// What the network stack may hold of a download before the loader has
// written it out; without a bound a slow disk or a busy GUI thread lets the
// whole file pile up in memory.
constexpr qint64 kReadBufferSize = 1024 * 1024;

} // namespace

qint64 FileLoader::downloadLimit(qint64 recordSize) const
{
    if (recordSize > 0)
        return recordSize + kBlobFraming;
    const qint64 serverLimit = parameters()->getMaxFileSize();
    return (serverLimit > 0 ? serverLimit : QuorvelSettings::Parameters::kDefaultMaxFileSize) + kBlobFraming;
}

void FileLoader::downloadFile(const QString &key, bool isCrypted, int keyVersion)
{
    downloadFile(key, isCrypted, keyVersion, 0);
}

void FileLoader::downloadFile(const QString &key, bool isCrypted, int keyVersion, qint64 recordSize)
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
    // Unnamed: neither the ciphertext nor anything else of the file stays
    // behind in the temporary folder when the process ends.
    auto *received = new UnnamedTemporaryFile(manager);
    if (!received->openUnnamed()) {
        qCCritical(lcFileLoader) << "cannot create the download file:" << received->errorString();
        delete manager;
        setErrorState(EmptyDecryptedFile);
        return;
    }
    const qint64 limit = downloadLimit(recordSize);
    // Set once the service sends more than the limit; the download then fails.
    auto overLimit = std::make_shared<bool>(false);
    QNetworkReply *reply = manager->get(buildDownloadFileReq(url));
    reply->setReadBufferSize(kReadBufferSize);
    connect(reply, &QNetworkReply::downloadProgress, this, &FileLoader::sgLoadProgress);
    const auto refuseOverLimit = [reply, received, limit, overLimit](qint64 size) {
        if (size <= limit || *overLimit)
            return;
        qCCritical(lcFileLoader) << "the file service sends" << size << "bytes where at most" << limit
                                 << "were expected; the download stops";
        *overLimit = true;
        // The part received so far is dropped: the file is cut to nothing now
        // and goes with the loader's temporary file.
        received->resize(0);
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, refuseOverLimit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseOverLimit(length.toLongLong());
    });
    connect(reply, &QIODevice::readyRead, this, [reply, received, refuseOverLimit, overLimit] {
        if (*overLimit)
            return;
        const QByteArray piece = reply->readAll();
        refuseOverLimit(received->pos() + piece.size());
        if (*overLimit)
            return;
        if (received->write(piece) != piece.size()) {
            qCCritical(lcFileLoader) << "writing the download failed:" << received->errorString();
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [this, reply, received, overLimit](QNetworkReply::NetworkError) {
                qCCritical(lcFileLoader) << "download failed:" << reply->errorString();
                if (*overLimit)
                    return;
                const qint64 end = received->pos();
                received->seek(0);
                const QByteArray body = received->read(kMaxErrorBody);
                received->seek(end);
                showServiceError(body);
            });
    connect(reply, &QNetworkReply::finished, this, [this, reply, received, manager, keyVersion, overLimit] {
        qCInfo(lcFileLoader) << "auto FileLoader::downloadFile(const QString &, bool, int)::(anonymous "
                                "class)::operator()() const"
                             << "QNetworkAccessManager::finished";
        if (*overLimit) {
            reply->deleteLater();
            manager->deleteLater();
            UserPrompt::warning(nullptr, tr("Внимание"),
                                tr("Файловый сервис прислал больше данных, чем занимает файл. "
                                   "Загрузка прервана, полученная часть удалена."));
            setErrorState(DownloadTooLarge);
            return;
        }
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
    auto *unnamed = new UnnamedTemporaryFile;
    QSharedPointer<QTemporaryFile> decrypted(unnamed);
    if (!unnamed->openUnnamed()) {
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
    // Still open: an unnamed file lives only as long as it is open. Readers
    // reach it by its fileName() while a holder keeps the pointer.
    decrypted->flush();
    decrypted->seek(0);
    emit sgDownloadCompleted(decrypted);
    reset();
}

// The download half of FileLoader.

#include "FileLoader.h"

#include "FileDownloadConnection.h"
#include "Parameters.h"
#include "TemporaryFileRelease.h"
#include "UnnamedTemporaryFile.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "ZK_Crypt.h"
#include "files_logging.h"

#include <QFutureWatcher>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace {

constexpr int kMaxErrorBody = 64 * 1024;

QString attachmentName(QByteArray disposition)
{
    const int nul = disposition.indexOf('\0');
    if (nul >= 0)
        disposition.truncate(nul);
    static const QRegularExpression namePattern(QStringLiteral("attachment; filename=\"(.*)\""));
    const QRegularExpressionMatch match = namePattern.match(QString::fromUtf8(disposition));
    return match.hasMatch() ? match.captured(1) : QString();
}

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

    // Unnamed: neither the ciphertext nor anything else of the file stays
    // behind in the temporary folder when the process ends. Shared: the
    // decryption may still read it after the loader is gone. Let go of off
    // the GUI thread, as the decrypted file.
    QSharedPointer<UnnamedTemporaryFile> received = FileSystem::sharedTemporaryFile(new UnnamedTemporaryFile);
    if (!received->openUnnamed()) {
        qCCritical(lcFileLoader) << "cannot create the download file:" << received->errorString();
        setErrorState(EmptyDecryptedFile);
        return;
    }
    auto *download = new FileDownloadConnection(buildDownloadFileReq(url), received.data(),
                                                downloadLimit(recordSize), kMaxErrorBody, this);
    download->setStallBound(m_downloadStallBound);
    connect(download, &FileDownloadConnection::downloadProgress, this, &FileLoader::sgLoadProgress);
    connect(download, &FileDownloadConnection::finished, this, [this, download, received, keyVersion] {
        download->deleteLater();
        downloadAnswered(*download, received, keyVersion);
    });
    download->start();
}

void FileLoader::downloadAnswered(const FileDownloadConnection &download,
                                  QSharedPointer<QTemporaryFile> received, int keyVersion)
{
    qCInfo(lcFileLoader) << Q_FUNC_INFO;
    if (download.tooLarge()) {
        // The part received so far is dropped: the file is cut to nothing now
        // and goes with its last holder.
        received->resize(0);
        UserPrompt::warning(nullptr, tr("Внимание"),
                            tr("Файловый сервис прислал больше данных, чем занимает файл. "
                               "Загрузка прервана, полученная часть удалена."));
        setErrorState(DownloadTooLarge);
        return;
    }
    if (download.failed()) {
        qCCritical(lcFileLoader) << "download failed:" << download.errorString();
        showServiceError(download.errorBody());
        setErrorState(EmptyDecryptedFile);
        return;
    }
    const QString name = attachmentName(download.header("Content-Disposition"));
    const QByteArray key = m_chat ? m_chat->groupKey(keyVersion) : QByteArray();
    if (key.isEmpty()) {
        m_fileName = name;
        qCCritical(lcFileLoader) << "failed to found group key";
        setErrorState(EmptyDecryptedFile);
        return;
    }
    auto *unnamed = new UnnamedTemporaryFile;
    QSharedPointer<QTemporaryFile> decrypted = FileSystem::sharedTemporaryFile<QTemporaryFile>(unnamed);
    if (!unnamed->openUnnamed() || !received->flush()) {
        m_fileName = name;
        qCCritical(lcFileLoader) << "cannot create the decrypted file:" << decrypted->errorString();
        setErrorState(EmptyDecryptedFile);
        return;
    }
    // The decryption reads and writes the whole file: on a worker, so the
    // window stays live. Nothing else touches either file meanwhile; the
    // result is handed out here, on the loader's thread, as before.
    auto *decryption = new QFutureWatcher<bool>(this);
    connect(decryption, &QFutureWatcher<bool>::finished, this, [this, decryption, decrypted, name] {
        decryption->deleteLater();
        m_fileName = name;
        // Success is the stream passing its CRC check; an empty file is a file.
        if (!decryption->result()) {
            if (decrypted->size() == 0)
                qCCritical(lcFileLoader) << "Result file size is 0";
            setErrorState(EmptyDecryptedFile);
            return;
        }
        // Still open: an unnamed file lives only as long as it is open.
        // Readers reach it by its fileName() while a holder keeps the pointer.
        decrypted->flush();
        decrypted->seek(0);
        emit sgDownloadCompleted(decrypted);
        reset();
    });
    decryption->setFuture(QtConcurrent::run([received, decrypted, key] {
        try {
            return ZK_Crypt::decrypt(received.data(), decrypted.data(), key);
        } catch (const std::exception &error) {
            qCCritical(lcFileLoader) << error.what();
            return false;
        }
    }));
}

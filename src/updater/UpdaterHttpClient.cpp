/*
 * Carries out one update check at a time as a chain of network replies: list, then with a key the
 * statement and its signature, then the files that differ, then the manifest. Each handler starts
 * the next step or ends the check through endCheck(). Files download in parallel, and
 * m_pendingDownloads tells which finished last and so calls finishCheck(). Every slot is connected
 * with m_check as context, so destroying that object cuts off whatever the check still waited for;
 * it must go before m_downloads, whose raw pointers those slots hold.
 */
#include "UpdaterHttpClient.h"

#include "AllocatorTuning.h"
#include "FileDigest.h"
#include "InstallFiles.h"
#include "InstalledVersion.h"
#include "TrustedTls.h"
#include "UpdatePaths.h"
#include "UpdateSignature.h"
#include "updater_logging.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Caps both the reply's read buffer and a single write, so a large file never sits in memory
// whole.
constexpr qint64 kDownloadPiece = 1048576;
// A request that receives nothing for this long is given up.
constexpr int kTransferTimeoutMs = 60000;

// Keeps a value inside its own query parameter: "a&b" becomes "a%26b" and cannot begin another
// one.
QString escaped(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The status is tested as well as the error, because redirects are not followed: a 302 can finish
// without a network error and still carries no usable answer.
bool answeredOk(QNetworkReply *reply)
{
    return reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

} // namespace

// State of one file being fetched. Reply slots capture its raw address, so it is held by
// unique_ptr, which keeps the address stable while m_downloads grows.
struct UpdaterHttpClient::Download
{
    explicit Download(const UpdateListEntry &listed, const QString &path)
        : entry(listed)
        , finalPath(path)
        , partPath(path + UpdatePaths::kPartSuffix)
    {
    }
    ~Download() { dropPart(); }
    // May run twice, first after a failure and again from the destructor; clearing opened makes
    // the second call harmless.
    void dropPart()
    {
        file.close();
        // Only a part file this download opened itself is removed, so a path rejected by the link
        // checks is left untouched.
        if (opened && !committed)
            QFile::remove(partPath);
        opened = false;
    }

    UpdateListEntry entry;
    QPointer<QNetworkReply> reply;
    // Written under a name of the updater's own and renamed when complete
    // and verified.
    QString finalPath;
    QString partPath;
    QFile file;
    bool opened = false;
    bool committed = false;
    QCryptographicHash md5 {QCryptographicHash::Md5};
    QCryptographicHash sha256 {QCryptographicHash::Sha256};
    qint64 received = 0;
    // Most bytes accepted: the listed size, or kMaxUnlistedFileSize when the list gives none.
    qint64 limit = 0;
    // Set before the reply is aborted, so that the finished handler sees the reason.
    bool failed = false;
    // The outcome is settled; later signals of the reply are ignored.
    bool done = false;
};

UpdaterHttpClient::UpdaterHttpClient(const QString &filesUrl, const QString &target,
                                     const QByteArray &signingKeyPem, QObject *parent)
    : QObject(parent)
    , m_filesUrl(filesUrl)
    , m_target(target)
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_signature(std::make_unique<UpdateSignature>(signingKeyPem))
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << m_filesUrl << m_target;
}

UpdaterHttpClient::~UpdaterHttpClient()
{
    // The replies go with the check's context before the downloads they write.
    m_check.reset();
}

void UpdaterHttpClient::checkUpdates()
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO;
    // Whatever the previous check still waits for is dropped with it.
    ++m_checkNumber;
    // Assigning the new context deletes the old one, and with it the old manager and its slots.
    // Only then is it sound to clear the downloads those slots point to.
    m_check = std::make_unique<QObject>();
    m_downloads.clear();
    m_manager = new QNetworkAccessManager(m_check.get());
    m_signed = SignedUpdate();
    m_statement = UpdateStatement();
    m_manifest = UpdateManifest();
    m_pendingDownloads = 0;
    m_checkFailed = false;
    // The list is requested first even with a key; the statement and signature that vouch for it
    // follow one by one.
    QNetworkReply *reply
        = getForTarget(QStringLiteral("last_version_info"), "lastVersionData", SignedUpdate::kMaxListSize);
    connect(reply, &QNetworkReply::finished, m_check.get(), [this, reply] { onListFinished(reply); });
}

// Requests one of the small texts about this target. Its limit matters because the answer is read
// in one go when finished and is buffered until then.
QNetworkReply *UpdaterHttpClient::getForTarget(const QString &action, const QByteArray &type, qint64 limit)
{
    QNetworkReply *reply = get(QUrl(m_filesUrl + QStringLiteral("?action=") + action
                                    + QStringLiteral("&target=") + escaped(m_target)),
                               type);
    watchSize(reply, limit);
    return reply;
}

QNetworkReply *UpdaterHttpClient::get(const QUrl &url, const QByteArray &type, const QString &fileName)
{
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << url.toString() << fileName;
    QNetworkRequest request(url);
    // The file service is verified like the server link, and never left.
    request.setSslConfiguration(TrustedTls::configured(request.sslConfiguration()));
    // A redirect is handed back as an ordinary answer, which answeredOk() then turns down for not
    // being 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setRawHeader("Type", type);
    // The name comes from the server: never raw into a header.
    if (!fileName.isEmpty())
        request.setRawHeader("FileName", QUrl::toPercentEncoding(fileName, "/"));
    return m_manager->get(request);
}

// Aborts a reply that announces or has buffered more than limit bytes. Without a Content-Length
// the announced size reads as 0, so the buffered count catches the excess. The abort makes the
// reply finish with an error, and its finished handler ends the check.
void UpdaterHttpClient::watchSize(QNetworkReply *reply, qint64 limit)
{
    const auto check = [reply, limit] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > limit || reply->bytesAvailable() > limit) {
            qCWarning(updaterClientLogger) << "an answer larger than" << limit << "bytes; dropped";
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, m_check.get(), check);
    connect(reply, &QNetworkReply::readyRead, m_check.get(), check);
}

// Ends a check that has nothing to offer. The clean-up is only queued here, so the calling handler
// can still return through its reply.
void UpdaterHttpClient::endCheck(const char *reason)
{
    qCInfo(updaterClientLogger) << "check ended:" << reason;
    letGoOfCheck();
    emit checkEnded();
}

void UpdaterHttpClient::letGoOfCheck()
{
    // After the reply that ended it has been handled: its slot is still running.
    QTimer::singleShot(0, this, [this, ended = m_checkNumber] {
        // A new check may begin before this runs: if check 3 ended and check 4 has started, 3
        // differs from 4 and the new check's data is left alone.
        if (ended != m_checkNumber)
            return;
        // The replies go with the manager before the downloads they wrote.
        m_check.reset();
        m_downloads.clear();
        m_signed = SignedUpdate();
        m_statement = UpdateStatement();
        m_manifest = UpdateManifest();
        QuorvelCommon::giveFreeHeapBack();
    });
}

void UpdaterHttpClient::onListFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!answeredOk(reply)) {
        qCWarning(updaterClientLogger) << Q_FUNC_INFO << reply->errorString();
        endCheck("no version list");
        return;
    }
    m_signed.list = reply->readAll();
    qCInfo(updaterClientLogger) << Q_FUNC_INFO << m_signed.list.size() << "bytes";
    // Without a key there is nothing to verify against, so the list goes straight to the
    // comparison, which then downloads nothing.
    if (!m_signature->hasKey()) {
        processList();
        return;
    }
    QNetworkReply *statement = getForTarget(QStringLiteral("last_version_statement"), "lastVersionStatement",
                                            SignedUpdate::kMaxStatementSize);
    connect(statement, &QNetworkReply::finished, m_check.get(),
            [this, statement] { onStatementFinished(statement); });
}

void UpdaterHttpClient::onStatementFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!answeredOk(reply)) {
        qCWarning(updaterClientLogger)
            << "the version list comes without a statement; nothing is installed:" << reply->errorString();
        endCheck("no statement");
        return;
    }
    m_signed.statement = reply->readAll();
    QNetworkReply *signature
        = getForTarget(QStringLiteral("last_version_sig"), "lastVersionSig", SignedUpdate::kMaxSignatureSize);
    connect(signature, &QNetworkReply::finished, m_check.get(),
            [this, signature] { onSignatureFinished(signature); });
}

void UpdaterHttpClient::onSignatureFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (!answeredOk(reply)) {
        qCWarning(updaterClientLogger)
            << "the version list comes without a signature; nothing is installed:" << reply->errorString();
        endCheck("no signature");
        return;
    }
    m_signed.signature = reply->readAll();
    QString error;
    // All three parts are checked together before the list is parsed, so no entry of an unverified
    // list leads to a download. The floor is the version the statement has to exceed.
    if (!m_signed.verify(*m_signature, m_target, InstalledVersion::floor(m_applicationDir), &m_statement,
                         &error)) {
        qCWarning(updaterClientLogger) << "the version list is refused; nothing is installed:" << error;
        endCheck("list not vouched for");
        return;
    }
    processList();
}

// Compares each listed file with the installed copy. Without a key the first difference settles
// the answer; with one, each differing file is either taken from an earlier download or fetched.
void UpdaterHttpClient::processList()
{
    QList<UpdateListEntry> entries;
    QString error;
    if (!UpdateList::parse(m_signed.list, m_applicationDir, &entries, &error)) {
        qCWarning(updaterClientLogger) << "version list refused:" << error;
        endCheck("list refused");
        return;
    }
    const bool installs = m_signature->hasKey();
    const QString root = UpdatePaths::installationRoot(m_applicationDir);
    const QString temp = UpdatePaths::tempFolder(m_applicationDir);
    // The download folder is cleared by the install: a link there would
    // lead the downloads, and the clearing, anywhere.
    if (installs && ::mkdir(QFile::encodeName(temp).constData(), 0700) != 0 && errno != EEXIST) {
        qCWarning(updaterClientLogger) << "cannot make the download folder" << temp;
        endCheck("no download folder");
        return;
    }
    // mkdir() reports EEXIST for a link or a plain file too, so an existing name still has to be
    // shown to be a real folder.
    if (installs && !InstallFiles::isFolderNotLink(temp)) {
        qCWarning(updaterClientLogger)
            << "the download folder is a link or no folder; nothing is installed:" << temp;
        endCheck("download folder refused");
        return;
    }
    // The version comes from the signed statement, not from the list.
    m_manifest.version = QString::number(m_statement.version);
    bool differs = false;
    for (const UpdateListEntry &entry : qAsConst(entries)) {
        const QString installed = root + QLatin1Char('/') + entry.path;
        if (QFileInfo::exists(installed)) {
            FileDigest digest;
            if (!digest.read(installed)) {
                qCWarning(updaterClientLogger) << "cannot read the installed" << installed;
                // Downloads already started carry on, and the last of them reaches finishCheck(),
                // which sees the flag; with none pending it is called below.
                m_checkFailed = true;
                break;
            }
            if (entry.matches(digest))
                continue;
        }
        differs = true;
        if (!installs)
            break;
        FileDigest downloaded;
        // A file left by an earlier check is used again if its digest still matches, so an
        // interrupted update resumes without fetching everything anew. It enters the manifest just
        // like a fresh download.
        if (InstallFiles::reachableWithoutLinks(temp, entry.path)
            && downloaded.read(temp + QLatin1Char('/') + entry.path) && entry.matches(downloaded)) {
            m_manifest.files.append({entry.path, downloaded.size, downloaded.sha256});
            continue;
        }
        startDownload(entry);
    }
    if (!installs) {
        if (differs && !m_checkFailed) {
            letGoOfCheck();
            emit newVersionAvailable();
        } else
            endCheck("no new version");
        return;
    }
    // Nothing is on its way: all files match, all were downloaded before, or a failure came first.
    // Otherwise the last onDownloadFinished() makes this call.
    if (m_pendingDownloads == 0)
        finishCheck();
}

// Opens the part file and requests one file. A failure here only sets m_checkFailed, since
// processList() is still in its loop and closes the check itself.
void UpdaterHttpClient::startDownload(const UpdateListEntry &entry)
{
    const QString temp = UpdatePaths::tempFolder(m_applicationDir);
    const QString path = temp + QLatin1Char('/') + entry.path;
    m_downloads.push_back(std::make_unique<Download>(entry, path));
    Download *download = m_downloads.back().get();
    // A negative size means the list names none.
    download->limit = entry.size >= 0 ? entry.size : kMaxUnlistedFileSize;
    // QFileInfo gives "." for a name without a folder, so "a.txt" needs none made, while
    // "lib/a.so" needs "lib".
    const QString folder = QFileInfo(entry.path).path();
    if ((folder != QLatin1String(".") && !InstallFiles::makeFoldersWithoutLinks(temp, folder))
        || !InstallFiles::reachableWithoutLinks(temp, entry.path)
        || !InstallFiles::openWithoutLinks(&download->file, download->partPath, QIODevice::WriteOnly)) {
        qCWarning(updaterClientLogger) << "cannot write" << path << "(or a link on the way)";
        download->done = true;
        m_checkFailed = true;
        return;
    }
    download->opened = true;
    // Counted only once the part file is open, because only such a download gets a reply whose
    // finished signal counts it down again.
    ++m_pendingDownloads;
    QNetworkReply *reply
        = get(QUrl(m_filesUrl + QStringLiteral("?action=get_version_file&id=") + escaped(entry.id)),
              "versionFile", entry.path);
    download->reply = reply;
    // The reply holds at most a piece; the rest waits in the socket.
    reply->setReadBufferSize(kDownloadPiece);
    // Stops an oversized file by its announced length, before its body is taken in. A missing
    // length reads as 0 and passes; onDownloadData() then counts the real bytes.
    connect(reply, &QNetworkReply::metaDataChanged, m_check.get(), [this, download] {
        if (!download->done
            && download->reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > download->limit) {
            qCWarning(updaterClientLogger) << download->entry.path << "is larger than listed; dropped";
            download->failed = true;
            download->reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, m_check.get(), [this, download] { onDownloadData(download); });
    connect(reply, &QNetworkReply::finished, m_check.get(),
            [this, download] { onDownloadFinished(download); });
}

// Moves what has arrived to disk and into both digests. It runs on readyRead and once more from
// onDownloadFinished() for the remainder.
void UpdaterHttpClient::onDownloadData(Download *download)
{
    QNetworkReply *reply = download->reply;
    while (!download->failed && !download->done && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(qMin(reply->bytesAvailable(), kDownloadPiece));
        download->received += piece.size();
        // Checked before writing, so the part file never exceeds the limit. With a limit of
        // 1500000, pieces of 1048576 and 451424 bytes just fit, and one more byte fails the
        // download.
        if (download->received > download->limit) {
            qCWarning(updaterClientLogger) << download->entry.path << "is larger than listed; dropped";
            download->failed = true;
        } else if (download->file.write(piece) != piece.size()) {
            qCWarning(updaterClientLogger) << "cannot write" << download->partPath;
            download->failed = true;
        } else {
            download->md5.addData(piece);
            download->sha256.addData(piece);
        }
        if (download->failed)
            reply->abort();
    }
}

// Settles one download: drains it, checks size and digest, and renames the part file. It also
// keeps the pending count, so it must get to its last lines exactly once per download.
void UpdaterHttpClient::onDownloadFinished(Download *download)
{
    if (download->done)
        return;
    QNetworkReply *reply = download->reply;
    reply->deleteLater();
    // Bytes may still be buffered when finished arrives. They are read before done is set, since
    // done stops the loop in onDownloadData().
    if (!download->failed && answeredOk(reply))
        onDownloadData(download);
    download->done = true;
    const UpdateListEntry &entry = download->entry;
    bool ok = !download->failed && answeredOk(reply);
    // Too many bytes have already failed against the limit, so a mismatch here means too few.
    if (ok && entry.size >= 0 && download->received != entry.size) {
        qCWarning(updaterClientLogger) << entry.path << "is shorter than listed; dropped";
        ok = false;
    }
    const QByteArray sha256 = download->sha256.result().toHex();
    // MD5 decides only when the list gives no SHA-256. The SHA-256 is computed either way, as the
    // manifest records it.
    if (ok
        && (entry.sha256.isEmpty() ? download->md5.result().toHex() != entry.md5 : sha256 != entry.sha256)) {
        qCWarning(updaterClientLogger) << "digest mismatch, file dropped" << entry.path;
        ok = false;
    }
    if (ok) {
        // Closing flushes buffered data, so a full disk may show only now; the error is therefore
        // read after close() and before the rename.
        download->file.close();
        ok = download->file.error() == QFileDevice::NoError
            && InstallFiles::replace(download->partPath, download->finalPath);
        if (!ok)
            qCWarning(updaterClientLogger) << "cannot write" << download->finalPath;
        download->committed = ok;
    }
    if (ok) {
        m_manifest.files.append({entry.path, download->received, sha256});
    } else {
        // One lost file fails the whole check, but the other downloads go on, and those that
        // verify stay in the folder for the next check to reuse.
        m_checkFailed = true;
        // Not committed: its part file goes.
        download->dropPart();
    }
    if (--m_pendingDownloads == 0)
        finishCheck();
}

// Reached once no download is pending. Either every differing file is at hand and the version is
// reported, or the check ends with nothing ready.
void UpdaterHttpClient::finishCheck()
{
    if (m_checkFailed) {
        endCheck("a file could not be had");
        return;
    }
    // No failure and no files means every installed copy matched the list.
    if (m_manifest.files.isEmpty()) {
        endCheck("no new version");
        return;
    }
    QString error;
    // The install step checks the signed list again itself, from here.
    if (!m_signed.write(m_applicationDir, &error)
        || !m_manifest.write(UpdatePaths::manifestPath(m_applicationDir), &error)) {
        qCWarning(updaterClientLogger) << "cannot write the update manifest:" << error;
        endCheck("no manifest");
        return;
    }
    qCInfo(updaterClientLogger) << "version" << m_manifest.version << "ready:" << m_manifest.files.size()
                                << "files";
    const QString version = m_manifest.version;
    letGoOfCheck();
    // Takes the place of checkEnded() for a check that succeeded; the files and manifest are on
    // disk by now, so the receiver may offer the install at once.
    emit readyToUpdate(version);
}

#include "moc_UpdaterHttpClient.cpp"

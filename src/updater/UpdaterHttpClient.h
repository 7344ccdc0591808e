#pragma once

#include "SignedUpdate.h"
#include "UpdateList.h"
#include "UpdateManifest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
class UpdateSignature;

// Network and file side of the updater; lives on the updater's own thread.
// Asks the file service (https only) for the newest version's file list, the
// statement that vouches for it and the statement's detached signature. With
// a signing key: a list is dropped unless the key signed the statement, the
// statement names this client's target and the list's SHA-256, and its
// version is newer than the installed one (InstalledVersion::floor: never
// older than this build); otherwise every listed file whose
// installed copy differs is downloaded into "temp" (streamed to disk, at most
// the listed size, never through a link) and checked against the list's
// digest, and once all are there the signed list and the manifest for the
// install step are written and the statement's version reported. Without a
// key the list is only compared with the installed files and a difference
// announced.
class UpdaterHttpClient : public QObject
{
    Q_OBJECT

public:
    // A download whose size the list does not give stops at this size.
    static constexpr qint64 kMaxUnlistedFileSize = qint64(512) * 1024 * 1024;

    UpdaterHttpClient(const QString &filesUrl, const QString &target, const QByteArray &signingKeyPem,
                      QObject *parent = nullptr);
    ~UpdaterHttpClient() override;

    // The executable's folder; "temp" and the installation root hang off it.
    void setApplicationDir(const QString &dir) { m_applicationDir = dir; }
    QString applicationDir() const { return m_applicationDir; }

public Q_SLOTS:
    void checkUpdates();

Q_SIGNALS:
    // Every file of this version is downloaded and verified; the manifest is written.
    void readyToUpdate(const QString &version);
    // Without a signing key: the installed files differ from the newest version.
    void newVersionAvailable();
    // This check ended without a new version being ready or announced.
    void checkEnded();

private:
    struct Download;

    QNetworkReply *get(const QUrl &url, const QByteArray &type, const QString &fileName = QString());
    void watchSize(QNetworkReply *reply, qint64 limit);
    QNetworkReply *getForTarget(const QString &action, const QByteArray &type, qint64 limit);
    void onListFinished(QNetworkReply *reply);
    void onStatementFinished(QNetworkReply *reply);
    void onSignatureFinished(QNetworkReply *reply);
    void processList();
    void startDownload(const UpdateListEntry &entry);
    void onDownloadData(Download *download);
    void onDownloadFinished(Download *download);
    void finishCheck();
    void endCheck(const char *reason);
    // Once the check has ended: its network access (the manager, its
    // connection thread and TLS state) and what it read go, and the memory
    // they held is given back. The next check starts anew.
    void letGoOfCheck();

    QString m_filesUrl;
    QString m_target;
    QString m_applicationDir;
    std::unique_ptr<UpdateSignature> m_signature;
    // Everything of the current check; replaced by the next check.
    std::unique_ptr<QObject> m_check;
    QPointer<QNetworkAccessManager> m_manager;
    std::vector<std::unique_ptr<Download>> m_downloads;
    SignedUpdate m_signed;
    UpdateStatement m_statement;
    UpdateManifest m_manifest;
    int m_pendingDownloads = 0;
    bool m_checkFailed = false;
    // Counts the checks: what one check let go never touches the next.
    quint64 m_checkNumber = 0;
};

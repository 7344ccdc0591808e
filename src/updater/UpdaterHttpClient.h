#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

// Network and file side of the updater; lives on the updater's own thread.
// Asks the file service for the newest version's file list, downloads every
// listed file whose installed or downloaded copy differs, and checks each
// download against the list's digest before keeping it under "temp".
class UpdaterHttpClient : public QObject
{
    Q_OBJECT

public:
    using HashFunction = std::function<QByteArray(const QByteArray &)>;
    using TextFunction = std::function<QString(const QByteArray &)>;

    UpdaterHttpClient(const QString &filesUrl, const QString &target, HashFunction hash, TextFunction text,
                      QObject *parent = nullptr);

    // The executable's folder; "temp" and the installation root hang off it.
    void setApplicationDir(const QString &dir) { m_applicationDir = dir; }
    QString applicationDir() const { return m_applicationDir; }

    void get(const QUrl &url, const QString &type, const QString &fileName);
    void processLastVersionData(const QByteArray &data);
    void processVersionFile(const QByteArray &data, const QString &fileName);

public Q_SLOTS:
    void checkUpdates();
    void replyFinished(QNetworkReply *reply);

Q_SIGNALS:
    // Every requested file of this check arrived and matched its digest.
    void readyToUpdate();
    // This check ended without a new download being ready.
    void checkEnded();

private:
    bool matchesDigest(const QString &path, const QString &digest, bool *readable) const;
    void finishOneDownload(bool ok);

    QString m_filesUrl;
    QString m_target;
    QString m_installationRoot = QStringLiteral("../");
    QString m_applicationDir;
    int m_pendingDownloads = 0;
    bool m_checkFailed = false;
    QPointer<QNetworkAccessManager> m_manager;
    HashFunction m_hash;
    TextFunction m_text;
    QHash<QString, QString> m_expectedDigest;
};

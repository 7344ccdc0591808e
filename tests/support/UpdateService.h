#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace TestSupport {

class TlsListener;

// The update side of the file service:
//   GET <base>?action=last_version_info&target=T  (header Type: lastVersionData)
//       -> JSON array of {"fn", "crc", "id"[, "size", "sha256"]} for target T
//   GET <base>?action=last_version_statement&target=T  (header Type: lastVersionStatement)
//       -> "target=T\nversion=N\nsha256=H\n": the target, the version number of
//          the list (kDefaultVersion unless set) and the SHA-256 of exactly the list's bytes
//   GET <base>?action=last_version_sig&target=T   (header Type: lastVersionSig)
//       -> the detached signature of exactly the statement's bytes (Ed25519,
//          raw bytes), made with the development update key beside the
//          development CA
//   GET <base>?action=get_version_file&id=N       (header Type: versionFile, FileName: fn)
//       -> the file's bytes
// The test server's file service answers these through it (the demo's
// update checks); tests also run it alone over HTTPS (listen()), or over
// plain HTTP (listenPlain(), a server that should not be asked at all).
// Scripting plays a hostile server: no signature, a signature of another
// key or of other bytes, a signed statement of another target or of another
// list, an older signed statement served again, files that differ from the
// list or are larger.
class UpdateService : public QObject
{
    Q_OBJECT

public:
    enum class Signature {
        Valid, // the development key's signature of the list served
        Missing, // 404 for the signature
        OtherKey, // a valid signature, made with a key the client does not know
        OtherList, // the development key's signature of other bytes than the statement
    };

    enum class Statement {
        Own, // names the target asked for and the list served
        OtherTarget, // names another target
        OtherList, // names the digest of another list
    };

    // A statement with its signature, as served.
    struct SignedStatement
    {
        QByteArray statement;
        QByteArray signature;
    };

    struct FileOptions
    {
        QString listedDigest; // the "crc"; null: the MD5 of the content
        bool listSize = true; // "size"
        bool listSha256 = false; // "sha256"
    };

    struct Received
    {
        QString method;
        QString target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
        qint64 bodySize = 0; // the answer's body
        qint64 bodySent = -1; // what reached the socket before it closed (own listener; -1 while open)
    };

    struct Reply
    {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
    };

    explicit UpdateService(QObject *parent = nullptr);
    ~UpdateService() override;

    // HTTPS with the development server certificate, on 127.0.0.1.
    bool listen();
    // Plain HTTP on 127.0.0.1.
    bool listenPlain();
    // e.g. https://localhost:4711/update (http://127.0.0.1:4711/update for listenPlain)
    QString baseUrl() const;

    // Adds a file to the newest version of a target (its MD5 and size listed).
    void addFile(const QString &target, const QString &fn, const QByteArray &content);
    void addFile(const QString &target, const QString &fn, const QByteArray &content,
                 const FileOptions &options);
    // Adds a raw JSON value to the target's list (for malformed entries).
    void addRawEntry(const QString &target, const QByteArray &json);
    void clearTarget(const QString &target);
    // Serve this body instead of a file's real content (a tampered download).
    void overrideFileBody(const QString &fn, const QByteArray &body);
    void setSignature(Signature signature) { m_signature = signature; }
    void setStatement(Statement statement) { m_statement = statement; }
    // The version number a target's statement names (kDefaultVersion unless set).
    static constexpr quint64 kDefaultVersion = 2;
    void setVersion(const QString &target, quint64 version) { m_versions.insert(target, version); }
    // What a target's statement request and signature request get now.
    SignedStatement signedStatementOf(const QString &target) const;
    // Serves these bytes for the target from now on (an older statement replayed).
    void replayStatement(const QString &target, const SignedStatement &recorded)
    {
        m_replayed.insert(target, recorded);
    }

    // The statement the service writes, and the development key's signature.
    static QByteArray statementFor(const QString &target, quint64 version, const QByteArray &list);
    static QByteArray developmentSignature(const QByteArray &data);
    // The list a target's check gets, as served.
    QByteArray listOf(const QString &target) const;

    // The demo's update: one small file for the client's default target.
    void seedDemo();

    // For the file service: whether the action is an update request, and its answer.
    static bool handles(const QString &action);
    Reply answer(const QString &method, const QString &target, const QHash<QByteArray, QByteArray> &headers);

    QList<Received> received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

Q_SIGNALS:
    void requestServed(const QString &target);
    // The own listener's connection for the request at index closed.
    void answerEnded(int index);

private:
    struct File
    {
        QString fn;
        QByteArray content;
        int id = 0;
    };
    struct Exchange;

    void onConnection(QTcpSocket *socket);
    void onReadyRead(QTcpSocket *socket);
    void pump(QTcpSocket *socket);
    QByteArray statementOf(const QString &target) const;

    TlsListener *m_listener = nullptr;
    QTcpServer *m_plain = nullptr;
    QMap<QString, QList<QByteArray>> m_lists; // target -> raw JSON entries
    QHash<int, File> m_files;
    QHash<QString, QByteArray> m_overrides;
    QHash<QTcpSocket *, std::shared_ptr<Exchange>> m_exchanges;
    QList<Received> m_received;
    Signature m_signature = Signature::Valid;
    Statement m_statement = Statement::Own;
    QHash<QString, quint64> m_versions;
    QHash<QString, SignedStatement> m_replayed;
    int m_nextId = 1;
};

} // namespace TestSupport

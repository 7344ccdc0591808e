// Feeds one input to the file loader as an answer of the file service. The
// first byte picks the answer:
//   bits 0-1  0: an upload answer (XML body)
//             1: a failed upload (the error body, JSON with "error_code")
//             2: a download: header lines, an empty line, the ciphertext
//             3: the same, the body being plaintext the harness encrypts
//                under the conversation's key, as the service would store it
//   bits 2-3  the key version of the download (0..2 known, 3 not held)
//   bit 4     the download is cut: the service closes the connection one
//             byte before the body's announced end
// A download is served over TLS on 127.0.0.1 and fetched by the loader over
// its own connection. A sealed download that was not cut must come out as its
// plaintext; a cut or keyless one never comes out.

#include "FileLoader.h"
#include "FuzzFileService.h"
#include "Parameters.h"
#include "Settings.h"
#include "ZK_Crypt.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

// A finished reply of the network stack with the given error, headers and body.
class CannedReply : public QNetworkReply
{
public:
    CannedReply(NetworkError error, const QByteArray &head, const QByteArray &body)
        : m_body(body)
    {
        if (error != NoError)
            setError(error, QStringLiteral("canned failure"));
        for (const QByteArray &line : head.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0)
                setRawHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
    }

    void abort() override { }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin<qint64>(maxSize, m_body.size() - m_at);
        std::copy(m_body.constData() + m_at, m_body.constData() + m_at + count, data);
        m_at += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_at = 0;
};

struct Harness
{
    FuzzSupport::Application app {"fuzz_file_answers", true};
    FuzzSupport::CannedFileService service;
    QuorvelSettings::Parameters parameters {QStringLiteral("/nonexistent/update")};
    QuorvelSettings::Settings settings {&parameters};
    ContactList store;

    Harness()
    {
        FuzzSupport::fillContacts(store);
        parameters.setServerInfo(QJsonObject {{"FILES_URL", service.url().toString()}});
    }
};

// The service's answer to a download: the input's header lines that are
// well formed and leave the framing alone, the body's length (one more
// than is sent when cut), the body.
QByteArray downloadAnswer(const QByteArray &head, const QByteArray &body, bool cut)
{
    static const QRegularExpression wellFormed(QStringLiteral("^[A-Za-z0-9-]+:[ -~]*$"));
    static const QRegularExpression framing(
        QStringLiteral("^(content-length|transfer-encoding|content-encoding):"),
        QRegularExpression::CaseInsensitiveOption);
    QByteArray answer = "HTTP/1.1 200 OK\r\n";
    for (const QByteArray &line : head.split('\n')) {
        const QString text = QString::fromLatin1(line);
        if (wellFormed.match(text).hasMatch() && !framing.match(text).hasMatch())
            answer += line + "\r\n";
    }
    answer += "Content-Length: " + QByteArray::number(body.size() + (cut ? 1 : 0)) + "\r\n\r\n";
    return answer + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    const ZKBaseChat *chat = harness.store.findChatById(100);
    FileLoader loader(chat, 1, QString(), FileLoader::Services {&harness.settings, &harness.parameters});

    QByteArray received;
    bool completed = false;
    QObject::connect(&loader, &FileLoader::sgDownloadCompleted, &loader,
                     [&received, &completed](QSharedPointer<QTemporaryFile> file) {
                         completed = true;
                         file->seek(0);
                         received = file->readAll();
                     });

    switch (mode & 3) {
    case 0:
    case 1: {
        const auto error = (mode & 3) == 1 ? QNetworkReply::ContentAccessDenied : QNetworkReply::NoError;
        loader.uploadComplete(new CannedReply(error, QByteArray(), rest));
        break;
    }
    default: {
        const bool sealed = (mode & 3) == 3;
        const int keyVersion = (mode >> 2) & 3;
        const bool cut = mode & 16;
        int split = rest.indexOf("\n\n");
        const QByteArray head = split < 0 ? QByteArray() : rest.left(split);
        const QByteArray payload = split < 0 ? rest : rest.mid(split + 2);
        const QByteArray body = sealed ? ZK_Crypt::encrypt(payload, FuzzSupport::knownKey(keyVersion % 3),
                                                           ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
                                       : payload;
        harness.service.setAnswer(downloadAnswer(head, body, cut), 16 * 1024);
        bool failed = false;
        QObject::connect(&loader, &FileLoader::sgInternalError, &loader, [&failed] { failed = true; });
        loader.downloadFile(QStringLiteral("fuzz"), true, keyVersion);
        if (!FuzzSupport::runUntil([&] { return completed || failed; }))
            FuzzSupport::broken("a download neither completed nor failed");
        if (sealed && !cut && keyVersion < 3 && (!completed || received != payload))
            FuzzSupport::broken("a sealed download did not decrypt to its plaintext");
        if (completed && (cut || keyVersion == 3))
            FuzzSupport::broken("a cut or keyless download was reported complete");
        break;
    }
    }
    FuzzSupport::settle();
    return 0;
}

// Feeds one input to a download over the client's own connection
// (FileDownloadConnection) as the file service's answer, over TLS on
// 127.0.0.1. The first byte chooses the size of the pieces the service sends
// the answer in, the second how much of the body the download may take; the
// rest is the answer (status line, headers, body plain, chunked or gzip), and
// the service closes the connection after it, so an answer cut anywhere is
// seen as cut.
//
// The download ends once and in time, writes no more than its limit, a
// refused length fails it, and a download that did not fail answered 2xx and
// wrote the body the same answer gives when read at once.

#include "FileDownloadConnection.h"
#include "FuzzFileService.h"
#include "HttpReplyReader.h"

#include <QBuffer>
#include <QNetworkRequest>

namespace {

constexpr int kMaxErrorBody = 1024;

struct Harness
{
    FuzzSupport::Application app {"fuzz_file_download", false};
    FuzzSupport::CannedFileService service;
    QSslConfiguration client = FuzzSupport::CannedFileService::clientConfiguration();
};

// The body of a successful answer as the reply reader gives it from all of
// the answer at once.
QByteArray bodyReadAtOnce(const QByteArray &answer)
{
    HttpReplyReader reader(1 << 20);
    if (!reader.feed(answer))
        return QByteArray();
    (void)reader.closed();
    return reader.body();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    if (size < 2)
        return 0;
    const int piece = 1 + data[0] * 16;
    const qint64 maxBody = 1 + qint64(data[1]) * 64;
    const QByteArray answer(reinterpret_cast<const char *>(data + 2), static_cast<int>(size - 2));
    harness.service.setAnswer(answer, piece);

    QNetworkRequest request(harness.service.url());
    request.setSslConfiguration(harness.client);
    QBuffer body;
    body.open(QIODevice::WriteOnly);
    int finished = 0;
    {
        FileDownloadConnection download(request, &body, maxBody, kMaxErrorBody);
        QObject::connect(&download, &FileDownloadConnection::finished, &download,
                         [&finished] { ++finished; });
        download.start();
        if (!FuzzSupport::runUntil([&finished] { return finished > 0; }))
            FuzzSupport::broken("the download did not end after the service closed the connection");
        FuzzSupport::settle();
        if (finished != 1)
            FuzzSupport::broken("finished() came more than once");
        if (body.data().size() > maxBody)
            FuzzSupport::broken("the download wrote more than its limit");
        if (download.errorBody().size() > kMaxErrorBody)
            FuzzSupport::broken("more of a failed answer was kept than allowed");
        if (download.tooLarge() && !download.failed())
            FuzzSupport::broken("a download over its limit did not fail");
        if (!download.failed()) {
            if (download.statusCode() < 200 || download.statusCode() > 299)
                FuzzSupport::broken("an answer other than 2xx was taken");
            if (body.data() != bodyReadAtOnce(answer))
                FuzzSupport::broken("the body written differs from the answer's body");
        }
    }
    FuzzSupport::settle();
    return 0;
}

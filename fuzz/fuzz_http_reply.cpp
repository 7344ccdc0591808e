// Feeds one input to the HTTP reply reader of the upload connection, as the
// bytes of the file service's answer. The first byte chooses how much of the
// body is kept, the second the size of the pieces the bytes arrive in; the
// rest is the answer. The same answer is also read in one piece: both reads
// must agree, the kept body never exceeds its limit, and a reply is complete
// only once its end was read.

#include "FuzzSupport.h"
#include "HttpReplyReader.h"

namespace {

struct Reading
{
    bool accepted = true;
    bool complete = false;
    bool headerDone = false;
    int status = 0;
    QByteArray reason;
    QByteArray type;
    QByteArray body;
};

Reading read(const QByteArray &reply, int maxBody, int piece)
{
    HttpReplyReader reader(maxBody);
    Reading result;
    for (int at = 0; result.accepted && at < reply.size(); at += piece)
        result.accepted = reader.feed(reply.mid(at, piece));
    if (result.accepted)
        result.complete = reader.closed();
    result.headerDone = reader.headerDone();
    result.status = reader.statusCode();
    result.reason = reader.reasonPhrase();
    result.type = reader.header("content-type");
    result.body = reader.body();
    if (result.complete != reader.isComplete())
        FuzzSupport::broken("closed() and isComplete() disagree");
    if (result.body.size() > maxBody)
        FuzzSupport::broken("the reader kept more of the body than allowed");
    if (result.headerDone && (result.status < 101 || result.status > 999))
        FuzzSupport::broken("a status outside 101..999 was taken");
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int maxBody = 1 + (data[0] % 64) * 64;
    const int piece = 1 + data[1];
    const QByteArray reply(reinterpret_cast<const char *>(data + 2), static_cast<int>(size - 2));

    const Reading inPieces = read(reply, maxBody, piece);
    const Reading atOnce = read(reply, maxBody, qMax(1, reply.size()));
    // Below the reader's line limit (4 KiB; the head may take 64 KiB) how
    // the bytes were cut may not matter.
    if (reply.size() < 4096
        && (inPieces.accepted != atOnce.accepted || inPieces.complete != atOnce.complete
            || inPieces.status != atOnce.status || inPieces.reason != atOnce.reason
            || inPieces.type != atOnce.type || inPieces.body != atOnce.body))
        FuzzSupport::broken("the answer read in pieces differs from the answer read at once");
    return 0;
}

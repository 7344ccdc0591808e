#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// Reads one HTTP/1.1 response from the bytes of a connection as they arrive:
// the status line and headers, then the body by Content-Length, chunked
// transfer coding or up to the end of the connection. Only the first
// maxBody bytes of the body are kept (a gzip or deflate content coding
// undone); the rest is read and dropped, so a large or endless answer costs
// no memory. Interim 1xx answers are skipped.
//
// With a body sink, the body of a successful (2xx) answer goes to the sink as
// it arrives, content coding untouched, instead of being kept; the body of
// any other answer is still kept as above.
class HttpReplyReader
{
public:
    // Takes the next bytes of the body; false stops the reading.
    using BodySink = std::function<bool(const char *data, qint64 size)>;

    explicit HttpReplyReader(int maxBody);

    void setBodySink(BodySink sink) { m_sink = std::move(sink); }

    // Feeds the next bytes; false when they are no HTTP response or the
    // body sink refused them.
    [[nodiscard]] bool feed(const QByteArray &bytes);
    // The connection ended; true when that completes the response.
    [[nodiscard]] bool closed();

    bool headerDone() const { return m_state > State::Head; }
    bool isComplete() const { return m_state == State::Done; }
    int statusCode() const { return m_status; }
    QByteArray reasonPhrase() const { return m_reason; }
    QByteArray header(const QByteArray &name) const;
    // The kept start of the body, content coding undone.
    QByteArray body() const;

private:
    enum class State { Head, Fixed, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    bool parseHead(const QByteArray &head);
    bool step();
    // Takes up to m_left bytes of a counted body or chunk from the buffer;
    // moves to next once all are in.
    void takeCounted(State next);
    void keep(const char *data, qint64 size);

    const int m_maxBody;
    State m_state = State::Head;
    QByteArray m_buffer; // bytes not yet consumed
    int m_status = 0;
    QByteArray m_reason;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_left = 0; // of the fixed body or the current chunk
    QByteArray m_body;
    BodySink m_sink;
    bool m_sinkRefused = false;
};

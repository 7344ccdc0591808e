/*
 * Works as a state machine over a buffer of unread bytes. feed() appends what arrived and runs
 * step() until the response is done or a step changes neither state nor buffer size. parseHead()
 * chooses how the body is delimited, takeCounted() and keep() move its bytes on, and closed()
 * settles a body that ends with the connection. Content coding is undone late, in body(), from the
 * raw bytes in m_body.
 */
#include "HttpReplyReader.h"

#include <zlib.h>

namespace {

// Longest status line plus headers, and longest chunk-size or trailer line.
constexpr int kMaxReplyHead = 64 * 1024;
constexpr int kMaxReplyLine = 4 * 1024;

// Inflates a gzip, zlib or raw deflate stream into at most maxSize bytes;
// what a truncated stream gave up to its cut.
QByteArray inflated(const QByteArray &coded, int maxSize)
{
    // MAX_WBITS + 32 lets zlib detect a gzip or zlib header itself; the negative value means raw
    // deflate without a header, which some servers send as "deflate".
    for (const int windowBits : {MAX_WBITS + 32, -MAX_WBITS}) {
        z_stream stream {};
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return QByteArray();
        // One inflate() call is enough: the input is all here, and output beyond maxSize is not
        // wanted.
        QByteArray out(maxSize, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(coded.constData()));
        stream.avail_in = uInt(coded.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        const int produced = out.size() - int(stream.avail_out);
        inflateEnd(&stream);
        if (result == Z_DATA_ERROR && produced == 0)
            continue; // not this framing: try raw deflate
        out.truncate(produced);
        return out;
    }
    return QByteArray();
}

} // namespace

HttpReplyReader::HttpReplyReader(int maxBody)
    : m_maxBody(maxBody)
{
}

QByteArray HttpReplyReader::header(const QByteArray &name) const
{
    // The first match in received order wins; an absent header and an empty one both give an empty
    // array.
    for (const auto &entry : m_headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

QByteArray HttpReplyReader::body() const
{
    const QByteArray coding = header("content-encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        return inflated(m_body, m_maxBody);
    return m_body;
}

bool HttpReplyReader::feed(const QByteArray &bytes)
{
    if (m_state == State::Done)
        return true; // anything after the response is not ours to read
    m_buffer.append(bytes);
    while (m_state != State::Done && !m_buffer.isEmpty()) {
        const State before = m_state;
        const int size = m_buffer.size();
        if (!step() || m_sinkRefused)
            return false;
        // An interim head leaves the state at Head but shrinks the buffer, so the loop goes on to
        // the next head.
        if (m_state == before && m_buffer.size() == size)
            break; // needs more bytes
    }
    return true;
}

bool HttpReplyReader::closed()
{
    // A counted or chunked body cut short keeps its state, so the answer is false.
    if (m_state == State::UntilClose)
        m_state = State::Done;
    return m_state == State::Done;
}

bool HttpReplyReader::step()
{
    switch (m_state) {
    case State::Head: {
        const int end = m_buffer.indexOf("\r\n\r\n");
        // Up to 65536 bytes may wait for the blank line that ends the head; more is refused.
        if (end < 0)
            return m_buffer.size() <= kMaxReplyHead;
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        return parseHead(head);
    }
    case State::Fixed:
        takeCounted(State::Done);
        return true;
    case State::UntilClose:
        keep(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
        return true;
    case State::ChunkSize:
    case State::ChunkEnd:
    case State::Trailer: {
        const int end = m_buffer.indexOf("\r\n");
        if (end < 0)
            return m_buffer.size() <= kMaxReplyLine;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        // Text before this line break means the chunk was longer than its announced size.
        if (m_state == State::ChunkEnd) {
            m_state = State::ChunkSize;
            return line.isEmpty();
        }
        if (m_state == State::Trailer) {
            if (line.isEmpty())
                m_state = State::Done;
            return true;
        }
        bool ok = false;
        const int extension = line.indexOf(';');
        // "1a;name=x" gives the digits "1a", a chunk of 26 bytes.
        const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
        m_left = digits.toLongLong(&ok, 16);
        if (!ok || m_left < 0 || digits.isEmpty())
            return false;
        // A zero size marks the last chunk; trailer lines are then dropped up to an empty one.
        m_state = m_left == 0 ? State::Trailer : State::ChunkData;
        return true;
    }
    case State::ChunkData:
        takeCounted(State::ChunkEnd);
        return true;
    case State::Done:
        return true;
    }
    return false;
}

bool HttpReplyReader::parseHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    if (!statusLine.startsWith("HTTP/1."))
        return false;
    const int firstSpace = statusLine.indexOf(' ');
    const int secondSpace = statusLine.indexOf(' ', firstSpace + 1);
    bool ok = false;
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so mid(9, 3) is "404"; without a
    // reason phrase the rest of the line is taken.
    const int status
        = statusLine.mid(firstSpace + 1, secondSpace < 0 ? -1 : secondSpace - firstSpace - 1).toInt(&ok);
    if (firstSpace < 0 || !ok || status < 100 || status > 999)
        return false;
    if (status < 200 && status != 101)
        return true; // an interim answer; the real one follows

    m_status = status;
    m_reason = secondSpace < 0 ? QByteArray() : statusLine.mid(secondSpace + 1);
    m_headers.clear();
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray length = header("content-length");
    // Chunked coding goes before Content-Length when both are present.
    if (header("transfer-encoding").toLower().contains("chunked")) {
        m_state = State::ChunkSize;
    } else if (!length.isEmpty()) {
        m_left = length.toLongLong(&ok);
        if (!ok || m_left < 0)
            return false;
        // A zero length must finish here: feed() does not call step() on an empty buffer.
        m_state = m_left == 0 ? State::Done : State::Fixed;
    } else if (status == 204 || status == 304) {
        m_state = State::Done;
    } else {
        m_state = State::UntilClose;
    }
    return true;
}

void HttpReplyReader::takeCounted(State next)
{
    // With 10 bytes due and 4 buffered, 4 are taken and 6 stay due; with 15 buffered, 5 remain for
    // the next state.
    const qint64 take = qMin<qint64>(m_left, m_buffer.size());
    keep(m_buffer.constData(), take);
    m_buffer.remove(0, int(take));
    m_left -= take;
    if (m_left == 0)
        m_state = next;
}

void HttpReplyReader::keep(const char *data, qint64 size)
{
    if (m_sink && m_status >= 200 && m_status < 300) {
        // keep() returns nothing, so the refusal is left in a flag that feed() checks after the
        // step.
        if (size > 0 && !m_sink(data, size))
            m_sinkRefused = true;
        return;
    }
    // With a limit of 10 and 8 bytes kept, a piece of 5 adds 2.
    const qint64 room = qMin<qint64>(size, m_maxBody - m_body.size());
    if (room > 0)
        m_body.append(data, int(room));
}

/*
 * Writes the quote of an answered message into plain text, reads it back and tests whether a
 * record is the message quoted. Everything that reads relies on parse: of runs it on a record's
 * text, while preview and sameText run it again to get past a quote inside. To find the answered
 * message, minuteBefore gives the time to look at, and sameAuthorAndMinute and sameText check the
 * records there. make and the pattern in parse must keep to one format.
 */
#include "ReplyQuote.h"

#include "BaseUserMessage.h"
#include "UserSimpleMessage.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kOpening = QStringLiteral(">>>Re: ");
const QString kClosing = QStringLiteral("<<<");

const UserSimpleMessage *asText(const BaseMessage *record)
{
    // Both the kind and the user type are checked before the cast to UserSimpleMessage; a null
    // record is answered with null.
    if (!record || record->kind() != BaseMessage::User
        || static_cast<const BaseUserMessage *>(record)->userType() != BaseUserMessage::Simple)
        return nullptr;
    return static_cast<const UserSimpleMessage *>(record);
}

// Lines from `first` up to the closing line of the quote opened before it
// (quotes inside counted); -1 when it is never closed.
int closingLine(const QStringList &lines, int first)
{
    // Starts at 1 for the quote already opened. An inner opening raises it to 2, so the first
    // closing line only ends the inner quote and the second one is returned.
    int depth = 1;
    for (int i = first; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(kOpening))
            ++depth;
        else if (lines.at(i) == kClosing && --depth == 0)
            return i;
    }
    return -1;
}

} // namespace

QString ReplyQuote::make(const QString &author, const QDateTime &time, const QString &plainText)
{
    return kOpening + author + time.toString(QStringLiteral(" d.M hh:mm\n")) + plainText
        + QStringLiteral("\n") + kClosing;
}

ReplyQuote ReplyQuote::parse(const QString &text)
{
    ReplyQuote quote;
    if (!text.startsWith(kOpening))
        return quote;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The author part is greedy, so a name with spaces or even a date in it is kept whole, and the
    // last date and time on the line are used.
    static const QRegularExpression head(
        QStringLiteral("^>>>Re: (.*) (\\d{1,2})\\.(\\d{1,2}) (\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = head.match(lines.first());
    if (!match.hasMatch())
        return quote;
    const int closing = closingLine(lines, 1);
    if (closing < 0)
        return quote;
    quote.m_author = match.captured(1);
    quote.m_day = match.captured(2).toInt();
    quote.m_month = match.captured(3).toInt();
    quote.m_hour = match.captured(4).toInt();
    quote.m_minute = match.captured(5).toInt();
    // Fields may already be filled here, but the quote stays invalid because m_valid is set only
    // at the end. A date such as 31.2 passes this check and is turned down by minuteBefore.
    if (quote.m_month < 1 || quote.m_month > 12 || quote.m_day < 1 || quote.m_day > 31 || quote.m_hour > 23
        || quote.m_minute > 59)
        return quote;
    quote.m_quoted = lines.mid(1, closing - 1).join(QLatin1Char('\n'));
    quote.m_reply = lines.mid(closing + 1).join(QLatin1Char('\n'));
    quote.m_valid = true;
    return quote;
}

ReplyQuote ReplyQuote::of(const BaseMessage *record)
{
    const UserSimpleMessage *text = asText(record);
    return text ? parse(text->text()) : ReplyQuote();
}

QString ReplyQuote::timeText() const
{
    // Same form as make writes: no leading zeros in the date, two digits in the time, as in 5.3
    // 09:07.
    return QStringLiteral("%1.%2 %3:%4")
        .arg(m_day)
        .arg(m_month)
        .arg(m_hour, 2, 10, QLatin1Char('0'))
        .arg(m_minute, 2, 10, QLatin1Char('0'));
}

QString ReplyQuote::preview() const
{
    // A reply quoted: its own words are what it says.
    const ReplyQuote inner = parse(m_quoted);
    QString text = (inner.isValid() ? inner.reply() : m_quoted).simplified();
    // The cut leaves 89 characters and the ellipsis makes 90, so the result never exceeds
    // kPreviewLength.
    if (text.size() > kPreviewLength)
        text = text.left(kPreviewLength - 1).trimmed() + QChar(0x2026);
    return text;
}

QDateTime ReplyQuote::minuteBefore(const QDateTime &reply) const
{
    const QDateTime local = reply.toLocalTime();
    // Four years back at most: the 29th of February comes once in four.
    for (int year = local.date().year(); year >= local.date().year() - 4; --year) {
        // The quote has no year, so years are tried backwards. For 31.12 23:59 answered on 1
        // January 2024 at 00:05, the 2024 date lies after the reply and the 2023 one is returned.
        const QDate day(year, m_month, m_day);
        if (!day.isValid())
            continue;
        const QDateTime minute(day, QTime(m_hour, m_minute), Qt::LocalTime);
        // The candidate has zero seconds, so a message answered within its own minute still counts
        // as not later.
        if (minute <= local)
            return minute;
    }
    return {};
}

bool ReplyQuote::sameAuthorAndMinute(const BaseMessage *record) const
{
    const UserSimpleMessage *text = asText(record);
    if (!text || text->senderName() != m_author || !text->time().isValid())
        return false;
    // Compared in local time, as minuteBefore does; the year can't be compared because the quote
    // doesn't hold it.
    const QDateTime at = text->time().toLocalTime();
    return at.date().day() == m_day && at.date().month() == m_month && at.time().hour() == m_hour
        && at.time().minute() == m_minute;
}

bool ReplyQuote::sameText(const BaseMessage *record) const
{
    const UserSimpleMessage *text = asText(record);
    if (!text)
        return false;
    // A reply is quoted by its own words.
    const ReplyQuote inner = parse(text->text());
    return (inner.isValid() ? inner.reply() : text->text()).simplified() == m_quoted.simplified();
}

QString ReplyQuote::spoken() const
{
    // One arg call with all three strings fills them in a single pass, so a "%2" in a name or text
    // is left as written.
    return tr("Ответ на сообщение: %1, %2: «%3».").arg(m_author, timeText(), preview());
}

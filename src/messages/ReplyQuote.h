#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

class BaseMessage;

// The quote a reply carries of the message it answers, in the plain text
// every client shows as it is:
//
//   >>>Re: <author> <d.M hh:mm>
//   <the answered message's text>
//   <<<
//   <the reply's own text>
//
// This client shows the quote as a block (author, time, the start of the
// answered text) that leads to the answered message. The quote names no
// message id, so the message is found by its author, its minute and its text
// (HistoryLoadAround::seekQuoted).
class ReplyQuote
{
    Q_DECLARE_TR_FUNCTIONS(ReplyQuote)

public:
    // How much of the answered text the block shows.
    static constexpr int kPreviewLength = 90;

    // The reply's start for a message of that author and time (the editor
    // gets it, the person writes below it).
    static QString make(const QString &author, const QDateTime &time, const QString &plainText);
    // The quote at the start of a text; invalid when the text starts with none.
    static ReplyQuote parse(const QString &text);
    // The quote of a text message; invalid for other records and texts without one.
    static ReplyQuote of(const BaseMessage *record);

    bool isValid() const { return m_valid; }
    QString author() const { return m_author; }
    // "d.M hh:mm", as the quote writes it.
    QString timeText() const;
    // The answered message's text as quoted (a quote it holds included).
    QString quoted() const { return m_quoted; }
    // What the reply says below the quote.
    QString reply() const { return m_reply; }
    // The start of the answered text on one line: a quote it holds is left
    // out, long texts end in "…".
    QString preview() const;

    // The latest minute not after `reply` with this quote's day, month and
    // time: where the answered message stands. Invalid for a date no year has.
    QDateTime minuteBefore(const QDateTime &reply) const;
    // A text message of this author written in that minute.
    bool sameAuthorAndMinute(const BaseMessage *record) const;
    // ... whose text is the quoted one (spaces as a rich-text label shows them).
    bool sameText(const BaseMessage *record) const;

    // What a screen reader says of the block.
    QString spoken() const;

private:
    bool m_valid = false;
    QString m_author;
    int m_day = 0;
    int m_month = 0;
    int m_hour = 0;
    int m_minute = 0;
    QString m_quoted;
    QString m_reply;
};

#pragma once

#include "BaseUserMessage.h"

#include <QColor>

class MessageWidget;
class QFontMetrics;

// One decrypted text message; its row is the content of a chat bubble.
class UserSimpleMessage : public BaseUserMessage
{
public:
    static constexpr int kMaxTextWidth = 378;
    // The link of a reply's quote block: it leads to the answered message.
    static inline const QString kQuoteLink = QStringLiteral("quorvel-quote:answered");

    UserSimpleMessage(int id, const QDateTime &time, bool favorites, ReadState readState, int senderId,
                      const QString &senderName, const QString &text, const QPixmap &avatar);

    QWidget *createWidget() override;
    // Gives an empty row the text bubble's contents: the text label, the
    // time and read-mark line and the context menu.
    void fillRow(MessageWidget *row);

    QString text() const { return info().toString(); }
    // A text whose signature did not hold: its row says so (text()) in the
    // warning's colour, behind a warning mark.
    void setNotAuthentic(bool notAuthentic) { m_notAuthentic = notAuthentic; }
    bool isNotAuthentic() const { return m_notAuthentic; }
    // The rich text the row shows for this message.
    QString shownHtml() const;
    // What the row shows when the pointer rests on a text that is not authentic.
    static QString notAuthenticHint();
    // The colour of the warning: its text and the bar at its left edge.
    static QColor warningColour();
    // The preferred width of a text: its widest line times 1.44.
    int getMessageWidth(const QFontMetrics &metrics, const QString &text) const;

    // The rich text the row shows: the text escaped, links made clickable and
    // line breaks kept; a reply's quote as a block above it (ReplyQuote).
    static QString displayText(const QString &text);

private:
    bool m_notAuthentic = false;
};

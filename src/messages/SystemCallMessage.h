#pragma once

#include "BaseSystemMessage.h"

// A call event of the conversation. The events say only which step it was
// (invitation, acceptance, end, a ring that ended unanswered), who took it
// and when: an end ("call_reject") does not say whether the call was
// declined or talked, nor for how long, and a ring that ended unanswered
// does not say whether the caller gave up. The history model tells it from
// the call's rows around it (CallChain) and hands the row its reading. Each
// row shows its time beside its text.
class SystemCallMessage : public BaseSystemMessage
{
public:
    enum MessageType { Invite = 0, Accept = 1, Reject = 2, Missing = 3 };
    // What a row reads of its call's outcome: not known (its call's other
    // rows are not at hand), declined while ringing, ended after it was
    // accepted, given up by the caller while it rang, or not answered (it
    // rang out, or the person called was not online to ring).
    enum class Ending { Unknown, Declined, Ended, Cancelled, Unanswered };

    SystemCallMessage(MessageType type, int id, const QDateTime &time, bool isMine);

    QWidget *createWidget() override;
    MessageType getCallMessageType() const { return m_callMessageType; }
    bool isMine() const { return info().toBool(); }

    Ending ending() const { return m_ending; }
    // Seconds from the acceptance to the end; -1 when not known.
    int durationSeconds() const { return m_durationSeconds; }
    // False when nothing changed; otherwise the row reads anew (its measured height goes).
    bool setEnding(Ending ending, int durationSeconds);
    // The user's own invitation that the server could not deliver: the
    // person called was not reachable.
    void setUnreachable();
    bool isUnreachable() const { return m_unreachable; }

    // The text of the row.
    QString text() const;
    // What the row shows: its text and its time of day.
    QString rowText() const;
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString durationText(int seconds);

private:
    MessageType m_callMessageType;
    Ending m_ending = Ending::Unknown;
    int m_durationSeconds = -1;
    bool m_unreachable = false;
};

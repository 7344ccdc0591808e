#pragma once

#include "BaseSystemMessage.h"

// A call event of the conversation. The events say only which step it was
// (invitation, acceptance, end, a ring that ended unanswered), who took it
// and when: an end ("call_reject") does not say whether the call was
// declined or talked, nor for how long. The history model tells it from the
// call's rows before it (CallChain) and hands the end row its reading.
class SystemCallMessage : public BaseSystemMessage
{
public:
    enum MessageType { Invite = 0, Accept = 1, Reject = 2, Missing = 3 };
    // What an end row reads: not known (its call's earlier rows are not at
    // hand), declined while ringing, or ended after it was accepted.
    enum class Ending { Unknown, Declined, Ended };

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
    // "m:ss", or "h:mm:ss" from an hour on.
    static QString durationText(int seconds);

private:
    MessageType m_callMessageType;
    Ending m_ending = Ending::Unknown;
    int m_durationSeconds = -1;
    bool m_unreachable = false;
};

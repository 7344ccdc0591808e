#include "SystemCallMessage.h"

#include "SystemRowParts.h"
#include "TimeLabel.h"

SystemCallMessage::SystemCallMessage(MessageType type, int id, const QDateTime &time, bool isMine)
    : BaseSystemMessage(BaseSystemMessage::Call, id, time, isMine)
    , m_callMessageType(type)
{
}

bool SystemCallMessage::setEnding(Ending ending, int durationSeconds)
{
    if (ending != Ending::Ended)
        durationSeconds = -1;
    if (ending == m_ending && durationSeconds == m_durationSeconds)
        return false;
    m_ending = ending;
    m_durationSeconds = durationSeconds;
    // The same payload: what changed is the text, so the height is measured again.
    setInfo(info());
    return true;
}

void SystemCallMessage::setUnreachable()
{
    m_unreachable = true;
    setInfo(info());
}

QString SystemCallMessage::durationText(int seconds)
{
    const QLatin1Char zero('0');
    const int hours = seconds / 3600;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(hours)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString SystemCallMessage::text() const
{
    const bool mine = isMine();
    switch (m_callMessageType) {
    case Invite:
        if (mine && m_unreachable)
            return QObject::tr("Исходящий вызов: абонент недоступен.");
        // A call whose end the history does not hold: the next call came.
        if (m_ending == Ending::Unanswered)
            return mine ? QObject::tr("Исходящий вызов: нет ответа.") : QObject::tr("Пропущенный вызов.");
        return mine ? QObject::tr("Исходящий вызов.") : QObject::tr("Входящий вызов.");
    case Accept:
        return mine ? QObject::tr("Входящий вызов принят.") : QObject::tr("Исходящий вызов принят.");
    case Reject:
        // The end is the callee's step whoever hung up: declined by the
        // callee, or the end of a call that was talked.
        switch (m_ending) {
        case Ending::Declined:
            return mine ? QObject::tr("Входящий вызов отклонен.") : QObject::tr("Исходящий вызов отклонен.");
        case Ending::Ended:
            if (m_durationSeconds >= 0)
                return QObject::tr("Вызов завершён. Длительность: %1.").arg(durationText(m_durationSeconds));
            break;
        case Ending::Unknown:
        case Ending::Cancelled:
        case Ending::Unanswered:
            break;
        }
        return QObject::tr("Вызов завершён.");
    case Missing:
        // A ring nobody answered: the callee missed it; the caller gave it up
        // or it was not answered (it rang out, or could not ring at all).
        if (!mine)
            return QObject::tr("Пропущенный вызов.");
        return m_ending == Ending::Cancelled ? QObject::tr("Вызов отменён.")
                                             : QObject::tr("Исходящий вызов: нет ответа.");
    }
    return QString();
}

QString SystemCallMessage::rowText() const
{
    const QString shown = text();
    if (!time().isValid())
        return shown;
    return QStringLiteral("%1 %2").arg(shown, time().time().toString(TimeLabel::m_timeToStringFormat));
}

QWidget *SystemCallMessage::createWidget()
{
    return SystemRowParts::textRow(rowText());
}

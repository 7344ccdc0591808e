#pragma once

#include "BaseUserMessage.h"

#include <memory>

class QTimer;

// A self-destructing text. The countdown belongs to the record: it runs
// whether or not a row shows the record, ticks once a second however many
// rows show it, and announces its end through the relay, queued.
class UserSdMessage : public BaseUserMessage
{
public:
    struct SdInfo
    {
        bool isMine = true;
        bool isStarted = false;
        QString text;
        int ttl = 30;
    };

    static constexpr int kTickInterval = 1000;

    UserSdMessage(int id, const QDateTime &time, bool favorites, int senderId, const QString &senderName,
                  const QString &text, int secondsToLive, bool isMine, bool isStarted, const QPixmap &avatar);
    ~UserSdMessage() override;

    QWidget *createWidget() override;
    RecordRelay *relay() override;

    SdInfo sdInfo() const;
    // Starts the countdown when the message is due to count (a revealed
    // received text, or an own text the recipient opened) and it has not run.
    void startCountdownIfDue();
    bool isCounting() const;
    int secondsLeft() const { return m_secondsLeft; }
    // Test seam: the tick interval (1000 ms by default).
    void setTickInterval(int milliseconds);

private:
    void onTick();

    std::unique_ptr<RecordRelay> m_relay;
    std::unique_ptr<QTimer> m_timer;
    int m_secondsLeft = 0;
    int m_tickInterval = kTickInterval;
    bool m_finished = false;
};

Q_DECLARE_METATYPE(UserSdMessage::SdInfo)

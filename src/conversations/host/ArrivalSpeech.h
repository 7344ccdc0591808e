#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class QWidget;

// Tells a screen reader of messages that arrive in conversations the person
// is not looking at: who wrote and where, and the text only when the user
// lets notifications show texts. What arrives within kGatherMs of the first
// is said as one sentence (how many, and from whom), so a burst in a busy
// chat is something a person can follow rather than a stream cut off by the
// next message.
class ArrivalSpeech : public QObject
{
    Q_OBJECT

public:
    static constexpr int kGatherMs = 1000;
    // Senders and conversations a burst names; the rest is "and others".
    static constexpr int kMaxNamed = 3;

    struct Arrival
    {
        QString sender;
        QString chat; // empty: a dialog
        QString text; // empty: not said
        bool mention = false; // the text mentions the user
    };

    // speaker: the widget whose window speaks.
    explicit ArrivalSpeech(QWidget *speaker);

    // Test seam; the default is kGatherMs.
    void setGatherInterval(int milliseconds) { m_gather.setInterval(milliseconds); }

    void add(const Arrival &arrival);
    bool isGathering() const { return m_gather.isActive(); }

    // What is said for these arrivals, in order.
    static QString sentence(const QVector<Arrival> &arrivals);

private:
    void speak();

    QPointer<QWidget> m_speaker;
    QTimer m_gather;
    QVector<Arrival> m_waiting;
};

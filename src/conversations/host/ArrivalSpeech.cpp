/*
 * Collects message arrivals for a short while and turns them into one spoken sentence. add queues
 * an arrival and starts the single-shot timer; its timeout runs speak, which empties the queue and
 * hands the sentence to the announcer. sentence depends on its argument alone, so the wording can
 * be checked without a timer or a widget.
 */
#include "ArrivalSpeech.h"

#include "Announcer.h"

#include <QStringList>

#include <QWidget>
#include <algorithm>

namespace {

QString whoAndWhere(const ArrivalSpeech::Arrival &arrival)
{
    if (arrival.chat.isEmpty())
        return arrival.sender;
    if (arrival.sender.isEmpty())
        return ArrivalSpeech::tr("«%1»").arg(arrival.chat);
    // Both values go in with one arg call, so a "%2" inside a sender's name is left as it is.
    return ArrivalSpeech::tr("%1 в «%2»").arg(arrival.sender, arrival.chat);
}

} // namespace

ArrivalSpeech::ArrivalSpeech(QWidget *speaker)
    : QObject(speaker)
    , m_speaker(speaker)
{
    m_gather.setSingleShot(true);
    m_gather.setInterval(kGatherMs);
    connect(&m_gather, &QTimer::timeout, this, &ArrivalSpeech::speak);
}

void ArrivalSpeech::add(const Arrival &arrival)
{
    m_waiting.append(arrival);
    // A running timer is not restarted, so a steady stream cannot put the speech off: arrivals at
    // 0, 400 and 900 ms are spoken at 1000.
    if (!m_gather.isActive())
        m_gather.start();
}

QString ArrivalSpeech::sentence(const QVector<Arrival> &arrivals)
{
    if (arrivals.isEmpty())
        return QString();
    if (arrivals.size() == 1) {
        const Arrival &only = arrivals.first();
        const QString said = only.mention ? tr("Вас упомянули: %1").arg(whoAndWhere(only))
                                          : tr("Новое сообщение: %1").arg(whoAndWhere(only));
        return only.text.isEmpty() ? said : tr("%1: %2").arg(said, only.text);
    }
    QStringList named;
    bool more = false;
    for (const Arrival &arrival : arrivals) {
        const QString name = whoAndWhere(arrival);
        if (named.contains(name))
            continue;
        // Repeats were skipped above, so only a fourth different name gets here. Five arrivals
        // from A, B, A, C and D name A, B and C and add "и другие"; the count still says 5.
        if (named.size() == kMaxNamed) {
            more = true;
            break;
        }
        named.append(name);
    }
    QString said = tr("Новых сообщений: %1. %2").arg(arrivals.size()).arg(named.join(QStringLiteral("; ")));
    if (more)
        said = tr("%1 и другие").arg(said);
    // The first mention is named even when its sender fell outside the names listed.
    const auto mentioned = std::find_if(arrivals.cbegin(), arrivals.cend(),
                                        [](const Arrival &arrival) { return arrival.mention; });
    if (mentioned != arrivals.cend())
        said = tr("%1. Вас упомянули: %2").arg(said, whoAndWhere(*mentioned));
    return said;
}

void ArrivalSpeech::speak()
{
    // The queue is emptied before speaking, so a later arrival starts a new burst.
    const QVector<Arrival> arrivals = std::exchange(m_waiting, {});
    if (m_speaker)
        Announcer::announce(m_speaker, sentence(arrivals));
}

#include "moc_ArrivalSpeech.cpp"

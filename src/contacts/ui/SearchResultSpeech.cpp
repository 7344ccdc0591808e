/*
 * Decides when the result counts of a search are spoken, using two single-shot timers. Each change
 * of the text restarts the first; when it runs out, the counts are said at once if the messages
 * for that text are in, else the second timer gives them up to 1500 ms more. At the latest that is
 * 2100 ms after the last key.
 */
#include "SearchResultSpeech.h"

#include "Announcer.h"

#include <QStringList>
#include <QWidget>

SearchResultSpeech::SearchResultSpeech(QWidget *panel, std::function<Counts()> counts)
    : QObject(panel)
    , m_panel(panel)
    , m_counts(std::move(counts))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SearchResultSpeech::settled);
    m_messagesWait.setSingleShot(true);
    m_messagesWait.setInterval(kMessagesWaitMs);
    connect(&m_messagesWait, &QTimer::timeout, this, &SearchResultSpeech::say);
}

void SearchResultSpeech::typed(const QString &text)
{
    m_text = text;
    m_messagesWait.stop();
    if (text.trimmed().isEmpty()) {
        m_settle.stop();
        // Forgotten, so that the same text typed again after clearing the field is said again.
        m_saidFor.clear();
        return;
    }
    m_settle.start();
}

void SearchResultSpeech::messagesPlaced(const QString &text)
{
    m_messagesFor = text;
    // An answer for other text is ignored; one that comes while the user still types is only
    // noted, and settled() finds it in m_messagesFor.
    if (text != m_text || m_settle.isActive())
        return;
    if (m_saidFor != m_text) {
        m_messagesWait.stop();
        say();
    } else if (!m_saidWithMessages) {
        // Said before they came: the messages on their own.
        m_saidWithMessages = true;
        const int messages = m_counts().messages;
        if (messages > 0)
            Announcer::announce(m_panel, tr("Сообщения: %1").arg(messages));
    }
}

void SearchResultSpeech::settled()
{
    // The user typed on and came back to the text already said within the pause.
    if (m_saidFor == m_text)
        return;
    if (m_messagesFor == m_text)
        say();
    else
        m_messagesWait.start();
}

void SearchResultSpeech::say()
{
    const Counts counts = m_counts();
    QStringList parts;
    if (counts.contacts > 0)
        parts << tr("Контакты: %1").arg(counts.contacts);
    if (counts.chats > 0)
        parts << tr("Чаты: %1").arg(counts.chats);
    if (counts.onServer > 0)
        parts << tr("На сервере: %1").arg(counts.onServer);
    if (counts.messages > 0)
        parts << tr("Сообщения: %1").arg(counts.messages);
    Announcer::announce(m_panel,
                        parts.isEmpty() ? tr("Ничего не найдено") : parts.join(QStringLiteral(". ")));
    // Recorded before said() is emitted, so that a slot asking saidFor() gets true. If the
    // messages are not in yet, the flag stays false and messagesPlaced() may add them later.
    m_saidFor = m_text;
    m_saidWithMessages = m_messagesFor == m_text;
    emit said();
}

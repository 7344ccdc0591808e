#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

// What the panel's search found, said to a screen reader once typing pauses
// ("Контакты: 2. Сообщения: 14."): a screen reader cuts what it says for
// each key it echoes, so nothing is said between keys. The found messages
// come a moment after the names; they are waited for a little, and said on
// their own if they come later still.
class SearchResultSpeech : public QObject
{
    Q_OBJECT

public:
    // How long the field stays unchanged before what was found is said.
    static constexpr int kSettleMs = 600;
    // How long after that the found messages are waited for.
    static constexpr int kMessagesWaitMs = 1500;

    struct Counts
    {
        int contacts = 0;
        int chats = 0;
        int onServer = 0;
        int messages = 0;
    };

    SearchResultSpeech(QWidget *panel, std::function<Counts()> counts);

    // The search text changed (empty: the search ended).
    void typed(const QString &text);
    // The found messages for text are in the list (none included).
    void messagesPlaced(const QString &text);
    // What was found for text has been said: the search for it is complete.
    bool saidFor(const QString &text) const { return !text.isEmpty() && m_saidFor == text; }

signals:
    void said();

private:
    void settled();
    void say();

    QWidget *m_panel;
    std::function<Counts()> m_counts;
    QTimer m_settle;
    QTimer m_messagesWait;
    QString m_text;
    QString m_messagesFor;
    QString m_saidFor;
    bool m_saidWithMessages = false;
};

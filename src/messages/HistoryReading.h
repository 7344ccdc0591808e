#pragma once

#include <QObject>
#include <QSet>
#include <QVector>

class BaseMessage;
class ChatModel;
class ChatView;

// What the reader of a history has seen: every numbered record that was in
// sight (at least half of it, or half the window for a record taller than
// that) while the history was shown in the active window, however it got
// there (scrolled to, paged in, reached by the keyboard, arrived at the
// bottom). Each record is reported once, as the model holds it; the pane
// decides which of them take a read mark.
//
// It looks once the current operation is over, after every change of the
// window, the rows or the window's activation; check() looks at once.
class HistoryReading : public QObject
{
    Q_OBJECT

public:
    HistoryReading(ChatView *view, ChatModel *model);

    // Looks now.
    void check();
    // Looks once the event loop turns.
    void schedule();
    // Every record held counts as seen: the reader went to the newest
    // message past the ones between.
    void seeAll();
    // Reports nothing until released (a history being opened at a message
    // shows its loading screen meanwhile anyway).
    void hold() { m_held = true; }
    void release();
    bool wasReported(int id) const { return m_reported.contains(id); }

Q_SIGNALS:
    // Records seen for the first time, top to bottom; valid during the call.
    void seen(const QVector<BaseMessage *> &records);

private:
    bool looking() const;
    void report(QVector<BaseMessage *> &records, BaseMessage *record);

    ChatView *m_view;
    ChatModel *m_model;
    QSet<int> m_reported;
    bool m_scheduled = false;
    bool m_held = false;
};

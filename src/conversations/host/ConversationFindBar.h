#pragma once

#include "SearchTypes.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <QVector>

class ChatView;
class MessageSearch;
class QLabel;
class QLineEdit;
class QToolButton;
struct SearchAnswer;

// Ctrl+F in an open conversation: a small bar over the top of its history
// that searches this conversation only. The messages found are stepped
// through newest first: "Найти раньше" (Enter, F3) goes to the next older
// one, "Найти позже" (Shift+Enter, Shift+F3) back to the newer; each one is
// asked of the pane with showMessage, which loads the history around it.
// Escape closes the bar and leaves the keyboard on the message last shown;
// with none shown, where it was before Ctrl+F (the editor, the history).
//
// What was found is said with the start of the message shown, once typing
// pauses: a screen reader cuts what it says for each key it echoes, so a
// count said between two keys would be lost to the echo of the second.
//
// One bar per history view, made on first use and kept (hidden) after.
class ConversationFindBar : public QFrame
{
    Q_OBJECT

public:
    // The most found messages one query steps through.
    static constexpr int kMaxHits = 500;
    // How long the field stays unchanged before what was found is said.
    static constexpr int kSettleMs = 600;

    // The bar of the view, made (child of the view) if it has none yet.
    static ConversationFindBar *of(ChatView *view, MessageSearch *search,
                                   const ConversationRef &conversation);
    // The view's bar if it was made; null otherwise.
    static ConversationFindBar *existing(ChatView *view);

    // Shows the bar with the keyboard in its field, the text selected.
    void open();
    void close();

    QLineEdit *field() const { return m_field; }
    QToolButton *olderButton() const { return m_older; }
    QToolButton *newerButton() const { return m_newer; }
    QLabel *countLabel() const { return m_count; }
    // The ids found, newest first, and the one shown now (-1: none).
    const QVector<int> &hits() const { return m_hits; }
    int currentIndex() const { return m_current; }

Q_SIGNALS:
    // The pane shows the message (loading history around it) without taking the keyboard.
    void showMessage(int messageId);
    // Escape or the close button, before the bar hides: the pane takes the
    // keyboard to the message last shown (0: none; the bar then gives it
    // back to where it was).
    void closed(int lastShownId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ConversationFindBar(ChatView *view, MessageSearch *search, const ConversationRef &conversation);
    void ask();
    void take(const SearchAnswer &answer);
    // step > 0: older; step < 0: newer.
    void step(int step);
    void showCount();
    // Says the count and the start of the message shown.
    void sayFound();
    // Once typing has paused and the answer is in: said once for each text.
    void sayWhenSettled();
    void place();

    QPointer<ChatView> m_view;
    QPointer<MessageSearch> m_search;
    ConversationRef m_conversation;
    int m_channel = -1;
    QLineEdit *m_field = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_older = nullptr;
    QToolButton *m_newer = nullptr;
    QToolButton *m_close = nullptr;
    QPointer<QWidget> m_focusBefore;
    QString m_askedText;
    // The text whose answer was said last.
    QString m_saidFor;
    QTimer m_settle;
    QVector<int> m_hits;
    QVector<QString> m_hitTexts;
    int m_current = -1;
    bool m_answered = false;
    bool m_loadedOnly = false;
};

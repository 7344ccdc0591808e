/*
 * Sits in Qt's chain of accessibility update handlers and changes the order of what passes: caret
 * and selection events of a focused widget not yet told focused are copied into a queue, while
 * everything else is handed straight on. handle() makes that choice, hold() copies the event, and
 * release() builds the events anew and forwards them. The queue is emptied after a Focus event, by
 * a zero timer started from hold(), or by uninstall().
 */
#include "FocusToldFirst.h"
#include "AccessibleUpdateChain.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <utility>

namespace FocusToldFirst {

namespace {

QAccessible::UpdateHandler s_previous = nullptr;
bool s_installed = false;
// The object told focused last.
QPointer<QObject> s_toldFocused;

// A caret move or a selection change held back.
struct Held
{
    // Guarded, as the object may be deleted while its change waits in the queue.
    QPointer<QObject> object;
    // Its class when held: a widget being destroyed is a plain QWidget again
    // before the pointer above clears, and has no text left to tell of.
    const QMetaObject *kind;
    QAccessible::Event type;
    int cursor;
    int start;
    int end;
};
QVector<Held> s_held;
bool s_releaseQueued = false;

void forward(QAccessibleEvent *event)
{
    AccessibleUpdateChain::handOn(s_previous, event);
}

void release()
{
    // The queue is emptied before the walk: a handler further on may cause new caret events, and
    // these must not grow the list being walked.
    const QVector<Held> held = std::exchange(s_held, {});
    for (const Held &change : held) {
        if (!change.object || change.object->metaObject() != change.kind)
            continue;
        QAccessibleInterface *told = QAccessible::queryAccessibleInterface(change.object);
        if (!told || !told->isValid() || !told->textInterface())
            continue;
        if (change.type == QAccessible::TextCaretMoved) {
            QAccessibleTextCursorEvent moved(change.object, change.cursor);
            forward(&moved);
        } else {
            QAccessibleTextSelectionEvent chosen(change.object, change.start, change.end);
            chosen.setCursorPosition(change.cursor);
            forward(&chosen);
        }
    }
}

// The widget has the keyboard, and it has not been told yet.
bool notYetToldFocused(QObject *object)
{
    return object && object->isWidgetType() && object == QApplication::focusWidget()
        && object != s_toldFocused;
}

void hold(QAccessibleEvent *event)
{
    // A caret move leaves start and end at -1; release() reads them only for a selection change.
    Held change {event->object(), event->object()->metaObject(), event->type(), -1, -1, -1};
    if (event->type() == QAccessible::TextCaretMoved) {
        change.cursor = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
    } else {
        auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        change.cursor = selection->cursorPosition();
        change.start = selection->selectionStart();
        change.end = selection->selectionEnd();
    }
    s_held.append(change);
    // One timer serves a whole burst of events. If a Focus event empties the queue sooner, the
    // timer still fires and finds only what was held since, or nothing.
    if (!s_releaseQueued) {
        s_releaseQueued = true;
        QTimer::singleShot(0, qApp, [] {
            s_releaseQueued = false;
            release();
        });
    }
}

void handle(QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::Focus:
        // Noted before forwarding, so that a caret event sent while the focus is being told passes
        // straight through instead of being held.
        s_toldFocused = event->object();
        forward(event);
        release();
        return;
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        if (notYetToldFocused(event->object())) {
            hold(event);
            return;
        }
        break;
    default:
        break;
    }
    forward(event);
}

} // namespace

void install()
{
    if (s_installed)
        return;
    s_installed = true;
    s_previous = QAccessible::installUpdateHandler(handle);
}

void uninstall()
{
    if (!s_installed)
        return;
    s_installed = false;
    // Must come before s_previous is cleared, since release() still forwards to it.
    release();
    QAccessible::installUpdateHandler(s_previous);
    s_previous = nullptr;
}

} // namespace FocusToldFirst

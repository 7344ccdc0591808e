/*
 * Presents one history record to assistive tools as a list item with a name, a state and actions.
 * Answers about the message start from record(), which asks the history whether this interface
 * still belongs to it; once it does not, the name, rectangle and action list are empty and the
 * state is invalid. Position, selection, focus and actions come from the cursor at the time of the
 * question, so nothing is cached here.
 */
#include "MessageItemAccessible.h"

#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "MessageSpeech.h"

#include <QWidget>
#include <QWindow>

MessageItemAccessible::MessageItemAccessible(HistoryCursor *cursor, BaseMessage *record)
    : m_cursor(cursor)
    , m_record(record)
{
}

// Other methods have to take the record from here and not from m_record, which may dangle. A
// non-null result also proves that the cursor is alive, so they use m_cursor without another
// check.
BaseMessage *MessageItemAccessible::record() const
{
    // Not through the history's own interface for the record: this one's
    // record left, and a newer record may have its address.
    return m_cursor && m_cursor->items()->isInterfaceOf(m_record, this) ? m_record : nullptr;
}

bool MessageItemAccessible::isValid() const
{
    return record() != nullptr;
}

QObject *MessageItemAccessible::object() const
{
    return nullptr;
}

QWindow *MessageItemAccessible::window() const
{
    return m_cursor ? m_cursor->window()->windowHandle() : nullptr;
}

QAccessibleInterface *MessageItemAccessible::childAt(int, int) const
{
    return nullptr;
}

QAccessibleInterface *MessageItemAccessible::parent() const
{
    return m_cursor ? QAccessible::queryAccessibleInterface(m_cursor.data()) : nullptr;
}

QAccessibleInterface *MessageItemAccessible::child(int) const
{
    return nullptr;
}

int MessageItemAccessible::childCount() const
{
    return 0;
}

int MessageItemAccessible::indexOfChild(const QAccessibleInterface *) const
{
    return -1;
}

QString MessageItemAccessible::text(QAccessible::Text t) const
{
    BaseMessage *message = record();
    if (!message || t != QAccessible::Name)
        return QString();
    // Composed anew for each question, so it follows changes in the record, such as its read
    // state.
    return MessageSpeech::describe(message, m_cursor->ownId()).name;
}

void MessageItemAccessible::setText(QAccessible::Text, const QString &)
{
}

QRect MessageItemAccessible::rect() const
{
    BaseMessage *message = record();
    return message ? m_cursor->screenRectOf(message) : QRect();
}

QAccessible::Role MessageItemAccessible::role() const
{
    return QAccessible::ListItem;
}

QAccessible::State MessageItemAccessible::state() const
{
    QAccessible::State state;
    BaseMessage *message = record();
    if (!message) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    state.selectable = true;
    state.readOnly = true;
    const bool current = m_cursor->current() == message;
    // The current row counts as selected and active even while another control has the focus;
    // focused needs the history itself to have it.
    state.selected = current;
    state.focused = current && m_cursor->hasFocus();
    state.active = current;
    // Scrolled out of sight, yet still in the list (as a list view's rows).
    state.offscreen = !m_cursor->isInSight(message);
    return state;
}

void *MessageItemAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast moves the pointer to the action base. With two base classes, plain this converted
    // to void* would point at the wrong one.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList MessageItemAccessible::actionNames() const
{
    BaseMessage *message = record();
    if (!message)
        return {};
    // Every message can be made the history's current one.
    return QStringList {setFocusAction()} + m_cursor->actionsOf(message);
}

QString MessageItemAccessible::localizedActionName(const QString &name) const
{
    // Qt supplies the text of its own focus action; the other names are the cursor's and need a
    // live record.
    if (name == setFocusAction())
        return QAccessibleActionInterface::localizedActionName(name);
    BaseMessage *message = record();
    return message ? m_cursor->actionText(message, name) : QString();
}

QString MessageItemAccessible::localizedActionDescription(const QString &name) const
{
    return localizedActionName(name);
}

void MessageItemAccessible::doAction(const QString &name)
{
    BaseMessage *message = record();
    if (!message)
        return;
    if (name == setFocusAction()) {
        // The row is made current before the focus moves, so the history gains the focus with this
        // message already current.
        m_cursor->setCurrentIndex(m_cursor->items()->indexOf(message));
        m_cursor->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_cursor->perform(message, name);
}

QStringList MessageItemAccessible::keyBindingsForAction(const QString &name) const
{
    // Pressing and opening the menu share the Return key; other actions, setting the focus among
    // them, report no key.
    if (name == QAccessibleActionInterface::pressAction()
        || name == QAccessibleActionInterface::showMenuAction())
        return {QStringLiteral("Return")};
    return {};
}

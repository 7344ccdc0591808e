#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class BaseMessage;
class HistoryCursor;

// One message of a history as assistive tools see it: an item of the
// history's list, named by what it says (author, time, text, the state of an
// own text), with what its row offers as actions (save a file, answer a
// request, the message's menu). It has no QObject of its own: it lives while
// the history holds its record (HistoryItems drops it afterwards) and answers
// nothing once the record is gone.
class MessageItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    MessageItemAccessible(HistoryCursor *cursor, BaseMessage *record);

    BaseMessage *record() const;

    bool isValid() const override;
    QObject *object() const override;
    QWindow *window() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString &text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    QString localizedActionName(const QString &name) const override;
    QString localizedActionDescription(const QString &name) const override;
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &name) const override;

private:
    QPointer<HistoryCursor> m_cursor;
    BaseMessage *m_record; // used only while the history holds it
};

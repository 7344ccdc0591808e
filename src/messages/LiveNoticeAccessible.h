#pragma once

#include <QAccessibleInterface>
#include <QPointer>
#include <QString>

class HistoryCursor;

// The spoken notices of one history (a message arrived, a transfer ended):
// an object of the notification role under the history that screen readers
// speak when it is shown, whichever control has the focus. It has no widget
// and paints nothing.
class LiveNoticeAccessible : public QAccessibleInterface
{
public:
    // Shows the text as the history's notice now.
    static void say(HistoryCursor *cursor, const QString &text);
    // The history's notice object, made on the first request.
    static QAccessibleInterface *of(HistoryCursor *cursor);
    // Drops the history's notice object (the history goes).
    static void forget(HistoryCursor *cursor);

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

private:
    explicit LiveNoticeAccessible(HistoryCursor *cursor);

    QPointer<HistoryCursor> m_cursor;
    QString m_text;
};

#pragma once

#include <QAccessibleWidget>

class QZKLabel;

// A pane's picture button (see PaneButton) for assistive tools: a button
// named by its accessible name, whose press action emits the label's click.
class PaneButtonAccessible : public QAccessibleWidget
{
public:
    explicit PaneButtonAccessible(QZKLabel *label);

    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;
    QStringList keyBindingsForAction(const QString &action) const override;
};

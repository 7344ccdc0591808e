#pragma once

#include <QWidget>

class AbstractContactListItemView;
class QCheckBox;

// One row of the contact picker: a row view followed by a check box.
class ContactSelectionWidgetItem : public QWidget
{
    Q_OBJECT

public:
    explicit ContactSelectionWidgetItem(AbstractContactListItemView *view, QWidget *parent = nullptr);

    AbstractContactListItemView *view() const { return m_view; }
    QCheckBox *checkBox() const { return m_checkBox; }

    bool checked() const;
    // Sets the box's state; emits nothing.
    void setChecked(bool checked);

public Q_SLOTS:
    void onCheckBoxClicked(bool checked);

Q_SIGNALS:
    // A click on the check box, with the box's new state.
    void onItemClicked(ContactSelectionWidgetItem *item, bool checked);

private:
    AbstractContactListItemView *m_view;
    QCheckBox *m_checkBox;
};

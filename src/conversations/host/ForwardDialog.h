#pragma once

#include "ContactList.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;

// Where a message is forwarded: the person's conversations (contacts and
// group chats), narrowed by a search field, any number of them ticked.
//
// All of it works from the keyboard: the field has the keyboard first, Down
// goes into the list, Space ticks the conversation the list is on (Enter in
// the list as well), Enter in the field ticks the only one left by the
// search; "Переслать" says how many are ticked and forwards, Escape cancels.
class ForwardDialog : public QDialog
{
    Q_OBJECT

public:
    struct Target
    {
        ContactList::TypeChat type = ContactList::Dialog;
        int id = 0;
        QString name;
    };

    ForwardDialog(const QList<Target> &targets, const QString &preview, QWidget *parent = nullptr);

    // The ticked conversations, in the list's order.
    QList<Target> chosen() const;

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    QPushButton *forwardButton() const { return m_forward; }
    // Ticks (or unticks) the conversation of that name, as Space on it does; false when none has it.
    bool setTicked(const QString &name, bool ticked);

public Q_SLOTS:
    // Closed (forwarded, cancelled, Escape): the keyboard goes back to the
    // control that had it when the dialog was made, in its window, before
    // anything the closing causes is said.
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();
    void toggle(const QModelIndex &index);

    QList<Target> m_targets;
    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_forward = nullptr;
    QPointer<QWidget> m_opener;
};

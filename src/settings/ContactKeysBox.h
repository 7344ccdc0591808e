#pragma once

#include "WrappingGroupBox.h"
#include <QPointer>

class ContactKeys;
class ContactList;
class QLabel;
class QListWidget;

// The security page's block about contacts' keys: how many contacts the
// user verified, whose security code changed (and was not yet seen), and a
// warning when the remembered keys were lost.
class ContactKeysBox : public WrappingGroupBox
{
    Q_OBJECT

public:
    ContactKeysBox(ContactKeys *keys, ContactList *contacts, QWidget *parent = nullptr);

    void refresh();

    QLabel *countLabel() const { return m_count; }
    QLabel *storeWarning() const { return m_storeWarning; }
    QListWidget *changedList() const { return m_changed; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void scheduleRefresh();

    QPointer<ContactKeys> m_keys;
    bool m_refreshQueued = false;
    QPointer<ContactList> m_contacts;
    QLabel *m_count;
    QLabel *m_storeWarning;
    QLabel *m_changedTitle;
    QListWidget *m_changed;
};

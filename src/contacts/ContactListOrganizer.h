#pragma once

#include <QVector>

class ContactList;
class ZKModelAbstract;

// An ordered list of records for a list view, as handed out by ContactList::getRoot.
using ZKModelList = QVector<ZKModelAbstract *>;

// Turns the store's lists into one ordered list of records. The store makes
// one organizer per (user id, list type) on first use and keeps it until
// clear() for that user id. The list is rebuilt by every init(); between two
// calls it may name records the store has since removed, so callers copy it
// right after getRoot and ask again each time they fill a view.
class ContactListOrganizer
{
public:
    ContactListOrganizer(ContactList *store, int userId);
    virtual ~ContactListOrganizer();

    ContactListOrganizer(const ContactListOrganizer &) = delete;
    ContactListOrganizer &operator=(const ContactListOrganizer &) = delete;

    // The list as the last init() left it.
    virtual const ZKModelList &get() const;
    // Rebuilds the list from the store; the base keeps it as it is.
    virtual void init();

    int userId() const { return m_userId; }

    // True when a goes before b: authorised contacts and other records first,
    // then the lower-cased names by code unit.
    static bool modelSort(ZKModelAbstract *a, ZKModelAbstract *b);
    // True when a's last message is later than b's; no time counts as oldest.
    static bool chatsByLastMessage(ZKModelAbstract *a, ZKModelAbstract *b);

protected:
    // Sorts records by modelSort, lower-casing each name once.
    static void sortByModel(ZKModelList &records);

    ContactList *m_store;
    int m_userId;
    ZKModelList m_list;
};

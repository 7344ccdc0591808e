#pragma once

#include "ContactListOrganizer.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <optional>

class AbstractContactListItemView;
class ContactKeys;
class ContactList;
class ContactSelectionWidgetItem;
class QKeyEvent;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// The checkable contact list with a search field of the group-chat editor.
// It offers the authorised contacts of the store (type 4 of getRoot, the
// signed-in user left out), keeps the ticked records in the order they were
// ticked and reports their number by countChanged. The ticked set outlives
// the rows: a new search rebuilds the rows and ticks again those whose records
// are in the set. Records are held as QPointer: one that a reload removes
// leaves the ticked set and its row does nothing.
//
// The list keeps one item per passing contact but builds row widgets only for
// the items that can be seen.
class ContactSelectionWidget : public QWidget
{
    Q_OBJECT

public:
    // store: null takes the process-wide store.
    explicit ContactSelectionWidget(QWidget *parent = nullptr, ContactList *store = nullptr);

    // The signed-in user's id; unset, the process-wide parameters' id is used.
    void setOwnId(int id) { m_ownId = id; }
    // The remembered keys whose marks the rows show (a change to see,
    // verified) and say; null shows none.
    void setContactKeys(ContactKeys *keys);

    QLineEdit *searchLine() const { return m_searchLine; }
    QListWidget *listWidget() const { return m_list; }
    // The records of the rows, in row order (null for a removed record).
    ZKModelList shownRecords() const;
    // The row widget of a row; null while the row is not built.
    ContactSelectionWidgetItem *rowWidget(int row) const;

    void loadItems(QVector<ZKModelAbstract *> *list);
    // Appends a row for model with the given view, built at once.
    void addItem(AbstractContactListItemView *view, ZKModelAbstract *model);
    // Ticks exactly the rows whose records are in checked.
    void setChecked(const QVector<ZKModelAbstract *> &checked);
    // The ticked records in the order they were ticked.
    QVector<ZKModelAbstract *> getChecked() const;
    // Clears the search text, the rows and the ticked set; emits nothing.
    void reset();

public Q_SLOTS:
    void init();
    void onItemClicked(QListWidgetItem *item);
    void onItemClicked2(ContactSelectionWidgetItem *wgt, bool isChecked);

Q_SIGNALS:
    void countChanged(int cnt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Row
    {
        QPointer<ZKModelAbstract> record;
        bool checked = false;
    };

    // Down from the search into the rows, Up from the first row back, Space
    // ticks the current row; true when the key was taken.
    bool handleKey(QObject *watched, QKeyEvent *event);
    void clearRows();
    void appendRow(ZKModelAbstract *record, ContactSelectionWidgetItem *built);
    ContactSelectionWidgetItem *buildRow(int row);
    void buildVisibleRows();
    QSize rowSizeHint(bool group);
    void setRowChecked(int row, bool checked);
    // Says a row's new state after the user ticked or unticked it.
    void sayTicked(int row);
    void tick(ZKModelAbstract *record);
    void untick(ZKModelAbstract *record);
    int checkedCount() const;
    // The row's key mark, shown on its widget and said with its name.
    void markRow(int row);

    ContactList *m_store;
    QPointer<ContactKeys> m_keys;
    std::optional<int> m_ownId;
    QLineEdit *m_searchLine;
    QListWidget *m_list;
    QVector<Row> m_rows;
    QHash<ContactSelectionWidgetItem *, int> m_rowOfWidget;
    QVector<QPointer<ZKModelAbstract>> m_checked;
    QSize m_userRowHint;
    QSize m_groupRowHint;
};

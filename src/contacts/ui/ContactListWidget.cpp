/*
 * Shows contacts and groups as row widgets embedded in a QListWidget and reports clicks as signals
 * carrying the row's record. New rows pass through appendRow, which sizes the item, hands the
 * widget to the list and marks contact rows. The same marking runs again when the key source is
 * replaced or reports a change.
 */
#include "ContactListWidget.h"

#include "ContactKeys.h"
#include "KeyMark.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "ZkGroupView.h"
#include "ZkUserView.h"

#include <QListWidget>
#include <QVBoxLayout>

ContactListWidget::ContactListWidget(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ContactListWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 300);
    setMinimumWidth(400);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAutoFillBackground(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->setViewMode(QListView::ListMode);
    m_list->setBatchSize(100);
    m_list->setWordWrap(false);
    m_list->setSelectionRectVisible(true);
    layout->addWidget(m_list);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);

    connect(m_list, &QListWidget::itemClicked, this, &ContactListWidget::itemClicked);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ContactListWidget::itemDoubleClicked);
}

void ContactListWidget::setContacts(const ZKModelList &list)
{
    // Nothing is matched up or reused: the old rows go first, then null entries and records of
    // other kinds are skipped.
    m_list->clear();
    for (ZKModelAbstract *record : list) {
        if (!record)
            continue;
        if (auto *user = qobject_cast<ZK_User *>(record))
            appendRow(new ZkUserView(user));
        else if (auto *group = qobject_cast<ZK_Group *>(record))
            appendRow(new ZkGroupView(group));
    }
}

void ContactListWidget::userAdd(ZK_User *model)
{
    if (model)
        appendRow(new ZkUserView(model));
}

void ContactListWidget::groupAdd(ZK_Group *model)
{
    if (model)
        appendRow(new ZkGroupView(model));
}

void ContactListWidget::setContactKeys(ContactKeys *keys)
{
    if (m_keys == keys)
        return;
    // Without this the previous source would go on triggering marks that are computed from the new
    // one.
    if (m_keys)
        disconnect(m_keys, nullptr, this, nullptr);
    m_keys = keys;
    if (keys)
        connect(keys, &ContactKeys::contactChanged, this, [this](int userId) {
            // Scans all rows because userAdd does not check for duplicates, so one user may have
            // several. Group rows fail the cast and are passed over.
            for (int row = 0; row < m_list->count(); ++row) {
                auto *view = qobject_cast<ZkUserView *>(m_list->itemWidget(m_list->item(row)));
                if (view && view->getModel() && view->getModel()->id() == userId)
                    markRow(m_list->item(row), view);
            }
        });
    // Runs for a null source as well, so rows already shown are computed again instead of keeping
    // the old source's marks.
    for (int row = 0; row < m_list->count(); ++row) {
        if (auto *view = qobject_cast<ZkUserView *>(m_list->itemWidget(m_list->item(row))))
            markRow(m_list->item(row), view);
    }
}

void ContactListWidget::markRow(QListWidgetItem *item, ZkUserView *row)
{
    // The cast holds because this class builds a ZkUserView from a ZK_User; the null check covers
    // a record deleted since.
    auto *user = static_cast<ZK_User *>(row->getModel());
    if (!user)
        return;
    const KeyMark::Mark mark = KeyMark::of(m_keys, user->id());
    row->setKeyMark(mark);
    // The row is a widget: the item carries what screen readers say of it.
    const QString spoken = KeyMark::spoken(mark);
    // Name "A" with spoken text "B" reads "A, B"; an empty spoken text leaves the name alone.
    item->setData(Qt::AccessibleTextRole,
                  spoken.isEmpty() ? user->name() : user->name() + QStringLiteral(", ") + spoken);
}

void ContactListWidget::appendRow(QWidget *row)
{
    auto *item = new QListWidgetItem;
    // The hint is copied once, so the item does not follow a row widget whose size hint changes
    // later.
    item->setSizeHint(row->sizeHint());
    m_list->addItem(item);
    m_list->setItemWidget(item, row);
    if (auto *view = qobject_cast<ZkUserView *>(row))
        markRow(item, view);
}

void ContactListWidget::itemClicked(QListWidgetItem *item)
{
    auto *row = qobject_cast<AbstractContactListItemView *>(m_list->itemWidget(item));
    if (!row || !row->getModel())
        return;
    // getModel() returns the common base type, so the class of the row widget decides which cast
    // and which signal apply.
    if (qobject_cast<ZkUserView *>(row))
        emit user_clicked(static_cast<ZK_User *>(row->getModel()));
    else if (qobject_cast<ZkGroupView *>(row))
        emit group_clicked(static_cast<ZK_Group *>(row->getModel()));
}

void ContactListWidget::itemDoubleClicked(QListWidgetItem *item)
{
    // Group rows give null here and have no double-click signal. The first click of the pair has
    // already sent user_clicked.
    auto *row = qobject_cast<ZkUserView *>(m_list->itemWidget(item));
    if (row && row->getModel())
        emit user_dblclicked(static_cast<ZK_User *>(row->getModel()));
}

#include "moc_ContactListWidget.cpp"

/*
 * Shows a searchable list of people and groups with tick boxes and remembers the ticks across
 * searches. m_rows and the list items are filled and cleared together, so one row number serves
 * both. Row widgets are built when their rows come into view; until then the row record and the
 * item hold the state. The ticked records live apart in m_checked, so a person the search filters
 * out stays ticked. Mouse, keyboard and assistive actions end in two click handlers, which update
 * the row and the set, announce the change and emit countChanged.
 */
#include "ContactSelectionWidget.h"

#include "Announcer.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "ContactSelectionWidgetItem.h"
#include "KeyMark.h"
#include "Parameters.h"
#include "StyleSheetCache.h"
#include "TickableRows.h"
#include "ZK_Group.h"
#include "ZK_User.h"
#include "ZkGroupView.h"
#include "ZkUserView.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The rows are check boxes for assistive tools (the model's check state, see
// TickableRows) while the row widgets draw the boxes: the list itself draws
// none under them.
class RowWithoutIndicator : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class sets this flag because the item has a check state. Dropping it from the
        // paint option alone hides the second box and leaves the state in the model for assistive
        // tools.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
};

} // namespace

// Without a store the shared instance is used. The constructor loads nothing: the list stays empty
// until init(), loadItems() or addItem() is called.
ContactSelectionWidget::ContactSelectionWidget(QWidget *parent, ContactList *store)
    : QWidget(parent)
    , m_store(store ? store : ContactList::getInstance())
    , m_searchLine(new QLineEdit(this))
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("ContactSelectionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(300, 300);
    setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto *searchLayout = new QHBoxLayout;
    searchLayout->setObjectName(QStringLiteral("horizontalLayout"));
    searchLayout->setSpacing(0);
    auto *searchIcon = new QLabel(this);
    searchIcon->setObjectName(QStringLiteral("searchIcon"));
    searchIcon->setFixedSize(30, 30);
    searchIcon->setAlignment(Qt::AlignCenter);
    searchLayout->addWidget(searchIcon);
    m_searchLine->setObjectName(QStringLiteral("searchLine"));
    m_searchLine->setMinimumHeight(30);
    m_searchLine->setMaximumSize(350, 30);
    m_searchLine->setFrame(false);
    m_searchLine->setPlaceholderText(tr("Поиск"));
    m_searchLine->setAccessibleName(tr("Поиск"));
    searchLayout->addWidget(m_searchLine);
    searchLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(searchLayout);

    m_list->setObjectName(QStringLiteral("listWidget"));
    // The rows are check boxes to a screen reader, ticked by their action
    // as by a click.
    TickableRows::mark(m_list, [this](QListWidgetItem *item) { onItemClicked(item); });
    // Tab reaches the list, Down from the search enters it, Space ticks the row.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->setAccessibleName(tr("Участники"));
    // The delegate is a child of the list because setItemDelegate() does not take ownership.
    m_list->setItemDelegate(new RowWithoutIndicator(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Ticks are the widget's own state, not a selection. The current row still exists without one,
    // and the keyboard handling relies on it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setLayoutMode(QListView::SinglePass);
    m_list->setViewMode(QListView::ListMode);
    m_list->setBatchSize(100);
    m_list->setWordWrap(false);
    layout->addWidget(m_list);

    connect(m_list, &QListWidget::itemClicked, this, &ContactSelectionWidget::onItemClicked);
    connect(m_searchLine, &QLineEdit::returnPressed, this, &ContactSelectionWidget::init);
    // textEdited is emitted for the user's typing, not for changes made by code, so clearing the
    // line in reset() does not reload the list.
    connect(m_searchLine, &QLineEdit::textEdited, this, &ContactSelectionWidget::init);
    // Scrolling brings rows into view that may have no widget yet.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ContactSelectionWidget::buildVisibleRows);
    // The viewport is watched for resizing; the list and the search line are watched for keys.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_searchLine->installEventFilter(this);
    setStyleSheet(
        StyleSheetCache::get(QStringLiteral("Forms/ContactSelectionWidget/contactSelectionWidget.qss")));
}

ZKModelList ContactSelectionWidget::shownRecords() const
{
    // One entry per row, in row order. A record deleted since loading gives null, so callers must
    // check.
    ZKModelList records;
    records.reserve(m_rows.size());
    for (const Row &row : m_rows)
        records.append(row.record.data());
    return records;
}

ContactSelectionWidgetItem *ContactSelectionWidget::rowWidget(int row) const
{
    // Null for a row whose widget has not been built yet; callers have to allow for it.
    return qobject_cast<ContactSelectionWidgetItem *>(m_list->itemWidget(m_list->item(row)));
}

// Reloads everything from the store with the current search text. Ticks survive because
// clearRows() leaves m_checked alone and loadItems() puts them back on the new rows.
void ContactSelectionWidget::init()
{
    clearRows();
    // An own id set on this widget wins over the one in the settings.
    const int ownId = m_ownId.value_or(QuorvelSettings::Parameters::getInstance()->getId());
    ZKModelList list = m_store->getRoot(4, ownId);
    loadItems(&list);
}

void ContactSelectionWidget::clearRows()
{
    // The map is keyed by row widgets that clearing the list destroys, so it goes first. m_rows is
    // emptied before the list as well: if clearing moves the scroll bar, buildVisibleRows() finds
    // no rows and returns.
    m_rowOfWidget.clear();
    m_rows.clear();
    m_list->clear();
}

// Appends to the rows already present, so a fresh load needs clearRows() first. Null records and
// records that are neither a person nor a group are skipped.
void ContactSelectionWidget::loadItems(QVector<ZKModelAbstract *> *list)
{
    const QString text = m_searchLine->text().toLower();
    const bool loginsHidden = QuorvelSettings::Parameters::getInstance()->getHiddenLogin();
    // Repainting is held back while rows are added one by one.
    m_list->setUpdatesEnabled(false);
    for (ZKModelAbstract *record : *list) {
        if (!record)
            continue;
        // A person is found by name or login, as in the contact list's search.
        if (auto *user = qobject_cast<ZK_User *>(record)) {
            // People who are not authorised get no row, whatever the search text.
            if (user->authType() == CLDeclarations::Authed && user->matchesSearch(text, loginsHidden))
                appendRow(user, nullptr);
        } else if (qobject_cast<ZK_Group *>(record) && record->name().toLower().contains(text)) {
            appendRow(record, nullptr);
        }
    }
    m_list->setUpdatesEnabled(true);
    // The new rows start unticked; this gives the remembered ticks back to those whose records are
    // still held. getChecked() returns a copy, so the set may be changed while it is being
    // applied.
    setChecked(getChecked());
    // Comes last, so the widgets take over the ticks just restored.
    buildVisibleRows();
}

void ContactSelectionWidget::addItem(AbstractContactListItemView *view, ZKModelAbstract *model)
{
    // Here the widget comes ready with its view instead of being built on scrolling. The model may
    // be null; such a row is shown but cannot be ticked.
    appendRow(model, new ContactSelectionWidgetItem(view));
}

void ContactSelectionWidget::appendRow(ZKModelAbstract *record, ContactSelectionWidgetItem *built)
{
    // The record is added before the item, and both end up at index size() - 1.
    m_rows.append({record, false});
    auto *item = new QListWidgetItem;
    // The row widget paints the name and the box: the item says them to
    // assistive tools (a row that can be ticked, and whether it is).
    if (record)
        item->setData(Qt::AccessibleTextRole, record->name());
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // The height is set without a widget, so the scroll range is right from the start and rows do
    // not jump when their widgets are built.
    item->setSizeHint(built ? built->sizeHint() : rowSizeHint(qobject_cast<ZK_Group *>(record) != nullptr));
    m_list->addItem(item);
    if (built) {
        m_rowOfWidget.insert(built, m_rows.size() - 1);
        connect(built, &ContactSelectionWidgetItem::onItemClicked, this,
                &ContactSelectionWidget::onItemClicked2);
        m_list->setItemWidget(item, built);
    }
    // Needs the item in the list and any ready widget already set on it, since it looks up both by
    // row.
    markRow(m_rows.size() - 1);
}

void ContactSelectionWidget::setContactKeys(ContactKeys *keys)
{
    if (m_keys == keys)
        return;
    // Cuts only the connections from the old object to this widget; its other listeners keep
    // theirs.
    if (m_keys)
        disconnect(m_keys, nullptr, this, nullptr);
    m_keys = keys;
    if (keys) {
        connect(keys, &ContactKeys::contactChanged, this, [this](int userId) {
            for (int row = 0; row < m_rows.size(); ++row) {
                const ZKModelAbstract *record = m_rows.at(row).record;
                // The id alone is not enough: a group may have the same number as a contact, so
                // the record must also be a person.
                if (record && record->id() == userId && qobject_cast<const ZK_User *>(record))
                    markRow(row);
            }
        });
    }
    // Done for null keys too, so that no row keeps a mark taken from the earlier object.
    for (int row = 0; row < m_rows.size(); ++row)
        markRow(row);
}

void ContactSelectionWidget::markRow(int row)
{
    // value() gives an empty row for an index out of range, so that case, a deleted record and a
    // group all end at the check below.
    const auto *user = qobject_cast<const ZK_User *>(m_rows.value(row).record.data());
    QListWidgetItem *item = m_list->item(row);
    if (!user || !item)
        return;
    const KeyMark::Mark mark = KeyMark::of(m_keys, user->id());
    // A row without a widget gets just the spoken text now; buildRow() calls this method again
    // once the view exists.
    if (auto *built = qobject_cast<ContactSelectionWidgetItem *>(m_list->itemWidget(item))) {
        if (auto *view = qobject_cast<ZkUserView *>(built->view()))
            view->setKeyMark(mark);
    }
    // The row is a widget: the item carries what screen readers say of it.
    const QString spoken = KeyMark::spoken(mark);
    item->setData(Qt::AccessibleTextRole,
                  spoken.isEmpty() ? user->name() : user->name() + QStringLiteral(", ") + spoken);
}

QSize ContactSelectionWidget::rowSizeHint(bool group)
{
    // A reference to the cached member, so the assignment below fills the cache. Each kind is
    // measured once on a sample row without a record, and later rows reuse the result.
    QSize &hint = group ? m_groupRowHint : m_userRowHint;
    if (!hint.isValid()) {
        AbstractContactListItemView *view = group
            ? static_cast<AbstractContactListItemView *>(new ZkGroupView(nullptr))
            : new ZkUserView(nullptr);
        ContactSelectionWidgetItem sample(view);
        hint = sample.sizeHint();
    }
    return hint;
}

ContactSelectionWidgetItem *ContactSelectionWidget::buildRow(int row)
{
    QListWidgetItem *item = m_list->item(row);
    // A row that already has its widget returns it, so going over the same visible rows again
    // costs little.
    if (auto *built = qobject_cast<ContactSelectionWidgetItem *>(m_list->itemWidget(item)))
        return built;
    ZKModelAbstract *record = m_rows.at(row).record;
    AbstractContactListItemView *view = nullptr;
    if (auto *group = qobject_cast<ZK_Group *>(record))
        view = new ZkGroupView(group);
    else
        view = new ZkUserView(qobject_cast<ZK_User *>(record));
    auto *built = new ContactSelectionWidgetItem(view);
    // The tick is copied from the row before the signal is connected, so setting it cannot come
    // back as a click.
    built->setChecked(m_rows.at(row).checked);
    m_rowOfWidget.insert(built, row);
    connect(built, &ContactSelectionWidgetItem::onItemClicked, this, &ContactSelectionWidget::onItemClicked2);
    m_list->setItemWidget(item, built);
    // Must follow setItemWidget(): markRow() reaches the view through the item's widget.
    markRow(row);
    return built;
}

void ContactSelectionWidget::buildVisibleRows()
{
    // Before the list is visible its geometry tells nothing about which rows can be seen;
    // showEvent() calls this again.
    if (m_rows.isEmpty() || !m_list->isVisible())
        return;
    const QRect area = m_list->viewport()->rect();
    // Probes one pixel inside the corner for the top row, which may be partly scrolled off. If no
    // item is there, the walk starts at row 0.
    QListWidgetItem *first = m_list->itemAt(QPoint(area.left() + 1, area.top() + 1));
    for (int row = first ? m_list->row(first) : 0; row < m_rows.size(); ++row) {
        // In a viewport 300 pixels high, with rows of 40 and no scrolling, bottom() is 299: row 7
        // starts at 280 and is built, row 8 starts at 320 and ends the loop.
        if (m_list->visualItemRect(m_list->item(row)).top() > area.bottom())
            break;
        buildRow(row);
    }
}

bool ContactSelectionWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        buildVisibleRows();
    // True means the key is used up and the watched widget never sees it; false lets that widget
    // handle it as usual.
    if (event->type() == QEvent::KeyPress && (watched == m_searchLine || watched == m_list))
        return handleKey(watched, static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool ContactSelectionWidget::handleKey(QObject *watched, QKeyEvent *event)
{
    // Keys with Shift, Ctrl or Alt keep their usual meaning. The keypad modifier is let through
    // because arrow keys may carry it.
    if (event->modifiers() & ~(Qt::KeypadModifier))
        return false;
    if (watched == m_searchLine) {
        // Down from the search goes into the rows it found.
        if (event->key() != Qt::Key_Down || m_rows.isEmpty())
            return false;
        m_list->setFocus(Qt::TabFocusReason);
        // The row the keyboard lands on is told to assistive tools as focused
        // (the list alone is when it keeps the row it had).
        const int row = qMax(0, m_list->currentRow());
        if (m_list->currentRow() != row) {
            // currentRow() is -1 while no row is current, which qMax turns into 0, so the first
            // entry into the list lands on the top row.
            m_list->setCurrentRow(row);
        } else if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_list)) {
            if (QAccessibleInterface *cell = list->child(row)) {
                QAccessibleEvent focus(cell, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
        return true;
    }
    switch (event->key()) {
    // Row 0 and no current row (-1) both lead back to the search; from lower rows the list moves
    // up by itself.
    case Qt::Key_Up:
        // Up from the first row goes back to the search.
        if (m_list->currentRow() > 0)
            return false;
        m_searchLine->setFocus(Qt::TabFocusReason);
        return true;
    // Used up even without a current item. Left to the list, Space would toggle the item's check
    // state directly, past m_checked and countChanged.
    case Qt::Key_Space:
        if (QListWidgetItem *item = m_list->currentItem())
            onItemClicked(item);
        return true;
    default:
        return false;
    }
}

void ContactSelectionWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    buildVisibleRows();
}

// Keeps the three copies of a tick equal: the row record, the widget if built, and the item's
// check state. It does not touch m_checked or emit countChanged; callers do that.
void ContactSelectionWidget::setRowChecked(int row, bool checked)
{
    // Compared before the record is overwritten, so that setting the same state again sends no
    // accessibility event.
    const bool changed = m_rows.at(row).checked != checked;
    m_rows[row].checked = checked;
    if (ContactSelectionWidgetItem *built = rowWidget(row))
        built->setChecked(checked);
    QListWidgetItem *item = m_list->item(row);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    if (!changed)
        return;
    // A screen reader says the new state of the row the user is on.
    if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_list)) {
        if (QAccessibleInterface *cell = list->child(row)) {
            QAccessible::State state;
            // In this event the flag names which state changed, not its new value, so it is true
            // for unticking as well; the new value is read from the item.
            state.checked = true;
            QAccessibleStateChangeEvent event(cell, state);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void ContactSelectionWidget::tick(ZKModelAbstract *record)
{
    // Removed records (null) leave the set first, so a new record at a
    // reused address is not taken for one of them.
    m_checked.removeAll(QPointer<ZKModelAbstract>());
    // A record already held is not added twice. Restoring ticks after a search relies on this, as
    // it ticks records that are still in the set.
    for (const QPointer<ZKModelAbstract> &held : qAsConst(m_checked))
        if (held == record)
            return;
    m_checked.append(record);
}

void ContactSelectionWidget::untick(ZKModelAbstract *record)
{
    m_checked.removeAll(QPointer<ZKModelAbstract>());
    for (int i = 0; i < m_checked.size(); ++i)
        if (m_checked.at(i) == record) {
            // One removal is enough, since tick() admits no duplicates; leaving the loop also
            // avoids going on with shifted indexes.
            m_checked.remove(i);
            break;
        }
}

int ContactSelectionWidget::checkedCount() const
{
    int count = 0;
    // Deleted records may still sit in the set as null until the next tick or untick, so size()
    // could be too high.
    for (const QPointer<ZKModelAbstract> &record : m_checked)
        count += record ? 1 : 0;
    return count;
}

// Serves clicks on the item, Space and the assistive action. It toggles by the row record, not by
// the item's check state.
void ContactSelectionWidget::onItemClicked(QListWidgetItem *item)
{
    const int row = m_list->row(item);
    if (row < 0 || row >= m_rows.size())
        return;
    ZKModelAbstract *record = m_rows.at(row).record;
    // The record was deleted after loading: there is nothing to tick, so the row stays as it is.
    if (!record)
        return;
    if (m_rows.at(row).checked) {
        setRowChecked(row, false);
        untick(record);
    } else {
        setRowChecked(row, true);
        tick(record);
    }
    sayTicked(row);
    emit countChanged(checkedCount());
}

void ContactSelectionWidget::sayTicked(int row)
{
    // Said in words too, with whom: the state change alone is said as
    // "checked", and the row's name only when focus comes to it.
    const QString name = m_rows.at(row).record->name();
    Announcer::announce(
        m_list, m_rows.at(row).checked ? tr("Отмечено: %1").arg(name) : tr("Снята отметка: %1").arg(name));
}

// Serves clicks on a row's own widget, which reports the state it wants; that state is set rather
// than toggled.
void ContactSelectionWidget::onItemClicked2(ContactSelectionWidgetItem *wgt, bool isChecked)
{
    // A widget that is not in the map gives -1 and is ignored.
    const int row = m_rowOfWidget.value(wgt, -1);
    if (row < 0 || row >= m_rows.size())
        return;
    ZKModelAbstract *record = m_rows.at(row).record;
    if (!record) {
        // The record is gone, so the widget's box is turned off again.
        wgt->setChecked(false);
        return;
    }
    setRowChecked(row, isChecked);
    if (isChecked)
        tick(record);
    else
        untick(record);
    sayTicked(row);
    emit countChanged(checkedCount());
}

void ContactSelectionWidget::setChecked(const QVector<ZKModelAbstract *> &checked)
{
    // A set keeps each row's check to one lookup, however many records are wanted.
    const QSet<ZKModelAbstract *> wanted(checked.begin(), checked.end());
    for (int row = 0; row < m_rows.size(); ++row) {
        ZKModelAbstract *record = m_rows.at(row).record;
        if (record && wanted.contains(record)) {
            setRowChecked(row, true);
            tick(record);
        } else {
            setRowChecked(row, false);
        }
    }
    // Emitted once after all rows, not for each of them.
    emit countChanged(checkedCount());
}

QVector<ZKModelAbstract *> ContactSelectionWidget::getChecked() const
{
    // Live records in the order they were ticked, including those the current search does not
    // show.
    QVector<ZKModelAbstract *> records;
    records.reserve(m_checked.size());
    for (const QPointer<ZKModelAbstract> &record : m_checked)
        if (record)
            records.append(record);
    return records;
}

void ContactSelectionWidget::reset()
{
    // Clearing by code does not trigger init(), so the list stays empty until the next load.
    // m_checked must be emptied too, or that load would bring the old ticks back.
    m_searchLine->clear();
    clearRows();
    m_checked.clear();
}

#include "moc_ContactSelectionWidget.cpp"

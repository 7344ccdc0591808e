/*
 * Gives a marked item view an accessible list of its own, with row interfaces made on demand. The
 * mark is a named child object of the view: the factory answers only for views that carry one, and
 * rows look it up to learn whether they are ticked and what their toggle does. The list interface
 * registers each row it makes, gives out the same one for the same index and drops those whose
 * items are gone. Both read the model, selection and focus live from the view, so there is no
 * copied state to keep in step.
 */
#include "KeyboardRows.h"

#include <QAbstractItemView>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVector>
#include <QWindow>

#include <utility>

namespace {

constexpr const char *kMarkName = "quorvelKeyboardRows";

// Marks its list, as a child of it; for ticked rows it holds what a row's
// toggle action does.
class RowsMark : public QObject
{
public:
    // As a child of the view the mark dies with it. The object name set here is what markOf()
    // searches for.
    RowsMark(QAbstractItemView *list, bool tickable, std::function<void(const QModelIndex &)> toggle)
        : QObject(list)
        , m_tickable(tickable)
        , m_toggle(std::move(toggle))
    {
        setObjectName(QLatin1String(kMarkName));
    }

    bool tickable() const { return m_tickable; }
    void toggle(const QModelIndex &row) const
    {
        if (m_toggle)
            m_toggle(row);
    }

private:
    bool m_tickable;
    std::function<void(const QModelIndex &)> m_toggle;
};

const RowsMark *markOf(const QAbstractItemView *list)
{
    // Only direct children are searched, so a marked list nested deeper inside another view does
    // not mark the outer one.
    return list ? list->findChild<RowsMark *>(QLatin1String(kMarkName), Qt::FindDirectChildrenOnly) : nullptr;
}

// A row is no QObject, so object() is null and the row is known to QAccessible by the id its list
// registers. The persistent index follows the item as the model changes (the index of row 3
// becomes row 2 when row 0 is removed) and turns invalid when the item itself is removed. Methods
// that read the item check isValid() first, as a tool may still hold the row after that.
class RowInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowInterface(QAbstractItemView *list, const QModelIndex &index)
        : m_list(list)
        , m_index(index)
    {
    }

    bool isValid() const override { return m_list && m_index.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_list && m_list->window() ? m_list->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    int row() const { return isValid() ? m_index.row() : -1; }
    bool holds(const QModelIndex &index) const { return m_index.isValid() && m_index == index; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        switch (kind) {
        case QAccessible::Name: {
            const QString told = m_index.data(Qt::AccessibleTextRole).toString();
            return told.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : told;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() is in the viewport's coordinates, not the view's, so the viewport has to do
        // the mapping to the screen.
        const QRect area = m_list->visualRect(m_index);
        return QRect(m_list->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override
    {
        return tickable() ? QAccessible::CheckBox : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Qt::ItemFlags flags = m_index.flags();
        // A disabled view disables its rows whatever their own flags say.
        state.disabled = !(flags & Qt::ItemIsEnabled) || !m_list->isEnabled();
        const QItemSelectionModel *selection = m_list->selectionModel();
        // Ticked rows tell nothing of selection, since their toggle works on the check state;
        // plain rows tell both.
        if (tickable()) {
            state.focusable = true;
            state.checkable = true;
        } else {
            if (flags & Qt::ItemIsSelectable) {
                state.selectable = true;
                state.focusable = true;
                state.multiSelectable = m_list->selectionMode() == QAbstractItemView::MultiSelection;
                state.extSelectable = m_list->selectionMode() == QAbstractItemView::ExtendedSelection;
            }
            state.selected = selection && selection->isSelected(m_index);
            state.checkable = (flags & Qt::ItemIsUserCheckable) && (flags & Qt::ItemIsSelectable);
        }
        // An item without a check state gives 0 here and a partly checked one 1; only Qt::Checked,
        // which is 2, counts as checked.
        state.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        state.focused = m_list->hasFocus() && selection && selection->currentIndex() == m_index;
        // A row scrolled out of view has a rectangle outside the viewport and is told as both
        // invisible and offscreen.
        const QRect area = m_list->visualRect(m_index);
        state.invisible = !m_list->isVisible() || !m_list->viewport()->rect().intersects(area);
        state.offscreen = state.invisible;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is a second base at its own address within the
        // object, so a plain `this` turned into a void pointer would point at the wrong part.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &action) override
    {
        if (action != toggleAction() || !isValid())
            return;
        if (tickable()) {
            // state().disabled covers the item's flags and the view together. markOf() cannot be
            // null here, because tickable() has just found the mark.
            if (!state().disabled)
                markOf(m_list)->toggle(m_index);
            return;
        }
        QItemSelectionModel *selection = m_list->selectionModel();
        if (!selection || m_list->selectionMode() == QAbstractItemView::NoSelection)
            return;
        // With row 2 selected, toggling row 4 in single selection clears row 2 and selects row 4;
        // in the other modes both end up selected. Toggling row 4 again only takes row 4 out. The
        // current index is not moved, so the keyboard stays on its row.
        if (selection->isSelected(m_index))
            selection->select(m_index, QItemSelectionModel::Deselect);
        else if (m_list->selectionMode() == QAbstractItemView::SingleSelection)
            selection->select(m_index, QItemSelectionModel::ClearAndSelect);
        else
            selection->select(m_index, QItemSelectionModel::Select);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    bool tickable() const
    {
        // Looked up on each call and not kept, because marking the list again deletes the old mark
        // while this row may live on.
        const RowsMark *mark = markOf(m_list);
        return mark && mark->tickable();
    }

    QPointer<QAbstractItemView> m_list;
    QPersistentModelIndex m_index;
};

// Keeps Qt's widget interface for name, geometry and actions, but its children are the model's
// rows under the view's root index and not the child widgets, such as the viewport and scroll
// bars. Child numbers are therefore model row numbers.
class ListInterface : public QAccessibleWidget
{
public:
    explicit ListInterface(QAbstractItemView *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    ~ListInterface() override
    {
        // Registered interfaces belong to QAccessible's cache; deleting by id both frees the row
        // and takes it out of there.
        for (const Made &made : qAsConst(m_rows))
            QAccessible::deleteAccessibleInterface(made.id);
    }

    QAbstractItemView *list() const { return static_cast<QAbstractItemView *>(widget()); }

    // While its current row has the keyboard, that row is what is focused.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (state.focused && currentIndex().isValid())
            state.focused = false;
        return state;
    }

    int childCount() const override
    {
        const QAbstractItemModel *model = list()->model();
        return model ? model->rowCount(list()->rootIndex()) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        // Pruning on each request keeps the cache from growing as the model is rebuilt. It deletes
        // interfaces, so a pointer to a row whose item is gone must not be used after this call.
        forgetGoneRows();
        const QModelIndex wanted = indexOfRow(index);
        if (!wanted.isValid())
            return nullptr;
        // Matched by index and not by number, since rows move: after row 0 is removed, the
        // interface made for row 3 holds row 2, and child(2) finds it again. A tool thus keeps the
        // same object for the same item.
        for (const Made &made : qAsConst(m_rows))
            if (made.row->holds(wanted))
                return made.row;
        auto *row = new RowInterface(list(), wanted);
        m_rows.append({row, QAccessible::registerAccessibleInterface(row)});
        return row;
    }
    // Knows only rows already made by child(). A cached row whose item is gone gives -1 as well,
    // through row().
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const Made &made : qAsConst(m_rows))
            if (made.row == child)
                return made.row->row();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point comes in screen coordinates, while indexAt() expects the viewport's.
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = currentIndex();
        if (list()->hasFocus() && current.isValid())
            return child(current.row());
        return QAccessibleWidget::focusChild();
    }

private:
    struct Made
    {
        RowInterface *row;
        QAccessible::Id id;
    };

    QModelIndex indexOfRow(int row) const
    {
        const QAbstractItemModel *model = list()->model();
        if (!model)
            return {};
        const auto *view = qobject_cast<const QListView *>(list());
        // A list view can show a column other than 0. Its current index and selection lie in that
        // column, so an index in column 0 would never equal them and no row would be told focused.
        return model->index(row, view ? view->modelColumn() : 0, list()->rootIndex());
    }
    QModelIndex currentIndex() const
    {
        const QItemSelectionModel *selection = list()->selectionModel();
        return selection ? selection->currentIndex() : QModelIndex();
    }

    // Rows whose items are gone (the list filtered or built again) go.
    void forgetGoneRows() const
    {
        // Walked backwards, so that removing an entry does not shift those still to be visited.
        for (int i = m_rows.size() - 1; i >= 0; --i) {
            if (m_rows.at(i).row->isValid())
                continue;
            QAccessible::deleteAccessibleInterface(m_rows.at(i).id);
            m_rows.remove(i);
        }
    }

    // Mutable, because the const queries fill and prune it.
    mutable QVector<Made> m_rows;
};

// Null for an object that is no item view or has no mark, which leaves it to the other factories
// and Qt's own interfaces. markOf() accepts the null list a failed cast gives.
QAccessibleInterface *keyboardRowsFactory(const QString &className, QObject *object)
{
    // Asked for the object's own class first: whichever view it is.
    Q_UNUSED(className)
    auto *list = qobject_cast<QAbstractItemView *>(object);
    return markOf(list) ? new ListInterface(list) : nullptr;
}

// Marking a list again replaces its mark, so the last call decides between plain and ticked rows.
// The old mark is deleted first: two children of the same name would let markOf() find the old
// one.
void markList(QAbstractItemView *list, bool tickable, std::function<void(const QModelIndex &)> toggle)
{
    static const bool installed = [] {
        QAccessible::installFactory(keyboardRowsFactory);
        return true;
    }();
    Q_UNUSED(installed)
    delete markOf(list);
    new RowsMark(list, tickable, std::move(toggle));
    // Asking for the interface would itself create one, so with no assistive tool active nothing
    // is asked, and a later query goes through the factory.
    if (!QAccessible::isActive())
        return;
    // An interface made before the mark is dropped: the next one is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<ListInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void KeyboardRows::mark(QAbstractItemView *list)
{
    markList(list, false, {});
}

void KeyboardRows::markTickable(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle)
{
    markList(list, true, std::move(toggle));
}

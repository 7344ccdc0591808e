#include "TickableRows.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QListWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

#include <utility>

namespace {

constexpr const char *kTogglerName = "quorvelTickableRows";

// Holds what a row's toggle action does, as a child of its list.
class RowToggler : public QObject
{
public:
    RowToggler(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle)
        : QObject(list)
        , m_toggle(std::move(toggle))
    {
        setObjectName(QLatin1String(kTogglerName));
    }

    void toggle(const QModelIndex &row) const
    {
        if (m_toggle)
            m_toggle(row);
    }

private:
    std::function<void(const QModelIndex &)> m_toggle;
};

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
        const QRect area = m_list->visualRect(m_index);
        return QRect(m_list->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const Qt::ItemFlags flags = m_index.flags();
        state.disabled = !(flags & Qt::ItemIsEnabled) || !m_list->isEnabled();
        state.focusable = true;
        state.checkable = true;
        state.checked = m_index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        state.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        const QRect area = m_list->visualRect(m_index);
        state.invisible = !m_list->isVisible() || !m_list->viewport()->rect().intersects(area);
        state.offscreen = state.invisible;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString &action) override
    {
        if (action != toggleAction() || !isValid() || state().disabled)
            return;
        if (auto *toggler
            = m_list->findChild<RowToggler *>(QLatin1String(kTogglerName), Qt::FindDirectChildrenOnly))
            toggler->toggle(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QAbstractItemView> m_list;
    QPersistentModelIndex m_index;
};

class TickableListInterface : public QAccessibleWidget
{
public:
    explicit TickableListInterface(QAbstractItemView *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    ~TickableListInterface() override
    {
        for (const Made &made : qAsConst(m_rows))
            QAccessible::deleteAccessibleInterface(made.id);
    }

    QAbstractItemView *list() const { return static_cast<QAbstractItemView *>(widget()); }

    int childCount() const override
    {
        return list()->model() ? list()->model()->rowCount(list()->rootIndex()) : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        forgetGoneRows();
        const QModelIndex wanted
            = list()->model() ? list()->model()->index(index, 0, list()->rootIndex()) : QModelIndex();
        if (!wanted.isValid())
            return nullptr;
        for (const Made &made : qAsConst(m_rows))
            if (made.row->holds(wanted))
                return made.row;
        auto *row = new RowInterface(list(), wanted);
        m_rows.append({row, QAccessible::registerAccessibleInterface(row)});
        return row;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (const Made &made : qAsConst(m_rows))
            if (made.row == child)
                return made.row->row();
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QModelIndex at = list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        if (list()->hasFocus() && list()->currentIndex().isValid())
            return child(list()->currentIndex().row());
        return QAccessibleWidget::focusChild();
    }

private:
    struct Made
    {
        RowInterface *row;
        QAccessible::Id id;
    };

    // Rows whose items are gone (a new search rebuilds the list) go.
    void forgetGoneRows() const
    {
        for (int i = m_rows.size() - 1; i >= 0; --i) {
            if (m_rows.at(i).row->isValid())
                continue;
            QAccessible::deleteAccessibleInterface(m_rows.at(i).id);
            m_rows.remove(i);
        }
    }

    mutable QVector<Made> m_rows;
};

QAccessibleInterface *tickableListFactory(const QString &className, QObject *object)
{
    // Asked for the object's own class first: whichever view it is.
    Q_UNUSED(className)
    auto *list = qobject_cast<QAbstractItemView *>(object);
    if (!list || !list->findChild<RowToggler *>(QLatin1String(kTogglerName), Qt::FindDirectChildrenOnly))
        return nullptr;
    return new TickableListInterface(list);
}

} // namespace

void TickableRows::mark(QListWidget *list, std::function<void(QListWidgetItem *)> toggle)
{
    mark(static_cast<QAbstractItemView *>(list), [list, toggle = std::move(toggle)](const QModelIndex &row) {
        if (toggle)
            toggle(list->item(row.row()));
    });
}

void TickableRows::mark(QAbstractItemView *list, std::function<void(const QModelIndex &)> toggle)
{
    static const bool installed = [] {
        QAccessible::installFactory(tickableListFactory);
        return true;
    }();
    Q_UNUSED(installed)
    new RowToggler(list, std::move(toggle));
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<TickableListInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

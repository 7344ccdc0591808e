/*
 * Decides which rows of the administration lists pass a filter text, and in what order they show.
 * setFilter stores the text with its compiled pattern and triggers a refilter, during which Qt
 * asks the subclass's filterAcceptsRow about source rows. The subclasses address roles by number,
 * so they depend on the role order of their source models.
 */
#include "FilterProxyModels.h"

#include "EditSetModels.h"
#include "Links.h"
#include "OrganizationalUnit.h"

namespace presenter::ou {

namespace {

// Offsets from here must fit the source's Role enum: in GroupModel +0 is the name and +1 the
// group, in UserInUnitModel +0 is the login and +1 the name.
constexpr int kFirstRole = Qt::UserRole + 1;

} // namespace

// m_filter starts empty and setFilter skips equal text, so the pattern for an empty filter has to
// be built here.
TextFilterProxyModel::TextFilterProxyModel(QObject *parent)
    : BaseProxyModel(parent)
    , m_pattern(middlePattern(QString()))
{
}

void TextFilterProxyModel::setFilter(const QString &text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    // Must precede invalidateFilter, because filterAcceptsRow reads the pattern while the rows are
    // filtered again.
    m_pattern = middlePattern(text);
    invalidateFilter();
    emit filterChanged(m_filter);
    emit countChanged(count());
}

UnitProxyModel::UnitProxyModel(QObject *parent)
    : TextFilterProxyModel(parent)
{
}

bool UnitProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid())
        return false;
    // For UnitWhenAdminModel this is UnitRole. An unresolved unit gives a null pointer, so its row
    // stays hidden whatever the filter.
    auto *unit = sourceModel()->data(index, kFirstRole + 1).value<logic::ou::OrganizationalUnit *>();
    return unit && unit->hasText(m_filter);
}

GroupProxyModel::GroupProxyModel(QObject *parent)
    : TextFilterProxyModel(parent)
{
    // Qualified to reach Qt's overload that takes a role number; the base proxy has its own that
    // takes a role name.
    QSortFilterProxyModel::setSortRole(kFirstRole);
    sort(0, Qt::AscendingOrder);
}

bool GroupProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.isValid() && matches(m_pattern, index, kFirstRole);
}

UserProxyModel::UserProxyModel(QObject *parent)
    : TextFilterProxyModel(parent)
{
    QSortFilterProxyModel::setSortRole(kFirstRole + 1);
    sort(0, Qt::AscendingOrder);
}

bool UserProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.isValid()
        && (matches(m_pattern, index, kFirstRole + 1) || matches(m_pattern, index, kFirstRole));
}

LinkItemProxyModel::LinkItemProxyModel(QObject *parent)
    : TextFilterProxyModel(parent)
{
    QSortFilterProxyModel::setSortRole(kFirstRole);
    sort(0, Qt::AscendingOrder);
}

bool LinkItemProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!index.isValid())
        return false;
    if (matches(m_pattern, index, LinkItemModel::NameRole))
        return true;
    // A user's row shows the login: the name finds the user too.
    const auto *user = index.data(LinkItemModel::UserRole).value<logic::ou::LinkUser *>();
    return user && m_pattern.exactMatch(user->name().value());
}

} // namespace presenter::ou

#include "moc_FilterProxyModels.cpp"

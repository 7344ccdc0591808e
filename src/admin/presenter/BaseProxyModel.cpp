/*
 * Adds lookup of roles by name, a row count signal and wildcard matching to Qt's sort and filter
 * proxy. Role names come from the source model, so the lookups find nothing until one is set. The
 * text filters build a pattern and pass it to one shared match against the source model's data.
 */
#include "BaseProxyModel.h"

namespace presenter {

BaseProxyModel::BaseProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
}

void BaseProxyModel::setSortRole(const QByteArray &name)
{
    if (name == m_sortRoleName)
        return;
    m_sortRoleName = name;
    QSortFilterProxyModel::setSortRole(roleKey(name));
}

int BaseProxyModel::roleKey(const QByteArray &name) const
{
    const QHash<int, QByteArray> roles = roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    // No role has this name, or there is no source model.
    return -1;
}

void BaseProxyModel::setSortOrder(const Qt::SortOrder &order)
{
    // Sorting uses column 0, as fits a list.
    sort(0, order);
}

QHash<int, QByteArray> BaseProxyModel::roleNames() const
{
    return sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
}

int BaseProxyModel::count() const
{
    return rowCount(QModelIndex());
}

void BaseProxyModel::reset()
{
    QAbstractItemModel *source = sourceModel();
    // Detaching and attaching the same source makes the proxy build its row mapping anew.
    setSourceModel(nullptr);
    setSourceModel(source);
    emit countChanged(count());
}

int BaseProxyModel::sourceRow(int row) const
{
    const QModelIndex proxyIndex = index(row, 0);
    // A row outside the filtered range gives an invalid index.
    if (!proxyIndex.isValid())
        return -1;
    return mapToSource(proxyIndex).row();
}

bool BaseProxyModel::filter(QRegExp pattern, const QModelIndex &index, int role) const
{
    // The pattern is taken by value, so the caller's own is not altered.
    pattern.setPatternSyntax(QRegExp::Wildcard);
    pattern.setCaseSensitivity(Qt::CaseInsensitive);
    return matches(pattern, index, role);
}

bool BaseProxyModel::matches(const QRegExp &pattern, const QModelIndex &index, int role) const
{
    if (!sourceModel())
        return false;
    // The whole text must match, so the stars decide where a match may lie.
    return pattern.exactMatch(sourceModel()->data(index, role).toString());
}

bool BaseProxyModel::preFilter(const QString &text, const QModelIndex &index, int role) const
{
    // Matches the end of the text: "*son" accepts "Anderson" but not "Sonia".
    return filter(QRegExp(QLatin1Char('*') + text), index, role);
}

bool BaseProxyModel::middleFilter(const QString &text, const QModelIndex &index, int role) const
{
    return filter(QRegExp(QLatin1Char('*') + text + QLatin1Char('*')), index, role);
}

bool BaseProxyModel::postFilter(const QString &text, const QModelIndex &index, int role) const
{
    // Matches the start: "son*" accepts "Sonia" but not "Anderson".
    return filter(QRegExp(text + QLatin1Char('*')), index, role);
}

QRegExp BaseProxyModel::middlePattern(const QString &text)
{
    return QRegExp(QLatin1Char('*') + text + QLatin1Char('*'), Qt::CaseInsensitive, QRegExp::Wildcard);
}

} // namespace presenter

#include "moc_BaseProxyModel.cpp"

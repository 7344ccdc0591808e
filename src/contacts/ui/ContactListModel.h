#pragma once

#include <QList>
#include <QStandardItemModel>

#include <functional>

// One of the list panel's flat item models. A rebuild replaces every row at
// once and announces it as one reset, so the proxies and the view take the
// new rows in one pass (one filter pass, one sort) instead of handling the
// removal and each insertion on their own.
class ContactListModel : public QStandardItemModel
{
    Q_OBJECT

public:
    explicit ContactListModel(QObject *parent = nullptr);

    // Drops every row and takes rows (filled whole, owned by the model afterwards).
    void replaceRows(const QList<QStandardItem *> &rows);

    // Every role a row has, the panel's roles included.
    QMap<int, QVariant> itemData(const QModelIndex &index) const override;
    // The row's texts for assistive tools (Qt::AccessibleTextRole,
    // Qt::AccessibleDescriptionRole) come from the painted roles.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Whether the organisation hides logins (asked when a row is read).
    void setLoginsHidden(std::function<bool()> hidden) { m_loginsHidden = std::move(hidden); }

private:
    std::function<bool()> m_loginsHidden;
};

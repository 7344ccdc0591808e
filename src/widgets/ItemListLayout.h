#pragma once

#include <QLayout>
#include <QList>

// What the kit's own layouts share: the items they own, in the order added,
// and the gap a layout keeps between two of them.
class ItemListLayout : public QLayout
{
public:
    explicit ItemListLayout(QWidget *parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    // own where it is set (0 or more), else the owner's style's layout
    // spacing in that direction, else 6.
    static int gapOf(const QLayout *layout, int own, Qt::Orientation direction);

protected:
    // The items that take room: those of hidden widgets do not.
    QList<QLayoutItem *> shownItems() const;

    QList<QLayoutItem *> m_items;
};

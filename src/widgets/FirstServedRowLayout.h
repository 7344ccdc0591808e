#pragma once

#include "ItemListLayout.h"

// Lays its items out in one row, left to right, the first item served first:
// short of room, each gets the width it asks for out of what the items
// before it left, keeping back only the least widths of the items after it.
// A conversation's name stays whole while the member count beside it is
// shortened. Each item takes the row's height.
class FirstServedRowLayout : public ItemListLayout
{
public:
    explicit FirstServedRowLayout(QWidget *parent = nullptr);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int gap() const;
    // The total of the sizes (least or wanted) side by side, with the gaps.
    QSize row(bool least) const;
};

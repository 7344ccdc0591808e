#pragma once

#include "ItemListLayout.h"

// Lays its items out left to right, each as wide as it asks for, and starts
// a new line where the next item does not fit: a row of a caption and a
// button in a wide pane, the button under the caption in a narrow one. An
// item alone on a line narrower than it asks for gets the line's width (a
// wrapping caption takes more lines); the items of a line are centred on it.
class LineWrapLayout : public ItemListLayout
{
public:
    explicit LineWrapLayout(QWidget *parent = nullptr);

    // Takes a layout of its own, as one item.
    void addLayout(QLayout *layout);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect when apply is set; the height they take.
    int arrange(const QRect &rect, bool apply) const;
    int gap() const;
};

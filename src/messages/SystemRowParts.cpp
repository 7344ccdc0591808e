#include "SystemRowParts.h"

#include "QZKLabel.h"
#include "RowOrColumnLayout.h"
#include "WrappingLabel.h"

#include <QBoxLayout>
#include <QLabel>

namespace SystemRowParts {

QLabel *compactLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    return label;
}

QWidget *textRow(const QString &text)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // A notice longer than the history is wide (large text, a narrow
    // window) goes on over more lines, centred, instead of being cut off.
    // The label spans the row, so that the lines the row is measured for
    // are the lines it draws.
    auto *label = new WrappingLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return row;
}

QZKLabel *button(const QString &text, const QString &objectName)
{
    auto *label = new QZKLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLayout *besideOrAbove(const QList<QWidget *> &buttons)
{
    auto *layout = new RowOrColumnLayout;
    for (QWidget *button : buttons) {
        auto *cell = new QHBoxLayout;
        cell->setContentsMargins(0, 0, 0, 0);
        cell->addWidget(button, 0, Qt::AlignHCenter);
        layout->addLayout(cell, 1);
    }
    return layout;
}

namespace {

void dropItems(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout *inner = item->layout()) {
            dropItems(inner);
            delete inner; // the layout is its own item
        } else {
            delete item;
        }
    }
}

} // namespace

void dropButtonLayout(QBoxLayout *row, QLayout *buttons)
{
    if (!buttons)
        return;
    dropItems(buttons);
    row->removeItem(buttons);
    delete buttons;
}

} // namespace SystemRowParts

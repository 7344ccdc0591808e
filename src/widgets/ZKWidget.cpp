/*
 * A thin QWidget base: it passes the parent on and gives the virtual hook a default body.
 */
#include "ZKWidget.h"

#include <QDialog>

ZKWidget::ZKWidget(QWidget *parent)
    : QWidget(parent)
{
}

void ZKWidget::checkDialogs()
{
    for (QObject *child : children()) {
        auto *dialog = qobject_cast<QDialog *>(child);
        if (dialog && dialog->isVisible())
            break;
    }
}

#include "moc_ZKWidget.cpp"

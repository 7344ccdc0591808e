/*
 * Has Qt present these widgets as accessible panes, through a factory that the first one
 * constructed installs.
 */
#include "SectionPane.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface *paneFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SectionPane"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Pane);
    return nullptr;
}

} // namespace

SectionPane::SectionPane(QWidget *parent)
    : QWidget(parent)
{
    // A static is initialised once, so further panes do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(paneFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

#include "moc_SectionPane.cpp"

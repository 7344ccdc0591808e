#include "FrameAccessibility.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QFrame") || !object || !object->isWidgetType())
        return nullptr;
    auto *frame = static_cast<QWidget *>(object);
    if (frame->isWindow())
        return nullptr;
    return new QAccessibleWidget(frame, QAccessible::Pane);
}

} // namespace

void FrameAccessibility::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(frameFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

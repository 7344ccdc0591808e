#include "FrameAccessibility.h"

#include <QAccessibleWidget>
#include <QFrame>

namespace {

QAccessibleInterface *frameFactory(const QString &className, QObject *object)
{
    // Qt tells the handle between a splitter's panes as a "grip", which the
    // bus knows only as an "unknown" object: it is the panes' separator.
    if (className == QLatin1String("QSplitterHandle") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Separator);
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

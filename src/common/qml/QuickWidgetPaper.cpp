/*
 * Sets the clear colour of QQuickWidgets by two paths: an application-wide event filter handles
 * each one as it is shown, and the notifier's signal repaints those that already exist. Both look
 * the colour up afresh, so no copy can go stale.
 */
#include "QuickWidgetPaper.h"

#include "Palette.h"
#include "PaletteNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QQuickWidget>

void QuickWidgetPaper::install()
{
    static QuickWidgetPaper *paper = nullptr;
    // A call made before the QApplication exists leaves `paper` null, so a later call can still
    // install.
    if (paper || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    paper = new QuickWidgetPaper;
    paper->setParent(QCoreApplication::instance());
    qApp->installEventFilter(paper);
    connect(PaletteNotifier::instance(), &PaletteNotifier::changed, paper, &QuickWidgetPaper::paintAll);
}

bool QuickWidgetPaper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *page = qobject_cast<QQuickWidget *>(watched))
            page->setClearColor(QuorvelCommon::Palette::colour(QStringLiteral("paper")));
    }
    // The base returns false, so the widget still gets its Show event.
    return QObject::eventFilter(watched, event);
}

void QuickWidgetPaper::paintAll()
{
    const QColor paper = QuorvelCommon::Palette::colour(QStringLiteral("paper"));
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *page = qobject_cast<QQuickWidget *>(widget)) {
            page->setClearColor(paper);
            page->update();
        }
    }
}

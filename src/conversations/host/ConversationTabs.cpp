#include "ConversationTabs.h"

#include <QApplication>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

ConversationTabs::ConversationTabs(QWidget *parent)
    : QTabWidget(parent)
{
    tabBar()->hide();
    // No tab to choose by keyboard either: Tab passes on into the page on
    // show (the widget hands the keyboard to its hidden bar, which would
    // keep it, with a screen reader told of a tab list nobody sees).
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

QSize ConversationTabs::sizeHint() const
{
    QWidget *pages = pageStack();
    if (!tabBar()->isHidden() || !pages)
        return QTabWidget::sizeHint();
    return aroundPages(pages->sizeHint());
}

QSize ConversationTabs::minimumSizeHint() const
{
    QWidget *pages = pageStack();
    if (!tabBar()->isHidden() || !pages)
        return QTabWidget::minimumSizeHint();
    return aroundPages(pages->minimumSizeHint());
}

QSize ConversationTabs::aroundPages(const QSize &pages) const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.tabBarSize = QSize(0, 0);
    option.state = QStyle::State_None;
    return style()
        ->sizeFromContents(QStyle::CT_TabWidget, &option, pages, this)
        .expandedTo(QApplication::globalStrut());
}

QWidget *ConversationTabs::pageStack() const
{
    return findChild<QStackedWidget *>(QStringLiteral("qt_tabwidget_stackedwidget"),
                                       Qt::FindDirectChildrenOnly);
}

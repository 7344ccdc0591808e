#include "GroupWidget.h"

#include "Director.h"
#include "EditSetModels.h"
#include "Presenter.h"
#include "SecurityGroup.h"

#include <QQmlContext>

GroupWidget::GroupWidget(logic::ou::Director *director, QWidget *parent)
    : BaseRightWidget(director, parent)
{
    rootContext()->setContextProperty(QStringLiteral("isCreate"), false);
    rootContext()->setContextProperty(QStringLiteral("currentGroup"), false);
    setHelpPage();
}

QString GroupWidget::helpPage() const
{
    return QStringLiteral("qrc:/qml/GroupDialog/HelpPage.qml");
}

QString GroupWidget::mainPage() const
{
    return QStringLiteral("qrc:/qml/GroupDialog/Main.qml");
}

void GroupWidget::setCurrent(logic::ou::SecurityGroup *group, bool isCreate)
{
    rootContext()->setContextProperty(QStringLiteral("isCreate"), isCreate);
    rootContext()->setContextProperty(QStringLiteral("currentGroup"), QVariant::fromValue(group));
    m_director->presenter()->discoverableGroupModel()->setGroup(group);
    m_director->presenter()->linkItemModel()->setGroup(group);
    callQMLClearFunction();
}

void GroupWidget::setEmptyGroup()
{
    setCurrent(new logic::ou::SecurityGroup(this), true);
}

void GroupWidget::setGroup(logic::ou::SecurityGroup *group)
{
    setCurrent(group, false);
}

void GroupWidget::clearContext()
{
    rootContext()->setContextProperty(QStringLiteral("currentGroup"), false);
}

#include "moc_GroupWidget.cpp"

/*
 * Feeds the QML page of one security group: setEmptyGroup and setGroup both end in setCurrent,
 * which hands the page the group with its create flag and points two presenter models at the same
 * group.
 */
#include "GroupWidget.h"

#include "Director.h"
#include "EditSetModels.h"
#include "Presenter.h"
#include "SecurityGroup.h"

GroupWidget::GroupWidget(logic::ou::Director *director, QWidget *parent)
    : BaseRightWidget(director, parent)
{
    setName(QStringLiteral("isCreate"), false);
    setName(QStringLiteral("currentGroup"), false);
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
    setName(QStringLiteral("isCreate"), isCreate);
    setName(QStringLiteral("currentGroup"), QVariant::fromValue(group));
    // The models belong to the presenter, not to this page, so without these calls they would stay
    // on the previous group.
    m_director->presenter()->discoverableGroupModel()->setGroup(group);
    m_director->presenter()->linkItemModel()->setGroup(group);
    callQMLClearFunction();
}

void GroupWidget::setEmptyGroup()
{
    // The page is the new group's parent, so a draft is deleted with the page at the latest.
    setCurrent(new logic::ou::SecurityGroup(this), true);
}

void GroupWidget::setGroup(logic::ou::SecurityGroup *group)
{
    setCurrent(group, false);
}

void GroupWidget::clearContext()
{
    setName(QStringLiteral("currentGroup"), false);
}

#include "moc_GroupWidget.cpp"

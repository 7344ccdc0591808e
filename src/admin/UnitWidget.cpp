/*
 * Feeds the QML page of one organizational unit: setEmptyUnit and setUnit differ only in the
 * create flag and in who made the unit, and setCurrent passes both on to the page and its three
 * list models.
 */
#include "UnitWidget.h"

#include "Director.h"
#include "EditSetModels.h"
#include "ObjectListModels.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"

UnitWidget::UnitWidget(logic::ou::Director *director, QWidget *parent)
    : BaseRightWidget(director, parent)
{
    setName(QStringLiteral("isCreate"), false);
    setName(QStringLiteral("currentUnit"), false);
    setHelpPage();
}

QString UnitWidget::helpPage() const
{
    return QStringLiteral("qrc:/qml/UnitDialog/HelpPage.qml");
}

QString UnitWidget::mainPage() const
{
    return QStringLiteral("qrc:/qml/UnitDialog/Main.qml");
}

void UnitWidget::setCurrent(logic::ou::OrganizationalUnit *unit, bool isCreate)
{
    // Written before currentUnit, so that QML reacting to the new unit already reads the matching
    // mode.
    setName(QStringLiteral("isCreate"), isCreate);
    setName(QStringLiteral("currentUnit"), QVariant::fromValue(unit));
    auto *presenter = m_director->presenter();
    presenter->adminUserModel()->setUnit(unit);
    presenter->groupInUnitModel()->setUnit(unit);
    presenter->userInUnitModel()->setUnit(unit);
    // Comes last, once the names and all three models are on the new unit.
    callQMLClearFunction();
}

void UnitWidget::setEmptyUnit()
{
    setCurrent(new logic::ou::OrganizationalUnit(this), true);
}

void UnitWidget::setUnit(logic::ou::OrganizationalUnit *unit)
{
    setCurrent(unit, false);
}

void UnitWidget::clearContext()
{
    // The name goes back to false, the value it has before a first unit is set.
    setName(QStringLiteral("currentUnit"), false);
}

#include "moc_UnitWidget.cpp"

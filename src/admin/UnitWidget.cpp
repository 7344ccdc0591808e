#include "UnitWidget.h"

#include "Director.h"
#include "EditSetModels.h"
#include "ObjectListModels.h"
#include "OrganizationalUnit.h"
#include "Presenter.h"

#include <QQmlContext>

UnitWidget::UnitWidget(logic::ou::Director *director, QWidget *parent)
    : BaseRightWidget(director, parent)
{
    rootContext()->setContextProperty(QStringLiteral("isCreate"), false);
    rootContext()->setContextProperty(QStringLiteral("currentUnit"), false);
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
    rootContext()->setContextProperty(QStringLiteral("isCreate"), isCreate);
    rootContext()->setContextProperty(QStringLiteral("currentUnit"), QVariant::fromValue(unit));
    auto *presenter = m_director->presenter();
    presenter->adminUserModel()->setUnit(unit);
    presenter->groupInUnitModel()->setUnit(unit);
    presenter->userInUnitModel()->setUnit(unit);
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
    rootContext()->setContextProperty(QStringLiteral("currentUnit"), false);
}

#include "moc_UnitWidget.cpp"

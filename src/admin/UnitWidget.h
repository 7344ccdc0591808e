#pragma once

#include "BaseRightWidget.h"

namespace logic::ou {
class OrganizationalUnit;
}

// The unit page of the full view: create, rename and move units, change
// their administrators, list their users and groups.
class UnitWidget : public BaseRightWidget
{
    Q_OBJECT

public:
    UnitWidget(logic::ou::Director *director, QWidget *parent);

    QString helpPage() const override;
    QString mainPage() const override;

public slots:
    void setEmptyUnit();
    void setUnit(logic::ou::OrganizationalUnit *unit);
    void clearContext() override;

private:
    void setCurrent(logic::ou::OrganizationalUnit *unit, bool isCreate);
};

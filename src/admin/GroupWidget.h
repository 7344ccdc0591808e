#pragma once

#include "BaseRightWidget.h"

namespace logic::ou {
class SecurityGroup;
}

// The group page of the full view: create, rename and move security groups,
// change their members and the groups they can see.
class GroupWidget : public BaseRightWidget
{
    Q_OBJECT

public:
    GroupWidget(logic::ou::Director *director, QWidget *parent);

    QString helpPage() const override;
    QString mainPage() const override;

public slots:
    void setEmptyGroup();
    void setGroup(logic::ou::SecurityGroup *group);
    void clearContext() override;

private:
    void setCurrent(logic::ou::SecurityGroup *group, bool isCreate);
};

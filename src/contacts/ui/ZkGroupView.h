#pragma once

#include "AbstractContactListItemView.h"

#include <QPointer>

class QLabel;
class ZK_Group;

// The row of one contact group: a header with the name and an expand/collapse
// picture, and below it one ZkUserView per member, shown while expanded. A
// left press on the header toggles it; it starts collapsed.
class ZkGroupView : public AbstractContactListItemView
{
    Q_OBJECT

public:
    enum State { Collapsed = 0, Expanded = 1 };

    explicit ZkGroupView(ZK_Group *group, QWidget *parent = nullptr);

    ZKModelAbstract *getModel() const override;
    void initUi() override;

    int state() const { return m_state; }
    QWidget *header() const { return m_header; }
    QWidget *container() const { return m_container; }

    void expand();
    void collapse();
    void setDropDownIcon();
    void setSubItems();

public Q_SLOTS:
    void onHeaderClicked();

private:
    void showDropDownPicture(const QString &name);

    QPointer<ZK_Group> m_group;
    int m_state = Collapsed;
    QWidget *m_header;
    QLabel *m_name;
    QLabel *m_dropDownIcon;
    QWidget *m_container;
};

#pragma once

#include "BaseDialog.h"

#include <QString>

#include <memory>
#include <optional>

class ZK_Group;

// Collects the name of a new contact group, or a new name for an existing
// one, and reports it as a signal; it never touches the contact store.
class ZKGroupDialog : public BaseDialog
{
    Q_OBJECT

public:
    // The id and name of the group to rename, copied when the dialog opens
    // so a reload of the contact store cannot leave it holding a dead record.
    struct Group
    {
        int id = 0;
        QString name;
    };

    explicit ZKGroupDialog(const std::optional<Group> &group, QWidget *parent = nullptr);
    // The group record to rename, or null for a new group; only its id and
    // name are read, once.
    explicit ZKGroupDialog(const ZK_Group *group, QWidget *parent = nullptr);
    ~ZKGroupDialog() override;

    void initUi() override;

Q_SIGNALS:
    void sgCreateGroup(const QString &groupName);
    void sgUpdateGroup(int groupId, const QString &groupName);

public Q_SLOTS:
    void saveButtonClicked();

private:
    struct Form;

    void initTitle();

    std::unique_ptr<Form> m_form;
    std::optional<Group> m_group;
};

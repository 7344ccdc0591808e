#pragma once

#include "AppSection.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

class QStackedWidget;
class AdministrationWidget;
class UserWidget;
class UnitWidget;
class GroupWidget;

namespace logic::ou {
class Director;
}

// The "Админ" section: the organisation's users (simple view) or its units,
// groups and users (full view) on the left, their pages on the right. Each
// activation reloads the whole organisation. The view and the pages are built
// on first use: when the section first becomes current or one is asked for.
class AdminSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(AdminSection)

public:
    AdminSection();
    ~AdminSection() override;

    logic::ou::Director *director() const { return m_director.get(); }
    // Each builds the view and the pages when they do not exist yet.
    AdministrationWidget *administrationView();
    QStackedWidget *rightPane();

    QList<QUrl> pagesAhead() const override;

    UserWidget *setupUser();
    UnitWidget *setupUnit();
    GroupWidget *setupGroup();
    void setupEmpty();

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onDescribe(AppSectionInfo *info) const override;
    void onBuildWidgets() override;
    void onActivated() override;

private:
    std::unique_ptr<logic::ou::Director> m_director;
    QPointer<QStackedWidget> m_right;
    QPointer<AdministrationWidget> m_view;
};

#pragma once

#include "AppSection.h"
#include "PlaceholderPanes.h"

#include <QCoreApplication>

class ISettingsSectionCallback;

// Stand-in for the Settings section until the settings area lands.
class SettingsSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(SettingsSection)

public:
    explicit SettingsSection(ISettingsSectionCallback *callback);

    // Shows or hides the administrator-only tools of the account page.
    void setVisibleAdminTools(bool visible) { m_adminToolsVisible = visible; }
    bool adminToolsVisible() const { return m_adminToolsVisible; }

    // The security page saved its values: the owner is told.
    void securitySettingsSaved();

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;

private:
    ISettingsSectionCallback *m_callback;
    PlaceholderPanes m_panes;
    bool m_adminToolsVisible = false;
};

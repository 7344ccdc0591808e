/*
 * Fills the settings panes with an icon and a title on load, and passes a saved security page on
 * to the owner's callback.
 */
#include "SettingsSection.h"

#include "ISettingsSectionCallback.h"

SettingsSection::SettingsSection(ISettingsSectionCallback *callback)
    : m_callback(callback)
    , m_panes(QStringLiteral("settings"))
{
}

void SettingsSection::securitySettingsSaved()
{
    // With a null callback the save goes unreported.
    if (m_callback)
        m_callback->settingsUpdated();
}

void SettingsSection::onLoaded(IAppSectionHandler::Data *data) const
{
    m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/settings_active.png"),
                 tr("Настройки"));
}

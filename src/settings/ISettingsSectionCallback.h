#pragma once

// What the Settings section tells its owner.
class ISettingsSectionCallback
{
public:
    virtual ~ISettingsSectionCallback() = default;
    // The security page saved its values (auto-collapse, timeout, collapse type).
    virtual void settingsUpdated() = 0;
};

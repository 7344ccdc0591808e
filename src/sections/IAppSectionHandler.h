#pragma once

class AppSectionInfo;
class IDynamicWidgetHandler;
class QWidget;

// What the section controller knows of a section. The controller owns every
// section it holds through this interface.
class IAppSectionHandler
{
public:
    struct Data
    {
        QWidget *leftWidget = nullptr;
        QWidget *rightWidget = nullptr;
        AppSectionInfo *info = nullptr;
    };

    virtual ~IAppSectionHandler() = default;

    // Called once, when the section is appended to the controller.
    virtual Data load() const = 0;
    virtual void setActive(bool active) = 0;
    // The server reported a logout.
    virtual void reset() = 0;

    // Set by the controller when the section is appended; null before.
    IDynamicWidgetHandler *dynamicWidgetHandler = nullptr;
};

#pragma once

#include <QList>
#include <QUrl>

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

    // Called once, when the section is appended: its navigation entry
    // (data.info) and the widgets it already has. A section that builds its
    // widgets on first use leaves them null here.
    virtual Data entry() = 0;
    // The section's widgets and entry; a section that builds its widgets on
    // first use builds them on the first call. The controller calls it before
    // such a section first becomes current.
    virtual Data load() = 0;
    virtual void setActive(bool active) = 0;
    // Whether a section that builds its widgets on first use may build them
    // ahead of its first visit, in idle time (AppSectionController::buildAhead).
    virtual bool buildsAhead() const { return false; }
    // For such a section: builds the next part of its widgets ahead, a step
    // short enough for one turn of the event loop. Returns false, building
    // nothing, once only load() is left, which finishes whatever is not
    // built yet at once.
    virtual bool buildAheadStep() { return false; }
    // The QML pages such a section shows first: their types are read on the
    // shared engine's loader thread once the workspace is made, so that a
    // visit before the section is built ahead waits for none of them.
    virtual QList<QUrl> pagesAhead() const { return {}; }
    // The server reported a logout.
    virtual void reset() = 0;

    // Set by the controller when the section is appended; null before.
    IDynamicWidgetHandler *dynamicWidgetHandler = nullptr;
};

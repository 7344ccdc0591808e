/*
 * Runs a section's life: it numbers the section, builds its widgets at most once and turns state
 * changes into hook calls. entry() and load() both answer through describe(), load() after
 * building. setActive() only changes the info object, whose change signal runs the hooks, so
 * setting the same state twice runs them once.
 */
#include "AppSection.h"

namespace {

int s_nextSectionId = 0;

} // namespace

AppSection::AppSection(Widgets widgets)
    : m_info(QVariant(s_nextSectionId++))
    , m_widgets(widgets)
    , m_widgetsBuilt(widgets == Widgets::BuiltWithSection)
{
    QObject::connect(&m_info, &AppSectionInfo::activeChanged, &m_info, [this] {
        if (m_info.active()) {
            // A section that becomes current has its widgets.
            buildWidgets();
            onActivated();
        } else {
            onDeactivated();
        }
    });
}

int AppSection::nextId()
{
    return s_nextSectionId;
}

IAppSectionHandler::Data AppSection::entry()
{
    return describe(m_widgetsBuilt);
}

IAppSectionHandler::Data AppSection::load()
{
    buildWidgets();
    return describe(true);
}

IAppSectionHandler::Data AppSection::describe(bool withWidgets)
{
    Data data;
    data.info = &m_info;
    if (withWidgets)
        onLoaded(&data);
    else
        onDescribe(&m_info);
    // A section without a tooltip of its own shows its title.
    if (data.info && data.info->tooltip().isEmpty() && !data.info->title().isEmpty())
        data.info->setTooltip(data.info->title());
    return data;
}

void AppSection::buildWidgets()
{
    if (m_widgetsBuilt)
        return;
    // Set before the hook runs, so a hook that comes back here returns instead of building again.
    m_widgetsBuilt = true;
    onBuildWidgets();
}

bool AppSection::buildAheadStep()
{
    return buildsAhead() && !m_widgetsBuilt && onBuildAheadStep();
}

void AppSection::setActive(bool active)
{
    m_info.setActive(active);
}

void AppSection::reset()
{
    onReseted();
}

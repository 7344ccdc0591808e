#include "AppSection.h"

namespace {

int s_nextSectionId = 0;

} // namespace

AppSection::AppSection()
    : m_info(QVariant(s_nextSectionId++))
{
    QObject::connect(&m_info, &AppSectionInfo::activeChanged, &m_info, [this] {
        if (m_info.active())
            onActivated();
        else
            onDeactivated();
    });
}

int AppSection::nextId()
{
    return s_nextSectionId;
}

IAppSectionHandler::Data AppSection::load() const
{
    Data data;
    data.info = &m_info;
    onLoaded(&data);
    // A section without a tooltip of its own shows its title.
    if (data.info && data.info->tooltip().isEmpty() && !data.info->title().isEmpty())
        data.info->setTooltip(data.info->title());
    return data;
}

void AppSection::setActive(bool active)
{
    m_info.setActive(active);
}

void AppSection::reset()
{
    onReseted();
}

#include "AdminSection.h"

AdminSection::AdminSection()
    : m_panes(QStringLiteral("admin"))
{
}

void AdminSection::onLoaded(IAppSectionHandler::Data *data) const
{
    m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/admin_active.png"),
                 tr("Администрирование"));
}

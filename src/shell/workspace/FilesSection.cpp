/*
 * Hands placeholder panes an icon and a translatable title once the section is loaded.
 */
#include "FilesSection.h"

FilesSection::FilesSection()
    : m_panes(QStringLiteral("files"))
{
}

void FilesSection::onLoaded(IAppSectionHandler::Data *data) const
{
    m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/file_active.png"),
                 tr("Файлы"));
}

/*
 * Loading the section fills its placeholder panes with an icon and a translatable title.
 */
#include "NoteSection.h"

NoteSection::NoteSection()
    : m_panes(QStringLiteral("notes"))
{
}

void NoteSection::onLoaded(IAppSectionHandler::Data *data) const
{
    m_panes.fill(data, QStringLiteral("image://icons/style/newStyle/pics/panel/records.png"), tr("Заметки"));
}

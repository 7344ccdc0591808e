/*
 * Creates two parentless named widgets, lends them to a section's data and deletes those still
 * parentless at the end.
 */
#include "PlaceholderPanes.h"

#include "AppSectionInfo.h"

PlaceholderPanes::PlaceholderPanes(const QString &name)
    : m_left(new QWidget)
    , m_right(new QWidget)
{
    m_left->setObjectName(name + QStringLiteral("Left"));
    m_right->setObjectName(name + QStringLiteral("Right"));
}

PlaceholderPanes::~PlaceholderPanes()
{
    // A pane already destroyed reads as null through its QPointer; one with a parent is left to
    // that parent.
    for (QWidget *pane : {m_left.data(), m_right.data()}) {
        if (pane && !pane->parent())
            delete pane;
    }
}

void PlaceholderPanes::fill(IAppSectionHandler::Data *data, const QString &icon, const QString &title) const
{
    data->leftWidget = m_left;
    data->rightWidget = m_right;
    data->info->setIcon(icon);
    data->info->setTitle(title);
}

#pragma once

#include "AppSection.h"
#include "PlaceholderPanes.h"

#include <QCoreApplication>

// Stand-in for the section until its own area lands.
class NoteSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(NoteSection)

public:
    NoteSection();

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;

private:
    PlaceholderPanes m_panes;
};

#pragma once

#include "AppSection.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

class QObject;
class SelectFileTypeWidget;
class WSClient;

namespace FileSystem {
class FilesWidget;
}

// The Files section: the type selector on the left, the stored-files page
// on the right. Only the section wires the page to the server link.
class FilesSection : public AppSection
{
    Q_DECLARE_TR_FUNCTIONS(FilesSection)

public:
    // link: the server link the page talks through; null takes the process-wide one.
    explicit FilesSection(WSClient *link = nullptr);
    // Panes that no layout took over go with the section.
    ~FilesSection() override;

    SelectFileTypeWidget *selector() const;
    FileSystem::FilesWidget *page() const;

protected:
    void onLoaded(IAppSectionHandler::Data *data) const override;
    void onReseted() override;

private:
    void initSection(WSClient *client);

    QPointer<SelectFileTypeWidget> m_selector;
    QPointer<FileSystem::FilesWidget> m_page;
    // Context of the connections to the process-wide server link.
    std::unique_ptr<QObject> m_context;
};

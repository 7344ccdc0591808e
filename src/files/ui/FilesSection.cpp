/*
 * Creates the selector and the files page and connects them with each other and with the server
 * link. A choice in the selector asks the server for the list again and switches the page to that
 * type. Requests leave the page as signals and replies come back into its slots, so the page
 * itself does not know the link.
 */
#include "FilesSection.h"

#include "AppSectionInfo.h"
#include "FilesWidget.h"
#include "IDynamicWidgetHandler.h"
#include "SelectFileTypeWidget.h"
#include "WSClient.h"

FilesSection::FilesSection(WSClient *link)
    : m_selector(new SelectFileTypeWidget)
    , m_page(new FileSystem::FilesWidget)
    , m_context(std::make_unique<QObject>())
{
    initSection(link ? link : WSClient::getInstance());
}

FilesSection::~FilesSection()
{
    // A pane with a parent is deleted by that parent. One already destroyed reads as null through
    // its QPointer.
    for (QWidget *pane : {static_cast<QWidget *>(m_selector.data()), static_cast<QWidget *>(m_page.data())}) {
        if (pane && !pane->parent())
            delete pane;
    }
}

SelectFileTypeWidget *FilesSection::selector() const
{
    return m_selector;
}

FileSystem::FilesWidget *FilesSection::page() const
{
    return m_page;
}

void FilesSection::initSection(WSClient *client)
{
    FileSystem::FilesWidget *page = m_page;
    QObject::connect(m_selector, &SelectFileTypeWidget::pressFavorites, page, [page] {
        page->init();
        page->showListType(FileSystem::Favorites);
    });
    QObject::connect(m_selector, &SelectFileTypeWidget::pressIncomings, page, [page] {
        page->init();
        page->showListType(FileSystem::Incomings);
    });
    QObject::connect(m_selector, &SelectFileTypeWidget::pressOutgoings, page, [page] {
        page->init();
        page->showListType(FileSystem::Outgoings);
    });
    QObject::connect(client, &WSClient::init_files_list, page, &FileSystem::FilesWidget::setData);
    QObject::connect(client, &WSClient::deleteFileResult, page, &FileSystem::FilesWidget::deleteFile);
    QObject::connect(client, &WSClient::getContactResult, page, &FileSystem::FilesWidget::setContactData);
    QObject::connect(page, &FileSystem::FilesWidget::getFilesList, client, &WSClient::getFilesList);
    QObject::connect(page, &FileSystem::FilesWidget::deleteFileFromServer, client,
                     &WSClient::deleteFileFromServer);
    QObject::connect(page, &FileSystem::FilesWidget::getContactFromServer, client,
                     &WSClient::getContactFromServer);
    // The lambda uses the section, and the page may outlive it inside a layout. With m_context as
    // receiver the connection ends with the section.
    QObject::connect(page, &FileSystem::FilesWidget::newWatchedWidget, m_context.get(),
                     [this](QWidget *widget) {
                         if (dynamicWidgetHandler)
                             dynamicWidgetHandler->handleDynamicWidget(widget);
                     });
    // Has to follow the connections: init() only emits a signal, and the first request would
    // otherwise reach nobody.
    page->init();
    page->showListType(m_selector->currentType());
}

void FilesSection::onLoaded(IAppSectionHandler::Data *data) const
{
    data->info->setIcon(QStringLiteral("image://icons/style/newStyle/pics/panel/file_active.png"));
    data->info->setTitle(tr("Файлы"));
    data->leftWidget = m_selector;
    data->rightWidget = m_page;
}

void FilesSection::onReseted()
{
    // The page may already be gone with the layout that took it over.
    if (m_page)
        m_page->clear();
}

// Feeds one input to the stored-file lists: every line is a server answer
// (JSON) handed to the Files page (the "files" list, a contact answer, a
// deletion answer) and to the file lists of a dialog and of a group chat
// (the "payload" list of a search, a contact answer, a deletion answer). The
// pages are built offscreen and never shown; after each answer every kind
// of list is selected and filtered by the first row's name, and the first
// rows are painted.

#include "ChatFilesWidget.h"
#include "FileItemWidget.h"
#include "FilesWidget.h"
#include "FuzzSupport.h"
#include "Parameters.h"
#include "Settings.h"
#include "WSClient.h"
#include "ZK_Crypt.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>

namespace {

struct Harness
{
    FuzzSupport::Application app {"fuzz_stored_files", true};
    QuorvelSettings::Parameters parameters {QStringLiteral("/nonexistent/update")};
    QuorvelSettings::Settings settings {&parameters};
    ContactList store;
    ZK_Crypt crypt {&parameters, &store};
    WSClient *client = nullptr;

    Harness()
    {
        FuzzSupport::fillContacts(store);
        parameters.setId(1);
        client = new WSClient(&settings, &parameters, &crypt, &store);
        client->setFrameSink([](const QString &) {});
    }
};

void paintRows(const QList<FileSystem::FileItemWidget *> &rows)
{
    int painted = 0;
    for (FileSystem::FileItemWidget *row : rows) {
        if (++painted > 3)
            break;
        row->resize(qBound(1, row->sizeHint().width(), 800), qBound(1, row->sizeHint().height(), 200));
        QImage image(row->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        row->render(&painter);
        (void)row->userText();
        (void)row->chatText();
    }
}

void browse(FileSystem::FilesWidget &page)
{
    const QList<FileSystem::FileItemWidget *> rows = page.rows();
    const QString name = rows.isEmpty() ? QString() : rows.first()->model()->data.name;
    for (const FileSystem::TypeFile type :
         {FileSystem::Incomings, FileSystem::Outgoings, FileSystem::Favorites}) {
        page.showListType(type);
        page.searchFile(name.left(3));
    }
    paintRows(rows);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Harness harness;
    const FileSystem::DownloadManager::Services download {
        {&harness.settings, &harness.parameters}, &harness.store, &harness.crypt};
    FileSystem::FilesWidget files(FileSystem::FilesWidget::Services {&harness.settings, download});
    const ChatFilesWidget::Services chatServices {harness.client, &harness.settings, download};
    ChatFilesWidget dialogFiles(2, ChatFilesWidget::Dialog, chatServices);
    ChatFilesWidget chatFiles(100, ChatFilesWidget::Chat, chatServices);

    for (const QByteArray &line : FuzzSupport::lines(data, size, 8)) {
        QJsonObject answer = QJsonDocument::fromJson(line).object();
        files.setData(&answer);
        files.setContactData(&answer);
        files.deleteFile(&answer);
        for (ChatFilesWidget *list : {&dialogFiles, &chatFiles}) {
            list->setData(&answer);
            list->setContactData(&answer);
            list->deleteFile(&answer);
            paintRows(list->rows());
        }
        browse(files);
    }
    files.clear();
    FuzzSupport::settle();
    return 0;
}

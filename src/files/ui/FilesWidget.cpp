/*
 * Keeps the user's stored files in one list and shows those of the current type, narrowed by a
 * name search. A server reply goes through setData(), which makes records and rows; showListType()
 * and searchFile() then just hide or show rows. m_records maps file ids to records, and saving,
 * deleting and contact updates look files up there. Names of unknown contacts are requested once
 * per contact, with the waiting files kept in m_pendingContacts until setContactData() gets the
 * answer. Requests to the server leave as signals, so the owner has to connect them before calling
 * init().
 */
#include "FilesWidget.h"

#include "FileListKeys.h"

#include "FileItemWidget.h"
#include "Functions.h"
#include "Json.h"
#include "KeyboardRows.h"
#include "KitStyle.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "StoredFileActions.h"
#include "UserPrompt.h"
#include "ZKListWidget.h"
#include "files_ui_logging.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QVBoxLayout>

namespace FileSystem {

using namespace QuorvelCommon;

FilesWidget::FilesWidget(QWidget *parent)
    : FilesWidget(Services {}, parent)
{
}

// The queue belongs to the page and serves all of its rows. The same services supply the contact
// store handed to new records.
FilesWidget::FilesWidget(const Services &services, QWidget *parent)
    : ZKWidget(parent)
    , m_services(services)
    , m_queue(new DownloadManager(services.download, this))
{
    setObjectName(QStringLiteral("FilesWidget"));
    resize(641, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 9);
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_header);
    auto *subWgt = new QWidget(this);
    subWgt->setObjectName(QStringLiteral("subWgt"));
    subWgt->setFixedHeight(60);
    auto *row = new QHBoxLayout(subWgt);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(20, 0, 0, 0);
    m_search = new QLineEdit(subWgt);
    m_search->setObjectName(QStringLiteral("search"));
    row->addWidget(m_search);
    row->addStretch();
    m_user = new QLabel(subWgt);
    m_user->setObjectName(QStringLiteral("user"));
    m_user->setFont(QFont(QStringLiteral("Open Sans")));
    row->addWidget(m_user);
    row->addSpacing(30);
    layout->addWidget(subWgt);
    m_files = new ZKListWidget(this);
    KeyboardRows::mark(m_files);
    m_files->setObjectName(QStringLiteral("files"));
    m_files->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_files);
    retranslate();
    m_header->setText(tr("Входящие/Исходящие"));
    m_user->setText(tr("Кому/от кого"));
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/fileSystem/FilesWidget.qss"))));

    connect(m_queue, &DownloadManager::sgErrorMsg, this, &FilesWidget::errorMsg);
    connect(m_queue, &DownloadManager::sgOpenFile, this, &FilesWidget::openFile);
    connect(m_search, &QLineEdit::textChanged, this, &FilesWidget::searchFile);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &FilesWidget::tryDownloadFile);
    activateOnEnter(m_files);
    connect(m_files, &ZKListWidget::sgItemContextMenu, this, &FilesWidget::itemContextMenu);
}

void FilesWidget::retranslate()
{
    setWindowTitle(QStringLiteral("Form"));
    m_search->setPlaceholderText(tr("Имя файла..."));
    m_search->setAccessibleName(tr("Имя файла..."));
    // Named by the files it holds; a screen reader says it with the count of rows.
    m_files->setAccessibleName(tr("Файлы"));
    // Header, caption and list name depend on the type, so they are translated by showing the type
    // again. This also clears the search field.
    if (m_currentType != NoType)
        showListType(m_currentType);
}

void FilesWidget::changeEvent(QEvent *event)
{
    ZKWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void FilesWidget::showEvent(QShowEvent *event)
{
    ZKWidget::showEvent(event);
    // The focus is set from the event loop, once the show event has been dealt with. With this as
    // context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { m_search->setFocus(); });
}

QString FilesWidget::headerText() const
{
    return m_header->text();
}

QString FilesWidget::captionText() const
{
    return m_user->text();
}

QList<FileItemWidget *> FilesWidget::rows() const
{
    return StoredFileActions::rows(m_files);
}

void FilesWidget::init()
{
    emit getFilesList();
}

// Rebuilds the rows from the reply but keeps the record of a file already known, so a download in
// progress carries on with its new row. A reply without "files" leaves the list untouched.
void FilesWidget::setData(QJsonObject *json)
{
    qCInfo(lcFilesWidget) << Q_FUNC_INFO;
    if (!json || !json->contains("files"))
        return;
    StoredFileActions::clearRows(m_files);
    // Spares a repaint for each added row. Updates must be switched on again below, so do not
    // return in between.
    m_files->setUpdatesEnabled(false);
    QMap<int, FileItemPtr> records;
    QList<FileItemWidget *> newRows;
    for (const QJsonValue &value : json->value("files").toArray()) {
        const QJsonObject element = value.toObject();
        // One of the two ids is enough to keep an entry.
        if (element.value("chat_id").isNull() && element.value("user_id").isNull())
            continue;
        const int fileId = Json::toIdOrZero(element.value("file_id"));
        // A known record is used as it stands; the new element is not read into it.
        FileItemPtr record = m_records.value(fileId);
        if (!record)
            record = createNewModel(element);
        records.insert(fileId, record);
        newRows.append(createNewItemWgt(record));
    }
    StoredFileActions::appendRows(m_files, newRows, [this](const FileItemWidget *row) {
        return row->model()->data.type != m_currentType;
    });
    // Files missing from the reply drop out of the map here.
    m_records = records;
    m_files->setUpdatesEnabled(true);
    // While contacts are awaited this step is left to setContactData(), which does it after the
    // last answer.
    if (m_pendingContacts.isEmpty())
        showListType(m_currentType);
}

FileItemPtr FilesWidget::createNewModel(const QJsonObject &json)
{
    FileItemPtr record(new FileItemModel(json, m_services.download.contacts));
    connect(record.data(), &FileItemModel::sgStartDownload, this, &FilesWidget::getFilePath);
    connect(record.data(), &FileItemModel::sgGetContact, this, &FilesWidget::tryGetContact);
    // Must come after the connections, or a contact request made during the check would be lost.
    record->checkKeys();
    return record;
}

FileItemWidget *FilesWidget::createNewItemWgt(FileItemPtr model)
{
    auto *row = new FileItemWidget(model, m_files->viewport());
    // The file may still be downloading from before the list was rebuilt; the new row then picks
    // up its progress.
    if (m_queue->contains(model->data.fileKey))
        row->continueDownload();
    connect(row, &FileItemWidget::sgFileDelete, this, &FilesWidget::tryDeteleFile);
    return row;
}

void FilesWidget::addItem(FileItemWidget *row)
{
    StoredFileActions::appendRows(m_files, {row}, [this](const FileItemWidget *added) {
        return added->model()->data.type != m_currentType;
    });
}

// Clearing a filled search field emits textChanged, which calls this method again through
// searchFile() with the old type. The inner call finds the field empty and emits nothing more, and
// the outer one then sets the new type, so m_currentType has to be assigned after the clear.
void FilesWidget::showListType(FileSystem::TypeFile type)
{
    m_search->clear();
    switch (type) {
    case Favorites:
        m_header->setText(tr("Избранные"));
        m_user->setText(QString());
        m_files->setAccessibleName(tr("Избранные файлы"));
        break;
    case Outgoings:
        m_header->setText(tr("Отправленные"));
        m_user->setText(tr("Кому"));
        m_files->setAccessibleName(tr("Отправленные файлы"));
        break;
    case Incomings:
        m_header->setText(tr("Полученные"));
        m_user->setText(tr("От кого"));
        m_files->setAccessibleName(tr("Полученные файлы"));
        break;
    default:
        break;
    }
    // Only a page on the screen takes the keyboard: hidden (another section
    // shown, the list set at sign-in), it would take it out of sight.
    if (m_search->isVisible())
        m_search->setFocus(Qt::OtherFocusReason);
    m_currentType = type;
    m_files->scrollToTop();
    for (int i = 0; i < m_files->count(); ++i) {
        QListWidgetItem *item = m_files->item(i);
        if (auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item)))
            item->setHidden(row->model()->data.type != type);
    }
}

// Matches any part of the name regardless of case: "REP" finds "report.pdf". Rows of other types
// stay hidden even if their name matches, and an empty text brings back the whole type.
void FilesWidget::searchFile(const QString &fileName)
{
    if (fileName.isEmpty()) {
        showListType(m_currentType);
        return;
    }
    const QString wanted = fileName.toLower();
    for (int i = 0; i < m_files->count(); ++i) {
        QListWidgetItem *item = m_files->item(i);
        auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item));
        if (!row)
            continue;
        const FileItemModel::FileData &data = row->model()->data;
        item->setHidden(data.type != m_currentType || !data.name.toLower().contains(wanted));
    }
}

// Empties the page for the next session, including downloads still in the queue.
void FilesWidget::clear()
{
    m_search->clear();
    StoredFileActions::clearRows(m_files);
    m_records.clear();
    m_queue->clear();
    // Waits of an earlier session would hold back "getContact" in the next.
    m_pendingContacts.clear();
}

// Enter arrives here too, through the same list signal. The row passes the request to its record,
// and a file already downloading is not started twice.
void FilesWidget::tryDownloadFile(QListWidgetItem *item)
{
    auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item));
    if (row && !row->isDownloading())
        emit row->itemDoubleClicked();
}

void FilesWidget::itemContextMenu(QListWidgetItem *item, const QPoint &pos)
{
    if (auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item)))
        row->contextMenu()->exec(pos);
}

// Runs when a record signals the start of a download, and looks the file up by its id. The dialog
// goes out through newWatchedWidget so that the owner can handle it.
void FilesWidget::getFilePath(int fileId)
{
    const FileItemPtr record = m_records.value(fileId);
    if (!record) {
        // Not listed (any more): ends like a cancel.
        if (auto *model = qobject_cast<FileItemModel *>(sender()))
            model->downoadFinish();
        return;
    }
    QuorvelSettings::Settings *settings
        = m_services.settings ? m_services.settings : QuorvelSettings::Settings::getInstance();
    StoredFileActions::saveToChosenPath(this, record, m_queue, settings->getAutoCollapse(), tr("save"),
                                        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

void FilesWidget::openFile(const QString &filePath)
{
    StoredFileActions::offerToOpen(this, tr("No"), tr("Yes"), filePath);
}

void FilesWidget::errorMsg(const QString &title, const QString &message)
{
    UserPrompt::warning(this, title, message);
}

// Asks first, and sends the request to the server from the callback. The record stays in m_records
// until deleteFile() gets the answer.
void FilesWidget::tryDeteleFile(FileItemPtr model)
{
    StoredFileActions::confirmDelete(this, m_queue, model,
                                     [this](int fileId) { emit deleteFileFromServer(fileId); });
}

void FilesWidget::deleteFile(QJsonObject *json)
{
    if (!json)
        return;
    const int fileId = StoredFileActions::applyDeleteAnswer(this, m_files, *json);
    // A negative id means there is no record to drop.
    if (fileId >= 0)
        m_records.remove(fileId);
}

// Several files can wait for one contact. If files 7 and 9 both need contact 3, the first call
// sends the request and the second just joins the wait, so the test has to come before the insert.
void FilesWidget::tryGetContact(int contactID, int fileID)
{
    if (!m_pendingContacts.contains(contactID))
        emit getContactFromServer(contactID);
    m_pendingContacts.insert(contactID, fileID);
}

void FilesWidget::setContactData(QJsonObject *json)
{
    if (!json || !json->contains("contact"))
        return;
    const int contactId = Json::toIdOrZero(json->value("contact").toObject().value("id"));
    // An answer this page is not waiting for is ignored, since the link may report contacts
    // requested elsewhere.
    if (!m_pendingContacts.contains(contactId))
        return;
    const QList<int> files = m_pendingContacts.values(contactId);
    StoredFileActions::refreshRows(m_files, files);
    for (const int fileId : files) {
        // A file may have left the list while its contact was awaited.
        if (const FileItemPtr record = m_records.value(fileId))
            record->updateKeys();
    }
    m_pendingContacts.remove(contactId);
    // After the last awaited contact the current type is shown again, which also clears the search
    // and scrolls to the top.
    if (m_pendingContacts.isEmpty())
        showListType(m_currentType);
}

} // namespace FileSystem

#include "moc_FilesWidget.cpp"

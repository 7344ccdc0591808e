/*
 * Shows the stored files of one chat or dialog under a filter form. Showing the widget or pressing
 * the search button sends a request through the client; setData() takes the answer, brings
 * m_records (file id to model) up to date and has updateView() build the rows from it. Downloads
 * run in m_queue, which outlives the rows, so a rebuilt row picks its download up again. Deletions
 * and missing contacts are asked of the server too, and their answers come back as client signals
 * that change the same records.
 */
#include "ChatFilesWidget.h"

#include "FileListItem.h"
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
#include "WSClient.h"
#include "ZKBaseChat.h"
#include "ZKListWidget.h"
#include "files_ui_logging.h"

#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace QuorvelCommon;

namespace {

// The row joins its parent layout before it is filled, so the parent layout owns it from the
// start.
QHBoxLayout *filterRow(QVBoxLayout *parent, const char *name)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(name));
    parent->addLayout(row);
    return row;
}

QLabel *captionLabel(QWidget *parent, const char *name, int minimumWidth)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(5);
    // Zero leaves the label at its natural width; the captions that begin a filter row pass 100 so
    // that the fields after them line up.
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    return label;
}

// 1048576 bytes; buildFilter() turns the megabytes of the form into bytes with it.
constexpr double kBytesPerMb = 1024.0 * 1024.0;

} // namespace

ChatFilesWidget::ChatFilesWidget(int id, ChatFilesWidget::ChatType type, QWidget *parent)
    : ChatFilesWidget(id, type, Services {}, parent)
{
}

ChatFilesWidget::ChatFilesWidget(int id, ChatFilesWidget::ChatType type, const Services &services,
                                 QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_type(type)
    , m_services(services)
    , m_client(services.client ? services.client : WSClient::getInstance())
    , m_queue(new FileSystem::DownloadManager(services.download))
{
    // The form comes first: the connections below need its widgets to exist.
    buildForm();
    setStyleSheet(KitStyle::readStyleSheet(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/fileSystem/FilesWidget.qss"))));

    // Qt calls slots in the order they were connected, so clickBack is emitted before the filter
    // is cleared.
    connect(m_goToChat, &QPushButton::clicked, this, &ChatFilesWidget::clickBack);
    connect(m_goToChat, &QPushButton::clicked, this, &ChatFilesWidget::clearFilter);
    connect(m_client, &WSClient::chat_files_found, this, &ChatFilesWidget::setData);
    connect(m_queue, &FileSystem::DownloadManager::sgOpenFile, this, &ChatFilesWidget::openFile);
    connect(
        m_queue, &FileSystem::DownloadManager::sgErrorMsg, this,
        [this](const QString &title, const QString &message) { UserPrompt::warning(this, title, message); });
    // As the row's "Скачать": the row shows the download (and drops the
    // failure it said) from the start, and the record asks for the place.
    connect(m_files, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // Going through the row's own signal keeps one path for starting a download; a row that is
        // already downloading ignores the double click.
        auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item));
        if (row && !row->isDownloading())
            emit row->itemDoubleClicked();
    });
    connect(m_files, &ZKListWidget::sgItemContextMenu, this, &ChatFilesWidget::itemContextMenu);
    FileSystem::activateOnEnter(m_files);
    connect(m_client, &WSClient::getContactResult, this, &ChatFilesWidget::setContactData);
    connect(m_client, &WSClient::deleteFileResult, this, &ChatFilesWidget::deleteFile);
    // Connected to pressed, not clicked, so the search starts when the button goes down.
    connect(m_find, &QPushButton::pressed, this, &ChatFilesWidget::search);
    m_search->clear();
    m_dateTo->setDateTime(QDateTime::currentDateTime());
}

ChatFilesWidget::~ChatFilesWidget()
{
    // Runs before the base class destroys the child widgets, so the list and its rows still exist
    // while the queue goes.
    delete m_queue;
}

// Creates the widgets from top to bottom without their texts, which retranslate() fills in at the
// end. The end date is left to the constructor, which sets it to the current time.
void ChatFilesWidget::buildForm()
{
    setObjectName(QStringLiteral("ChatFilesWidget"));
    resize(641, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    QHBoxLayout *top = filterRow(layout, "horizontalLayout_2");
    top->addStretch();
    m_header = captionLabel(this, "header", 0);
    // The title does without the margin of 5 that captionLabel() gives.
    m_header->setMargin(0);
    top->addWidget(m_header);
    top->addStretch();
    m_goToChat = new QPushButton(this);
    m_goToChat->setObjectName(QStringLiteral("goToChat"));
    m_goToChat->setFlat(true);
    m_goToChat->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_goToChat->setAutoDefault(false);
    m_goToChat->setDefault(false);
    top->addWidget(m_goToChat);

    auto *subWgt = new QWidget(this);
    subWgt->setObjectName(QStringLiteral("subWgt"));
    subWgt->setMaximumHeight(60);
    auto *searchRow = new QHBoxLayout(subWgt);
    searchRow->setObjectName(QStringLiteral("horizontalLayout"));
    searchRow->setContentsMargins(20, 0, 0, 0);
    m_search = new QLineEdit(subWgt);
    m_search->setObjectName(QStringLiteral("search"));
    searchRow->addWidget(m_search);
    searchRow->addStretch();
    layout->addWidget(subWgt);

    QHBoxLayout *typeRow = filterRow(layout, "horizontalLayout_4");
    m_typeLabel = captionLabel(this, "header_3", 100);
    typeRow->addWidget(m_typeLabel);
    m_fileType = new QLineEdit(this);
    m_fileType->setObjectName(QStringLiteral("fileTypeLineEdit"));
    m_fileType->setMinimumWidth(280);
    typeRow->addWidget(m_fileType);
    typeRow->addStretch();

    QHBoxLayout *fromRow = filterRow(layout, "horizontalLayout_5");
    m_fromLabel = captionLabel(this, "header_4", 100);
    fromRow->addWidget(m_fromLabel);
    m_dateFrom = new QDateTimeEdit(this);
    m_dateFrom->setObjectName(QStringLiteral("dateTimeEditFrom"));
    // The toolkit's initial value, set explicitly: 1 January 2000, 00:00 local time.
    m_dateFrom->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    m_dateFrom->setMinimumWidth(280);
    fromRow->addWidget(m_dateFrom);
    fromRow->addStretch();

    QHBoxLayout *toRow = filterRow(layout, "horizontalLayout_6");
    m_toLabel = captionLabel(this, "header_5", 100);
    toRow->addWidget(m_toLabel);
    m_dateTo = new QDateTimeEdit(this);
    m_dateTo->setObjectName(QStringLiteral("dateTimeEditTo"));
    m_dateTo->setMinimumWidth(280);
    toRow->addWidget(m_dateTo);
    toRow->addStretch();

    QHBoxLayout *sizeRow = filterRow(layout, "horizontalLayout_7");
    m_sizeLabel = captionLabel(this, "header_6", 100);
    m_sizeFromLabel = captionLabel(this, "header_11", 0);
    m_sizeFrom = new QDoubleSpinBox(this);
    m_sizeFrom->setObjectName(QStringLiteral("sizeFrom"));
    m_mb1 = captionLabel(this, "header_10", 0);
    m_sizeToLabel = captionLabel(this, "header_9", 0);
    m_sizeTo = new QDoubleSpinBox(this);
    m_sizeTo->setObjectName(QStringLiteral("sizeTo"));
    // The maximum has to be raised before the value is set: a QDoubleSpinBox ends at 99.99 by
    // default and would cut 500 down to that.
    m_sizeTo->setMaximum(999.99);
    m_sizeTo->setValue(500.0);
    m_mb2 = captionLabel(this, "header_8", 0);
    for (QWidget *widget : std::initializer_list<QWidget *> {m_sizeLabel, m_sizeFromLabel, m_sizeFrom, m_mb1,
                                                             m_sizeToLabel, m_sizeTo, m_mb2})
        sizeRow->addWidget(widget);
    sizeRow->addStretch();

    auto *subWgt2 = new QWidget(this);
    subWgt2->setObjectName(QStringLiteral("subWgt_2"));
    subWgt2->setMaximumHeight(60);
    auto *findRow = new QHBoxLayout(subWgt2);
    findRow->setObjectName(QStringLiteral("horizontalLayout_8"));
    // Minus one leaves a margin to the style; the left one alone is fixed.
    findRow->setContentsMargins(20, -1, -1, -1);
    findRow->addStretch();
    m_find = new QPushButton(subWgt2);
    m_find->setObjectName(QStringLiteral("pushButton"));
    findRow->addWidget(m_find);
    layout->addWidget(subWgt2);

    m_files = new ZKListWidget(this);
    KeyboardRows::mark(m_files);
    m_files->setObjectName(QStringLiteral("files"));
    m_files->setFrameShape(QFrame::NoFrame);
    m_files->setFrameShadow(QFrame::Sunken);
    layout->addWidget(m_files);
    // The filter fields are named by the labels before them.
    m_typeLabel->setBuddy(m_fileType);
    m_fromLabel->setBuddy(m_dateFrom);
    m_toLabel->setBuddy(m_dateTo);
    m_sizeFromLabel->setBuddy(m_sizeFrom);
    m_sizeToLabel->setBuddy(m_sizeTo);
    // Has to stay last, as it writes to labels, fields and buttons created above.
    retranslate();
}

// Holds the form's visible texts in one place, because it runs both at construction and on a
// language change. A text set elsewhere would stay in the old language. File rows are not touched
// here.
void ChatFilesWidget::retranslate()
{
    setWindowTitle(QStringLiteral("Form"));
    m_header->setText(tr("Файлы чата"));
    m_goToChat->setText(tr("К чату"));
    m_search->setPlaceholderText(tr("Имя файла..."));
    m_search->setAccessibleName(tr("Имя файла..."));
    m_files->setAccessibleName(tr("Файлы чата"));
    m_typeLabel->setText(tr("Тип файла"));
    m_fileType->setPlaceholderText(tr("Через пробел"));
    m_fromLabel->setText(tr("Дата с"));
    m_toLabel->setText(tr("Дата по"));
    m_sizeLabel->setText(tr("Размер"));
    m_sizeFromLabel->setText(tr("от"));
    m_mb1->setText(tr("Мб"));
    m_sizeToLabel->setText(tr("до"));
    m_mb2->setText(tr("Мб"));
    m_find->setText(tr("Искать"));
}

void ChatFilesWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void ChatFilesWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus is set from the event loop, once the show event has been handled; with this as
    // context the call is dropped if the widget is destroyed first.
    QTimer::singleShot(0, this, [this] { m_search->setFocus(Qt::OtherFocusReason); });
    // The empty filter asks for the whole list, whatever the form's fields hold; they apply once
    // search() runs.
    requestFiles(QJsonObject());
}

QList<FileSystem::FileItemWidget *> ChatFilesWidget::rows() const
{
    return FileSystem::StoredFileActions::rows(m_files);
}

void ChatFilesWidget::requestFiles(const QJsonObject &filter)
{
    if (!m_client)
        return;
    // Counted for isMine(), which accepts an answer without a conversation id while a request is
    // open. Without a client nothing is sent, so nothing is counted.
    ++m_outstanding;
    if (m_type != Dialog)
        m_client->getFilesFromChat(m_id, filter);
    else
        m_client->getFilesFromDialog(m_id, filter);
}

// Empty name and type fields are left out of the filter, while dates and sizes are sent with every
// search. Reading the form can also change it, since an end date before the start date is
// corrected in place.
QJsonObject ChatFilesWidget::buildFilter()
{
    QJsonObject filter;
    if (!m_search->text().isEmpty())
        filter.insert("name", m_search->text());
    // "pdf doc" becomes the array ["pdf", "doc"].
    if (!m_fileType->text().isEmpty())
        filter.insert("type", QJsonArray::fromStringList(m_fileType->text().split(QLatin1Char(' '))));
    // With a start of 10 May and an end of 3 May, the end becomes 11 May at the start's time, and
    // the user sees the new value in the field.
    if (m_dateTo->dateTime() < m_dateFrom->dateTime())
        m_dateTo->setDateTime(m_dateFrom->dateTime().addDays(1));
    filter.insert("date_from", m_dateFrom->dateTime().toSecsSinceEpoch());
    filter.insert("date_to", m_dateTo->dateTime().toSecsSinceEpoch());
    // The size fits 32 bits as long as the fields stay below 2048 MB: 500 gives 524288000, and the
    // upper field's limit of 999.99 gives 1048565514.
    filter.insert("min_size", static_cast<qint32>(m_sizeFrom->value() * kBytesPerMb));
    filter.insert("max_size", static_cast<qint32>(m_sizeTo->value() * kBytesPerMb));
    return filter;
}

void ChatFilesWidget::search()
{
    requestFiles(buildFilter());
}

// The client's signal carries answers for other lists too, so an answer is matched by the
// conversation it names. For chat 7, chat_id 7 is accepted and chat_id 8 is not; an answer with
// just contact_id 7 is refused, as that number belongs to a dialog. If both keys are present, the
// own one decides.
bool ChatFilesWidget::isMine(const QJsonObject &reply) const
{
    const char *ownKey = m_type == Chat ? "chat_id" : "contact_id";
    const char *otherKey = m_type == Chat ? "contact_id" : "chat_id";
    if (reply.contains(ownKey))
        return Json::toIdOrZero(reply.value(ownKey)) == m_id;
    if (reply.contains(otherKey))
        return false;
    // An answer that names no conversation is taken on circumstance: the widget is on screen and
    // still waits for one.
    return isVisible() && m_outstanding > 0;
}

void ChatFilesWidget::setData(QJsonObject *json)
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    if (!json || !json->contains("payload"))
        return;
    // Another list's answer (another conversation's files and keys) is not ours.
    if (!isMine(*json))
        return;
    // An answer that names this conversation is accepted even when no request is open, so the
    // count is held at zero.
    m_outstanding = qMax(0, m_outstanding - 1);
    FileSystem::StoredFileActions::clearRows(m_files);
    // The old models are set aside and taken back by file id below. A file that is still listed
    // keeps its model, with its state and signal connections; models that are not taken back are
    // released when this function returns, unless someone else shares them.
    QMap<int, FileItemPtr> previous = std::exchange(m_records, {});
    for (const QJsonValue &value : json->value("payload").toArray()) {
        const QJsonObject element = value.toObject();
        // Translates the server's field names to those the model reads: id becomes file_id,
        // sender_id account_id and url_key file_key.
        QJsonObject record {{"name", element.value("name")},
                            {"file_id", element.value("id")},
                            {"key_version", element.value("key_version")}};
        if (m_type == Chat)
            record.insert("chat_id", m_id);
        else
            record.insert("user_id", m_id);
        record.insert("account_id", element.value("sender_id"));
        record.insert("size", element.value("size"));
        record.insert("file_key", element.value("url_key"));
        const int fileId = Json::toIdOrZero(record.value("file_id"));
        FileItemPtr model = previous.take(fileId);
        if (!model)
            model = createNewModel(record);
        m_records.insert(fileId, model);
    }
    updateView();
}

FileSystem::FileItemPtr ChatFilesWidget::createNewModel(const QJsonObject &json)
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    FileItemPtr model(new FileSystem::FileItemModel(json, m_services.download.contacts));
    connect(model.data(), &FileSystem::FileItemModel::sgStartDownload, this, &ChatFilesWidget::getFilePath);
    connect(model.data(), &FileSystem::FileItemModel::sgGetContact, this, &ChatFilesWidget::tryGetContact);
    // Called after the signals are connected, so that a contact request raised by the check
    // reaches tryGetContact(). The model is not in m_records yet at this point, which is fine
    // there because that slot works with the ids alone.
    model->checkKeys();
    return model;
}

void ChatFilesWidget::updateView()
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    FileSystem::StoredFileActions::clearRows(m_files);
    // Newest (highest id) first.
    QList<FileItemWidget *> rows;
    // The map is sorted by id and walked from its end. The iterator steps back at the top of the
    // body, so the continue below cannot stall the loop; m_records must not change meanwhile.
    for (auto it = m_records.cend(); it != m_records.cbegin();) {
        const FileItemPtr &model = *--it;
        const FileSystem::FileItemModel::FileData &data = model->data;
        // A file gets a row if its conversation is known and holds a valid key for the file's key
        // version. Without one the record stays in m_records and has no row.
        if (!data.conversation || !data.conversation->groupKeys().value(data.keyVersion).valid)
            continue;
        rows.append(createNewItemWgt(model));
    }
    FileSystem::StoredFileActions::appendRows(m_files, rows);
}

FileSystem::FileItemWidget *ChatFilesWidget::createNewItemWgt(FileItemPtr model)
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    auto *row = new FileItemWidget(model);
    // Rows are rebuilt with each accepted answer while downloads go on in the queue; a new row for
    // a queued file has to show that download.
    if (m_queue->contains(model->data.fileKey))
        row->continueDownload();
    connect(row, &FileItemWidget::sgFileDelete, this, &ChatFilesWidget::tryDeteleFile);
    return row;
}

void ChatFilesWidget::addItem(FileItemWidget *itemWgt)
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    auto *item = new FileSystem::FileListItem;
    item->setSizeHint(itemWgt->sizeHint());
    m_files->insertItem(0, item);
    m_files->setItemWidget(item, itemWgt);
}

void ChatFilesWidget::getFilePath(int fileId)
{
    // The id may be gone by now, after a deletion or a newer list; the request is then dropped.
    const FileItemPtr record = m_records.value(fileId);
    if (!record)
        return;
    QuorvelSettings::Settings *settings
        = m_services.settings ? m_services.settings : QuorvelSettings::Settings::getInstance();
    FileSystem::StoredFileActions::saveToChosenPath(
        this, record, m_queue, settings->getAutoCollapse(), tr("Сохранить"),
        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

void ChatFilesWidget::openFile(const QString &filePath)
{
    FileSystem::StoredFileActions::offerToOpen(this, tr("Нет"), tr("Да"), filePath);
}

void ChatFilesWidget::tryDeteleFile(FileItemPtr model)
{
    // The callback may run after the client is destroyed, so it holds a guarded pointer and does
    // not capture this.
    QPointer<WSClient> client = m_client;
    FileSystem::StoredFileActions::confirmDelete(this, m_queue, model, [client](int fileId) {
        if (client)
            client->deleteFileFromServer(fileId);
    });
}

void ChatFilesWidget::deleteFile(QJsonObject *json)
{
    if (!json)
        return;
    // The record is dropped on the server's answer, not when the user confirms. A negative id
    // leaves m_records as it is.
    const int fileId = FileSystem::StoredFileActions::applyDeleteAnswer(this, m_files, *json);
    if (fileId >= 0)
        m_records.remove(fileId);
}

void ChatFilesWidget::tryGetContact(int contactID, int fileID)
{
    // One request per contact is enough while it is pending. If files 11 and 12 both need contact
    // 5, the first call sends the request and the second just adds its file. The check must come
    // before the insert below, which would make it true for the first file too.
    if (!m_pendingContacts.contains(contactID) && m_client)
        m_client->getContactFromServer(contactID);
    m_pendingContacts.insert(contactID, fileID);
}

void ChatFilesWidget::setContactData(QJsonObject *json)
{
    qCInfo(lcChatFiles) << Q_FUNC_INFO;
    if (!json || !json->contains("contact"))
        return;
    const int contactId = Json::toIdOrZero(json->value("contact").toObject().value("id"));
    if (!m_pendingContacts.contains(contactId))
        return;
    // Contacts are also fetched for others, so just those noted in m_pendingContacts get this far.
    // The list holds the files that wait for this contact.
    const QList<int> files = m_pendingContacts.values(contactId);
    FileSystem::StoredFileActions::refreshRows(m_files, files);
    for (const int fileId : files) {
        // A file may have left the list while its contact was being fetched.
        if (const FileItemPtr record = m_records.value(fileId))
            record->updateKeys();
    }
    // Removed after the key updates, so a repeated request for this contact raised by one of them
    // would still find it pending and send nothing.
    m_pendingContacts.remove(contactId);
    m_files->scrollToTop();
}

void ChatFilesWidget::itemContextMenu(QListWidgetItem *item, const QPoint &pos)
{
    // An item without a file row gives null here and shows no menu. exec() takes a global position
    // and returns once the menu is closed.
    if (auto *row = qobject_cast<FileItemWidget *>(m_files->itemWidget(item)))
        row->contextMenu()->exec(pos);
}

// Resets the name and the end date; file type, start date and sizes keep what the user entered.
// The list is not requested again here.
void ChatFilesWidget::clearFilter()
{
    m_search->clear();
    m_dateTo->setDateTime(QDateTime::currentDateTime());
}

#include "moc_ChatFilesWidget.cpp"

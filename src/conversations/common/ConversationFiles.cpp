#include "ConversationFiles.h"

#include "BackgroundCopy.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "FileLoader.h"
#include "Functions.h"
#include "Json.h"
#include "Parameters.h"
#include "Settings.h"
#include "StoredFileActions.h"
#include "UserFileMessage.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "conversations_common_logging.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

ConversationFiles::ConversationFiles(QWidget *pane, ZKBaseChat *conversation, ChatView *view,
                                     ChatModel *model, QuorvelSettings::Parameters *parameters,
                                     QuorvelSettings::Settings *settings, const Texts &texts,
                                     RowFactory makeRow)
    : QObject(pane)
    , m_pane(pane)
    , m_conversation(conversation)
    , m_view(view)
    , m_model(model)
    , m_parameters(parameters)
    , m_settings(settings)
    , m_texts(texts)
    , m_makeRow(std::move(makeRow))
{
}

ConversationFiles::~ConversationFiles() = default;

QuorvelSettings::Parameters *ConversationFiles::parameters() const
{
    return m_parameters ? m_parameters : QuorvelSettings::Parameters::getInstance();
}

QuorvelSettings::Settings *ConversationFiles::settings() const
{
    return m_settings ? m_settings : QuorvelSettings::Settings::getInstance();
}

bool ConversationFiles::ownDialogs() const
{
    // With auto-collapse on, the windows of the program are watched: our own
    // dialogs can be announced and followed, the platform's cannot.
    return settings()->getAutoCollapse();
}

void ConversationFiles::chooseAndSend()
{
    UserPrompt::openFileName(
        m_pane, m_texts.chooseCaption, QString(), QStringLiteral("*"), ownDialogs(), this,
        [this](const QString &path) {
            if (!path.isEmpty())
                send(path);
        },
        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

bool ConversationFiles::send(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (!file.isFile()) {
        qCInfo(lcConversationFiles) << "not a file, nothing sent:" << path;
        return false;
    }
    const int limit = parameters()->getMaxFileSize();
    if (file.size() > limit) {
        UserPrompt::warning(
            m_pane, tr("Внимание"),
            tr("Максимальный размер файла составляет %1").arg(QuorvelCommon::Functions::sizeToStr(limit)));
        return false;
    }
    if (!m_conversation || !m_makeRow)
        return false;
    BaseMessage *row = m_makeRow(path);
    if (!row)
        return false;
    m_view->addMessage(row);
    return true;
}

bool ConversationFiles::acceptsDrag(const QMimeData *data)
{
    return data && data->hasFormat(QStringLiteral("text/uri-list"));
}

int ConversationFiles::sendDropped(const QMimeData *data, std::function<void(const QString &)> sendOne)
{
    if (!data || !data->hasUrls())
        return 0;
    const QList<QUrl> urls = data->urls().mid(0, kMaxDroppedFiles);
    for (const QUrl &url : urls) {
        // A URL that is no local file gives an empty path, which send() skips.
        const QString path = url.toLocalFile();
        // Each on its own turn, after the drop has returned, in drop order.
        QTimer::singleShot(1, this, [this, path, sendOne] {
            if (sendOne)
                sendOne(path);
            else
                send(path);
        });
    }
    return urls.size();
}

std::optional<int> ConversationFiles::keyVersionOfRow(int rowId) const
{
    // Local rows are near the end: the search starts there.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        for (const BaseMessage *record : m_model->messagesAt(row)) {
            if (record->id() != rowId)
                continue;
            const auto *file = dynamic_cast<const UserFileMessage *>(record);
            if (file && file->loader())
                return file->loader()->keyVersion();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void ConversationFiles::uploadCompleted(const QJsonObject &answer, int rowId)
{
    // The version whose key encrypted the body, as the row's loader recorded
    // it (0 is a version too): a key made while the file travelled must not
    // be named instead.
    std::optional<int> keyVersion = keyVersionOfRow(rowId);
    if (!keyVersion)
        keyVersion = m_conversation ? m_conversation->maxKeyVersion() : 0;
    const QString key = QuorvelCommon::Json::toString(answer.value(QLatin1String("key")));
    if (!key.isEmpty())
        m_announced.insert(key, {rowId, answer, *keyVersion});
    qCInfo(lcConversationFiles) << "upload of row" << rowId << "done, key version" << *keyVersion;
    emit uploadAnnounced(answer, *keyVersion);
}

QHash<QString, int> ConversationFiles::uploadRows() const
{
    QHash<QString, int> rows;
    for (auto it = m_announced.cbegin(); it != m_announced.cend(); ++it)
        rows.insert(it.key(), it->rowId);
    return rows;
}

void ConversationFiles::announceAgain()
{
    // Copies: a listener may settle a row at once.
    const QList<Announcement> pending = m_announced.values();
    for (const Announcement &announcement : pending) {
        if (!m_model->contains(announcement.rowId))
            continue;
        qCInfo(lcConversationFiles) << "upload of row" << announcement.rowId
                                    << "unanswered before the link broke: announced again";
        emit uploadAnnounced(announcement.answer, announcement.keyVersion);
    }
}

bool ConversationFiles::settle(const BaseMessage *record)
{
    if (!record || record->kind() != BaseMessage::User)
        return false;
    const QVariant info = record->info();
    if (!info.canConvert<UserFileMessage::FileInfo>())
        return false;
    const QString key = info.value<UserFileMessage::FileInfo>().key;
    if (key.isEmpty() || !m_announced.contains(key))
        return false;
    m_model->deleteMessage(m_announced.take(key).rowId);
    return true;
}

void ConversationFiles::saveDownloaded(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile)
{
    UserPrompt::saveFileName(
        m_pane, tr("Сохранение файла"), FileSystem::StoredFileActions::proposedPath(fileName), ownDialogs(),
        tr("save"), this,
        [this, fileName, tmpFile](const QString &chosen) {
            if (chosen.isEmpty())
                return;
            const QString target = FileSystem::StoredFileActions::withStoredSuffix(chosen, fileName);
            // The dialog asked about the name the user typed, not this one.
            if (target != chosen && QFileInfo::exists(target)) {
                UserPrompt::question(
                    m_pane, QMessageBox::Question, tr("Файл уже существует"),
                    tr("Файл %1 уже существует. Заменить его?").arg(QDir::toNativeSeparators(target)),
                    {{tr("Да"), QMessageBox::YesRole}, {tr("Нет"), QMessageBox::NoRole}}, this,
                    [this, target, fileName, tmpFile](int clicked) {
                        if (clicked == 0)
                            writeSaved(target, fileName, tmpFile);
                    });
                return;
            }
            writeSaved(target, fileName, tmpFile);
        },
        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

void ConversationFiles::writeSaved(const QString &target, const QString &fileName,
                                   QSharedPointer<QTemporaryFile> tmpFile)
{
    const QString source = tmpFile ? tmpFile->fileName() : QString();
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        qCritical() << "Downloaded file doesn't exist:" << source;
        return;
    }
    // Copying (and syncing) a large file takes seconds: on a worker, so the
    // window stays live. The outcome is told when the copy has ended; a pane
    // closed meanwhile hears nothing of it.
    FileSystem::copyInBackground(
        tmpFile, {target}, this, [this, source, target, fileName](const QVector<bool> &copied) {
            if (!copied.value(0)) {
                qCritical() << "Failed to copy file" << source << "to" << target;
                UserPrompt::warning(
                    m_pane, tr("Внимание"),
                    tr("Не удалось сохранить файл %1.").arg(QDir::toNativeSeparators(target)));
                return;
            }
            qCInfo(lcConversationFiles) << "saved" << fileName << "as" << target;
            offerToOpen(target);
        });
}

void ConversationFiles::offerToOpen(const QString &path)
{
    UserPrompt::question(m_pane, QMessageBox::Question, tr("Открыть файл"), tr("Открыть файл сейчас?"),
                         {{tr("Да"), QMessageBox::YesRole}, {m_texts.no, QMessageBox::NoRole}}, this,
                         [path](int clicked) {
                             if (clicked == 0)
                                 QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                         });
}

#include "moc_ConversationFiles.cpp"

/*
 * Moves files between the user and a conversation: chosen, dropped or pasted ones go out,
 * downloaded ones are saved and opened. Drops and pastes are confirmed first, and then, unless the
 * caller supplies its own sender, meet the chosen files in send, which checks the file and adds a
 * local row. When the upload ends, uploadCompleted records it under its server key and announces
 * it; settle removes the local row once a message with that key arrives, and announceAgain repeats
 * what is still unanswered. Pasted pictures live as plain files in a temporary folder, which is
 * shredded with this object at the latest.
 */
#include "ConversationFiles.h"

#include "BackgroundCopy.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "FileLoader.h"
#include "FileSizeText.h"
#include "Functions.h"
#include "Json.h"
#include "Parameters.h"
#include "PictureDecoder.h"
#include "SafeFiles.h"
#include "Settings.h"
#include "StoredFileActions.h"
#include "UserFileMessage.h"
#include "UserPrompt.h"
#include "ZKBaseChat.h"
#include "conversations_common_logging.h"

#include <QBuffer>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent>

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

ConversationFiles::~ConversationFiles()
{
    // Pictures pasted and not sent are given up: their plain copies go
    // before the folder does.
    if (m_pasted)
        QuorvelCommon::SafeFiles::shredFolder(m_pasted->path());
}

namespace {

// The folder prefix that the start-up cleaning knows (what a crash left goes then).
const QString kPasteFolderPattern = QStringLiteral("Quorvel.paste-XXXXXX");

} // namespace

// A null pointer given to the constructor means the program-wide instance, looked up on each call;
// settings() works the same way.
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
            // An empty path means that the dialog was cancelled.
            if (!path.isEmpty())
                send(path);
        },
        [this](QWidget *dialog) { emit newWatchedWidget(dialog); });
}

// True only when a row was added. The checks run from the file itself to the write gate, and the
// row is made last, so a refused file leaves no trace in the conversation. Only an oversized file
// brings up a message here.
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
    // A file of exactly the limit still passes.
    if (file.size() > limit) {
        UserPrompt::warning(
            m_pane, tr("Внимание"),
            tr("Максимальный размер файла составляет %1").arg(QuorvelCommon::Functions::sizeToStr(limit)));
        return false;
    }
    if (!m_conversation || !m_makeRow)
        return false;
    // The gate is optional: when none is set, nothing is asked.
    if (m_writeGate && !m_writeGate(path))
        return false;
    BaseMessage *row = m_makeRow(path);
    if (!row)
        return false;
    // Remembers which row carries a pasted picture, so that uploadCompleted can shred the copy.
    // The slash in the comparison keeps a sibling folder whose name merely begins the same from
    // matching.
    if (m_pasted && path.startsWith(m_pasted->path() + QLatin1Char('/')))
        m_pastedRows.insert(row->id(), path);
    m_view->addMessage(row);
    return true;
}

// The time is written with hyphens because Windows allows no colon in a file name. Two pictures
// pasted within one second get the same name here; writePicture tells them apart.
QString ConversationFiles::pictureName(const QDateTime &time)
{
    return tr("Изображение %1.png").arg(time.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")));
}

QString ConversationFiles::filesQuestion(const QStringList &paths)
{
    // Both values go into one arg() call, so a file name that itself contains "%2" is not taken
    // for a placeholder.
    const auto described = [](const QString &path) {
        const QFileInfo file(path);
        return tr("«%1», %2").arg(file.fileName(), QuorvelCommon::FileSizeText::text(file.size()));
    };
    if (paths.size() == 1)
        return tr("Отправить файл %1?").arg(described(paths.first()));
    QStringList lines;
    for (int i = 0; i < paths.size() && i < kListedInQuestion; ++i)
        lines.append(described(paths.at(i)));
    // With three paths more than kListedInQuestion, the first ones are described and this last
    // line counts the other 3. The heading still gives the full number.
    if (paths.size() > kListedInQuestion)
        lines.append(tr("и ещё %n", nullptr, paths.size() - kListedInQuestion));
    return tr("Отправить файлы (%1)?").arg(paths.size()) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

void ConversationFiles::askToSendFiles(const QStringList &paths, std::function<void(const QString &)> sendOne)
{
    const QList<QPair<QString, QMessageBox::ButtonRole>> answers {{tr("Отправить"), QMessageBox::AcceptRole},
                                                                  {tr("Отмена"), QMessageBox::RejectRole}};
    // The result is the index in the list of answers, so 0 is the send button and any other value
    // sends nothing.
    UserPrompt::question(m_pane, QMessageBox::Question, tr("Отправка файла"), filesQuestion(paths), answers,
                         this, [this, paths, sendOne](int clicked) {
                             if (clicked != 0)
                                 return;
                             // Each on its own turn, in the order given.
                             for (const QString &path : paths) {
                                 // The timer is bound to this object, so files still waiting are
                                 // dropped if the pane closes in between.
                                 QTimer::singleShot(1, this, [this, path, sendOne] {
                                     if (sendOne)
                                         sendOne(path);
                                     else
                                         send(path);
                                 });
                             }
                         });
}

// Returns how many items were offered, not how many were sent, as the answer comes later. Local
// files win over a picture in the same clipboard data; 0 means there was nothing here to offer,
// and the caller may treat the paste as something else.
int ConversationFiles::offerPasted(const QMimeData *data, std::function<void(const QString &)> sendOne)
{
    if (!data)
        return 0;
    const auto sendEach = [this, sendOne](const QString &path) {
        if (sendOne)
            sendOne(path);
        else
            send(path);
    };
    QStringList paths;
    // URLs that are not local files are passed over without using up the limit. Folders are not
    // sorted out here; the default send refuses them later.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && paths.size() < kMaxDroppedFiles)
            paths.append(url.toLocalFile());
    }
    if (!paths.isEmpty()) {
        askToSendFiles(paths, sendOne);
        return paths.size();
    }
    // Either sign is enough: an image the clipboard can convert, or raw PNG bytes.
    if (!data->hasImage() && !data->hasFormat(QStringLiteral("image/png")))
        return 0;
    // The bytes as pasted when the clipboard holds a PNG (nothing decoded or
    // encoded again); otherwise the picture, encoded once confirmed.
    const QByteArray png = data->data(QStringLiteral("image/png"));
    const QImage image = png.isEmpty() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    if (png.isEmpty() && image.isNull())
        return 0;
    const QString name = pictureName(QDateTime::currentDateTime());
    // What goes out, seen before it goes: a small copy of the picture beside
    // the question (through the bounded decoder, as any picture handed over).
    const QImage shown = png.isEmpty() ? image : PictureDecoder::decode(png);
    // A PNG that cannot be decoded only loses its thumbnail: the question is still asked and the
    // bytes can still be sent. Scaling keeps the proportions, so a picture twice as wide as high
    // fills the width and half the height, and small pictures are enlarged.
    const QPixmap thumbnail = shown.isNull()
        ? QPixmap()
        : QPixmap::fromImage(
            shown.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The size in bytes is known only for a ready PNG. A picture still to be encoded is described
    // by its width and height instead.
    const QString size = png.isEmpty() ? tr("%1 × %2 точек").arg(image.width()).arg(image.height())
                                       : QuorvelCommon::FileSizeText::text(png.size());
    const QList<QPair<QString, QMessageBox::ButtonRole>> answers {{tr("Отправить"), QMessageBox::AcceptRole},
                                                                  {tr("Отмена"), QMessageBox::RejectRole}};
    UserPrompt::question(
        m_pane, QMessageBox::Question, tr("Отправка изображения"),
        tr("Отправить изображение из буфера обмена файлом «%1», %2?").arg(name, size), answers, this,
        [this, name, png, image, sendEach](int clicked) {
            if (clicked == 0)
                writePicture(name, png, image, sendEach);
        },
        [thumbnail](QWidget *box) {
            // The callback receives a plain widget, so the icon is set only if it really is a
            // message box.
            auto *question = qobject_cast<QMessageBox *>(box);
            if (question && !thumbnail.isNull())
                question->setIconPixmap(thumbnail);
        });
    return 1;
}

void ConversationFiles::writePicture(const QString &name, const QByteArray &png, const QImage &image,
                                     std::function<void(const QString &)> sendOne)
{
    // The folder is made with the first pasted picture and shared by later ones. On failure the
    // pointer is reset, so the next paste tries again rather than finding an unusable folder.
    if (!m_pasted) {
        m_pasted = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(kPasteFolderPattern));
        if (!m_pasted->isValid()) {
            qCWarning(lcConversationFiles) << "no folder for pasted pictures:" << m_pasted->errorString();
            m_pasted.reset();
            UserPrompt::warning(m_pane, tr("Внимание"), tr("Не удалось сохранить изображение для отправки."));
            return;
        }
    }
    QString path = QDir(m_pasted->path()).filePath(name);
    // Numbering starts at 2: if "X.png" is taken, "X (2).png" is tried, then "X (3).png". Only the
    // last suffix is cut off, so other dots in the name survive.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(m_pasted->path())
                   .filePath(QFileInfo(name).completeBaseName() + QStringLiteral(" (%1).png").arg(n));
    // Encoding a large screenshot takes longer than a turn of the window.
    auto *watcher = new QFutureWatcher<bool>(this);
    // Connected before the future is set, so that even a very quick write cannot finish unnoticed.
    // The picture is sent only from here, when the file is complete on disk.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, path, sendOne] {
        watcher->deleteLater();
        if (!watcher->result()) {
            qCWarning(lcConversationFiles) << "a pasted picture could not be written to" << path;
            UserPrompt::warning(m_pane, tr("Внимание"), tr("Не удалось сохранить изображение для отправки."));
            return;
        }
        sendOne(path);
    });
    // Runs on a worker thread with its own copies of the path and the picture and touches no
    // member. NewOnly makes the open fail if the name has been taken meanwhile, and the
    // permissions are narrowed before the first byte is written.
    watcher->setFuture(QtConcurrent::run([path, png, image] {
        QFile file(path);
        // The user's only: a picture may show anything.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return false;
        // Writes are buffered, so a full disk may show only at the flush; success needs both.
        if (!png.isEmpty())
            return file.write(png) == png.size() && file.flush();
        return image.save(&file, "PNG") && file.flush();
    }));
}

bool ConversationFiles::acceptsDrag(const QMimeData *data)
{
    // Looks only at the format, so the cursor can already accept a drag whose URLs sendDropped
    // later finds to be folders or remote.
    return data && data->hasFormat(QStringLiteral("text/uri-list"));
}

int ConversationFiles::sendDropped(const QMimeData *data, std::function<void(const QString &)> sendOne)
{
    if (!data || !data->hasUrls())
        return 0;
    // The limit is applied before the URLs are sorted, unlike in offerPasted: folders and remote
    // addresses among the first ones use up places.
    const QList<QUrl> urls = data->urls().mid(0, kMaxDroppedFiles);
    // A drop asks as a paste does: what goes, by name and size, and only once
    // confirmed. URLs that are no local file, and folders, go nowhere.
    QStringList paths;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            paths.append(path);
    }
    if (!paths.isEmpty())
        askToSendFiles(paths, sendOne);
    // Counts the URLs looked at, not the files offered, so a drop of two folders gives 2 although
    // no question is asked.
    return urls.size();
}

std::optional<int> ConversationFiles::keyVersionOfRow(int rowId) const
{
    // Local rows are near the end: the search starts there.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        // One model row can hold several records, so each is compared by its own id rather than by
        // the row's position.
        for (const BaseMessage *record : m_model->messagesAt(row)) {
            if (record->id() != rowId)
                continue;
            const auto *file = dynamic_cast<const UserFileMessage *>(record);
            if (file && file->loader())
                return file->loader()->keyVersion();
            // The id was found but it has no file loader. Looking further would be pointless, and
            // no value, unlike 0, tells uploadCompleted to fall back.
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
    // The row is gone or has no loader: the conversation's newest key version is the best guess
    // left, or 0 without a conversation.
    if (!keyVersion)
        keyVersion = m_conversation ? m_conversation->maxKeyVersion() : 0;
    const QString key = QuorvelCommon::Json::toString(answer.value(QLatin1String("key")));
    // Stored before the signal below, because a listener may call settle at once and must find the
    // entry. An upload without a key is still announced but not remembered, so it can be neither
    // repeated nor settled.
    if (!key.isEmpty())
        m_announced.insert(key, {rowId, answer, *keyVersion});
    qCInfo(lcConversationFiles) << "upload of row" << rowId << "done, key version" << *keyVersion;
    // A pasted picture is on the server now: its plain copy here goes.
    if (const QString pasted = m_pastedRows.take(rowId); !pasted.isEmpty())
        QuorvelCommon::SafeFiles::shred(pasted);
    emit uploadAnnounced(answer, *keyVersion);
}

// Gives the local row of each upload that is announced but not yet settled, by its server key.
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
        // The row may have been deleted since the upload, or by a listener earlier in this loop;
        // such a file is not announced again.
        if (!m_model->contains(announcement.rowId))
            continue;
        qCInfo(lcConversationFiles) << "upload of row" << announcement.rowId
                                    << "unanswered before the link broke: announced again";
        emit uploadAnnounced(announcement.answer, announcement.keyVersion);
    }
}

// Matches an arriving message to an own upload by the file's key. True means that the local row
// has been removed and the upload counts as answered, so announceAgain will not repeat it. The
// record itself is not added here, and messages without file information or with an unknown key
// change nothing.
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
    // take() drops the entry as it gives the row id, so a second message with the same key returns
    // false above.
    m_model->deleteMessage(m_announced.take(key).rowId);
    return true;
}

// Asks for a target and then copies. The callbacks hold the shared pointer to the temporary file,
// because the file is removed from disk with its last owner, and the dialogs may stay open for
// long.
void ConversationFiles::saveDownloaded(const QString &fileName, QSharedPointer<QTemporaryFile> tmpFile)
{
    UserPrompt::saveFileName(
        m_pane, tr("Сохранение файла"), FileSystem::StoredFileActions::proposedPath(fileName), ownDialogs(),
        tr("save"), this,
        [this, fileName, tmpFile](const QString &chosen) {
            if (chosen.isEmpty())
                return;
            // The stored suffix can change the name after the dialog has closed. An existing file
            // under the changed name therefore needs a question of its own, while an unchanged
            // name is not asked about twice.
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
    // Without a temporary file the source is empty, and the check below ends the save with a log
    // entry.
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
            // There is one target, so its outcome is at index 0. value() gives false for an empty
            // result, which then counts as a failed copy.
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
                             // Index 0 is the first button, the one that agrees; the file then
                             // goes to the program the system has set for its type.
                             if (clicked == 0)
                                 QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                         });
}

#include "moc_ConversationFiles.cpp"

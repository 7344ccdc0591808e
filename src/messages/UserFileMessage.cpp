/*
 * Carries one file through its upload or download and shows it as a chat row. The record owns the
 * loader and the transfer flags: connectLoader turns the loader's signals into flag changes and
 * relay signals, and a row redraws itself from the flags whenever the relay emits changed. Picture
 * files also get a thumbnail through a second loader: fetchThumbnail puts the record in a
 * process-wide queue, startWaitingThumbnails hands out the download places, and
 * releaseThumbnailPlace passes a place on. The queue and its counters have no lock, so everything
 * but the decoding must stay on the GUI thread.
 */
#include "UserFileMessage.h"

#include "FileLoader.h"
#include "FileSizeText.h"
#include "Functions.h"
#include "MessageWidget.h"
#include "Parameters.h"
#include "PictureThumbnail.h"
#include "RecordRelay.h"
#include "SharedDefaults.h"
#include "TimeLabel.h"
#include "ZKClickableFrame.h"
#include "ZKElidedLabel.h"
#include "ZKQuorvelProgressBar.h"
#include "messages_logging.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <memory>
#include <utility>

int UserFileMessage::m_userFileMsgId = -1;

namespace {

// Read when fetchThumbnail runs, a turn after the row is built, so a change in between still
// counts.
bool thumbnailsFetched = true;

// Hands out the current value, then steps down: the first call gives -1, the next -2. Being
// negative, these ids fail the id() <= 0 checks that keep unsent files from thumbnails and
// forwarding.
int takeTemporaryId()
{
    return UserFileMessage::m_userFileMsgId--;
}

// Calls back on a left click (the button released over the widget).
class PictureClick : public QObject
{
public:
    PictureClick(QObject *parent, std::function<void()> clicked)
        : QObject(parent)
        , m_clicked(std::move(clicked))
    {
    }

protected:
    // The release position is relative to the watched widget, so a press dragged off it before the
    // release does not count as a click. A handled release is swallowed; everything else goes on
    // as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *widget = qobject_cast<QWidget *>(watched);
            if (mouse->button() == Qt::LeftButton && widget && widget->rect().contains(mouse->pos())) {
                m_clicked();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_clicked;
};

// Thumbnails downloaded at once: a page of pictures shares the link, and
// the rows in sight wait for no more than two others.
constexpr int kThumbnailDownloads = 3;
// A download that has not ended by then (a link gone quiet) keeps running
// but lets the next one start.
constexpr int kThumbnailPlaceMs = 15000;

// Records that want a thumbnail and have no place yet, in the order they asked. The pointers are
// bare and not owned, so a record has to leave the list before it dies.
QList<UserFileMessage *> &waitingThumbnails()
{
    static QList<UserFileMessage *> waiting;
    return waiting;
}

// Equals the number of records with m_thumbnailPlace set; the flag and the count must change
// together, or places are lost or handed out twice.
int runningThumbnails = 0;
// True while a start is already posted to the event loop, so a page of rows posts one start and
// not one per row.
bool startQueued = false;

} // namespace

UserFileMessage::UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                                 const QString &senderName, const FileInfo &file, int id,
                                 const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::File, id, time, favorites, BaseUserMessage::NotTracked,
                      QVariant::fromValue(file), senderId, senderName, avatar)
    , m_relay(std::make_unique<RecordRelay>())
    , m_loader(std::make_unique<FileLoader>(chat, QuorvelSettings::Parameters::getInstance()->getId(),
                                            QString(), nullptr))
    , m_chat(chat)
{
    connectLoader();
}

// The loader's signals are connected and the flags set before the upload starts, so whatever the
// loader emits from then on finds the record ready. The info holds only the name the loader gives:
// with no key and size 0 the file can be neither forwarded nor given a thumbnail.
UserFileMessage::UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                                 const QString &senderName, const QString &localPath, const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::File, takeTemporaryId(), time, favorites, BaseUserMessage::NotTracked,
                      QVariant::fromValue(FileInfo()), senderId, senderName, avatar)
    , m_relay(std::make_unique<RecordRelay>())
    , m_loader(std::make_unique<FileLoader>(chat, QuorvelSettings::Parameters::getInstance()->getId(),
                                            QString(), nullptr))
    , m_chat(chat)
{
    connectLoader();
    m_localPath = localPath;
    m_isLoading = true;
    m_uploading = true;
    m_loader->sendFileByPath(localPath);
    FileInfo file;
    file.name = m_loader->fileName();
    setInfo(QVariant::fromValue(file));
}

UserFileMessage::~UserFileMessage()
{
    // The loaders go first: their last signals must not reach a half-gone record.
    m_thumbnailLoader.reset();
    m_loader.reset();
    // A record may go while still waiting; left in the list, it would be a dangling pointer for
    // startWaitingThumbnails.
    waitingThumbnails().removeAll(this);
    if (m_thumbnailPlace) {
        --runningThumbnails;
        // A page of records may be going: the next download starts after it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &UserFileMessage::startWaitingThumbnails,
                                  Qt::QueuedConnection);
    }
}

RecordRelay *UserFileMessage::relay()
{
    return m_relay.get();
}

// Gives an empty FileInfo when the stored value is of another type, so callers test the key or the
// size instead of an error.
UserFileMessage::FileInfo UserFileMessage::fileInfo() const
{
    const QVariant value = info();
    return value.canConvert<FileInfo>() ? value.value<FileInfo>() : FileInfo();
}

// The relay is the context of every connection here, so the lambdas, which use the record's bare
// pointer, are cut off once the relay is gone. Flags are changed before changed is emitted,
// because the rows read them in answer to it.
void UserFileMessage::connectLoader()
{
    RecordRelay *relay = m_relay.get();
    QObject::connect(m_loader.get(), &FileLoader::sgLoadProgress, relay,
                     [this](qint64 done, qint64 total) { onProgress(done, total); });
    QObject::connect(m_loader.get(), &FileLoader::sgDownloadCompleted, relay,
                     [this, relay](QSharedPointer<QTemporaryFile> file) {
                         m_isLoading = false;
                         m_failed = false;
                         Q_EMIT relay->changed();
                         // The purpose is cleared before the signal goes out, so a listener that
                         // starts another transfer does not inherit it.
                         if (std::exchange(m_opening, false))
                             Q_EMIT relay->pictureDownloaded(fileInfo().name, file);
                         else
                             Q_EMIT relay->fileDownloadCompleted(fileInfo().name, file);
                     });
    // The id is read when the upload ends, not when the connection is made, so listeners get the
    // one the record has at that time.
    QObject::connect(
        m_loader.get(), &FileLoader::sgUploadComplete, relay,
        [this, relay](const QJsonObject &response) { Q_EMIT relay->uploadComplete(response, id()); });
    // Qt calls slots in the order they were connected, so the failure mark goes after the
    // listeners of uploadComplete have run. If one of them destroys the record, the relay goes too
    // and this slot is not called.
    QObject::connect(m_loader.get(), &FileLoader::sgUploadComplete, relay, [this] { m_failed = false; });
    // A failed transfer says so in its row; a double-click tries again.
    QObject::connect(m_loader.get(), &FileLoader::sgInternalError, relay, [this, relay](FileLoader::Error) {
        // m_uploading is left as it is: failureText and startDownload need it to tell a failed
        // upload from a failed download.
        m_isLoading = false;
        m_failed = true;
        m_opening = false;
        Q_EMIT relay->changed();
    });
}

void UserFileMessage::fetchCopy(const ZKBaseChat *chat, const FileInfo &file, QObject *context,
                                std::function<void(QSharedPointer<QTemporaryFile>)> done)
{
    // The loader is a child of the context and is deleted with it, which is why done is not called
    // once the context has gone.
    auto *loader
        = new FileLoader(chat, QuorvelSettings::Parameters::getInstance()->getId(), QString(), context);
    // Both slots share one callback and empty it before calling it, so done runs at most once,
    // whichever signal comes first. The loader is removed with deleteLater because it is still
    // emitting at that moment.
    auto shared = std::make_shared<std::function<void(QSharedPointer<QTemporaryFile>)>>(std::move(done));
    QObject::connect(loader, &FileLoader::sgDownloadCompleted, loader,
                     [loader, shared](QSharedPointer<QTemporaryFile> copy) {
                         loader->deleteLater();
                         if (*shared)
                             std::exchange(*shared, nullptr)(copy);
                     });
    QObject::connect(loader, &FileLoader::sgInternalError, loader, [loader, shared](FileLoader::Error) {
        loader->deleteLater();
        if (*shared)
            std::exchange(*shared, nullptr)(nullptr);
    });
    loader->downloadFile(file.key, true, file.keyVersion, file.size);
}

void UserFileMessage::onProgress(qint64 done, qint64 total)
{
    // While the length is unknown (-1: a chunked or gzip-coded download) the
    // last figure stands.
    if (total < 0)
        return;
    // An empty file (total 0) reports 100 to the bars but leaves m_progress alone. Otherwise the
    // share is clamped and cut to a whole number: 1 of 3 bytes gives 33, and more bytes than the
    // total still give 100.
    int percent = 100;
    if (total != 0) {
        percent = static_cast<int>(qBound(0.0, static_cast<double>(done) / static_cast<double>(total), 1.0)
                                   * 100.0);
        m_progress = percent;
    }
    Q_EMIT m_relay->progress(percent);
}

QString UserFileMessage::failureText() const
{
    if (!m_failed)
        return QString();
    return m_uploading
        ? QCoreApplication::translate("UserFileMessage",
                                      "Файл не отправлен. Дважды щёлкните, чтобы повторить.")
        : QCoreApplication::translate("UserFileMessage", "Файл не скачан. Дважды щёлкните, чтобы повторить.");
}

void UserFileMessage::startDownload()
{
    if (m_isLoading)
        return;
    // Decided before m_failed is cleared below. A failed upload with its path kept is sent again;
    // any other case downloads by key.
    const bool resend = m_failed && m_uploading && !m_localPath.isEmpty();
    m_isLoading = true;
    m_failed = false;
    m_progress = 0;
    Q_EMIT m_relay->changed();
    if (resend) {
        m_loader->sendFileByPath(m_localPath);
        return;
    }
    // From here on a failure is a download's, and a retry must not send the file again.
    m_uploading = false;
    const FileInfo file = fileInfo();
    m_loader->downloadFile(file.key, true, file.keyVersion, file.size);
}

void UserFileMessage::activate()
{
    // startDownload makes the same check, but m_opening must not be touched during a transfer: a
    // download meant for saving would end as a picture to open.
    if (m_isLoading)
        return;
    m_opening = opensAsPicture();
    startDownload();
}

void UserFileMessage::setThumbnailsFetched(bool fetched)
{
    thumbnailsFetched = fetched;
}

// Queues the record at most once: the state never returns to None, so neither a second row nor a
// refused picture asks again. Files without a positive id or a key are passed over, as are those
// PictureThumbnail does not fetch on its own.
void UserFileMessage::fetchThumbnail()
{
    const FileInfo file = fileInfo();
    if (!thumbnailsFetched || m_thumbnailState != Thumbnail::None || id() <= 0 || file.key.isEmpty()
        || !m_chat || !PictureThumbnail::fetchedOnItsOwn(file.name, file.size))
        return;
    m_thumbnailState = Thumbnail::Fetching;
    waitingThumbnails().append(this);
    // Once the turn that queued a page's rows is over, so those in sight go first.
    if (!startQueued) {
        startQueued = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                startQueued = false;
                startWaitingThumbnails();
            },
            Qt::QueuedConnection);
    }
}

// A row scrolled out of its view still counts as visible to Qt, but its visible region is empty,
// so both are tested. Rows already deleted read as null.
bool UserFileMessage::rowInSight() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const QPointer<QWidget> &row) {
        return row && row->isVisible() && !row->visibleRegion().isEmpty();
    });
}

// Fills the free places, taking the first waiting record with a row in sight, or the oldest when
// none is. With A, B and C waiting and only C in sight, C goes first, then A.
void UserFileMessage::startWaitingThumbnails()
{
    QList<UserFileMessage *> &waiting = waitingThumbnails();
    while (runningThumbnails < kThumbnailDownloads && !waiting.isEmpty()) {
        int next = 0;
        for (int i = 0; i < waiting.size(); ++i) {
            if (waiting.at(i)->rowInSight()) {
                next = i;
                break;
            }
        }
        UserFileMessage *record = waiting.takeAt(next);
        // The place is counted and marked before the download starts, so a failure reported from
        // inside that call would give it back correctly.
        ++runningThumbnails;
        record->m_thumbnailPlace = true;
        record->downloadThumbnail();
    }
}

// Called when the download ends and again by the timer; the flag makes the later call do nothing.
// A download done after 5 seconds frees its place then, and the timer at 15 seconds finds nothing
// to release.
void UserFileMessage::releaseThumbnailPlace()
{
    if (!m_thumbnailPlace)
        return;
    m_thumbnailPlace = false;
    --runningThumbnails;
    startWaitingThumbnails();
}

// Uses a loader of its own, so the row shows no progress bar for it and the user can start a
// transfer of the file meanwhile.
void UserFileMessage::downloadThumbnail()
{
    const FileInfo file = fileInfo();
    m_thumbnailLoader = std::make_unique<FileLoader>(
        m_chat, QuorvelSettings::Parameters::getInstance()->getId(), QString(), nullptr);
    RecordRelay *relay = m_relay.get();
    // Only a download that ended, its blob checked, is decoded; one that
    // fails or never ends leaves the file's icon.
    QObject::connect(
        m_thumbnailLoader.get(), &FileLoader::sgDownloadCompleted, relay,
        [this, relay](QSharedPointer<QTemporaryFile> downloaded) {
            // The places bound downloads, not decoding, so the next download need not wait for the
            // picture to be decoded.
            releaseThumbnailPlace();
            auto *decoding = new QFutureWatcher<QImage>(relay);
            QObject::connect(decoding, &QFutureWatcher<QImage>::finished, relay, [this, relay, decoding] {
                decoding->deleteLater();
                m_thumbnail = decoding->result();
                m_thumbnailState = m_thumbnail.isNull() ? Thumbnail::Refused : Thumbnail::Shown;
                if (m_thumbnail.isNull())
                    qCInfo(lcChatView) << "a picture file of the history gives no thumbnail";
                Q_EMIT relay->changed();
            });
            // The task holds the shared pointer, which keeps the temporary file until it has been
            // read, and nothing of the record, so the record may go while the task runs. The
            // watcher is connected before it gets the future, so a quick finish is not missed.
            decoding->setFuture(QtConcurrent::run(PictureThumbnail::decoders(), [downloaded] {
                return PictureThumbnail::fromFile(downloaded.data());
            }));
        });
    QObject::connect(m_thumbnailLoader.get(), &FileLoader::sgInternalError, relay, [this](FileLoader::Error) {
        // No changed signal is needed: the rows already show the file's icon and keep it.
        m_thumbnailState = Thumbnail::Refused;
        releaseThumbnailPlace();
    });
    QTimer::singleShot(kThumbnailPlaceMs, relay, [this] { releaseThumbnailPlace(); });
    m_thumbnailLoader->downloadFile(file.key, true, file.keyVersion, file.size);
}

// Builds a new row on each call; several may exist for one record. What changes later is drawn by
// showState, run once here and then on each changed signal, so a row built in the middle of a
// transfer starts with the right picture, bar and failure text.
QWidget *UserFileMessage::createWidget()
{
    // Started a turn later: a page of pictures builds its rows in one turn,
    // and every download set up in it would lengthen that turn.
    if (m_thumbnailState == Thumbnail::None)
        QMetaObject::invokeMethod(
            m_relay.get(), [this] { fetchThumbnail(); }, Qt::QueuedConnection);
    const FileInfo file = fileInfo();
    auto *row = new MessageWidget;
    // Forgets the rows that have been deleted, so the list does not grow with each rebuild.
    m_rows.removeAll(QPointer<QWidget>());
    m_rows.append(row);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    auto *frame = new ZKClickableFrame;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    auto *line = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("fileIcon"));
    icon->setMinimumSize(48, 48);
    icon->setPixmap(QPixmap(SharedDefaults::picturePath(QStringLiteral("file-system/file_icon.png"))));
    line->addWidget(icon);
    auto *bar = new ZKQuorvelProgressBar;
    bar->setObjectName(QStringLiteral("fileProgress"));
    bar->setMinimumSize(48, 48);
    line->addWidget(bar);
    auto *texts = new QVBoxLayout;
    auto *name = new ZKElidedLabel(file.name);
    name->setObjectName(QStringLiteral("fileName"));
    name->setTextFormat(Qt::PlainText);
    // At least 100 px; a longer name gets room up to 250 px before it is elided.
    name->setMinimumWidth(qBound(100, name->fontMetrics().horizontalAdvance(file.name) + 4, 250));
    texts->addWidget(name);
    // A size of 0 stands for not known, as with a file still being sent, and gets no line.
    if (file.size != 0) {
        auto *size = new QLabel(QuorvelCommon::FileSizeText::text(file.size));
        size->setObjectName(QStringLiteral("fileSize"));
        texts->addWidget(size);
    }
    line->addLayout(texts);
    frameLayout->addLayout(line);
    auto *failure = new QLabel;
    failure->setObjectName(QStringLiteral("fileFailure"));
    failure->setTextFormat(Qt::PlainText);
    failure->setWordWrap(true);
    frameLayout->addWidget(failure);
    frameLayout->addWidget(new TimeLabel(time()));

    // Set before showState first runs, so that it finds the failure line as it should be and does
    // not ask a row still being built for a new layout.
    failure->setText(failureText());
    failure->setVisible(m_failed);
    bool thumbnailShown = false;
    auto showState = [this, row, frame, icon, bar, failure, thumbnailShown, name = file.name]() mutable {
        if (m_thumbnailState == Thumbnail::Shown && !thumbnailShown) {
            // The picture in place of the file's icon: the row grows, measured again.
            thumbnailShown = true;
            icon->setPixmap(QPixmap::fromImage(m_thumbnail));
            // Never smaller than the icon it replaces: a 200 by 30 thumbnail gets a label of 200
            // by 48.
            icon->setFixedSize(m_thumbnail.size().expandedTo(QSize(48, 48)));
            icon->setAccessibleName(
                QCoreApplication::translate("UserFileMessage", "Изображение %1").arg(name));
            icon->setCursor(Qt::PointingHandCursor);
            icon->setToolTip(QCoreApplication::translate("UserFileMessage", "Открыть изображение"));
            frame->layout()->invalidate();
            frame->updateGeometry();
            row->layout()->invalidate();
            row->updateGeometry();
            setInfo(info());
            Q_EMIT row->updateLayout();
            // Once the row's own layout took the picture in, it is placed again.
            QTimer::singleShot(0, row, [row] { Q_EMIT row->updateLayout(); });
        }
        icon->setVisible(!m_isLoading);
        bar->setVisible(m_isLoading);
        if (m_isLoading)
            bar->setProgress(m_progress);
        failure->setText(failureText());
        // isVisibleTo answers as if the row were shown, so the test also holds for a row not on
        // screen yet. Without a change the costly new measuring is skipped.
        if (failure->isVisibleTo(row) == m_failed)
            return;
        // The row's height changes: measured again. The row's layout kept
        // the frame's old size until a later turn (a hidden failure left its
        // room in the bubble): the frame tells it now.
        failure->setVisible(m_failed);
        frame->layout()->invalidate();
        frame->updateGeometry();
        setInfo(info());
        Q_EMIT row->updateLayout();
    };
    // Must run before the connect below. The lambda keeps thumbnailShown in itself and connect
    // stores a copy: connected first, the copy would not know the picture is in place and would
    // put it in again at the next change.
    showState();
    QObject::connect(m_relay.get(), &RecordRelay::changed, row, showState);
    QObject::connect(m_relay.get(), &RecordRelay::progress, bar, &ZKQuorvelProgressBar::setProgress);
    QObject::connect(frame, &ZKClickableFrame::dblclicked, row, [this] { activate(); });
    // A click on the picture opens it.
    icon->installEventFilter(new PictureClick(icon, [this] {
        if (opensAsPicture())
            activate();
    }));
    // A file the server holds can be forwarded (the menu key on it, or a right click).
    QObject::connect(row, &QWidget::customContextMenuRequested, row, [this, row](const QPoint &pos) {
        // The id and the key are read when the menu is asked for. The action keeps the id by value
        // and emits through the row, so it does not need the record when it is triggered.
        const int id = this->id();
        if (id <= 0 || fileInfo().key.isEmpty())
            return;
        auto *menu = new QMenu(row);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setObjectName(QStringLiteral("customMenu"));
        QObject::connect(menu->addAction(QObject::tr("Переслать")), &QAction::triggered, row,
                         [row, id] { Q_EMIT row->forward(id); });
        menu->popup(row->mapToGlobal(pos));
    });
    return row;
}

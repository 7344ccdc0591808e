#include "UserFileMessage.h"

#include "FileLoader.h"
#include "Functions.h"
#include "MessageWidget.h"
#include "Parameters.h"
#include "RecordRelay.h"
#include "SharedDefaults.h"
#include "TimeLabel.h"
#include "ZKClickableFrame.h"
#include "ZKElidedLabel.h"
#include "ZKQuorvelProgressBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

int UserFileMessage::m_userFileMsgId = -1;

namespace {

int takeTemporaryId()
{
    return UserFileMessage::m_userFileMsgId--;
}

} // namespace

UserFileMessage::UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                                 const QString &senderName, const FileInfo &file, int id,
                                 const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::File, id, time, favorites, BaseUserMessage::NotTracked,
                      QVariant::fromValue(file), senderId, senderName, avatar)
    , m_relay(std::make_unique<RecordRelay>())
    , m_loader(std::make_unique<FileLoader>(chat, QuorvelSettings::Parameters::getInstance()->getId(),
                                            QString(), nullptr))
{
    connectLoader();
}

UserFileMessage::UserFileMessage(const ZKBaseChat *chat, const QDateTime &time, bool favorites, int senderId,
                                 const QString &senderName, const QString &localPath, const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::File, takeTemporaryId(), time, favorites, BaseUserMessage::NotTracked,
                      QVariant::fromValue(FileInfo()), senderId, senderName, avatar)
    , m_relay(std::make_unique<RecordRelay>())
    , m_loader(std::make_unique<FileLoader>(chat, QuorvelSettings::Parameters::getInstance()->getId(),
                                            QString(), nullptr))
{
    connectLoader();
    m_isLoading = true;
    m_loader->sendFileByPath(localPath);
    FileInfo file;
    file.name = m_loader->fileName();
    setInfo(QVariant::fromValue(file));
}

UserFileMessage::~UserFileMessage()
{
    // The loader goes first: its last signals must not reach a half-gone record.
    m_loader.reset();
}

RecordRelay *UserFileMessage::relay()
{
    return m_relay.get();
}

UserFileMessage::FileInfo UserFileMessage::fileInfo() const
{
    const QVariant value = info();
    return value.canConvert<FileInfo>() ? value.value<FileInfo>() : FileInfo();
}

void UserFileMessage::connectLoader()
{
    RecordRelay *relay = m_relay.get();
    QObject::connect(m_loader.get(), &FileLoader::sgLoadProgress, relay,
                     [this](qint64 done, qint64 total) { onProgress(done, total); });
    QObject::connect(m_loader.get(), &FileLoader::sgDownloadCompleted, relay,
                     [this, relay](QSharedPointer<QTemporaryFile> file) {
                         m_isLoading = false;
                         Q_EMIT relay->changed();
                         Q_EMIT relay->fileDownloadCompleted(fileInfo().name, file);
                     });
    QObject::connect(
        m_loader.get(), &FileLoader::sgUploadComplete, relay,
        [this, relay](const QJsonObject &response) { Q_EMIT relay->uploadComplete(response, id()); });
    // A failed transfer returns the row to idle, so a double-click retries.
    QObject::connect(m_loader.get(), &FileLoader::sgInternalError, relay, [this, relay](FileLoader::Error) {
        m_isLoading = false;
        Q_EMIT relay->changed();
    });
}

void UserFileMessage::onProgress(qint64 done, qint64 total)
{
    int percent = 100;
    if (total != 0) {
        percent = static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
        m_progress = percent;
    }
    Q_EMIT m_relay->progress(percent);
}

void UserFileMessage::startDownload()
{
    if (m_isLoading)
        return;
    m_isLoading = true;
    m_progress = 0;
    Q_EMIT m_relay->changed();
    const FileInfo file = fileInfo();
    m_loader->downloadFile(file.key, true, file.keyVersion, file.size);
}

QWidget *UserFileMessage::createWidget()
{
    const FileInfo file = fileInfo();
    auto *row = new MessageWidget;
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
    bar->setStyleSheet(QStringLiteral(
        "qproperty-colorProgress: rgb(55, 97, 171);qproperty-colorContour: rgb(231, 233, 234);"));
    bar->setMinimumSize(48, 48);
    line->addWidget(bar);
    auto *texts = new QVBoxLayout;
    auto *name = new ZKElidedLabel(file.name);
    name->setObjectName(QStringLiteral("fileName"));
    name->setTextFormat(Qt::PlainText);
    // At least 100 px; a longer name gets room up to 250 px before it is elided.
    name->setMinimumWidth(qBound(100, name->fontMetrics().horizontalAdvance(file.name) + 4, 250));
    texts->addWidget(name);
    if (file.size != 0) {
        auto *size = new QLabel(QuorvelCommon::Functions::sizeToStr(file.size));
        size->setObjectName(QStringLiteral("fileSize"));
        texts->addWidget(size);
    }
    line->addLayout(texts);
    frameLayout->addLayout(line);
    frameLayout->addWidget(new TimeLabel(time()));

    auto showState = [this, icon, bar] {
        icon->setVisible(!m_isLoading);
        bar->setVisible(m_isLoading);
        if (m_isLoading)
            bar->setProgress(m_progress);
    };
    showState();
    QObject::connect(m_relay.get(), &RecordRelay::changed, row, showState);
    QObject::connect(m_relay.get(), &RecordRelay::progress, bar, &ZKQuorvelProgressBar::setProgress);
    QObject::connect(frame, &ZKClickableFrame::dblclicked, row, [this] { startDownload(); });
    return row;
}

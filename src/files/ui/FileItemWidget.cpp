#include "FileItemWidget.h"

#include "ContactList.h"
#include "Functions.h"
#include "SharedDefaults.h"
#include "ZKElidedLabel.h"
#include "ZKQuorvelProgressBar.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace FileSystem {

namespace {

enum MenuAction { DownloadAction = 0, DeleteAction = 1 };

} // namespace

FileItemWidget::FileItemWidget(FileSystem::FileItemPtr model, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("FileItemWidget"));
    resize(672, 76);
    setProperty("selection", false);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setContentsMargins(9, 8, 9, 8);

    m_load = new ZKQuorvelProgressBar(this, true);
    m_load->setObjectName(QStringLiteral("load"));
    m_load->setFixedSize(48, 48);
    row->addWidget(m_load);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setFixedSize(48, 48);
    m_icon->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
    m_icon->setMargin(5);
    row->addWidget(m_icon);

    auto *texts = new QVBoxLayout;
    texts->setObjectName(QStringLiteral("verticalLayout"));
    texts->setContentsMargins(0, -1, -1, -1);
    m_fileName = new ZKElidedLabel(tr("Имя файла"), this);
    m_fileName->setObjectName(QStringLiteral("fileName"));
    texts->addWidget(m_fileName);
    auto *details = new QHBoxLayout;
    details->setObjectName(QStringLiteral("horizontalLayout_2"));
    details->setSpacing(20);
    details->setContentsMargins(0, -1, 0, -1);
    m_date = new QLabel(tr("Дата"), this);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setAlignment(Qt::AlignCenter);
    m_date->setTextFormat(Qt::PlainText);
    details->addWidget(m_date);
    m_size = new QLabel(tr("Размер"), this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setAlignment(Qt::AlignCenter);
    m_size->setTextFormat(Qt::PlainText);
    details->addWidget(m_size);
    details->addStretch();
    texts->addLayout(details);
    row->addLayout(texts, 1);

    auto *names = new QVBoxLayout;
    names->setObjectName(QStringLiteral("verticalLayout_3"));
    m_userName = new QLabel(tr("Пользователь"), this);
    m_userName->setObjectName(QStringLiteral("userName"));
    m_chatName = new QLabel(tr("Чат"), this);
    m_chatName->setObjectName(QStringLiteral("chatName"));
    for (QLabel *label : {m_userName, m_chatName}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Names come from other people: never rich text.
        label->setTextFormat(Qt::PlainText);
        names->addWidget(label);
    }
    row->addLayout(names);

    // The lists carry the row style sheet (read and parsed once per list, not per row).
    m_menu = new QMenu(this);
    initUi();

    connect(m_menu, &QMenu::triggered, this, &FileItemWidget::fileMenuItemClicked);
    FileItemModel *record = m_model.data();
    connect(this, &FileItemWidget::itemDoubleClicked, record, &FileItemModel::startDownload);
    connect(record, &FileItemModel::sgStartDownload, this, &FileItemWidget::startDownload);
    connect(record, &FileItemModel::sgLoadProgress, this, &FileItemWidget::setLoadProgress);
    connect(record, &FileItemModel::sgDownoadFinish, this, &FileItemWidget::downoadFinish);
}

QString FileItemWidget::styleSheetText()
{
    static const QString text = QString::fromUtf8(QuorvelCommon::Functions::getFileContent(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/fileSystem/FileItemWidget.qss"))));
    return text;
}

void FileItemWidget::initUi()
{
    const FileItemModel::FileData &data = m_model->data;
    m_fileName->setText(data.name);
    // The whole name, shown as text whatever it holds.
    m_fileName->setToolTip(QStringLiteral("<qt>") + data.name.toHtmlEscaped() + QStringLiteral("</qt>"));
    initIcon(data.name);
    m_size->setText(QuorvelCommon::Functions::sizeToStr(int(qMin<qint64>(data.size, INT_MAX))));
    m_date->setText(data.time.toString(QStringLiteral("dd.MM.yyyy h:mm")));
    ContactList *contacts = m_model->contacts();
    const ZK_User *user = contacts ? contacts->findUserById(data.userId) : nullptr;
    const QString userText = user ? user->name() : QString();
    QString chatText;
    if (data.isChat) {
        const ZK_Chat *chat = contacts ? contacts->findChatById(data.chatId) : nullptr;
        chatText = chat ? chat->name() : QString();
    }
    m_userName->setText(userText);
    if (data.isChat) {
        m_chatName->setText(tr("Чат: ") + chatText);
        if (data.type == Outgoings)
            m_userName->hide();
    } else {
        m_chatName->hide();
    }
    if (data.type == Favorites)
        m_userName->hide();
    m_load->hide();
}

void FileItemWidget::initIcon(const QString &name)
{
    if (!name.contains(QLatin1Char('.')))
        return;
    const QString last = name.split(QLatin1Char('.')).last();
    if (!last.isEmpty())
        m_icon->setText(last);
}

QMenu *FileItemWidget::contextMenu() const
{
    m_menu->clear();
    if (!m_downloading)
        m_menu->addAction(tr("Скачать"))->setData(DownloadAction);
    m_menu->addAction(tr("Удалить"))->setData(DeleteAction);
    return m_menu;
}

void FileItemWidget::startDownload()
{
    m_downloading = true;
    m_icon->hide();
    m_load->setProgress(0);
    m_load->show();
}

void FileItemWidget::continueDownload()
{
    m_downloading = true;
    m_icon->hide();
    m_load->setProgress(int(m_model->progress));
    m_load->show();
}

void FileItemWidget::setLoadProgress(qint64 progress)
{
    m_load->setProgress(int(progress));
}

void FileItemWidget::downoadFinish()
{
    m_downloading = false;
    m_load->hide();
    m_icon->show();
}

void FileItemWidget::fileMenuItemClicked(QAction *action)
{
    if (!action)
        return;
    const int choice = action->data().toInt();
    if (choice == DownloadAction)
        m_model->startDownload();
    else if (choice == DeleteAction)
        emit sgFileDelete(m_model);
}

void FileItemWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        initUi();
}

QString FileItemWidget::iconText() const
{
    return m_icon->text();
}

QString FileItemWidget::dateText() const
{
    return m_date->text();
}

QString FileItemWidget::sizeText() const
{
    return m_size->text();
}

QString FileItemWidget::userText() const
{
    return m_userName->text();
}

QString FileItemWidget::chatText() const
{
    return m_chatName->text();
}

bool FileItemWidget::userShown() const
{
    return !m_userName->isHidden();
}

bool FileItemWidget::chatShown() const
{
    return !m_chatName->isHidden();
}

bool FileItemWidget::progressShown() const
{
    return !m_load->isHidden();
}

int FileItemWidget::progressValue() const
{
    return m_load->progress();
}

} // namespace FileSystem

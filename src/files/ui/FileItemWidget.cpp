/*
 * Shows a stored file as a painted list row and follows its download. The texts are copied from
 * the record into members, and painting, size hint and spoken texts work from those, so a changed
 * name shows after initUi() has run again. A download goes through the record: the row asks it to
 * start and changes its own look when the record's signals come back. The flags m_downloading and
 * m_failed hold that state between signals. The progress indicator may not exist yet, so code must
 * test m_load for null or go through progressBar().
 */
#include "FileItemWidget.h"

#include "ContactList.h"
#include "DateText.h"
#include "FileSizeText.h"
#include "Functions.h"
#include "Palette.h"
#include "TextScale.h"
#include "ZKQuorvelProgressBar.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QAccessible>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QPainter>

namespace FileSystem {

namespace {

// The values travel in QAction::data(). An action without data reads as 0, which is
// DownloadAction, so each menu entry has to set its own.
enum MenuAction { DownloadAction = 0, DeleteAction = 1 };

// Geometry of a row: margins, the picture (or the progress indicator in its
// place), gaps between the columns and between date and size.
constexpr int kMarginX = 9;
constexpr int kMarginY = 8;
constexpr int kPicture = 48;
constexpr int kPictureMargin = 5;
constexpr int kGap = 6;
constexpr int kDetailsGap = 20;
constexpr int kLineGap = 4;
constexpr int kMinimumTextWidth = 120;

// Taken from the palette each time a row is painted: it follows the scheme.
QColor nameColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("text"));
}
QColor nameSelectedColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("onAccent"));
}
QColor detailColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("textMuted"));
}
QColor detailSelectedColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("onAccentMuted"));
}
QColor iconTextSelectedColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("accentText"));
}
QColor failureColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("error"));
}
QColor failureSelectedColour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("onAccent"));
}

// The size goes through the text scale, so 14 here need not be 14 on the screen. Heights and
// widths have to be measured with QFontMetrics, not assumed.
QFont rowFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(QuorvelCommon::TextScale::pixels(pixelSize));
    font.setBold(bold);
    return font;
}

QFont nameFont()
{
    return rowFont(14, true);
}

QFont detailFont()
{
    return rowFont(12, false);
}

QFont iconFont()
{
    return rowFont(10, true);
}

// Both pictures load on the first call and are shared by the rows for the rest of the run, so the
// returned reference stays valid. A QPixmap needs a QGuiApplication, which a global constant would
// not have yet.
const QPixmap &filePicture(bool selected)
{
    static const QPixmap normal(QStringLiteral(":/style/newStyle/pics/file-system/file_icon.png"));
    static const QPixmap chosen(QStringLiteral(":/style/newStyle/pics/file-system/file_icon_select.png"));
    return selected ? chosen : normal;
}

} // namespace

FileItemWidget::FileItemWidget(FileSystem::FileItemPtr model, QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("FileItemWidget"));
    resize(672, 76);
    // Creating the property sends a DynamicPropertyChange event at once, so event() runs here
    // while m_load is still null.
    setProperty("selection", false);
    // The progress indicator and the menu are made when first needed: few
    // rows ever download or open a menu.
    initUi();

    // The raw pointer is good for the row's lifetime because m_model holds a share of the record.
    // Qt drops the connections when either side is destroyed, so a record may outlive its row.
    FileItemModel *record = m_model.data();
    connect(this, &FileItemWidget::itemDoubleClicked, record, &FileItemModel::startDownload);
    connect(record, &FileItemModel::sgStartDownload, this, &FileItemWidget::startDownload);
    connect(record, &FileItemModel::sgLoadProgress, this, &FileItemWidget::setLoadProgress);
    connect(record, &FileItemModel::sgDownoadFinish, this, &FileItemWidget::downoadFinish);
    connect(record, &FileItemModel::sgDownloadFailed, this, &FileItemWidget::downloadFailed);
    // A list may build a new row for a record it already had. The failure line of an earlier
    // download is taken over from the record.
    m_failed = m_model->failed;
}

// Fills the text members from the record, in the constructor and again after a language change.
// The two shown flags are only switched off here, never back on.
void FileItemWidget::initUi()
{
    const FileItemModel::FileData &data = m_model->data;
    m_fileName = data.name;
    // The whole name, shown as text whatever it holds.
    setToolTip(QStringLiteral("<qt>") + data.name.toHtmlEscaped() + QStringLiteral("</qt>"));
    initIcon(data.name);
    m_size = QuorvelCommon::FileSizeText::text(data.size);
    m_date = QuorvelCommon::DateText::dateTime(data.time);
    ContactList *contacts = m_model->contacts();
    // Without a contact store, or for an unknown id, the name stays empty. Its column then takes
    // no width, though m_userShown may still be true.
    const ZK_User *user = contacts ? contacts->findUserById(data.userId) : nullptr;
    QString chatText;
    if (data.isChat) {
        const ZK_Chat *chat = contacts ? contacts->findChatById(data.chatId) : nullptr;
        chatText = chat ? chat->name() : QString();
    }
    m_userName = user ? user->name() : QString();
    // A group file shows the chat, and the user too unless the file is outgoing. A dialog file
    // shows the user alone, and a favourite hides the user in either case.
    if (data.isChat) {
        m_chatName = tr("Чат: ") + chatText;
        if (data.type == Outgoings)
            m_userShown = false;
    } else {
        m_chatName = tr("Чат");
        m_chatShown = false;
    }
    if (data.type == Favorites)
        m_userShown = false;
    if (m_load)
        m_load->hide();
    update();
}

// Takes what follows the last dot: "a.tar.gz" gives "gz". A name without a dot, or ending in one,
// leaves the text as it was.
void FileItemWidget::initIcon(const QString &name)
{
    if (!name.contains(QLatin1Char('.')))
        return;
    const QString last = name.split(QLatin1Char('.')).last();
    if (!last.isEmpty())
        m_iconText = last;
}

// With no names to show, the width is 9 + 48 + 6 + 120 + 6 + 0 + 9 = 198. The height is at least 2
// * 8 + 48 = 64 and grows when scaled fonts make the two text lines taller than the picture.
QSize FileItemWidget::sizeHint() const
{
    const int textHeight = QFontMetrics(nameFont()).height() + kLineGap + QFontMetrics(detailFont()).height();
    const int width = kMarginX + kPicture + kGap + kMinimumTextWidth + kGap + namesWidth() + kMarginX;
    return {width, 2 * kMarginY + qMax(kPicture, textHeight)};
}

// Width of the right-hand column, the wider of the lines shown. Zero means there is no column, and
// paintEvent() then gives its space to the file name.
int FileItemWidget::namesWidth() const
{
    const QFontMetrics metrics(detailFont());
    int width = 0;
    if (m_userShown)
        width = qMax(width, metrics.horizontalAdvance(m_userName));
    if (m_chatShown)
        width = qMax(width, metrics.horizontalAdvance(m_chatName));
    return width;
}

// Shared by the picture and the progress indicator, so that one replaces the other in the same
// place. In a row 76 high it starts at y = (76 - 48) / 2 = 14.
QRect FileItemWidget::pictureRect() const
{
    return {kMarginX, (height() - kPicture) / 2, kPicture, kPicture};
}

bool FileItemWidget::selected() const
{
    return property("selection").toBool();
}

void FileItemWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool chosen = selected();
    const QRect picture = pictureRect();
    if (m_iconShown) {
        const QPixmap &image = filePicture(chosen);
        // Layout is in logical pixels: a picture of 96 pixels with a device pixel ratio of 2 takes
        // 48.
        const QSize imageSize = image.size() / image.devicePixelRatio();
        painter.drawPixmap(
            QRect(picture.center() - QPoint(imageSize.width() / 2, imageSize.height() / 2), imageSize),
            image);
        painter.setFont(iconFont());
        painter.setPen(chosen ? iconTextSelectedColour() : detailColour());
        painter.drawText(picture.adjusted(kPictureMargin, kPictureMargin, -kPictureMargin, -kPictureMargin),
                         Qt::AlignBottom | Qt::AlignHCenter, m_iconText);
    }

    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const int names = namesWidth();
    const int textLeft = picture.right() + 1 + kGap;
    // In a row 672 wide with names of 100, the text ends at 672 - 9 - 106 = 557. Without names it
    // ends at 663.
    const int textRight = width() - kMarginX - (names > 0 ? names + kGap : 0);
    // A very narrow row would give a negative width here.
    const int textWidth = qMax(0, textRight - textLeft);
    const int blockHeight = nameMetrics.height() + kLineGap + detailMetrics.height();
    const int top = (height() - blockHeight) / 2;

    painter.setFont(nameFont());
    painter.setPen(chosen ? nameSelectedColour() : nameColour());
    painter.drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(m_fileName, Qt::ElideRight, textWidth));

    painter.setFont(detailFont());
    painter.setPen(chosen ? detailSelectedColour() : detailColour());
    const int detailsTop = top + nameMetrics.height() + kLineGap;
    if (m_failed) {
        painter.setPen(chosen ? failureSelectedColour() : failureColour());
        painter.drawText(QRect(textLeft, detailsTop, textWidth, detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(failureText(), Qt::ElideRight, textWidth));
        // The names on the right are painted later with this same pen, so the failure colour must
        // not stay set.
        painter.setPen(chosen ? detailSelectedColour() : detailColour());
    }
    const int dateWidth = m_failed ? 0 : detailMetrics.horizontalAdvance(m_date);
    if (!m_failed) {
        // The rectangle is exactly as wide as the date, so the size starts kDetailsGap after its
        // last character.
        painter.drawText(QRect(textLeft, detailsTop, dateWidth, detailMetrics.height()), Qt::AlignCenter,
                         m_date);
        painter.drawText(QRect(textLeft + dateWidth + kDetailsGap, detailsTop,
                               qMax(0, textRight - textLeft - dateWidth - kDetailsGap),
                               detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_size);
    }

    if (names > 0) {
        QStringList lines;
        if (m_userShown)
            lines.append(m_userName);
        if (m_chatShown)
            lines.append(m_chatName);
        // There is one gap less than there are lines. Two lines of 16 take 2 * 16 + 4 = 36, so in
        // a row 76 high they start at y = 20 and y = 40.
        const int linesHeight = lines.size() * detailMetrics.height() + (lines.size() - 1) * kLineGap;
        int y = (height() - linesHeight) / 2;
        for (const QString &line : qAsConst(lines)) {
            painter.drawText(QRect(width() - kMarginX - names, y, names, detailMetrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += detailMetrics.height() + kLineGap;
        }
    }
}

// The indicator is a child widget outside any layout, so it has to be moved by hand when the row's
// height changes.
void FileItemWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_load)
        m_load->setGeometry(pictureRect());
}

bool FileItemWidget::event(QEvent *event)
{
    // Selection reaches the row as a property, not as a call. The painted texts need a repaint,
    // and the indicator holds its own colours and has to be given new ones.
    if (event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "selection") {
        applyProgressColours();
        update();
    }
    return QWidget::event(event);
}

// Creates the indicator on first use and returns it hidden; the caller decides when to show it.
// The geometry is set here because no resize event may follow.
ZKQuorvelProgressBar *FileItemWidget::progressBar()
{
    if (!m_load) {
        m_load = new ZKQuorvelProgressBar(this, true);
        m_load->setObjectName(QStringLiteral("load"));
        m_load->setGeometry(pictureRect());
        m_load->hide();
        // Must come after m_load is assigned, since the function does nothing while it is null.
        applyProgressColours();
    }
    return m_load;
}

void FileItemWidget::applyProgressColours()
{
    if (!m_load)
        return;
    const bool chosen = selected();
    m_load->setColorProgress(chosen ? QuorvelCommon::Palette::colour(QStringLiteral("accentMuted"))
                                    : QuorvelCommon::Palette::colour(QStringLiteral("accent")));
    m_load->setColorContour(chosen ? QuorvelCommon::Palette::colour(QStringLiteral("onAccentMuted"))
                                   : QuorvelCommon::Palette::colour(QStringLiteral("separator")));
}

// The row owns the menu and fills it again on each call, so the entries match the current download
// state and language. Do not keep its actions: clear() deletes them.
QMenu *FileItemWidget::contextMenu() const
{
    if (!m_menu) {
        m_menu = new QMenu(const_cast<FileItemWidget *>(this));
        connect(m_menu, &QMenu::triggered, this, &FileItemWidget::fileMenuItemClicked);
    }
    m_menu->clear();
    if (!m_downloading)
        m_menu->addAction(tr("Скачать"))->setData(DownloadAction);
    m_menu->addAction(tr("Удалить"))->setData(DeleteAction);
    return m_menu;
}

// Runs when the record signals a start. It drops an earlier failure, so a retry shows progress
// instead of the failure line. The call to progressBar() also guarantees that m_load exists for
// the line after it.
void FileItemWidget::startDownload()
{
    m_downloading = true;
    m_failed = false;
    m_iconShown = false;
    progressBar()->setProgress(0);
    m_load->show();
    update();
    tellChanged();
}

// For a new row whose file is already in the download queue: it takes up the progress kept in the
// record instead of starting from 0. Nothing is announced, as the download itself has not changed.
void FileItemWidget::continueDownload()
{
    m_downloading = true;
    m_iconShown = false;
    progressBar()->setProgress(int(m_model->progress));
    m_load->show();
    update();
}

// Sends no accessibility event: the start and the end of a download are announced, the steps
// between are not.
void FileItemWidget::setLoadProgress(qint64 progress)
{
    progressBar()->setProgress(int(progress));
}

// Ends the download display whatever the outcome, and leaves m_failed alone, which startDownload()
// has already cleared.
void FileItemWidget::downoadFinish()
{
    m_downloading = false;
    if (m_load)
        m_load->hide();
    m_iconShown = true;
    update();
    tellChanged();
}

// downoadFinish() announces the row before m_failed is set, so the second tellChanged() is what
// makes the failure text heard.
void FileItemWidget::downloadFailed()
{
    downoadFinish();
    m_failed = true;
    update();
    tellChanged();
}

// A running download comes before a failure. At 40 percent the name reads "report.pdf,
// скачивается: 40%".
QString FileItemWidget::spokenName() const
{
    QString name = m_fileName;
    if (m_downloading)
        name += QStringLiteral(", ") + tr("скачивается: %1%").arg(progressValue());
    else if (m_failed)
        name += QStringLiteral(". ") + failureText();
    return name;
}

QString FileItemWidget::spokenDetails() const
{
    QStringList parts;
    if (!m_failed)
        parts << m_date << m_size;
    if (m_userShown && !m_userName.isEmpty())
        parts << m_userName;
    if (m_chatShown)
        parts << m_chatName;
    // An empty date or size would otherwise leave a stray comma in the spoken text.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

// Expects the row to be a child of the list's viewport, which makes the list its grandparent. With
// another parent, or before the row is set on an item, it does nothing.
void FileItemWidget::tellChanged()
{
    // The list's item for this row is named by the row: its name changed.
    auto *list = qobject_cast<QListWidget *>(parentWidget() ? parentWidget()->parentWidget() : nullptr);
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemWidget(list->item(i)) != this)
            continue;
        QAccessibleEvent event(list, QAccessible::NameChanged);
        // The child number is the row's position in the list. It is looked up each time because
        // rows can be added and removed.
        event.setChild(i);
        QAccessible::updateAccessibility(&event);
        return;
    }
}

QString FileItemWidget::failureText() const
{
    return m_failed ? tr("Файл не скачан. Дважды щёлкните, чтобы повторить.") : QString();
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
    return m_iconText;
}

QString FileItemWidget::dateText() const
{
    return m_date;
}

QString FileItemWidget::sizeText() const
{
    return m_size;
}

QString FileItemWidget::userText() const
{
    return m_userName;
}

QString FileItemWidget::chatText() const
{
    return m_chatName;
}

bool FileItemWidget::userShown() const
{
    return m_userShown;
}

bool FileItemWidget::chatShown() const
{
    return m_chatShown;
}

// Tests isHidden() and not isVisible(), so the answer also holds while the row itself is off the
// screen.
bool FileItemWidget::progressShown() const
{
    return m_load && !m_load->isHidden();
}

int FileItemWidget::progressValue() const
{
    return m_load ? m_load->progress() : 0;
}

} // namespace FileSystem

#include "moc_FileItemWidget.cpp"

#include "ChatView.h"

#include "AccessibleEventPacer.h"

#include "BaseUserMessage.h"
#include "BlockEditorWidget.h"
#include "ChatModel.h"
#include "ContentsWidget.h"
#include "Functions.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "HistoryReading.h"
#include "MessagesAccessibility.h"
#include "PictureViewer.h"
#include "QuorvelEmitsRelay.h"
#include "RecordRelay.h"
#include "SharedDefaults.h"
#include "SystemUserNameMessage.h"
#include "TextBubble.h"
#include "TextBubbleMeasurer.h"
#include "TextScale.h"
#include "UserFileMessage.h"
#include "UserSdMessage.h"
#include "UserSimpleMessage.h"
#include "messages_logging.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <limits>
#include <utility>

namespace {

// The cache key of a record measured as a block child: its size does not
// depend on the block's width.
constexpr int kBlockChildKey = -2;
constexpr int kBlockMargin = 6;
constexpr int kBlockGap = 4;

// A text message with a text: measured and painted without building its label.
bool isPaintedText(const BaseMessage *message)
{
    return message->kind() == BaseMessage::User
        && static_cast<const BaseUserMessage *>(message)->userType() == BaseUserMessage::Simple
        && !static_cast<const UserSimpleMessage *>(message)->text().isEmpty();
}

// Row widgets are no stops of the Tab chain: the history's cursor is its one
// stop and offers what their buttons do (a click still focuses them).
QWidget *outOfTabChain(QWidget *row)
{
    if (!row)
        return row;
    const auto strip = [](QWidget *widget) {
        if (widget->focusPolicy() == Qt::TabFocus)
            widget->setFocusPolicy(Qt::NoFocus);
        else if (widget->focusPolicy() & Qt::TabFocus)
            widget->setFocusPolicy(Qt::ClickFocus);
    };
    strip(row);
    for (QWidget *child : row->findChildren<QWidget *>())
        strip(child);
    return row;
}

bool startsBlock(const BaseMessage *first)
{
    if (first->kind() == BaseMessage::User)
        return true;
    return first->kind() == BaseMessage::System
        && static_cast<const BaseSystemMessage *>(first)->systemType() == BaseSystemMessage::UserName;
}

} // namespace

ChatView::ChatView(int ownId, ChatView::ChatType type, ChatModel *model, QWidget *parent)
    : QWidget(parent)
    , m_chatType(type)
    , m_ownId(ownId)
    , m_model(model)
    , m_contents(new ContentsWidget(this))
    , m_scrollBar(new QScrollBar(Qt::Vertical, this))
    , m_pictureLabel(new QLabel(this))
    , m_loaderMovie(new QMovie(SharedDefaults::picturePath(QStringLiteral("loaders/loading.gif"))))
    , m_logo(QStringLiteral(":/style/newStyle/pics/logo.png"))
    , m_captionLabel(new QLabel(this))
{
    Messages::registerMetaTypes();
    m_contents->hide();
    // The rows' widgets are read through the message list, never on their own.
    AccessibleEventPacer::leaveUntold(m_contents);
    QuorvelEmitsRelay::relay(m_contents, this);
    // The relay above connected requestInModelDestruction to the view's
    // signal; the view handles it itself instead.
    disconnect(m_contents, &ContentsWidget::requestInModelDestruction, this,
               &ChatView::requestInModelDestruction);
    connect(m_contents, &ContentsWidget::requestInModelDestruction, this,
            &ChatView::onRequestInModelDestruction, Qt::QueuedConnection);

    m_scrollBar->setRange(0, 0);
    m_scrollBar->setTracking(true);
    m_scrollBar->hide();
    m_scrollBar->setStyleSheet(QString::fromLatin1(QuorvelCommon::Functions::getFileContent(
        SharedDefaults::styleSheetPath(QStringLiteral("scrollbars.qss")))));
    connect(m_scrollBar, &QScrollBar::rangeChanged, this, &ChatView::onVerticalScrollBarRangeChanged);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &ChatView::onVerticalScrollBarValueChanged);

    connect(m_contents, &ContentsWidget::sizeHintsChanged, this, &ChatView::onContentsWidgetSizeHintsChanged);
    if (m_model) {
        connect(m_model, &ChatModel::rowsInserted, this, &ChatView::onModelRowsInserted);
        connect(m_model, &ChatModel::rowsRemoved, this, &ChatView::onModelRowsRemoved);
        connect(m_model, &ChatModel::dataChanged, this, &ChatView::onModelDataChanged);
        connect(m_model, &ChatModel::modelReset, this, &ChatView::onModelReset);
        // Changes held back for the end of the turn are applied before the
        // rows move under them.
        connect(m_model, &ChatModel::rowsAboutToBeInserted, this, &ChatView::flushRowChanges);
        connect(m_model, &ChatModel::rowsAboutToBeRemoved, this, &ChatView::flushRowChanges);
        connect(m_model, &ChatModel::modelAboutToBeReset, this, &ChatView::flushRowChanges);
    }

    m_pictureLabel->setAlignment(Qt::AlignCenter);
    m_pictureLabel->setMovie(m_loaderMovie);
    m_loaderMovie->start();
    m_captionLabel->setText(tr("Загрузка истории..."));
    m_captionLabel->setAlignment(Qt::AlignCenter);
    m_captionLabel->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QStringLiteral(
        "font-family: \"Open Sans\"; font-size: 32px; font-weight: bold; color: @accentText;")));

    m_measureBlock = new BlockEditorWidget(type, false, QString());
    m_measureBlock->setParent(m_contents);
    m_measureBlock->hide();

    // The history is one stop of the Tab chain: its cursor, which walks the
    // messages with the arrow keys and is the messages' list to assistive tools.
    MessagesAccessibility::install(this);
    m_cursor = new HistoryCursor(this, m_model, m_ownId);
    m_reading = new HistoryReading(this, m_model);

    m_newestButton = new QToolButton(this);
    m_newestButton->setObjectName(QStringLiteral("newestButton"));
    m_newestButton->setIcon(QIcon(SharedDefaults::picturePath(QStringLiteral("messages/newest.svg"))));
    m_newestButton->setIconSize(QSize(40, 40));
    m_newestButton->setAutoRaise(true);
    m_newestButton->setCursor(Qt::PointingHandCursor);
    m_newestButton->setFocusPolicy(Qt::StrongFocus);
    m_newestButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_newestButton->setToolTip(tr("К новым сообщениям"));
    m_newestButton->setAccessibleName(tr("К новым сообщениям"));
    m_newestButton->hide();
    connect(m_newestButton, &QToolButton::clicked, this, &ChatView::goToNewest);

    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAcceptDrops(false);
    // With large text on a small screen the header, the editor and a wrapped
    // banner take more of the window: the history gives up a little height
    // rather than push the window off the screen (a 1600 by 1000 screen at
    // 200 % leaves the pages 363 px under the update banner).
    setMinimumSize(450, 180);
    layoutChildren();
}

ChatView::~ChatView()
{
    // The rows go before the text measurer their bubbles use.
    delete m_contents;
    delete m_loaderMovie;
}

void ChatView::addControl(QWidget *control)
{
    if (!control || m_controls.contains(control))
        return;
    m_controls.append(control);
    // A screen reader that took in the history's children learns of the new one.
    QAccessibleEvent event(control, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&event);
}

QList<QWidget *> ChatView::controls() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &control : m_controls)
        if (control)
            list.append(control);
    return list;
}

void ChatView::loadMoreMessages(const QVector<BaseMessage *> &messages)
{
    qCInfo(lcChatView) << "void ChatView::loadMoreMessages(const QVector<BaseMessage *> &)";
    if (!m_model || !m_model->canLoad()) {
        // A dropped page changes nothing: no pending scroll either, and no
        // loading row left waiting for it.
        qDeleteAll(messages);
        m_scrollMode = Idle;
        if (m_model)
            m_model->cancelLoading();
        return;
    }
    // The page's rows come in one height change at a time: where to scroll
    // is decided once, with the whole page in.
    const bool shownBefore = !m_scrollBar->isHidden();
    m_scrollMode = PageLoaded;
    m_pageHeightChanged = false;
    m_takingPage = true;
    m_placeBeforePage = {m_scrollBar->value(), m_scrollBar->maximum()};
    // The rows are built once, for the window the page leaves behind.
    m_contents->holdSettling();
    m_model->loadMoreMessages(messages);
    m_takingPage = false;
    if (m_pageHeightChanged) {
        m_scrollMode = Idle;
        scrollAfterHeightChange(shownBefore, false, PageLoaded);
    }
    m_placeBeforePage.reset();
    m_rowInsertedAtTop = false;
    m_contents->releaseSettling();
}

void ChatView::addMessage(BaseMessage *message)
{
    m_scrollMode = MessageAdded;
    if (!m_model) {
        delete message;
        return;
    }
    // A message of someone else arriving in the open conversation is
    // spoken; one the history holds already (or refuses) is not.
    const int id = message ? message->id() : 0;
    const bool known = id == 0 || m_model->contains(id);
    const QString notice = !known && isVisible() ? m_cursor->arrivalNotice(message) : QString();
    m_model->addMessage(message);
    if (!notice.isEmpty() && m_model->contains(id))
        m_cursor->announce(notice);
}

void ChatView::updateMessage(BaseMessage *message)
{
    m_scrollMode = MessageUpdated;
    if (m_model)
        m_model->updateMessage(message);
    else
        delete message;
}

void ChatView::returnVirginity()
{
    m_firstFillDone = false;
    m_virgin = true;
}

void ChatView::setLoadingScreenState(ChatView::LoadingScreenState state)
{
    switch (state) {
    case Loading:
        m_contents->hide();
        m_pictureLabel->setMovie(m_loaderMovie);
        m_loaderMovie->start();
        m_pictureLabel->show();
        m_captionLabel->setText(tr("Загрузка истории..."));
        m_captionLabel->show();
        break;
    case Empty:
        m_contents->hide();
        m_loaderMovie->stop();
        m_pictureLabel->setMovie(nullptr);
        m_pictureLabel->setPixmap(m_logo.isNull() ? QPixmap()
                                                  : m_logo.scaled(m_pictureLabel->size(), Qt::KeepAspectRatio,
                                                                  Qt::SmoothTransformation));
        m_pictureLabel->show();
        m_captionLabel->setText(tr("История сообщений пуста."));
        m_captionLabel->show();
        break;
    case Loaded:
        m_pictureLabel->hide();
        m_captionLabel->hide();
        m_loaderMovie->stop();
        m_contents->show();
        break;
    }
    m_loadingScreenState = state;
}

void ChatView::updateScrollRange()
{
    const QRect area = contentsRect();
    const int maximum = qMax(0, m_contents->getContentsHeight() - area.height());
    m_scrollBar->setMaximum(maximum);
    m_scrollBar->setPageStep(area.height());
    m_scrollBar->setVisible(m_scrollBar->minimum() < m_scrollBar->maximum());
}

void ChatView::layoutChildren()
{
    updateScrollRange();
    const QRect area = contentsRect();
    const int w = area.width();
    const int h = area.height();
    // One line as wide as its text, wrapped where the pane is narrower (a
    // large text size). The label keeps its one-line size until its text or
    // font changes, as long as the wrap is not switched back and forth: this
    // runs for every page of history that comes in.
    if (m_captionLabel->wordWrap())
        m_captionLabel->setWordWrap(false);
    QSize captionSize = m_captionLabel->sizeHint();
    if (captionSize.width() > w) {
        m_captionLabel->setWordWrap(true);
        captionSize = QSize(w, m_captionLabel->heightForWidth(w));
    }
    const int caption = captionSize.height();
    m_pictureLabel->setGeometry(area.left() + w / 4, area.top() + h / 4 - caption / 2, w / 2, h / 2);
    m_captionLabel->setGeometry(area.left() + (w - captionSize.width()) / 2,
                                area.top() + h / 4 - caption / 2 + h / 2 - 1, captionSize.width(),
                                captionSize.height());
    if (m_loadingScreenState == Empty && !m_logo.isNull())
        m_pictureLabel->setPixmap(
            m_logo.scaled(m_pictureLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const int barWidth = m_scrollBar->sizeHint().width();
    m_scrollBar->setGeometry(area.right() - barWidth + 1, area.top(), barWidth, h);
    QRect contentsArea = area;
    if (!m_scrollBar->isHidden())
        contentsArea.setWidth(w - barWidth);
    m_contents->setGeometry(contentsArea);
    placeNewestButton();
}

void ChatView::placeNewestButton()
{
    if (!m_newestButton)
        return;
    const bool away = !m_openingHeld && !m_contents->isHidden() && !m_scrollBar->isHidden()
        && m_scrollBar->maximum() - m_scrollBar->value() > m_scrollBar->pageStep() / 2;
    if (!away) {
        // The keyboard stays in the history when its button goes.
        if (m_newestButton->hasFocus())
            m_cursor->setFocus(Qt::OtherFocusReason);
        m_newestButton->hide();
        return;
    }
    const QSize size = m_newestButton->sizeHint();
    const QRect area = m_contents->geometry();
    m_newestButton->setGeometry(area.right() - size.width() - 12, area.bottom() - size.height() - 12,
                                size.width(), size.height());
    m_newestButton->show();
    m_newestButton->raise();
}

void ChatView::holdOpening()
{
    m_openingHeld = true;
    m_reading->hold();
    setLoadingScreenState(Loading);
    placeNewestButton();
}

void ChatView::openAtRow(int row)
{
    m_openingHeld = false;
    if (!m_model || m_model->rowCount() == 0) {
        // Nothing came: the history fills as it would have, from the newest.
        m_reading->release();
        return;
    }
    m_firstFillDone = true;
    m_virgin = false;
    showScreenFor(m_contents->getContentsHeight());
    layoutChildren();
    const SizeHintsController &hints = m_contents->sizeHints();
    if (row >= 0 && row < hints.size())
        m_scrollBar->setValue(qMin(m_scrollBar->maximum(), hints.itemY(row)));
    else
        m_scrollBar->setValue(m_scrollBar->maximum());
    // The keyboard starts where the reader does: the first message from that row on.
    bool placed = false;
    for (int at = qMax(0, row); m_model && !placed && at < qMin(row + 3, m_model->rowCount()); ++at) {
        for (BaseMessage *record : m_model->messagesAt(at)) {
            const int index = record->id() > 0 ? m_cursor->items()->indexOf(record) : -1;
            if (index >= 0) {
                m_cursor->setCurrentIndex(index);
                placed = true;
                break;
            }
        }
    }
    placeNewestButton();
    m_reading->release();
}

void ChatView::goToNewest()
{
    m_scrollBar->setValue(m_scrollBar->maximum());
    const int count = m_cursor->items()->count();
    if (count > 0)
        m_cursor->setCurrentIndex(count - 1);
    // The button goes at the bottom: the keyboard stays in the history.
    if (m_newestButton->hasFocus())
        m_cursor->setFocus(Qt::OtherFocusReason);
    m_reading->seeAll();
}

void ChatView::onContentsWidgetSizeHintsChanged(int height)
{
    const bool shownBefore = !m_scrollBar->isHidden();
    // The scroll bar still has the range of the old height here.
    const bool atBottomBefore = shownBefore && m_scrollBar->value() == m_scrollBar->maximum();
    const QPair<int, int> placeBefore {m_scrollBar->value(), m_scrollBar->maximum()};
    // While a page goes in, its mode waits for the whole page.
    const ScrollMode mode = m_takingPage ? Idle : std::exchange(m_scrollMode, Idle);
    showScreenFor(height);
    layoutChildren();
    if (m_reading)
        m_reading->schedule();
    if (m_takingPage) {
        m_pageHeightChanged = true;
        return;
    }
    scrollAfterHeightChange(shownBefore, atBottomBefore, mode);
    // A row that went in at the very top (the loading row of a page asked
    // for) of a view scrolled away from it: the rows in the window stay in
    // it. At the top, the row shows.
    if (std::exchange(m_rowInsertedAtTop, false) && mode == Idle && shownBefore && !m_scrollBar->isHidden()
        && placeBefore.first > m_scrollBar->minimum())
        m_scrollBar->setValue(placeBefore.first + m_scrollBar->maximum() - placeBefore.second);
}

void ChatView::showScreenFor(int height)
{
    if (m_openingHeld) {
        setLoadingScreenState(Loading);
        return;
    }
    if (!m_firstFillDone && m_virgin) {
        m_virgin = false;
        setLoadingScreenState(Loading);
    } else if (height <= 0) {
        setLoadingScreenState(Empty);
    } else if (m_loadingScreenState != Loaded || m_contents->isHidden()) {
        setLoadingScreenState(Loaded);
    }
}

void ChatView::scrollAfterHeightChange(bool shownBefore, bool atBottomBefore, ScrollMode mode)
{
    const bool shownNow = !m_scrollBar->isHidden();
    const bool canLoad = m_model && m_model->canLoad();
    // A row that grew or shrank (a transfer's failure or progress line, a
    // text replaced): a view that showed its bottom keeps showing it, one
    // scrolled up keeps its place. While a page is asked for, the loading row
    // at the top is what changed: the view stays where the page will go.
    const bool rowResized = mode == MessageUpdated || (mode == Idle && !(m_model && m_model->isLoading()));
    if (shownBefore && shownNow) {
        if (mode == PageLoaded)
            m_scrollBar->setValue(valueAfterPage());
        else if (mode == MessageAdded || (rowResized && atBottomBefore))
            m_scrollBar->setValue(m_scrollBar->maximum());
    } else if (shownBefore && !shownNow) {
        if (canLoad)
            requestMoreLater();
    } else if (!shownBefore && shownNow) {
        if (mode == PageLoaded) {
            if (!m_firstFillDone) {
                m_firstFillDone = true;
                m_scrollBar->setValue(m_scrollBar->maximum());
            }
        } else if (mode == MessageAdded || rowResized) {
            // Every row was in view: the one that grew past the bottom stays whole.
            m_scrollBar->setValue(m_scrollBar->maximum());
        }
    } else if (mode == PageLoaded && canLoad) {
        requestMoreLater();
    }
}

int ChatView::valueAfterPage() const
{
    // Paging at the very top: the rows that were under the loading row stay
    // where they were.
    if (!m_placeBeforePage || m_placeBeforePage->first <= m_scrollBar->minimum())
        return m_scrollBar->maximum() - m_savedMaximum;
    // Scrolled away from the top while the page was on its way (a found
    // message shown, the reader moved on): the rows in the window stay in
    // it, moved down by what the page added above them.
    return m_placeBeforePage->first + m_scrollBar->maximum() - m_placeBeforePage->second;
}

void ChatView::requestMoreLater()
{
    if (m_moreRequested)
        return;
    m_moreRequested = true;
    QTimer::singleShot(0, this, [this] {
        m_moreRequested = false;
        if (m_model && m_model->canLoad())
            Q_EMIT needToLoadMoreMessages();
    });
}

void ChatView::onVerticalScrollBarRangeChanged(int, int)
{
    layoutChildren();
}

void ChatView::onVerticalScrollBarValueChanged(int value)
{
    if (m_scrollBar->value() == m_scrollBar->minimum())
        m_savedMaximum = m_scrollBar->maximum();
    m_contents->scrollContentsTo(value);
    placeNewestButton();
    if (m_reading)
        m_reading->schedule();
    // While a history is being opened at a message, its walk asks for the pages.
    if (value == m_scrollBar->minimum() && m_model && m_model->canLoad() && !m_openingHeld)
        Q_EMIT needToLoadMoreMessages();
}

void ChatView::resizeEvent(QResizeEvent *)
{
    const bool shownBefore = !m_scrollBar->isHidden();
    // The newest rows stay in sight when the view gets shorter (a banner
    // shown above it): a view at its bottom stays there.
    const bool atBottom = shownBefore && m_scrollBar->value() == m_scrollBar->maximum();
    layoutChildren();
    if (atBottom && m_scrollBar->value() != m_scrollBar->maximum())
        m_scrollBar->setValue(m_scrollBar->maximum());
    if (shownBefore && m_scrollBar->isHidden() && m_model && m_model->canLoad())
        requestMoreLater();
    if (m_reading)
        m_reading->schedule();
}

bool ChatView::event(QEvent *event)
{
    // Shown, or its window became the active one: what is in sight is seen.
    // (The window passes its activation on to the widgets in it.)
    if (m_reading
        && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate
            || event->type() == QEvent::ActivationChange))
        m_reading->schedule();
    if (event->type() != QEvent::Wheel)
        return QWidget::event(event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    const int delta = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y();
    event->accept();
    if (delta == 0)
        return true;
    const int value = m_scrollBar->value();
    if (delta > 0) {
        if (value != m_scrollBar->minimum())
            m_scrollBar->setValue(qMax(m_scrollBar->minimum(), value - delta));
    } else if (value != m_scrollBar->maximum()) {
        m_scrollBar->setValue(qMin(m_scrollBar->maximum(), value - delta));
    }
    return true;
}

void ChatView::keyPressEvent(QKeyEvent *event)
{
    // Escape from inside a message (a built bubble's text) goes back to the
    // history's cursor.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_cursor->isVisible()
        && m_contents->isAncestorOf(QApplication::focusWidget())) {
        m_cursor->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChatView::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

int ChatView::measureRecord(BaseMessage *message, bool blockChild, int width)
{
    const int key = blockChild ? kBlockChildKey : width;
    const int cached = message->cachedHeight(key);
    if (cached >= 0)
        return cached;
    // A sender's name is one line of plain text: every one has the same height.
    const bool nameLine = blockChild && message->kind() == BaseMessage::System
        && static_cast<BaseSystemMessage *>(message)->systemType() == BaseSystemMessage::UserName;
    if (nameLine && m_nameLineHeight >= 0) {
        const QString name = static_cast<SystemUserNameMessage *>(message)->userInfo().userName;
        if (!name.isEmpty() && !name.contains(QLatin1Char('\n'))) {
            message->setCachedHeight(key, m_nameLineHeight);
            return m_nameLineHeight;
        }
    }
    // The loading row shows one animation of a fixed size: built once to be
    // measured, not for every page asked for.
    const bool loadingRow = !blockChild && message->kind() == BaseMessage::System
        && static_cast<BaseSystemMessage *>(message)->systemType() == BaseSystemMessage::Loading;
    if (loadingRow && m_loadingRowHeight >= 0) {
        message->setCachedHeight(key, m_loadingRowHeight);
        return m_loadingRowHeight;
    }
    // A file row showing its icon is as high whatever the file (its name is
    // drawn on one line): one is built to be measured, not every one of a
    // page of files.
    int *fileRowHeight = nullptr;
    if (blockChild && message->kind() == BaseMessage::User
        && static_cast<BaseUserMessage *>(message)->userType() == BaseUserMessage::File) {
        const auto *file = static_cast<UserFileMessage *>(message);
        if (file->thumbnailState() != UserFileMessage::Thumbnail::Shown && !file->hasFailed())
            fileRowHeight = &m_fileRowHeight[file->fileInfo().size != 0 ? 1 : 0];
    }
    if (fileRowHeight && *fileRowHeight >= 0) {
        message->setCachedHeight(key, *fileRowHeight);
        return *fileRowHeight;
    }
    // Text bubbles are measured without building them (an empty text keeps
    // the label without a document: built as it is).
    if (blockChild && isPaintedText(message)) {
        const int height = textMeasurer()->childHeight(static_cast<UserSimpleMessage *>(message));
        message->setCachedHeight(key, height);
        return height;
    }
    QWidget *widget = message->createWidget();
    if (!widget)
        return 0;
    widget->setParent(blockChild ? static_cast<QWidget *>(m_measureBlock)
                                 : static_cast<QWidget *>(m_contents));
    widget->ensurePolished();
    const int height
        = blockChild ? BlockEditorWidget::childHeight(widget) : ContentsWidget::widgetHeight(widget, width);
    delete widget;
    message->setCachedHeight(key, height);
    if (loadingRow)
        m_loadingRowHeight = height;
    if (fileRowHeight)
        *fileRowHeight = height;
    if (nameLine && m_nameLineHeight < 0) {
        const QString name = static_cast<SystemUserNameMessage *>(message)->userInfo().userName;
        if (!name.isEmpty() && !name.contains(QLatin1Char('\n')))
            m_nameLineHeight = height;
    }
    return height;
}

TextBubbleMeasurer *ChatView::textMeasurer()
{
    if (!m_textMeasurer)
        m_textMeasurer = std::make_unique<TextBubbleMeasurer>(m_contents, m_chatType);
    return m_textMeasurer.get();
}

QWidget *ChatView::createBlockChild(BaseMessage *message)
{
    if (isPaintedText(message))
        return new TextBubble(static_cast<UserSimpleMessage *>(message), textMeasurer());
    return outOfTabChain(message->createWidget());
}

int ChatView::measureRow(int row)
{
    if (!m_model)
        return 0;
    const QVector<BaseMessage *> &messages = m_model->messagesAt(row);
    if (messages.isEmpty())
        return 0;
    if (!startsBlock(messages.first()))
        return measureRecord(messages.first(), false, m_contents->contentsRect().width());
    int height = 2 * kBlockMargin;
    for (BaseMessage *message : messages)
        height += measureRecord(message, true, 0);
    return height + kBlockGap * (messages.size() - 1);
}

QPair<int, int> ChatView::recordSpan(int row, int place)
{
    const SizeHintsController &hints = m_contents->sizeHints();
    if (!m_model || row < 0 || row >= hints.size())
        return {0, 0};
    const int rowTop = hints.itemY(row);
    const QVector<BaseMessage *> &messages = m_model->messagesAt(row);
    if (messages.isEmpty() || !startsBlock(messages.first()) || place < 0 || place >= messages.size())
        return {rowTop, hints.itemHeight(row)};
    if (auto *block = qobject_cast<BlockEditorWidget *>(m_contents->liveWidget(row))) {
        const QRect child = block->childRect(messages[place]);
        if (child.isValid())
            return {rowTop + child.top(), child.height()};
    }
    int top = kBlockMargin;
    for (int i = 0; i < place; ++i)
        top += measureRecord(messages[i], true, 0) + kBlockGap;
    return {rowTop + top, measureRecord(messages[place], true, 0)};
}

QWidget *ChatView::createChatItem(const QModelIndex &index)
{
    if (index.row() < 0 || index.column() < 0 || !index.model()) {
        qCCritical(lcChatView) << "invalid index";
        return nullptr;
    }
    const QVector<BaseMessage *> &messages = m_model->messagesAt(index.row());
    if (messages.isEmpty()) {
        qCCritical(lcChatView) << "empty" << messages;
        return nullptr;
    }
    BaseMessage *first = messages.first();
    if (first->kind() == BaseMessage::System
        && static_cast<BaseSystemMessage *>(first)->systemType() == BaseSystemMessage::UserName) {
        const auto user = static_cast<SystemUserNameMessage *>(first)->userInfo();
        return createBlock(index.row(), m_ownId == user.userId, user.userName, messages);
    }
    if (first->kind() == BaseMessage::User) {
        auto *user = static_cast<BaseUserMessage *>(first);
        return createBlock(index.row(), m_ownId == user->senderId(), user->senderName(), messages);
    }
    return outOfTabChain(first->createWidget());
}

BlockEditorWidget *ChatView::createBlock(int row, bool own, const QString &name,
                                         const QVector<BaseMessage *> &messages)
{
    auto *block = new BlockEditorWidget(m_chatType, own, name);
    // Under the contents from the start, so its children are polished once,
    // with the sheet they are shown with.
    block->setParent(m_contents);
    block->setMeasurer([this](BaseMessage *message) { return measureRecord(message, true, 0); });
    block->setBuilder([this](BaseMessage *message) { return createBlockChild(message); });
    // The records go in with nothing in sight, then the window's span
    // comes: the children wholly in sight are built first.
    const bool spanned = row >= 0 && row < m_contents->sizeHints().size();
    if (spanned)
        block->setShownSpan(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
    for (BaseMessage *message : messages)
        block->addMessage(message);
    if (spanned) {
        const QPair<int, int> span = m_contents->shownSpanOfRow(row);
        block->setShownSpan(span.first, span.second);
    }
    return block;
}

void ChatView::createRowWidget(int row)
{
    const QModelIndex index = m_model ? m_model->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        qCCritical(lcChatView) << "failed to create index";
        return;
    }
    QWidget *widget = createChatItem(index);
    if (widget)
        m_contents->placeWidget(widget, row);
}

void ChatView::adopt(const QVector<BaseMessage *> &messages)
{
    for (BaseMessage *message : messages) {
        RecordRelay *relay = message->relay();
        if (!relay || relay->adopter == this)
            continue;
        relay->adopter = this;
        connect(relay, &RecordRelay::uploadComplete, this, &ChatView::uploadComplete);
        connect(relay, &RecordRelay::fileDownloadCompleted, this, &ChatView::fileDownloadCompleted);
        // A picture opened from its row is shown whole; saved from there as any file.
        connect(relay, &RecordRelay::pictureDownloaded, this,
                [this](const QString &name, QSharedPointer<QTemporaryFile> file) {
                    PictureViewer::open(this, name, std::move(file),
                                        [this](const QString &saved, QSharedPointer<QTemporaryFile> copy) {
                                            Q_EMIT fileDownloadCompleted(saved, std::move(copy));
                                        });
                });
        connect(relay, &RecordRelay::requestInModelDestruction, this, &ChatView::onRequestInModelDestruction,
                Qt::QueuedConnection);
        m_cursor->watchTransfer(message);
        if (message->kind() == BaseMessage::User
            && static_cast<BaseUserMessage *>(message)->userType() == BaseUserMessage::Sd)
            static_cast<UserSdMessage *>(message)->startCountdownIfDue();
    }
}

void ChatView::onModelRowsInserted(const QModelIndex &, int first, int last)
{
    if (first != last)
        return;
    m_changedThisTurn.clear();
    adopt(m_model->messagesAt(first));
    m_rowInsertedAtTop = first == 0 && m_model->rowCount() > 1;
    m_contents->insertRow(first, measureRow(first));
}

void ChatView::onModelRowsRemoved(const QModelIndex &, int first, int last)
{
    m_changedThisTurn.clear();
    m_contents->removeRows(first, last);
}

void ChatView::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QVector<int> &)
{
    if (topLeft != bottomRight || !topLeft.isValid())
        return;
    const int row = topLeft.row();
    adopt(m_model->messagesAt(row));
    if (m_changedThisTurn.contains(row)) {
        auto *block = qobject_cast<BlockEditorWidget *>(m_contents->liveWidget(row));
        if (!block || block->holdsOnly(m_model->messagesAt(row))) {
            // The same row again in this turn: once more at the end of the turn.
            m_deferredRows.insert(row);
            if (m_scrollMode != Idle)
                m_deferredMode = m_scrollMode;
            scheduleFlush();
            return;
        }
        // The model deleted a record the block shows (replaced or removed):
        // the block lets go of it now, before anything paints it.
    }
    m_changedThisTurn.insert(row);
    scheduleFlush();
    applyRowChange(row);
}

void ChatView::applyRowChange(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    auto *block = qobject_cast<BlockEditorWidget *>(m_contents->liveWidget(row));
    if (block && block->syncMessages(m_model->messagesAt(row))) {
        m_contents->replaceRow(row, block->sizeHint().height(), true);
        return;
    }
    m_contents->replaceRow(row, measureRow(row), false);
}

void ChatView::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        flushRowChanges();
        m_changedThisTurn.clear();
    });
}

void ChatView::flushRowChanges()
{
    if (m_deferredRows.isEmpty())
        return;
    const QSet<int> rows = std::exchange(m_deferredRows, {});
    // The held-back changes scroll as their operation asked; the pending
    // operation keeps its own mode.
    const ScrollMode pending = m_scrollMode;
    m_scrollMode = std::exchange(m_deferredMode, Idle);
    for (int row : rows)
        applyRowChange(row);
    m_scrollMode = pending;
}

void ChatView::onModelReset()
{
    qCInfo(lcChatView) << "void ChatView::onModelReset()";
    m_changedThisTurn.clear();
    m_deferredRows.clear();
    m_contents->clear();
}

void ChatView::onRequestInModelDestruction(int messageId)
{
    if (m_model)
        m_model->deleteMessage(messageId);
}

#include "moc_ChatView.cpp"

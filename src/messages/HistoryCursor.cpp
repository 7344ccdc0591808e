#include "HistoryCursor.h"

#include "Announcer.h"
#include "BaseUserMessage.h"
#include "BlockEditorWidget.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "HistoryItems.h"
#include "MessageItemAccessible.h"
#include "MessageSpeech.h"
#include "QZKLabel.h"
#include "RecordRelay.h"
#include "ReplyQuote.h"
#include "TextBubble.h"
#include "UserFileMessage.h"
#include "UserSimpleMessage.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include <memory>

namespace {

// Room kept above and below a message scrolled into sight.
constexpr int kRevealMargin = 8;
// How far Page Up and Page Down move.
constexpr int kPageStep = 10;

bool isTextMessage(const BaseMessage *record)
{
    return record->kind() == BaseMessage::User
        && static_cast<const BaseUserMessage *>(record)->userType() == BaseUserMessage::Simple;
}

// A reply whose quote leads to the message it answers.
bool isReply(const BaseMessage *record)
{
    return isTextMessage(record)
        && ReplyQuote::parse(static_cast<const UserSimpleMessage *>(record)->text()).isValid();
}

UserFileMessage *asFile(BaseMessage *record)
{
    if (record->kind() != BaseMessage::User
        || static_cast<BaseUserMessage *>(record)->userType() != BaseUserMessage::File)
        return nullptr;
    return static_cast<UserFileMessage *>(record);
}

} // namespace

HistoryCursor::HistoryCursor(ChatView *view, ChatModel *model, int ownId)
    : QWidget(view)
    , m_view(view)
    , m_items(new HistoryItems(model, this))
    , m_ownId(ownId)
{
    setObjectName(QStringLiteral("historyCursor"));
    // Tab reaches it; a click on the history leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(0, 0, 0, 0);
    connect(m_items, &HistoryItems::changed, this, &HistoryCursor::schedulePlacing);
    connect(view->scrollBar(), &QScrollBar::valueChanged, this, &HistoryCursor::schedulePlacing);
    connect(view->contents(), &ContentsWidget::sizeHintsChanged, this, &HistoryCursor::schedulePlacing);
}

HistoryCursor::~HistoryCursor() = default;

BaseMessage *HistoryCursor::current()
{
    const int count = m_items->count();
    if (m_followsNewest && count > 0) {
        m_currentHint = count - 1;
        m_current = m_items->recordAt(m_currentHint);
        return m_current;
    }
    if (m_items->holds(m_current))
        return m_current;
    if (count == 0) {
        m_current = nullptr;
        return nullptr;
    }
    // The current message left the history (or none was chosen): the one
    // now in its place, else the newest.
    m_currentHint = m_currentHint < 0 ? count - 1 : qBound(0, m_currentHint, count - 1);
    m_current = m_items->recordAt(m_currentHint);
    return m_current;
}

int HistoryCursor::currentIndex()
{
    BaseMessage *record = current();
    return record ? m_items->indexOf(record) : -1;
}

void HistoryCursor::setCurrentIndex(int index)
{
    const int count = m_items->count();
    if (count == 0)
        return;
    index = qBound(0, index, count - 1);
    const bool moved = m_items->recordAt(index) != current();
    m_current = m_items->recordAt(index);
    m_currentHint = index;
    m_followsNewest = index == count - 1;
    reveal(m_current);
    placeOnCurrent();
    if (moved && hasFocus())
        tellFocus();
}

QPair<int, int> HistoryCursor::spanOf(int index)
{
    return m_view->recordSpan(m_items->rowOf(index), m_items->placeInRow(index));
}

void HistoryCursor::reveal(BaseMessage *record, BaseMessage *above, int bottomReserve)
{
    const int index = m_items->indexOf(record);
    if (index < 0)
        return;
    QScrollBar *bar = m_view->scrollBar();
    const QPair<int, int> span = spanOf(index);
    const int window = m_view->contents()->height() - qMax(0, bottomReserve);
    const int aboveIndex = above ? m_items->indexOf(above) : -1;
    int top = span.first - kRevealMargin;
    // The record before it comes along when both fit.
    if (aboveIndex >= 0 && aboveIndex < index) {
        const int aboveTop = spanOf(aboveIndex).first - kRevealMargin;
        if (span.first + span.second + kRevealMargin - aboveTop <= window)
            top = aboveTop;
    }
    const int bottom = span.first + span.second + kRevealMargin;
    int value = bar->value();
    if (top < value || bottom - top > window)
        value = top;
    else if (bottom > value + window)
        value = bottom - window;
    value = qBound(bar->minimum(), value, bar->maximum());
    if (value != bar->value())
        bar->setValue(value);
}

QWidget *HistoryCursor::liveWidgetOf(BaseMessage *record)
{
    const int index = m_items->indexOf(record);
    if (index < 0)
        return nullptr;
    QWidget *row = m_view->contents()->liveWidget(m_items->rowOf(index));
    if (auto *block = qobject_cast<BlockEditorWidget *>(row))
        return block->shownChildWidget(record);
    return row;
}

QRect HistoryCursor::screenRectOf(BaseMessage *record)
{
    const int index = m_items->indexOf(record);
    if (index < 0)
        return QRect();
    ContentsWidget *contents = m_view->contents();
    if (QWidget *live = liveWidgetOf(record); live && live->isVisible())
        return QRect(live->mapToGlobal(QPoint(0, 0)), live->size());
    const QPair<int, int> span = spanOf(index);
    const QPoint origin = contents->mapToGlobal(QPoint(0, span.first - contents->offset()));
    return QRect(origin, QSize(contents->width(), span.second));
}

BaseMessage *HistoryCursor::recordAt(const QPoint &global)
{
    // Only live rows are under a point.
    ContentsWidget *contents = m_view->contents();
    const QMap<int, QWidget *> &live = contents->liveWidgets();
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        QWidget *row = it.value();
        const QPoint local = row->mapFromGlobal(global);
        if (!row->isVisible() || !row->rect().contains(local))
            continue;
        const QVector<BaseMessage *> &records = m_view->model()->messagesAt(it.key());
        auto *block = qobject_cast<BlockEditorWidget *>(row);
        for (BaseMessage *record : records) {
            if (!m_items->holds(record))
                continue;
            if (!block || block->childRect(record).contains(local))
                return record;
        }
    }
    return nullptr;
}

bool HistoryCursor::isInSight(BaseMessage *record)
{
    const int index = m_items->indexOf(record);
    if (index < 0 || !m_view->contents()->isVisible())
        return false;
    const QPair<int, int> span = spanOf(index);
    const int top = m_view->contents()->offset();
    return span.first + span.second > top && span.first < top + m_view->contents()->height();
}

void HistoryCursor::schedulePlacing()
{
    if (!hasFocus() || m_placingScheduled)
        return;
    m_placingScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_placingScheduled = false;
        placeOnCurrent();
    });
}

void HistoryCursor::placeOnCurrent()
{
    BaseMessage *record = current();
    if (!hasFocus()) {
        if (!geometry().isEmpty())
            setGeometry(0, 0, 0, 0);
        return;
    }
    if (!record) {
        // Nothing to read yet (loading, or an empty history): the mark is on
        // the whole history.
        if (geometry() != m_view->rect())
            setGeometry(m_view->rect());
        return;
    }
    const QRect screen = screenRectOf(record);
    QRect area(m_view->mapFromGlobal(screen.topLeft()), screen.size());
    // The mark stays inside the history's window.
    area = area.intersected(m_view->contents()->geometry());
    if (area != geometry())
        setGeometry(area);
    update();
}

void HistoryCursor::tellFocus()
{
    BaseMessage *record = current();
    if (!record)
        return;
    if (QAccessibleInterface *item = itemInterface(record)) {
        QAccessibleEvent event(item, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

QAccessibleInterface *HistoryCursor::itemInterface(BaseMessage *record)
{
    return m_items->interfaceFor(record,
                                 [this](BaseMessage *item) { return new MessageItemAccessible(this, item); });
}

QStringList HistoryCursor::actionsOf(BaseMessage *record)
{
    if (!m_items->holds(record))
        return {};
    if (UserFileMessage *file = asFile(record)) {
        if (file->isLoading())
            return {};
        // One the server holds has a menu (to forward it).
        if (file->id() > 0 && !file->fileInfo().key.isEmpty())
            return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
        return {QAccessibleActionInterface::pressAction()};
    }
    if (isReply(record))
        return {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::showMenuAction()};
    if (isTextMessage(record))
        return {QAccessibleActionInterface::showMenuAction()};
    return MessageSpeech::describe(record, m_ownId).answers;
}

QString HistoryCursor::actionText(BaseMessage *record, const QString &action)
{
    if (action == QAccessibleActionInterface::pressAction() && isReply(record))
        return MessageSpeech::tr("Перейти к исходному сообщению");
    if (action == QAccessibleActionInterface::pressAction()) {
        UserFileMessage *file = asFile(record);
        if (file && file->hasFailed())
            return MessageSpeech::tr("Повторить");
        return file && file->opensAsPicture() ? MessageSpeech::tr("Открыть изображение")
                                              : MessageSpeech::tr("Сохранить файл");
    }
    if (action == QAccessibleActionInterface::showMenuAction())
        return MessageSpeech::tr("Действия с сообщением");
    return action;
}

bool HistoryCursor::perform(BaseMessage *record, const QString &action)
{
    if (!actionsOf(record).contains(action))
        return false;
    if (action == QAccessibleActionInterface::pressAction() && isReply(record)) {
        // What a click on the quote does.
        Q_EMIT m_view->openQuoted(record->id());
        return true;
    }
    if (action == QAccessibleActionInterface::pressAction()) {
        // What a double-click on the file does: download (then the pane asks
        // where to save it, or the picture is shown), or send again after a
        // failed upload.
        asFile(record)->activate();
        return true;
    }
    if (action == QAccessibleActionInterface::showMenuAction())
        return openRowMenu(record);
    return pressAnswer(record, action);
}

bool HistoryCursor::pressAnswer(BaseMessage *record, const QString &answer)
{
    // The row's own button is pressed, so the answer goes the road a click
    // takes: the row must be live for that.
    reveal(record);
    QWidget *row = liveWidgetOf(record);
    if (!row)
        return false;
    for (QZKLabel *button : row->findChildren<QZKLabel *>()) {
        if (!button->isVisibleTo(row) || !button->isEnabled() || button->text() != answer)
            continue;
        QMetaObject::invokeMethod(button, "clicked");
        return true;
    }
    return false;
}

bool HistoryCursor::openRowMenu(BaseMessage *record)
{
    reveal(record);
    QWidget *row = liveWidgetOf(record);
    if (!row)
        return false;
    if (auto *bubble = qobject_cast<TextBubble *>(row))
        bubble->build();
    if (row->contextMenuPolicy() != Qt::CustomContextMenu)
        return false;
    Q_EMIT row->customContextMenuRequested(QPoint(row->width() / 2, row->height() / 2));
    return true;
}

void HistoryCursor::offerActions(BaseMessage *record, bool menuOnly)
{
    const QStringList actions = actionsOf(record);
    if (actions.isEmpty())
        return;
    // Enter does what a click on the message does (a reply's quote leads to
    // the answered message); the menu key opens the message's own menu.
    const QString wanted
        = menuOnly ? QAccessibleActionInterface::showMenuAction() : QAccessibleActionInterface::pressAction();
    if (actions.size() > 1 && actions.contains(wanted)) {
        perform(record, wanted);
        return;
    }
    if (actions.size() == 1
        && (!menuOnly || actions.first() == QAccessibleActionInterface::showMenuAction())) {
        perform(record, actions.first());
        return;
    }
    // Several answers (a request): chosen in a menu, never by a single key.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &action : actions) {
        connect(menu->addAction(actionText(record, action)), &QAction::triggered, this,
                [this, record, action] {
                    if (m_items->holds(record))
                        perform(record, action);
                });
    }
    const QRect at = screenRectOf(record);
    menu->popup(at.isValid() ? at.center() : mapToGlobal(QPoint(0, 0)));
}

void HistoryCursor::keyPressEvent(QKeyEvent *event)
{
    const int index = currentIndex();
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        if (index <= 0) {
            // At the oldest message held: the history's top asks for the next page.
            m_view->scrollBar()->setValue(m_view->scrollBar()->minimum());
            break;
        }
        setCurrentIndex(index - 1);
        break;
    case Qt::Key_Down:
        setCurrentIndex(index + 1);
        break;
    case Qt::Key_PageUp:
        setCurrentIndex(index - kPageStep);
        break;
    case Qt::Key_PageDown:
        setCurrentIndex(index + kPageStep);
        break;
    case Qt::Key_Home:
        setCurrentIndex(0);
        break;
    case Qt::Key_End:
        // To the newest message, past whatever was not seen yet.
        m_view->goToNewest();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (BaseMessage *record = current())
            offerActions(record, false);
        break;
    case Qt::Key_F10:
        // Shift+F10 opens the message's menu, as the menu key does (the
        // platform makes no menu request of it).
        if (!(event->modifiers() & Qt::ShiftModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        Q_FALLTHROUGH();
    case Qt::Key_Menu:
        if (BaseMessage *record = current())
            offerActions(record, true);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void HistoryCursor::contextMenuEvent(QContextMenuEvent *event)
{
    // Shift+F10 and the menu key.
    if (BaseMessage *record = current())
        offerActions(record, true);
    event->accept();
}

void HistoryCursor::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (BaseMessage *record = current())
        reveal(record);
    placeOnCurrent();
    // Qt tells assistive tools of the list's focus after this event: the
    // current message is told after it, so that it is what a screen reader
    // hears (told first, the list's event took the focus back from it).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                tellFocus();
        },
        Qt::QueuedConnection);
}

void HistoryCursor::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    placeOnCurrent();
}

void HistoryCursor::paintEvent(QPaintEvent *)
{
    // Nothing: the application's focus mark rings the current message.
}

QString HistoryCursor::arrivalNotice(BaseMessage *record) const
{
    return MessageSpeech::arrivalNotice(record, m_ownId);
}

void HistoryCursor::announce(const QString &text)
{
    if (text.isEmpty())
        return;
    Announcer::announce(m_view, text);
}

void HistoryCursor::watchTransfer(BaseMessage *record)
{
    UserFileMessage *file = asFile(record);
    if (!file || !file->relay())
        return;
    // The relay belongs to the record: while it speaks, the record is there.
    RecordRelay *relay = file->relay();
    connect(relay, &RecordRelay::fileDownloadCompleted, this,
            [this](const QString &name) { announce(MessageSpeech::tr("Файл %1 скачан.").arg(name)); });
    connect(relay, &RecordRelay::uploadComplete, this,
            [this, file] { announce(MessageSpeech::tr("Файл %1 отправлен.").arg(file->fileInfo().name)); });
    auto failed = std::make_shared<bool>(file->hasFailed());
    connect(relay, &RecordRelay::changed, this, [this, file, failed] {
        if (file->hasFailed() && !*failed)
            announce(file->failureText());
        *failed = file->hasFailed();
    });
}

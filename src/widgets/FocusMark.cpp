#include "FocusMark.h"

#include "Palette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>

namespace {

// How far the ring stands off the control's edge.
constexpr int kFocusMarkOffset = 3;

FocusMark *s_focusMark = nullptr;

// The ring itself: a frame over the window's contents that lets the mouse
// through and draws nothing but the ring.
class FocusMarkFrame : public QWidget
{
public:
    explicit FocusMarkFrame(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("focusMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // The window's style sheet must not give the frame a background.
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal half = FocusMark::kWidth / 2.0;
        const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
        // A white line under the blue keeps the ring seen on dark and blue controls.
        painter.setPen(QPen(QuorvelCommon::Palette::colour(QStringLiteral("paper")), FocusMark::kWidth + 2));
        painter.drawRoundedRect(ring, 4, 4);
        painter.setPen(QPen(FocusMark::colour(), FocusMark::kWidth));
        painter.drawRoundedRect(ring, 4, 4);
    }
};

// Tab and Shift+Tab move focus and nothing else: from them on, the user works
// with the keyboard. (Focus that arrows or shortcuts move arrives with a Tab
// or shortcut reason and is taken from there; other keys, like the arrows in
// a text or Ctrl+C, leave the page as it is.)
bool isFocusKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

// The QML item with active focus inside `widget`, when it is one of the
// page's own (not the scene's root).
QQuickItem *focusedItem(QWidget *widget)
{
    auto *quick = qobject_cast<QQuickWidget *>(widget);
    if (!quick || !quick->quickWindow())
        return nullptr;
    QQuickItem *item = quick->quickWindow()->activeFocusItem();
    if (!item || item == quick->quickWindow()->contentItem() || item == quick->rootObject())
        return nullptr;
    return item;
}

// In a list that has focus, the row the keys act on (in the list's
// coordinates, within what is seen of it); empty when there is none or it is
// scrolled out of sight, and the list as a whole is marked.
QRect currentItemRect(QWidget *widget)
{
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (!view || !view->currentIndex().isValid())
        return QRect();
    QWidget *viewport = view->viewport();
    const QRect item = view->visualRect(view->currentIndex()) & viewport->rect();
    if (item.isEmpty())
        return QRect();
    // Inside the list's edge, so that the ring is not cut off by it.
    const int inset = kFocusMarkOffset + FocusMark::kWidth;
    const QRect inside
        = QRect(viewport->mapTo(view, item.topLeft()), item.size()).adjusted(inset, inset, -inset, -inset);
    return inside.isEmpty() ? QRect() : inside;
}

} // namespace

QColor FocusMark::colour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("accentText"));
}

FocusMark::FocusMark(QObject *parent)
    : QObject(parent)
{
}

void FocusMark::install()
{
    if (s_focusMark || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    s_focusMark = new FocusMark(qApp);
    qApp->installEventFilter(s_focusMark);
    connect(qApp, &QApplication::focusChanged, s_focusMark,
            [](QWidget *, QWidget *now) { s_focusMark->onFocusChanged(now); });
    connect(s_focusMark, &QObject::destroyed, [] { s_focusMark = nullptr; });
}

FocusMark *FocusMark::instance()
{
    return s_focusMark;
}

bool FocusMark::isShown() const
{
    return m_frame && m_frame->isVisible();
}

QRect FocusMark::markedRect() const
{
    return isShown() ? m_frame->geometry() : QRect();
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (isFocusKey(static_cast<QKeyEvent *>(event)))
            m_keyboard = true;
        // A key may move or scroll what has focus: the ring follows.
        if (m_keyboard)
            scheduleUpdate();
        break;
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::ShortcutFocusReason)
            m_keyboard = true;
        else if (reason == Qt::MouseFocusReason)
            m_keyboard = false;
        update();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        if (m_keyboard) {
            m_keyboard = false;
            update();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Wheel:
        if (m_focus && watched != m_frame && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget == m_focus || widget->isAncestorOf(m_focus))
                scheduleUpdate();
        }
        break;
    default:
        break;
    }
    return false;
}

void FocusMark::onFocusChanged(QWidget *now)
{
    follow(now);
    update();
}

void FocusMark::follow(QWidget *widget)
{
    if (m_focus == widget)
        return;
    if (m_quickWindow)
        disconnect(m_quickWindow, nullptr, this, nullptr);
    m_focus = widget;
    m_quickWindow = nullptr;
    if (auto *quick = qobject_cast<QQuickWidget *>(widget); quick && quick->quickWindow()) {
        m_quickWindow = quick->quickWindow();
        connect(quick->quickWindow(), &QQuickWindow::activeFocusItemChanged, this, &FocusMark::update);
        // A page lays itself out after its item took focus (a record page
        // opened with the keyboard in its first field), and items move
        // while the page animates or scrolls: the ring goes with the item.
        connect(quick->quickWindow(), &QQuickWindow::afterSynchronizing, this, &FocusMark::followItem,
                Qt::QueuedConnection);
    }
}

void FocusMark::followItem()
{
    if (!m_frame || !m_frame->isVisible() || !focusedItem(m_focus))
        return;
    // Only a move: the ring's own repaint draws the page again, which must
    // not move it again.
    if (QWidget *window = m_focus->window(); targetRect(window) != m_frame->geometry())
        update();
}

void FocusMark::scheduleUpdate()
{
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        update();
    });
}

QRect FocusMark::targetRect(QWidget *window) const
{
    QRect rect;
    if (QQuickItem *item = focusedItem(m_focus)) {
        const QRect inScene
            = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        rect = QRect(m_focus->mapTo(window, inScene.topLeft()), inScene.size())
            & QRect(m_focus->mapTo(window, QPoint()), m_focus->size());
    } else if (const QRect item = currentItemRect(m_focus); !item.isEmpty()) {
        rect = QRect(m_focus->mapTo(window, item.topLeft()), item.size());
    } else {
        rect = QRect(m_focus->mapTo(window, QPoint()), m_focus->size());
    }
    // What the control's ancestors cut off (a scrolled list, a narrow pane)
    // is cut off the ring too.
    QRect visible = window->rect();
    for (QWidget *above = m_focus->parentWidget(); above && above != window; above = above->parentWidget())
        visible &= QRect(above->mapTo(window, QPoint()), above->size());
    const int offset = kFocusMarkOffset + kWidth;
    return rect.adjusted(-offset, -offset, offset, offset)
        & visible.adjusted(-offset, -offset, offset, offset) & window->rect();
}

void FocusMark::update()
{
    follow(QApplication::focusWidget());
    QWidget *window = m_focus ? m_focus->window() : nullptr;
    // A window is not marked as a whole; a QML page that is its own window
    // marks the item that has focus in it.
    const bool show
        = m_keyboard && m_focus && m_focus->isVisible() && (m_focus != window || focusedItem(m_focus));
    if (!show) {
        if (m_frame)
            m_frame->hide();
        return;
    }
    if (!m_frame)
        m_frame = new FocusMarkFrame(window);
    else if (m_frame->parentWidget() != window)
        m_frame->setParent(window);
    const QRect rect = targetRect(window);
    if (rect.isEmpty()) {
        m_frame->hide();
        return;
    }
    m_frame->setGeometry(rect);
    m_frame->raise();
    m_frame->show();
}

#include "moc_FocusMark.cpp"

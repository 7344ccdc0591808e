#include "TextBubble.h"

#include "Palette.h"
#include "TextBubbleMeasurer.h"
#include "UserSimpleMessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

TextBubble::TextBubble(UserSimpleMessage *message, TextBubbleMeasurer *measurer, QWidget *parent)
    : MessageWidget(parent)
    , m_message(message)
    , m_measurer(measurer)
{
    // The label it becomes takes the focus by the mouse; the keyboard walks
    // the history's messages through the history's cursor (one Tab stop).
    setFocusPolicy(Qt::ClickFocus);
    // The pointer moving over it builds it (rows scrolled under a pointer
    // at rest get an enter event, not a move: they stay painted).
    setMouseTracking(true);
    // What the label would tell assistive tools until it is built.
    setAccessibleName(message->text());
}

TextBubble::~TextBubble() = default;

QString TextBubble::text() const
{
    return m_message->text();
}

void TextBubble::build()
{
    if (m_built)
        return;
    m_built = true;
    m_document.reset();
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(false);
    setAccessibleName(QString());
    m_message->fillRow(this);
    layout()->activate();
    // Shown now rather than at the next turn of the event loop, so that a
    // press that built them reaches them.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->show();
    update();
}

QSize TextBubble::sizeHint() const
{
    return m_built ? MessageWidget::sizeHint() : m_measurer->sizeHint(m_message);
}

bool TextBubble::hasHeightForWidth() const
{
    return true;
}

int TextBubble::heightForWidth(int width) const
{
    return m_built ? MessageWidget::heightForWidth(width) : m_measurer->heightForWidth(m_message, width);
}

bool TextBubble::forward(QMouseEvent *event, QWidget *target)
{
    if (!target || target == this)
        return false;
    const QPoint pos = target->mapFrom(this, event->localPos().toPoint());
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The pointer was over the target before the press (a link reacts
        // to a press only where the pointer hovered).
        QMouseEvent hover(QEvent::MouseMove, pos, event->windowPos(), event->screenPos(), Qt::NoButton,
                          Qt::NoButton, event->modifiers(), event->source());
        QCoreApplication::sendEvent(target, &hover);
    }
    QMouseEvent copy(event->type(), pos, event->windowPos(), event->screenPos(), event->button(),
                     event->buttons(), event->modifiers(), event->source());
    QCoreApplication::sendEvent(target, &copy);
    event->setAccepted(copy.isAccepted());
    return true;
}

bool TextBubble::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (!m_built) {
            build();
            // The label hears of the pointer from its first move (a link
            // under it reacts as hovered).
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (forward(mouse, childAt(mouse->pos())))
                return true;
        }
        break;
    case QEvent::FocusIn:
        // The focus the window hands its first child when it is activated
        // shows nothing on a label: the bubble keeps it until reached.
        if (!m_built && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            build();
            // A click gives the focus before its press is delivered: the
            // press still comes to the bubble and goes on to the label.
            m_pressExpected = reason == Qt::MouseFocusReason;
            if (auto *label = findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                label->setFocus(reason);
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!m_built || std::exchange(m_pressExpected, false)) {
            build();
            auto *mouse = static_cast<QMouseEvent *>(event);
            m_pressTarget = childAt(mouse->pos());
            if (forward(mouse, m_pressTarget))
                return true;
        }
        break;
    default:
        break;
    }
    return MessageWidget::event(event);
}

void TextBubble::mouseMoveEvent(QMouseEvent *event)
{
    if (!forward(event, m_pressTarget))
        MessageWidget::mouseMoveEvent(event);
}

void TextBubble::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<QWidget> target = std::exchange(m_pressTarget, nullptr);
    if (!forward(event, target))
        MessageWidget::mouseReleaseEvent(event);
}

void TextBubble::paintEvent(QPaintEvent *event)
{
    // The bubble's own background, as every row paints it.
    MessageWidget::paintEvent(event);
    if (m_message->isNotAuthentic()) {
        // A text whose signature did not hold: a bar in the warning's colour at its left edge.
        QPainter bar(this);
        bar.fillRect(QRect(0, 0, 4, height()), UserSimpleMessage::warningColour());
    } else if (m_message->mentionsMe()) {
        // A text that mentions the user: a bar in the product's blue at its left edge.
        QPainter bar(this);
        bar.fillRect(QRect(0, 0, 4, height()), QuorvelCommon::Palette::colour(QStringLiteral("accent")));
    }
    if (m_built)
        return;
    if (!m_document) {
        m_document = std::make_unique<QTextDocument>();
        m_measurer->setUpDocument(*m_document, m_message);
    }
    if (m_partsSize != size()) {
        m_parts = m_measurer->parts(m_message, size());
        m_partsSize = size();
    }
    QPainter painter(this);
    m_measurer->paintContents(painter, m_message, *m_document, m_parts);
}

#include "BlockEditorWidget.h"

#include "BaseUserMessage.h"
#include "FontCollection.h"
#include "Functions.h"
#include "MessageWidget.h"
#include "QuorvelEmitsRelay.h"
#include "SharedDefaults.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

int BlockEditorWidget::m_divideWidth = 780;

namespace {

constexpr int kMargin = 6;
constexpr int kChildGap = 4;
constexpr int kAvatarLeft = 62;
constexpr int kCircleSize = 40;

} // namespace

BlockEditorWidget::BlockEditorWidget(ChatView::ChatType type, bool owner, const QString &name)
    : m_chatType(type)
    , isOwnerMessages(owner)
    , m_name(name)
{
    setStyleSheet(QString::fromLatin1(QuorvelCommon::Functions::getFileContent(
        SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/BlockEditorWidget.qss")))));
}

int BlockEditorWidget::childHeight(QWidget *child)
{
    const int width = qMin(child->sizeHint().width(), kMaxChildWidth);
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
}

int BlockEditorWidget::stampOf(const BaseMessage *message)
{
    return message->kind() == BaseMessage::User ? static_cast<const BaseUserMessage *>(message)->readState()
                                                : 0;
}

void BlockEditorWidget::wire(QWidget *widget)
{
    if (auto *row = qobject_cast<MessageWidget *>(widget)) {
        QuorvelEmitsRelay::relay(row, this);
        connect(row, &MessageWidget::updateLayout, this, &BlockEditorWidget::updateLayout);
    } else if (auto *block = qobject_cast<BlockEditorWidget *>(widget)) {
        QuorvelEmitsRelay::relay(block, this);
        connect(block, &BlockEditorWidget::updateLayout, this, &BlockEditorWidget::updateLayout);
    }
}

int BlockEditorWidget::childLeft(int width) const
{
    switch (m_placement) {
    case Right:
        return this->width() - width - kMargin;
    case Left:
        return kMargin;
    case LeftWithAvatar:
        return kAvatarLeft;
    }
    return kMargin;
}

void BlockEditorWidget::placeChild(QWidget *child, int top) const
{
    const int width = qMin(child->sizeHint().width(), kMaxChildWidth);
    const int height = child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
    child->setGeometry(childLeft(width), top, width, height);
}

void BlockEditorWidget::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    wire(widget);
    const bool hadChildren = !m_children.isEmpty();
    widget->setParent(this);
    m_children.append(widget);
    const int top = m_bubbleRect.bottom() - m_bubbleRect.top() - 5 + (hadChildren ? kChildGap : 0);
    placeChild(widget, top);
    widget->show();
    m_bubbleRect.setBottom(top + widget->height() + m_bubbleRect.top() + 5);
}

QWidget *BlockEditorWidget::buildChild(BaseMessage *message)
{
    QWidget *widget = message->createWidget();
    if (widget)
        wire(widget);
    return widget;
}

void BlockEditorWidget::addMessage(BaseMessage *message)
{
    if (!message)
        return;
    QWidget *widget = message->createWidget();
    if (!widget)
        return;
    addWidget(widget);
    m_messages.append(message);
    m_stamps.append(stampOf(message));
}

void BlockEditorWidget::layoutFrom(int index)
{
    int top = kMargin;
    if (index > 0 && index <= m_children.size()) {
        const QWidget *previous = m_children[index - 1];
        top = previous->y() + previous->height() + kChildGap;
    } else {
        index = 0;
    }
    for (int i = index; i < m_children.size(); ++i) {
        placeChild(m_children[i], top);
        top += m_children[i]->height() + kChildGap;
    }
    const QWidget *last = m_children.isEmpty() ? nullptr : m_children.last();
    m_bubbleRect.setBottom(last ? last->y() + last->height() + 11 : 17);
    updateGeometry();
    update();
}

bool BlockEditorWidget::syncMessages(const QVector<BaseMessage *> &messages)
{
    // Only blocks built from records can be synchronised.
    if (m_messages.size() != m_children.size())
        return false;
    const int oldCount = m_messages.size();
    const int newCount = messages.size();
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_messages[prefix] == messages[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_messages[oldCount - 1 - suffix] == messages[newCount - 1 - suffix])
        ++suffix;
    const int removed = oldCount - prefix - suffix;
    const int added = newCount - prefix - suffix;
    if (removed > 1 && added > 1)
        return false;

    int firstChanged = -1;
    // Replace, remove or insert the differing run.
    for (int i = 0; i < removed; ++i) {
        QWidget *gone = m_children.takeAt(prefix);
        m_messages.removeAt(prefix);
        m_stamps.removeAt(prefix);
        gone->hide();
        gone->deleteLater();
    }
    for (int i = 0; i < added; ++i) {
        BaseMessage *message = messages[prefix + i];
        QWidget *widget = buildChild(message);
        if (!widget)
            return false;
        widget->setParent(this);
        m_children.insert(prefix + i, widget);
        m_messages.insert(prefix + i, message);
        m_stamps.insert(prefix + i, stampOf(message));
        widget->show();
    }
    if (removed || added)
        firstChanged = prefix;
    // Records whose shown state changed (read marks) get a fresh widget.
    for (int i = 0; i < m_messages.size(); ++i) {
        if (m_stamps[i] == stampOf(m_messages[i]))
            continue;
        QWidget *widget = buildChild(m_messages[i]);
        if (!widget)
            return false;
        widget->setParent(this);
        QWidget *old = m_children[i];
        widget->setGeometry(old->geometry());
        widget->show();
        old->hide();
        old->deleteLater();
        m_children[i] = widget;
        m_stamps[i] = stampOf(m_messages[i]);
        if (childHeight(widget) != old->height() && (firstChanged < 0 || i < firstChanged))
            firstChanged = i;
    }
    if (firstChanged >= 0) {
        // An append only places the new widgets; anything else restacks from the change.
        if (firstChanged == oldCount - removed && removed == 0) {
            int top = firstChanged == 0
                ? kMargin
                : m_children[firstChanged - 1]->y() + m_children[firstChanged - 1]->height() + kChildGap;
            for (int i = firstChanged; i < m_children.size(); ++i) {
                placeChild(m_children[i], top);
                top += m_children[i]->height() + kChildGap;
            }
            m_bubbleRect.setBottom(m_children.last()->y() + m_children.last()->height() + 11);
            updateGeometry();
        } else {
            layoutFrom(firstChanged);
        }
    }
    return true;
}

QSize BlockEditorWidget::sizeHint() const
{
    return m_bubbleRect.size();
}

QSize BlockEditorWidget::minimumSizeHint() const
{
    return m_bubbleRect.size();
}

void BlockEditorWidget::resizeEvent(QResizeEvent *)
{
    const int width = this->width();
    if (width > m_divideWidth) {
        m_placement = m_chatType == ChatView::Favorites ? Left : LeftWithAvatar;
    } else if (m_chatType == ChatView::Favorites) {
        m_placement = Left;
    } else if (isOwnerMessages) {
        m_placement = Right;
    } else {
        m_placement = m_chatType == ChatView::GroupChat ? LeftWithAvatar : Left;
    }
    layoutFrom(0);
    m_bubbleRect.setLeft(kMargin);
    m_bubbleRect.setTop(kMargin);
    m_bubbleRect.setRight(width - 7);
}

QString BlockEditorWidget::initials() const
{
    const QStringList parts = m_name.simplified().split(QLatin1Char(' '));
    QString text;
    if (parts.size() < 2)
        text = parts.value(0).left(2);
    else
        text = parts[0].left(1) + parts[1].left(1);
    return text.toUpper();
}

int BlockEditorWidget::circleTop(const QRect &rect) const
{
    const QRect block = this->rect();
    const QRect repainted = rect.intersected(block);
    if (repainted == block)
        return block.bottom() - 45;
    if (repainted.height() >= 56)
        return repainted.bottom() - 45;
    if (repainted.top() == block.top())
        return block.top() + 10;
    return block.bottom() - 45;
}

void BlockEditorWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_placement != LeftWithAvatar)
        return;

    const QRect block = rect();
    const int top = circleTop(event->rect());
    const QRect circle(block.left() + kMargin, top, kCircleSize, kCircleSize);
    const QColor blue(0x37, 0x61, 0xab);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(blue, 4));
    painter.setBrush(blue);
    painter.drawEllipse(circle.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0, 0, -1, -1));

    const QString text = initials();
    if (text.isEmpty())
        return;
    const QFont font = QuorvelSettings::FontCollection::getInstance().avatarUserNameFont();
    const QFontMetrics metrics(font);
    const QRect bounds = metrics.boundingRect(text);
    const int x = (circle.left() + circle.right()) / 2 - bounds.width() / 2;
    const int y = (circle.top() + circle.bottom()) / 2 + bounds.height() / 2 - metrics.descent();
    painter.setFont(font);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawText(x, y, text);
}

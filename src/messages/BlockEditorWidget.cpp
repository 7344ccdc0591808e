/*
 * Stacks message rows in one block and paints the sender's initials beside them. With a measuring
 * function set, each record first gets only a height, and a widget is built when its child touches
 * the span given to setShownSpan(); refreshShown() drops the widgets outside it, and RowBuildPacer
 * may put builds off to a later turn. Without one, widgets are built at once. restackFrom() turns
 * heights into tops and the size hint, and updateLayout tells the container to measure again.
 * syncMessages() fits the children to a changed record list.
 */
#include "BlockEditorWidget.h"

#include "BaseUserMessage.h"
#include "FontCollection.h"
#include "Initials.h"
#include "MessageWidget.h"
#include "Palette.h"
#include "QuorvelEmitsRelay.h"
#include "RowBuildPacer.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

#include <utility>

// Blocks wider than this put own messages on the left with everyone else's; at 780 or less they go
// to the right.
int BlockEditorWidget::m_divideWidth = 780;

namespace {

constexpr int kMargin = 6;
constexpr int kChildGap = 4;
// The circle takes 6 to 46, its margin plus its size, which leaves 16 pixels before the children.
constexpr int kAvatarLeft = 62;
constexpr int kCircleSize = 40;
// Room around the circle for its pen.
constexpr int kCirclePen = 4;

} // namespace

BlockEditorWidget::BlockEditorWidget(ChatView::ChatType type, bool owner, const QString &name)
    : m_chatType(type)
    , isOwnerMessages(owner)
    , m_name(name)
{
    // Styled by the contents widget it is placed in, whose sheet holds the
    // block rules (keyed on isOwnerMessages).
}

// Uses the same width cap and height rule as placeChild(); the two must stay alike, or a rebuilt
// row would seem to have changed its height.
int BlockEditorWidget::childHeight(QWidget *child)
{
    const int width = qMin(child->sizeHint().width(), kMaxChildWidth);
    return child->hasHeightForWidth() ? child->heightForWidth(width) : child->sizeHint().height();
}

// The stamp tells syncMessages() when a built row is out of date. Only the read state counts, and
// records of other kinds give 0 and are not rebuilt for it. The cast relies on the kind User being
// used by BaseUserMessage records alone.
int BlockEditorWidget::stampOf(const BaseMessage *message)
{
    return message->kind() == BaseMessage::User ? static_cast<const BaseUserMessage *>(message)->readState()
                                                : 0;
}

void BlockEditorWidget::wire(QWidget *widget)
{
    if (auto *row = qobject_cast<MessageWidget *>(widget)) {
        QuorvelEmitsRelay::relay(row, this);
        // A row that changed its height (a failure shown, say) is placed again
        // with the rows below it before the contents measure the block.
        connect(row, &MessageWidget::updateLayout, this, [this, row] {
            // The row is looked up by pointer because its index may have moved since it was wired.
            // A row already dropped is not found, and only the signal goes on.
            for (int i = 0; i < m_children.size(); ++i) {
                if (m_children[i].widget == row) {
                    restackFrom(i);
                    break;
                }
            }
            Q_EMIT updateLayout();
        });
    } else if (auto *block = qobject_cast<BlockEditorWidget *>(widget)) {
        QuorvelEmitsRelay::relay(block, this);
        connect(block, &BlockEditorWidget::updateLayout, this, &BlockEditorWidget::updateLayout);
    }
}

int BlockEditorWidget::childLeft(int width) const
{
    switch (m_placement) {
    case Right:
        // In a block 700 wide a child of 300 starts at 394 and ends 6 pixels before the right
        // edge.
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
    // Takes back the 11 pixels the last line adds below a child. With the rect's top at 6, a
    // bottom of 17 puts the first child at 6; if that is 40 high the bottom becomes 57, and the
    // next child goes to 50, the 4 pixel gap below 46.
    const int top = m_bubbleRect.bottom() - m_bubbleRect.top() - 5 + (hadChildren ? kChildGap : 0);
    placeChild(widget, top);
    widget->show();
    // A child without a record cannot be built again, so drop() leaves it alone and syncMessages()
    // refuses the whole block.
    m_children.append({widget, nullptr, top, widget->height(), 0});
    m_bubbleRect.setBottom(top + widget->height() + m_bubbleRect.top() + 5);
}

int BlockEditorWidget::measure(BaseMessage *message)
{
    return m_measure ? m_measure(message) : 0;
}

QWidget *BlockEditorWidget::widgetOf(BaseMessage *message)
{
    return m_builder ? m_builder(message) : message->createWidget();
}

// Both ends are inclusive, the same rule as the two searches in refreshShown(); a change to one
// needs the other.
bool BlockEditorWidget::isShown(const Child &child) const
{
    return child.top + child.height >= m_spanTop && child.top <= m_spanBottom;
}

// Leaves child.height as it was: the caller must compare it with the widget's height and restack
// when they differ. A builder that returns null leaves the child unbuilt, and a later refresh
// tries again.
void BlockEditorWidget::build(int index)
{
    Child &child = m_children[index];
    if (child.widget || !child.message)
        return;
    QWidget *widget = widgetOf(child.message);
    if (!widget)
        return;
    wire(widget);
    widget->setParent(this);
    child.widget = widget;
    child.stamp = stampOf(child.message);
    placeChild(widget, child.top);
    widget->show();
    m_builtFirst = qMin(m_builtFirst, index);
    m_builtLast = qMax(m_builtLast, index);
}

void BlockEditorWidget::drop(int index)
{
    Child &child = m_children[index];
    if (!child.widget || !child.message)
        return;
    child.widget->hide();
    // Deletion waits for the event loop, since the call may come from within one of the widget's
    // own signals. The built range is left for the caller to correct.
    child.widget->deleteLater();
    child.widget = nullptr;
}

void BlockEditorWidget::addMessage(BaseMessage *message)
{
    if (!message)
        return;
    // With no measuring function the height is known only from a real widget, so the row is built
    // now, and a record that yields no widget adds no child.
    if (!m_measure) {
        QWidget *widget = widgetOf(message);
        if (!widget)
            return;
        addWidget(widget);
        m_children.last().message = message;
        m_children.last().stamp = stampOf(message);
        m_builtFirst = qMin(m_builtFirst, m_children.size() - 1);
        m_builtLast = m_children.size() - 1;
        return;
    }
    const int top
        = m_children.isEmpty() ? kMargin : m_children.last().top + m_children.last().height + kChildGap;
    m_children.append({nullptr, message, top, measure(message), stampOf(message)});
    const int index = m_children.size() - 1;
    if (isShown(m_children.last())) {
        if (RowBuildPacer::mayBuild()) {
            build(index);
            // The real height replaces the measured one. Nothing lies below the last child yet, so
            // no restacking is needed.
            if (QWidget *widget = m_children.last().widget)
                m_children.last().height = widget->height();
        } else {
            buildLater();
        }
    }
    m_bubbleRect.setBottom(m_children.last().top + m_children.last().height + 11);
}

// Tells whether the block's records appear in the given list in the same order, gaps allowed:
// children A, C fit A, B, C, but C, A do not. Children without a record are ignored.
bool BlockEditorWidget::holdsOnly(const QVector<BaseMessage *> &messages) const
{
    // The children keep the row's order: each is looked for further on in
    // it, so a row that only grew is walked once, with nothing allocated.
    int next = 0;
    for (const Child &child : m_children) {
        if (!child.message)
            continue;
        while (next < messages.size() && messages[next] != child.message)
            ++next;
        if (next == messages.size())
            return false;
        ++next;
    }
    return true;
}

QVector<BaseMessage *> BlockEditorWidget::messages() const
{
    QVector<BaseMessage *> records;
    records.reserve(m_children.size());
    for (const Child &child : m_children)
        if (child.message)
            records.append(child.message);
    return records;
}

int BlockEditorWidget::builtChildren() const
{
    int built = 0;
    for (int i = qMax(0, m_builtFirst); i <= m_builtLast && i < m_children.size(); ++i)
        built += m_children[i].widget ? 1 : 0;
    return built;
}

// Null means either that the record is not in this block or that its widget is not built at the
// moment.
QWidget *BlockEditorWidget::childWidget(const BaseMessage *message) const
{
    for (const Child &child : m_children)
        if (child.message == message)
            return child.widget;
    return nullptr;
}

QRect BlockEditorWidget::childRect(const BaseMessage *message) const
{
    for (const Child &child : m_children) {
        if (child.message != message)
            continue;
        if (child.widget)
            return child.widget->geometry();
        // An unbuilt child has no left edge or width yet, so its band across the whole block
        // stands in.
        return QRect(0, child.top, width(), child.height);
    }
    return QRect();
}

// The children above index must already have the right tops and heights. An index equal to the
// count moves no child but still corrects the bottom, as after removing the last record.
void BlockEditorWidget::restackFrom(int index)
{
    index = qBound(0, index, m_children.size());
    int top = index == 0 ? kMargin : m_children[index - 1].top + m_children[index - 1].height + kChildGap;
    for (int i = index; i < m_children.size(); ++i) {
        Child &child = m_children[i];
        child.top = top;
        if (child.widget) {
            placeChild(child.widget, top);
            // The widget's real height wins over the measured one; unbuilt children keep their
            // measurement.
            child.height = child.widget->height();
        }
        top += child.height + kChildGap;
    }
    // With the rect's top at 6, a last child ending at 46 gives a bottom of 57 and so a height of
    // 52, which is 6 pixels of margin below the child. An empty block comes to 12, the two
    // margins.
    m_bubbleRect.setBottom(m_children.isEmpty() ? 17 : m_children.last().top + m_children.last().height + 11);
    updateGeometry();
    update();
}

// The span is in the block's own coordinates. An unchanged span returns early, so repeated calls
// while scrolling cost nothing.
void BlockEditorWidget::setShownSpan(int top, int bottom)
{
    if (top == m_spanTop && bottom == m_spanBottom)
        return;
    m_spanTop = top;
    m_spanBottom = bottom;
    refreshShown();
}

void BlockEditorWidget::refreshShown()
{
    if (!m_measure || m_children.isEmpty())
        return;
    // The children touching the span, by binary search over the tops.
    const auto firstIt
        = std::lower_bound(m_children.cbegin(), m_children.cend(), m_spanTop,
                           [](const Child &child, int y) { return child.top + child.height < y; });
    const auto lastIt = std::upper_bound(m_children.cbegin(), m_children.cend(), m_spanBottom,
                                         [](int y, const Child &child) { return y < child.top; });
    const int first = int(firstIt - m_children.cbegin());
    const int last = int(lastIt - m_children.cbegin()) - 1;
    for (int i = qMax(0, m_builtFirst); i <= m_builtLast && i < m_children.size(); ++i)
        if (i < first || i > last)
            drop(i);
    // An empty range, first past the end and last before the start, lets build() and the loop
    // further down grow it from the children that really have widgets.
    m_builtFirst = m_children.size();
    m_builtLast = -1;
    // The children wholly inside the span first, then those it cuts: when
    // a turn's budget runs out, what the reader sees whole is there.
    bool owed = false;
    for (const bool whole : {true, false}) {
        for (int i = first; i <= last; ++i) {
            const Child &child = m_children[i];
            if (!child.message || child.widget
                || (child.top >= m_spanTop && child.top + child.height <= m_spanBottom) != whole)
                continue;
            if (!RowBuildPacer::mayBuild()) {
                owed = true;
                continue;
            }
            build(i);
        }
    }
    int changedFrom = -1;
    for (int i = first; i <= last; ++i) {
        const Child &child = m_children[i];
        if (!child.message || !child.widget)
            continue;
        // Only the first difference is kept, as restacking from there corrects every child below.
        // It waits until the loops are done because it moves the tops that first and last were
        // found from.
        if (child.widget->height() != child.height && changedFrom < 0)
            changedFrom = i;
        m_builtFirst = qMin(m_builtFirst, i);
        m_builtLast = qMax(m_builtLast, i);
    }
    if (owed)
        buildLater();
    if (changedFrom >= 0)
        heightChangedFrom(changedFrom);
}

void BlockEditorWidget::buildLater()
{
    // One queued call is enough however many rows are owed, since it goes over the whole span
    // again.
    if (std::exchange(m_buildPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_buildPending = false;
            // A block the contents dropped (hidden, its deletion to come)
            // may hold records the model deleted since.
            if (!isHidden())
                refreshShown();
        },
        Qt::QueuedConnection);
}

// Builds a shown child at once without asking the pacer, for a caller that needs the widget now.
// The result is still null for a child outside the span or a builder that gives nothing.
QWidget *BlockEditorWidget::shownChildWidget(const BaseMessage *message)
{
    for (int i = 0; i < m_children.size(); ++i) {
        Child &child = m_children[i];
        if (child.message != message)
            continue;
        if (child.widget || !m_measure || !isShown(child))
            return child.widget;
        build(i);
        if (child.widget && child.widget->height() != child.height)
            heightChangedFrom(i);
        return child.widget;
    }
    return nullptr;
}

void BlockEditorWidget::heightChangedFrom(int index)
{
    // Positions are corrected at once, but the signal waits for the event loop: several changes in
    // one turn send it once, and a container calling setShownSpan() is not re-entered.
    restackFrom(index);
    if (!m_relayoutPending) {
        m_relayoutPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_relayoutPending = false;
                Q_EMIT updateLayout();
            },
            Qt::QueuedConnection);
    }
}

// Returns false when the block cannot be fitted and the caller has to build it anew. The refusals
// before the removal loop leave the children untouched; a later one, when no widget could be
// built, comes after some have changed.
bool BlockEditorWidget::syncMessages(const QVector<BaseMessage *> &messages)
{
    // Only blocks built from records alone can be synchronised.
    for (const Child &child : qAsConst(m_children))
        if (!child.message)
            return false;
    const int oldCount = m_children.size();
    const int newCount = messages.size();
    int prefix = 0;
    while (prefix < oldCount && prefix < newCount && m_children[prefix].message == messages[prefix])
        ++prefix;
    int suffix = 0;
    // The limits keep a record counted in the prefix from being counted again. Old A, B, C against
    // new A, X, B, C gives prefix 1 and suffix 2, so nothing is removed and one record is added.
    while (suffix < oldCount - prefix && suffix < newCount - prefix
           && m_children[oldCount - 1 - suffix].message == messages[newCount - 1 - suffix])
        ++suffix;
    const int removed = oldCount - prefix - suffix;
    const int added = newCount - prefix - suffix;
    if (removed > 1 && added > 1)
        return false;

    // Records going in (or out) wholly above the children shown (an older
    // page reaching the block) push those children down, and the view keeps
    // them where the reader sees them: the shown span moves with them, and
    // what went in above is not built against the span it had before.
    int anchor = -1;
    if (m_measure && (removed || added)) {
        for (int i = qMax(0, m_builtFirst); i <= m_builtLast && i < oldCount; ++i) {
            if (m_children[i].widget) {
                anchor = i;
                break;
            }
        }
        // The anchor holds only if every change lies above it; otherwise the span stays where it
        // is.
        if (anchor < prefix + removed)
            anchor = -1;
    }
    const int anchorTop = anchor >= 0 ? m_children[anchor].top : 0;

    int firstChanged = -1;
    // Remove, then insert the differing run.
    for (int i = 0; i < removed; ++i) {
        // The index stays the same because each removal brings the next child to it.
        drop(prefix);
        m_children.removeAt(prefix);
    }
    for (int i = 0; i < added; ++i) {
        BaseMessage *message = messages[prefix + i];
        m_children.insert(prefix + i,
                          {nullptr, message, 0, m_measure ? measure(message) : 0, stampOf(message)});
        if (!m_measure) {
            build(prefix + i);
            if (!m_children[prefix + i].widget)
                return false;
            m_children[prefix + i].height = childHeight(m_children[prefix + i].widget);
        }
    }
    if (removed || added) {
        firstChanged = prefix;
        // Indexes moved: the built range is found again below.
        m_builtFirst = 0;
        m_builtLast = m_children.size() - 1;
    }
    // Records whose shown state changed (read marks): a fresh widget where one is built.
    for (int i = 0; i < m_children.size(); ++i) {
        Child &child = m_children[i];
        const int stamp = stampOf(child.message);
        if (child.stamp == stamp)
            continue;
        child.stamp = stamp;
        if (!child.widget)
            continue;
        QWidget *old = child.widget;
        // build() returns early for a child that has a widget, so the old one is set aside first
        // and put back if no new one can be made.
        child.widget = nullptr;
        build(i);
        if (!child.widget) {
            child.widget = old;
            return false;
        }
        old->hide();
        old->deleteLater();
        if (childHeight(child.widget) != child.height && (firstChanged < 0 || i < firstChanged))
            firstChanged = i;
    }
    if (firstChanged >= 0)
        restackFrom(firstChanged);
    if (anchor >= 0) {
        // The anchor's index shifts with the records: child 3 with 20 added above it is now child
        // 23. The difference in its top is how far the span moves, so this needs the tops from the
        // restacking above.
        const int moved = m_children[anchor - removed + added].top - anchorTop;
        // The extreme values stand for an open end, and adding to them could overflow.
        if (m_spanTop != std::numeric_limits<int>::min())
            m_spanTop += moved;
        if (m_spanBottom != std::numeric_limits<int>::max())
            m_spanBottom += moved;
    }
    refreshShown();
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
    // In a wide block all but favourites leave room for the avatar, own messages included. In a
    // narrow one own messages go right, and only a group chat shows the avatar for the others.
    if (width > m_divideWidth) {
        m_placement = m_chatType == ChatView::Favorites ? Left : LeftWithAvatar;
    } else if (m_chatType == ChatView::Favorites) {
        m_placement = Left;
    } else if (isOwnerMessages) {
        m_placement = Right;
    } else {
        m_placement = m_chatType == ChatView::GroupChat ? LeftWithAvatar : Left;
    }
    // The placement decides each child's left edge, so all children are placed again after a
    // resize.
    restackFrom(0);
    m_bubbleRect.setLeft(kMargin);
    m_bubbleRect.setTop(kMargin);
    m_bubbleRect.setRight(width - 7);
}

QString BlockEditorWidget::initials() const
{
    // A single word supplies up to two characters, a longer name one from each of its first two
    // words: "Sales Team North" gives "ST". An empty name still splits into one empty part, so
    // value(0) is valid.
    const QStringList parts = m_name.simplified().split(QLatin1Char(' '));
    QString text;
    if (parts.size() < 2)
        text = QuorvelCommon::Initials::leadingCharacters(parts.value(0), 2);
    else
        text = QuorvelCommon::Initials::leadingCharacters(parts[0], 1)
            + QuorvelCommon::Initials::leadingCharacters(parts[1], 1);
    return text.toUpper();
}

// The circle drawn once per pixel ratio and colour scheme: stroking an
// antialiased ellipse is the dearest part of painting a block.
QImage BlockEditorWidget::circleImage(qreal ratio)
{
    static QImage cached;
    static QuorvelCommon::Palette::Scheme cachedScheme = QuorvelCommon::Palette::scheme();
    if (!cached.isNull() && qFuzzyCompare(cached.devicePixelRatioF(), ratio)
        && cachedScheme == QuorvelCommon::Palette::scheme())
        return cached;
    cachedScheme = QuorvelCommon::Palette::scheme();
    // The side is 40 plus 4 on each side, 48, or 96 real pixels at a ratio of 2. The pen is 4 wide
    // and reaches 2 beyond the outline, so it is not cut off.
    const int side = kCircleSize + 2 * kCirclePen;
    QImage image(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawCircle(painter, QRect(kCirclePen, kCirclePen, kCircleSize, kCircleSize));
    // The painter must end before the image is shared, since copying an image still being painted
    // on makes a deep copy.
    painter.end();
    cached = image;
    return cached;
}

void BlockEditorWidget::drawCircle(QPainter &painter, const QRect &circle)
{
    const QColor blue = QuorvelCommon::Palette::colour(QStringLiteral("accent"));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(blue, 4));
    painter.setBrush(blue);
    painter.drawEllipse(circle.adjusted(0, 0, -1, -1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0, 0, -1, -1));
}

// Places the circle by the part being repainted. For a whole block 100 high the bottom is 99 and
// the circle starts at 54, leaving 6 pixels below it. A partial repaint at least 56 high puts it
// near the bottom of that part, and a lower strip at the block's top puts it 10 below the top.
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
    // A QWidget subclass with its own paintEvent must draw this primitive itself for the style
    // sheet's background to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (m_placement != LeftWithAvatar)
        return;

    const QRect block = rect();
    const int top = circleTop(event->rect());
    const QRect circle(block.left() + kMargin, top, kCircleSize, kCircleSize);
    const qreal ratio = painter.device()->devicePixelRatioF();
    painter.setRenderHint(QPainter::Antialiasing);
    // A ratio of 1 or 2 uses the prepared image, while 1.5 draws the circle directly.
    if (qFuzzyCompare(ratio, qreal(qRound(ratio))))
        painter.drawImage(circle.topLeft() - QPoint(kCirclePen, kCirclePen), circleImage(ratio));
    else
        drawCircle(painter, circle); // a prepared image would land between pixels

    const QString text = initials();
    if (text.isEmpty())
        return;
    QFont font = QuorvelSettings::FontCollection::getInstance().avatarUserNameFont();
    QFontMetrics metrics(font);
    // Very large desktop text would run the initials out of the circle:
    // there they shrink to the box inside it.
    const int room = kCircleSize * 4 / 5;
    const int advance = metrics.horizontalAdvance(text);
    if (advance > room) {
        // The room is 32 pixels, so text 40 wide at size 20 shrinks to 16, and never below 6.
        // QFontInfo gives a pixel size even when the font was set in points.
        font.setPixelSize(qMax(6, QFontInfo(font).pixelSize() * room / advance));
        metrics = QFontMetrics(font);
    }
    const QRect bounds = metrics.boundingRect(text);
    const int x = (circle.left() + circle.right()) / 2 - bounds.width() / 2;
    // drawText() takes the baseline, so half the text's height is added to the circle's centre and
    // the descent taken off.
    const int y = (circle.top() + circle.bottom()) / 2 + bounds.height() / 2 - metrics.descent();
    painter.setFont(font);
    painter.setPen(QPen(QuorvelCommon::Palette::colour(QStringLiteral("onAccent")), 2));
    painter.drawText(x, y, text);
}

#include "moc_BlockEditorWidget.cpp"

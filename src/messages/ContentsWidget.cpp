/*
 * Turns a scroll position and a table of row heights into a small run of live child widgets. Row
 * changes, scrolling, resizing and re-measuring come down to settle(), which drops widgets outside
 * the window, repositions those inside it and asks the view for missing ones; the view hands them
 * back through placeWidget(). Height changes travel the other way, from m_sizeHints out through
 * sizeHintsChanged, and the view may scroll in answer before the operation that caused them has
 * finished. For that reason m_widgets and m_sizeHints must agree on row numbers before a height is
 * reported.
 */
#include "ContentsWidget.h"

#include "Palette.h"

#include "BlockEditorWidget.h"
#include "ChatView.h"
#include "Functions.h"
#include "MessageWidget.h"
#include "QuorvelEmitsRelay.h"
#include "SharedDefaults.h"
#include "TextScale.h"

#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOption>
#include <QTimer>

#include <utility>

ContentsWidget::ContentsWidget(ChatView *view)
    : QWidget(view)
    , m_view(view)
{
    connect(&m_sizeHints, &SizeHintsController::heightChanged, this, &ContentsWidget::sizeHintsChanged);
    // One sheet for the rows and every bubble block inside them: a sheet of
    // its own per block would be parsed, and its widgets polished, per block.
    static const QString drawn = QString::fromLatin1(
        QuorvelCommon::Functions::getFileContent(
            SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/ContentsWidget.qss")))
        + '\n'
        + QuorvelCommon::Functions::getFileContent(
            SharedDefaults::styleSheetPath(QStringLiteral("Forms/Chat/BlockEditorWidget.qss"))));
    static QString sheet;
    static qreal sheetScale = 0;
    static auto sheetScheme = QuorvelCommon::Palette::scheme();
    // The scaled sheet is shared between instances and rebuilt when the text scale or the palette
    // scheme has changed since the last construction.
    if (sheetScale != QuorvelCommon::TextScale::factor() || sheetScheme != QuorvelCommon::Palette::scheme()) {
        sheetScale = QuorvelCommon::TextScale::factor();
        sheetScheme = QuorvelCommon::Palette::scheme();
        sheet = QuorvelCommon::TextScale::styleSheet(drawn);
    }
    setStyleSheet(sheet);
    m_visibleBottom = m_visibleTop + height();
}

ContentsWidget::~ContentsWidget()
{
    qDeleteAll(m_widgets);
    m_widgets.clear();
}

int ContentsWidget::widgetHeight(QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

void ContentsWidget::connectQuorvelEmits(QWidget *w)
{
    if (auto *block = qobject_cast<BlockEditorWidget *>(w)) {
        QuorvelEmitsRelay::relay(block, this);
        connect(block, &BlockEditorWidget::updateLayout, this, &ContentsWidget::onUpdateLayout);
    } else if (auto *row = qobject_cast<MessageWidget *>(w)) {
        QuorvelEmitsRelay::relay(row, this);
        connect(row, &MessageWidget::updateLayout, this, &ContentsWidget::onUpdateLayout);
    }
}

// The span is not clamped to the row: with the window at 620 to 1020, a row whose top is 500 gets
// {120, 520}, and one whose top is 700 gets {-80, 320}.
QPair<int, int> ContentsWidget::shownSpanOfRow(int row) const
{
    const int top = m_sizeHints.itemY(row);
    return {m_visibleTop - top, m_visibleBottom - top};
}

void ContentsWidget::showSpan(QWidget *w, int row)
{
    if (auto *block = qobject_cast<BlockEditorWidget *>(w)) {
        const QPair<int, int> span = shownSpanOfRow(row);
        block->setShownSpan(span.first, span.second);
    }
}

void ContentsWidget::place(QWidget *w, int row)
{
    const QRect area = contentsRect();
    w->setGeometry(area.left(), area.top() + m_sizeHints.itemY(row) - m_offset, area.width(),
                   m_sizeHints.itemHeight(row));
    showSpan(w, row);
    w->show();
}

void ContentsWidget::dropWidget(int row)
{
    // Taking the entry out of the map first is what lets the loops in settle() move on to the next
    // key. Deletion is deferred because the call can come from a signal of that same widget.
    if (QWidget *w = m_widgets.take(row)) {
        w->hide();
        w->deleteLater();
    }
}

// Takes ownership of w: it is deleted at once when the row does not exist, and otherwise replaces
// the row's previous live widget.
void ContentsWidget::placeWidget(QWidget *w, int row)
{
    if (!w)
        return;
    if (row < 0 || row >= m_sizeHints.size()) {
        delete w;
        return;
    }
    connectQuorvelEmits(w);
    if (w->parentWidget() != this)
        w->setParent(this);
    if (QWidget *old = m_widgets.value(row); old && old != w) {
        old->hide();
        old->deleteLater();
    }
    m_widgets.insert(row, w);
    place(w, row);
    // A row measured from cached heights may come out different once built:
    // measure again once the current operation is over.
    if (!m_remeasurePending && widgetHeight(w, contentsRect().width()) != m_sizeHints.itemHeight(row)) {
        // One pending pass serves the widgets placed in the meantime. Correcting the height right
        // here would report it, and perhaps scroll, in the middle of the loop in settle() that
        // asked for this widget.
        m_remeasurePending = true;
        QTimer::singleShot(0, this, [this] {
            m_remeasurePending = false;
            onUpdateLayout();
        });
    }
}

void ContentsWidget::holdSettling()
{
    m_settlingHeld = true;
}

void ContentsWidget::releaseSettling()
{
    if (!m_settlingHeld)
        return;
    // Cleared before settling, or settle() would merely note the debt again.
    m_settlingHeld = false;
    if (!std::exchange(m_settleOwed, false))
        return;
    settle(std::exchange(m_createOwed, false));
}

void ContentsWidget::settle(bool createMissing)
{
    m_visibleBottom = m_visibleTop + height();
    if (m_settlingHeld) {
        m_settleOwed = true;
        // One held request that allowed building is enough to allow it at the release.
        m_createOwed = m_createOwed || createMissing;
        return;
    }
    const int count = m_sizeHints.size();
    const int first = m_sizeHints.firstRowEndingAtOrBelow(m_visibleTop);
    const int last = m_sizeHints.lastRowStartingAtOrAbove(m_visibleBottom);

    // Drop from both ends of the live run; what stays is inside [first, last].
    while (!m_widgets.isEmpty() && (m_widgets.firstKey() < first || m_widgets.firstKey() >= count))
        dropWidget(m_widgets.firstKey());
    while (!m_widgets.isEmpty() && (m_widgets.lastKey() > last || m_widgets.lastKey() >= count))
        dropWidget(m_widgets.lastKey());

    // A nested call, from a scroll while rows are being built, may drop widgets but leaves placing
    // and building to the outer loop.
    if (m_settling)
        return;
    QScopedValueRollback<bool> guard(m_settling, true);
    const QRect area = contentsRect();
    // Looks each row up afresh instead of keeping an iterator, since createRowWidget() leads back
    // to placeWidget(), which changes the map.
    for (int row = first; row <= last && row < count; ++row) {
        if (QWidget *w = m_widgets.value(row)) {
            w->setGeometry(area.left(), area.top() + m_sizeHints.itemY(row) - m_offset, area.width(),
                           m_sizeHints.itemHeight(row));
            showSpan(w, row);
        } else if (createMissing) {
            m_view->createRowWidget(row);
        }
    }
}

void ContentsWidget::insertRow(int row, int height)
{
    // A row equal to the size appends. With rows 4, 5 and 6 live, an insertion at 5 leaves them
    // under 4, 6 and 7, and settle() then fills 5 if it is in the window.
    row = qBound(0, row, m_sizeHints.size());
    // Live rows from `row` on move down one index before anyone hears of the new height.
    QMap<int, QWidget *> moved;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it)
        moved.insert(it.key() >= row ? it.key() + 1 : it.key(), it.value());
    m_widgets.swap(moved);
    m_sizeHints.insert(row, QSize(width(), height));
    settle();
}

void ContentsWidget::replaceRow(int row, int height, bool keepLiveWidget)
{
    if (row < 0 || row >= m_sizeHints.size())
        return;
    // Dropped before the new height is reported, so that settle() finds the row missing and has it
    // built again if it is in the window.
    if (!keepLiveWidget)
        dropWidget(row);
    m_sizeHints.replace(row, QSize(width(), height));
    settle();
}

void ContentsWidget::removeRows(int first, int last)
{
    first = qMax(0, first);
    last = qMin(last, m_sizeHints.size() - 1);
    if (last < first)
        return;
    // Removing 2 to 4 gives n = 3: a live row 6 becomes 3, and index 2 is removed three times,
    // twice silently and once with the report.
    const int n = last - first + 1;
    QMap<int, QWidget *> moved;
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (it.key() < first) {
            moved.insert(it.key(), it.value());
        } else if (it.key() > last) {
            moved.insert(it.key() - n, it.value());
        } else {
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    m_widgets.swap(moved);
    {
        // One report for the whole range, after the last entry is gone.
        const QSignalBlocker blocker(m_sizeHints);
        for (int i = 1; i < n; ++i)
            m_sizeHints.remove(first);
    }
    m_sizeHints.remove(first);
    settle();
}

void ContentsWidget::scrollContentsTo(int value)
{
    const int delta = value - m_offset;
    // m_visibleTop and m_offset both start at 0, move by the same delta and are reset together, so
    // they stay equal.
    m_visibleTop += delta;
    m_offset = value;
    // With no live widget a scroll builds nothing; rows come back on the next
    // resize, insertion, replacement, removal or re-measure.
    settle(!m_widgets.isEmpty());
}

void ContentsWidget::slotScrollContentsTo(int value)
{
    scrollContentsTo(value);
}

void ContentsWidget::remeasureLive()
{
    const int width = contentsRect().width();
    bool changed = false;
    {
        // Reports are held back while iterating: a scroll in answer could reach settle() and drop
        // entries from the map under the iterator.
        const QSignalBlocker blocker(m_sizeHints);
        for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
            const int height = widgetHeight(it.value(), width);
            if (height != m_sizeHints.itemHeight(it.key())) {
                m_sizeHints.replace(it.key(), QSize(width, height));
                changed = true;
            }
        }
    }
    // Sent by hand after the blocker is gone, once for all the changed rows, and not at all when
    // the heights came out the same.
    if (changed)
        Q_EMIT m_sizeHints.heightChanged(m_sizeHints.height());
}

void ContentsWidget::resizeEvent(QResizeEvent *)
{
    m_visibleBottom = m_visibleTop + height();
    // A new width can rewrap text, so heights are corrected before settle() works out which rows
    // the window now covers.
    remeasureLive();
    settle();
}

void ContentsWidget::onUpdateLayout()
{
    remeasureLive();
    settle();
}

void ContentsWidget::clear()
{
    for (QWidget *w : qAsConst(m_widgets)) {
        w->hide();
        w->deleteLater();
    }
    m_widgets.clear();
    m_sizeHints.clear();
    // Forgets work owed from a hold, so a release after clearing does not settle for rows that are
    // gone. The hold itself stays in force.
    m_settleOwed = false;
    m_createOwed = false;
    m_offset = 0;
    m_visibleTop = 0;
    m_visibleBottom = height();
}

void ContentsWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass has to draw this primitive itself for a style sheet's background
    // and border to appear.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

#include "moc_ContentsWidget.cpp"

#include "FoundMessageMark.h"

#include "BaseMessage.h"
#include "ChatModel.h"
#include "ChatView.h"
#include "ContentsWidget.h"
#include "FocusMark.h"
#include "HistoryCursor.h"
#include "HistoryItems.h"
#include "SystemDateDividerMessage.h"

#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <utility>

namespace {

constexpr int kRingMargin = 3;
// The button to the newest messages stands this far from the history's foot.
constexpr int kNewestButtonGap = 12;
const char *const kMarkName = "foundMessageMark";

} // namespace

FoundMessageMark::FoundMessageMark(ChatView *view, int messageId)
    : QWidget(view)
    , m_view(view)
    , m_messageId(messageId)
{
    setObjectName(QLatin1String(kMarkName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_hide.setSingleShot(true);
    m_hide.setInterval(kShownMilliseconds);
    connect(&m_hide, &QTimer::timeout, this, &QObject::deleteLater);
    connect(view->scrollBar(), &QScrollBar::valueChanged, this, &FoundMessageMark::follow);
    // Rows that go in or grow above the message move it without a scroll:
    // followed once the view has laid them out and scrolled for them.
    connect(view->contents(), &ContentsWidget::sizeHintsChanged, this, &FoundMessageMark::followLater);
    m_hide.start();
}

FoundMessageMark *FoundMessageMark::of(ChatView *view)
{
    return view ? view->findChild<FoundMessageMark *>(QLatin1String(kMarkName), Qt::FindDirectChildrenOnly)
                : nullptr;
}

bool FoundMessageMark::show(ChatView *view, int messageId, bool takeFocus)
{
    if (!view || !view->model())
        return false;
    BaseMessage *record = view->model()->record(messageId);
    HistoryCursor *cursor = view->cursor();
    if (!record || !cursor)
        return false;
    const int index = cursor->items()->indexOf(record);
    if (index >= 0)
        cursor->setCurrentIndex(index);
    if (takeFocus)
        cursor->setFocus(Qt::OtherFocusReason);
    delete of(view);
    auto *mark = new FoundMessageMark(view, messageId);
    // The rows a page just brought are laid out at the end of this turn:
    // scrolled to once they are.
    QTimer::singleShot(0, mark, [mark] { mark->reveal(); });
    return true;
}

void FoundMessageMark::reveal()
{
    if (!m_view || !m_view->cursor())
        return;
    if (BaseMessage *record = m_view->model()->record(m_messageId)) {
        // Shown whole: with the line of its day when that is just above it,
        // and clear of the button to the newest messages at the foot.
        HistoryItems *items = m_view->cursor()->items();
        const int index = items->indexOf(record);
        BaseMessage *before = index > 0 ? items->recordAt(index - 1) : nullptr;
        if (!dynamic_cast<SystemDateDividerMessage *>(before))
            before = nullptr;
        const QToolButton *newest = m_view->newestButton();
        const int reserve = newest ? newest->sizeHint().height() + kNewestButtonGap : 0;
        m_view->cursor()->reveal(record, before, reserve);
    }
    follow();
}

void FoundMessageMark::follow()
{
    if (!m_view)
        return;
    BaseMessage *record = m_view->model()->record(m_messageId);
    const QRect global = record && m_view->cursor() ? m_view->cursor()->screenRectOf(record) : QRect();
    if (global.isEmpty()) {
        hide();
        return;
    }
    const QRect inView(m_view->mapFromGlobal(global.topLeft()), global.size());
    setGeometry(inView.adjusted(-kRingMargin, -kRingMargin, kRingMargin, kRingMargin).intersected(m_view->rect()));
    raise();
    QWidget::show();
    update();
}

void FoundMessageMark::followLater()
{
    if (std::exchange(m_followScheduled, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_followScheduled = false;
        follow();
    });
}

void FoundMessageMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ring = FocusMark::colour();
    QColor fill = ring;
    fill.setAlpha(28);
    painter.setPen(QPen(ring, FocusMark::kWidth));
    painter.setBrush(fill);
    const qreal half = FocusMark::kWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), 6, 6);
}

#include "TextBubbleMeasurer.h"

#include "BlockEditorWidget.h"
#include "Parameters.h"
#include "UserSimpleMessage.h"

#include <QLabel>
#include <QLayout>
#include <QTextFrame>
#include <QtMath>

namespace {

// Enough kinds of text for one history; beyond that the oldest go.
constexpr int kMaxCachedTexts = 4000;
// Any width will do to read how much the bubble adds around its text.
constexpr int kSampleWidth = 300;

QString ticksText(const UserSimpleMessage *message)
{
    return message->readState() == BaseUserMessage::Read ? QStringLiteral("✓✓") : QStringLiteral("✓");
}

} // namespace

TextBubbleMeasurer::TextBubbleMeasurer(QWidget *styleParent)
    : m_styleParent(styleParent)
    , m_plainMetrics(QLabel().fontMetrics())
{
    m_document.setUndoRedoEnabled(false);
}

TextBubbleMeasurer::~TextBubbleMeasurer()
{
    for (Frame &frame : m_frames)
        delete frame.row.data();
}

TextBubbleMeasurer::Frame &TextBubbleMeasurer::frame(bool own)
{
    Frame &frame = m_frames[own ? 1 : 0];
    if (frame.row)
        return frame;
    const int ownId = QuorvelSettings::Parameters::getInstance()->getId();
    auto &sample = m_samples[own ? 1 : 0];
    sample = std::make_unique<UserSimpleMessage>(0, QDateTime(QDate(2000, 1, 1), QTime(12, 0)), false,
                                                 BaseUserMessage::Sent, own ? ownId : ownId + 1, QString(),
                                                 QStringLiteral("x"), QPixmap());
    QWidget *row = sample->createWidget();
    row->setParent(m_styleParent);
    row->hide();
    row->ensurePolished();
    frame.row = row;
    QLayout *layout = row->layout();
    frame.label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    frame.footer = layout->itemAt(1)->layout();
    frame.time = qobject_cast<QLabel *>(frame.footer->itemAt(0)->widget());
    frame.ticks = row->findChild<QLabel *>(QStringLiteral("ticksLabel"));
    const QMargins rowMargins = row->contentsMargins();
    const QMargins layoutMargins = layout->contentsMargins();
    frame.sideWidth = rowMargins.left() + rowMargins.right() + layoutMargins.left() + layoutMargins.right();
    frame.aroundHeight
        = row->heightForWidth(kSampleWidth) - frame.label->heightForWidth(kSampleWidth - frame.sideWidth);

    // Both bubbles' labels are styled alike: the text's look is read once.
    QLabel *label = frame.label;
    m_font = label->font();
    m_alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (label->wordWrap())
        m_alignment |= Qt::Alignment(Qt::TextWordWrap);
    const QMargins margins = label->contentsMargins();
    int extraWidth = 2 * label->margin();
    int extraHeight = extraWidth;
    int indent = label->indent();
    if (indent < 0 && label->frameWidth())
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * label->margin();
    if (indent > 0) {
        if (m_alignment & (Qt::AlignLeft | Qt::AlignRight))
            extraWidth += indent;
        if (m_alignment & (Qt::AlignTop | Qt::AlignBottom))
            extraHeight += indent;
    }
    m_extraWidth = extraWidth + margins.left() + margins.right();
    m_extraHeight = extraHeight + margins.top() + margins.bottom();
    m_minimumHeight = label->minimumHeight();
    m_document.setDefaultFont(m_font);
    m_documentSet = false;
    return frame;
}

int TextBubbleMeasurer::footerWidth(Frame &frame, const QString &time, const QString &ticks)
{
    const QString key = frame.ticks ? time + QLatin1Char(' ') + ticks : time;
    const auto found = frame.footerWidths.constFind(key);
    if (found != frame.footerWidths.cend())
        return *found;
    frame.time->setText(time);
    if (frame.ticks)
        frame.ticks->setText(ticks);
    frame.footer->invalidate();
    const int width = frame.footer->sizeHint().width();
    frame.footerWidths.insert(key, width);
    return width;
}

QSize TextBubbleMeasurer::labelSize(const QString &html, int minimumWidth, int width)
{
    if (minimumWidth > 0)
        width = qMax(width, minimumWidth);
    if (!m_documentSet || html != m_documentHtml) {
        m_document.setHtml(html);
        QTextOption option = m_document.defaultTextOption();
        option.setAlignment(m_alignment);
        option.setWrapMode((m_alignment & Qt::TextWordWrap) ? QTextOption::WordWrap
                                                            : QTextOption::ManualWrap);
        m_document.setDefaultTextOption(option);
        QTextFrameFormat format = m_document.rootFrame()->frameFormat();
        format.setMargin(0);
        m_document.rootFrame()->setFrameFormat(format);
        m_documentHtml = html;
        m_documentSet = true;
    }
    if (!(m_alignment & Qt::TextWordWrap))
        m_document.setTextWidth(-1);
    else if (width >= 0)
        m_document.setTextWidth(qMax(width - m_extraWidth, 0));
    else
        m_document.adjustSize();
    const QSizeF size = m_document.size();
    return QSize(qCeil(size.width()) + m_extraWidth, qCeil(size.height()) + m_extraHeight)
        .expandedTo(QSize(minimumWidth, m_minimumHeight));
}

int TextBubbleMeasurer::childHeight(const UserSimpleMessage *message)
{
    const bool own = message->senderId() == QuorvelSettings::Parameters::getInstance()->getId();
    Frame &bubble = frame(own);
    const QString text = message->text();
    if (m_labelWidths.size() > kMaxCachedTexts) {
        m_labelWidths.clear();
        m_labelHeights.clear();
    }
    const int minimumWidth = qMin(message->getMessageWidth(m_plainMetrics, text.toHtmlEscaped()),
                                  UserSimpleMessage::kMaxTextWidth);
    QString html;
    auto widthIt = m_labelWidths.constFind(text);
    if (widthIt == m_labelWidths.cend()) {
        // What the label asks of the bubble's layout: its preferred size,
        // grown to its smallest (the longest word) and its minimum width.
        html = UserSimpleMessage::displayText(text);
        const int preferred = labelSize(html, minimumWidth, -1).width();
        const int smallest = labelSize(html, minimumWidth, 0).width();
        widthIt = m_labelWidths.insert(text, qMax(qMax(preferred, smallest), minimumWidth));
    }
    const int footer = footerWidth(bubble, message->time().toString(QStringLiteral("HH:mm")),
                                   own ? ticksText(message) : QString());
    // The bubble's width in a block, then the label's share of it.
    const int rowWidth = qMin(qMax(*widthIt, footer) + bubble.sideWidth, BlockEditorWidget::kMaxChildWidth);
    const int labelWidth = rowWidth - bubble.sideWidth;
    QHash<int, int> &heights = m_labelHeights[text];
    auto heightIt = heights.constFind(labelWidth);
    if (heightIt == heights.cend()) {
        if (html.isNull())
            html = UserSimpleMessage::displayText(text);
        int height = labelSize(html, minimumWidth, labelWidth).height();
        height = qBound(bubble.label->minimumHeight(), height, bubble.label->maximumHeight());
        heightIt = heights.insert(labelWidth, height);
    }
    return *heightIt + bubble.aroundHeight;
}

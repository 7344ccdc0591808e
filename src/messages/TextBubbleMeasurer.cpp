/*
 * Works out the sizes of a text message's bubble and paints its contents without building that
 * bubble's widgets. A hidden sample row for each owner kind, built on first use, supplies margins,
 * fonts and palettes; texts are laid out in a shared document by the rules a QLabel follows.
 * frame() has to run before the shared text metrics are used, so sizeHint(), heightForWidth(),
 * parts() and setUpDocument() call it early. Label sizes are kept per text in a cache with a
 * limit, footer widths in each frame.
 */
#include "TextBubbleMeasurer.h"

#include "BlockEditorWidget.h"
#include "Parameters.h"
#include "ReadMarkLabel.h"
#include "UserSimpleMessage.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QTextFrame>
#include <QtMath>

namespace {

// Any width will do to read how much the bubble adds around its text.
constexpr int kSampleWidth = 300;

// Chooses which of the two sample frames a message is measured and painted with.
bool isOwn(const UserSimpleMessage *message)
{
    return message->senderId() == QuorvelSettings::Parameters::getInstance()->getId();
}

} // namespace

TextBubbleMeasurer::TextBubbleMeasurer(QWidget *styleParent, ChatView::ChatType type, int maxKeptTexts)
    : m_styleParent(styleParent)
    , m_type(type)
    , m_plainMetrics(QLabel().fontMetrics())
    , m_texts(maxKeptTexts)
{
    m_document.setUndoRedoEnabled(false);
}

TextBubbleMeasurer::~TextBubbleMeasurer()
{
    // Deleting a block takes its sample row along, while the record behind the row still exists.
    // The pointer is null if the style parent deleted the block earlier, and deleting null does
    // nothing.
    for (Frame &frame : m_frames)
        delete frame.block.data();
}

// Returns the frame of the owner kind, building it on the first call and again if its block has
// been deleted since. Building also refreshes the text metrics both frames share.
TextBubbleMeasurer::Frame &TextBubbleMeasurer::frame(bool own)
{
    Frame &frame = m_frames[own ? 1 : 0];
    if (frame.block)
        return frame;
    // A hidden block of the owner kind: the bubble's rules depend on it.
    auto *block = new BlockEditorWidget(m_type, own, QString());
    // The style parent's sheets reach the sample through the parent chain, so this comes before
    // the row is polished and measured.
    block->setParent(m_styleParent);
    block->hide();
    frame.block = block;
    const int ownId = QuorvelSettings::Parameters::getInstance()->getId();
    auto &sample = m_samples[own ? 1 : 0];
    // An id other than the user's own makes the sample a received message. Its text hardly
    // matters, as only what surrounds it is read.
    sample = std::make_unique<UserSimpleMessage>(0, QDateTime(QDate(2000, 1, 1), QTime(12, 0)), false,
                                                 BaseUserMessage::Sent, own ? ownId : ownId + 1, QString(),
                                                 QStringLiteral("x"), QPixmap());
    QWidget *row = sample->createWidget();
    row->setParent(block);
    // Style sheet margins and fonts take effect on polishing; sizes read earlier could be those of
    // an unstyled row.
    row->ensurePolished();
    frame.row = row;
    QLayout *layout = row->layout();
    // Relies on the order of the row's layout: the text label first, then the footer layout, which
    // starts with the time. A change to that order has to be followed here. The read mark is
    // looked up by name and may be null.
    frame.label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    frame.footer = layout->itemAt(1)->layout();
    frame.time = qobject_cast<QLabel *>(frame.footer->itemAt(0)->widget());
    frame.ticks = row->findChild<ReadMarkLabel *>(QStringLiteral("ticksLabel"));
    const QMargins rowMargins = row->contentsMargins();
    const QMargins layoutMargins = layout->contentsMargins();
    frame.sideWidth = rowMargins.left() + rowMargins.right() + layoutMargins.left() + layoutMargins.right();
    // With a sideWidth of 24, a row 300 wide holds a label 276 wide. The row's height less that
    // label's height is what margins and footer add, and heightForWidth() adds it to a label of
    // another width.
    frame.aroundHeight
        = row->heightForWidth(kSampleWidth) - frame.label->heightForWidth(kSampleWidth - frame.sideWidth);
    // Where the layout puts the parts: read once from the sample laid out.
    row->resize(kSampleWidth, row->heightForWidth(kSampleWidth));
    // The row is hidden, so its children are placed now, before their geometry is read.
    layout->activate();
    frame.labelTopLeft = frame.label->geometry().topLeft();
    frame.footerHeight = frame.time->height();
    frame.rightMargin = rowMargins.right() + layoutMargins.right();
    frame.textPalette = frame.label->palette();
    // A text document paints in the Text colour, a label in its foreground role; copying the
    // colour makes them match.
    frame.textPalette.setColor(QPalette::Text, frame.textPalette.color(frame.label->foregroundRole()));

    // Both bubbles' labels are styled alike: the text's look is read once.
    QLabel *label = frame.label;
    m_font = label->font();
    m_alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    // The document takes the alignment as set (a leading alignment stays
    // relative: right-to-left paragraphs start on the right).
    m_documentAlignment = label->alignment();
    if (label->wordWrap()) {
        // The wrap setting travels as a flag in the alignment, where labelSize(), prepare() and
        // paintContents() test for it.
        m_alignment |= Qt::Alignment(Qt::TextWordWrap);
        m_documentAlignment |= Qt::Alignment(Qt::TextWordWrap);
    }
    const QMargins margins = label->contentsMargins();
    int extraWidth = 2 * label->margin();
    int extraHeight = extraWidth;
    int indent = label->indent();
    // A negative indent leaves the choice to the label. With a frame, an x 8 pixels wide and a
    // margin of 1 give 6; without a frame it stays negative and adds nothing.
    if (indent < 0 && label->frameWidth())
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) - 2 * label->margin();
    QPoint textOffset = label->contentsRect().topLeft() + QPoint(label->margin(), label->margin());
    // The indent takes room on the edge the text is aligned to. Left-aligned text also starts
    // further in, right-aligned text keeps its start and loses the room at its end, and centred
    // text is unaffected.
    if (indent > 0) {
        if (m_alignment & (Qt::AlignLeft | Qt::AlignRight))
            extraWidth += indent;
        if (m_alignment & (Qt::AlignTop | Qt::AlignBottom))
            extraHeight += indent;
        if (m_alignment & Qt::AlignLeft)
            textOffset.rx() += indent;
        if (m_alignment & Qt::AlignTop)
            textOffset.ry() += indent;
    }
    m_extraWidth = extraWidth + margins.left() + margins.right();
    m_extraHeight = extraHeight + margins.top() + margins.bottom();
    m_textOffset = textOffset;
    m_minimumHeight = label->minimumHeight();
    m_document.setDefaultFont(m_font);
    // The font may differ now, so labelSize() has to fill the document again even for the same
    // HTML.
    m_documentSet = false;
    return frame;
}

TextBubbleMeasurer::Footer TextBubbleMeasurer::footer(Frame &frame, const QString &time,
                                                      BaseUserMessage::ReadState state)
{
    // With a read mark, one time has an entry for each read state, since the mark's width can
    // differ; without one the time alone decides.
    const QString key = frame.ticks ? time + QLatin1Char(' ') + QString::number(state) : time;
    const auto found = frame.footerWidths.constFind(key);
    if (found != frame.footerWidths.cend())
        return *found;
    frame.time->setText(time);
    if (frame.ticks)
        frame.ticks->showState(state);
    // The layout keeps the size it last computed; dropping it makes sizeHint() count the texts
    // just set.
    frame.footer->invalidate();
    Footer footer;
    footer.width = frame.footer->sizeHint().width();
    footer.time = frame.time->sizeHint().width();
    footer.ticks = frame.ticks ? frame.ticks->sizeHint().width() : 0;
    frame.footerWidths.insert(key, footer);
    return footer;
}

TextBubbleMeasurer::Footer TextBubbleMeasurer::footerOf(Frame &frame, const UserSimpleMessage *message)
{
    // The time format has to stay the one paintContents() draws, or the text may not fit the width
    // measured here.
    return footer(frame, message->time().toString(QStringLiteral("HH:mm")), message->readState());
}

void TextBubbleMeasurer::prepare(QTextDocument &document, const QString &html) const
{
    // A document that has been laid out lays itself out again after each of
    // the changes below, unless it has no page size: the text is laid out
    // once, when its width is set.
    document.setPageSize(QSizeF(0, 0));
    document.setHtml(html);
    QTextOption option = document.defaultTextOption();
    option.setAlignment(m_documentAlignment);
    option.setWrapMode((m_alignment & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document.setDefaultTextOption(option);
    // After setHtml(), which starts the document anew with its default margin; that margin would
    // make the text larger than the label's.
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setMargin(0);
    document.rootFrame()->setFrameFormat(format);
}

// Gives the label's whole size for a width: -1 asks for the preferred size, 0 for the narrowest.
// The HTML must be what shownHtml() gives, and frame() must have run.
QSize TextBubbleMeasurer::labelSize(const QString &html, int minimumWidth, int width)
{
    // A minimum above zero replaces -1 as well, so adjustSize() is reached only without one. With
    // a minimum of 120, a width of 100 and an extra width of 10, the text is laid out at 110.
    if (minimumWidth > 0)
        width = qMax(width, minimumWidth);
    // Measuring one text at several widths fills the document once and changes only its width.
    if (!m_documentSet || html != m_documentHtml) {
        prepare(m_document, html);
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
    // Rounded up, so that a text 80.2 wide gets 81 pixels and is not cut or wrapped again.
    return QSize(qCeil(size.width()) + m_extraWidth, qCeil(size.height()) + m_extraHeight)
        .expandedTo(QSize(minimumWidth, m_minimumHeight));
}

QString TextBubbleMeasurer::sizesKey(const UserSimpleMessage *message)
{
    // A warning row is laid out from its marked text, apart from a text of the same words.
    return message->isNotAuthentic() ? message->shownHtml() : message->text();
}

// The entry belongs to the cache, and inserting another text may delete it. Callers therefore
// fetch the minimum width before they take the reference. The limit must allow at least one text,
// as an entry that does not fit is deleted on insertion.
TextBubbleMeasurer::TextSizes &TextBubbleMeasurer::sizesOf(const QString &text)
{
    // Looking a text up makes it the one used last; a new one pushes out
    // the one used longest ago, a single text per step.
    if (TextSizes *kept = m_texts.object(text))
        return *kept;
    auto *sizes = new TextSizes;
    m_texts.insert(text, sizes);
    return *sizes;
}

int TextBubbleMeasurer::minimumTextWidth(const UserSimpleMessage *message)
{
    const QString text = message->text();
    TextSizes &sizes = sizesOf(sizesKey(message));
    // A negative value marks a width not found yet, so a result of 0 is kept as well. The cap
    // keeps a long text from demanding more than kMaxTextWidth.
    if (sizes.minimumWidth < 0)
        sizes.minimumWidth = qMin(message->getMessageWidth(m_plainMetrics, text.toHtmlEscaped()),
                                  UserSimpleMessage::kMaxTextWidth);
    return sizes.minimumWidth;
}

int TextBubbleMeasurer::labelWidth(const UserSimpleMessage *message)
{
    const int minimumWidth = minimumTextWidth(message);
    TextSizes &sizes = sizesOf(sizesKey(message));
    if (sizes.width < 0) {
        // What the label asks of the bubble's layout: its preferred size,
        // grown to its smallest (the longest word) and its minimum width.
        const QString html = message->shownHtml();
        // With a minimum above zero both calls lay the text out at that width, and a word that
        // does not fit widens the result: a minimum of 120 and a word needing 150 give 150.
        const int preferred = labelSize(html, minimumWidth, -1).width();
        const int smallest = labelSize(html, minimumWidth, 0).width();
        sizes.width = qMax(qMax(preferred, smallest), minimumWidth);
    }
    return sizes.width;
}

int TextBubbleMeasurer::labelHeight(const UserSimpleMessage *message, Frame &bubble, int labelWidth)
{
    const int minimumWidth = minimumTextWidth(message);
    QHash<int, int> &heights = sizesOf(sizesKey(message)).heights;
    // Heights are kept for each label width, so returning to an earlier width costs only a
    // look-up.
    auto heightIt = heights.constFind(labelWidth);
    if (heightIt == heights.cend()) {
        const QString html = message->shownHtml();
        int height = labelSize(html, minimumWidth, labelWidth).height();
        // Held to the label's own limits, as its geometry in a built bubble would be.
        height = qBound(bubble.label->minimumHeight(), height, bubble.label->maximumHeight());
        heightIt = heights.insert(labelWidth, height);
    }
    return *heightIt;
}

QSize TextBubbleMeasurer::sizeHint(const UserSimpleMessage *message)
{
    Frame &bubble = frame(isOwn(message));
    const int label = labelWidth(message);
    // The wider of text and footer decides: a label of 180, a footer of 60 and a sideWidth of 24
    // give 204.
    const int width = qMax(label, footerOf(bubble, message).width) + bubble.sideWidth;
    return QSize(width, heightForWidth(message, width));
}

int TextBubbleMeasurer::heightForWidth(const UserSimpleMessage *message, int width)
{
    Frame &bubble = frame(isOwn(message));
    // The reverse of the sum in sizeHint(): 204 less 24 leaves a label of 180; if that is 34 high
    // and aroundHeight is 26, the bubble is 60 high.
    return labelHeight(message, bubble, width - bubble.sideWidth) + bubble.aroundHeight;
}

int TextBubbleMeasurer::childHeight(const UserSimpleMessage *message)
{
    // The bubble's width in a block, then its height there.
    return heightForWidth(message, qMin(sizeHint(message).width(), BlockEditorWidget::kMaxChildWidth));
}

// Splits a bubble of the given size into rectangles for its label, time and read mark, using the
// positions read from the sample. The label takes the height that margins and footer leave.
TextBubbleMeasurer::Parts TextBubbleMeasurer::parts(const UserSimpleMessage *message, const QSize &size)
{
    Frame &bubble = frame(isOwn(message));
    const Footer widths = footerOf(bubble, message);
    Parts parts;
    const int labelHeight = size.height() - bubble.aroundHeight;
    // The label is never narrower than its minimum width, even where the
    // bubble is (a widget's geometry is held to its minimum size).
    const int labelWidth = qMax(size.width() - bubble.sideWidth, minimumTextWidth(message));
    parts.label = QRect(bubble.labelTopLeft, QSize(labelWidth, labelHeight));
    // bottom() is the last row inside the rectangle: a label at 8 and 34 high ends at 41, so the
    // footer starts at 42.
    const int footerTop = parts.label.bottom() + 1;
    parts.time = QRect(bubble.labelTopLeft.x(), footerTop, widths.time, bubble.footerHeight);
    // Placed from the right edge: in a bubble 204 wide, with a right margin of 12 and a mark 16
    // wide, it starts at 176. Without a mark the rectangle stays empty.
    if (bubble.ticks)
        parts.ticks = QRect(size.width() - bubble.rightMargin - widths.ticks, footerTop, widths.ticks,
                            bubble.footerHeight);
    return parts;
}

void TextBubbleMeasurer::setUpDocument(QTextDocument &document, const UserSimpleMessage *message)
{
    // Called for its effect: it fills in the font and alignment used below.
    frame(isOwn(message));
    document.setUndoRedoEnabled(false);
    document.setDefaultFont(m_font);
    prepare(document, message->shownHtml());
}

// Expects a document that setUpDocument() filled for this message, and parts found for the size
// being painted.
void TextBubbleMeasurer::paintContents(QPainter &painter, const UserSimpleMessage *message,
                                       QTextDocument &document, const Parts &parts)
{
    Frame &bubble = frame(isOwn(message));
    // The label's text: its document laid out at the label's width, centred
    // in the label's height when the label is taller.
    QRect textRect(parts.label.topLeft() + m_textOffset,
                   QSize(parts.label.width() - m_extraWidth, parts.label.height() - m_extraHeight));
    // Setting a width lays the document out again, even the same width. A
    // document just given its text has no page size yet, and no layout.
    const qreal textWidth = (m_alignment & Qt::TextWordWrap) ? qMax(textRect.width(), 0) : -1;
    if (document.textWidth() != textWidth || document.pageSize().isNull())
        document.setTextWidth(textWidth);
    const qreal documentHeight = document.documentLayout()->documentSize().height();
    // A document 34 high in a rectangle of 40 starts 3 lower when centred and 6 lower at the
    // bottom. One taller than the rectangle starts at 0, so its beginning stays visible.
    qreal top = 0;
    if (m_alignment & Qt::AlignVCenter)
        top = qMax((textRect.height() - documentHeight) / 2, qreal(0));
    else if (m_alignment & Qt::AlignBottom)
        top = qMax(textRect.height() - documentHeight, qreal(0));
    const QRectF laid(textRect.x(), textRect.y() + top, textRect.width(), textRect.height());
    const QRect aligned = laid.toAlignedRect();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = bubble.textPalette;
    // Another paint device, such as a pixmap, has no window to ask, so the pointer stays null and
    // the labels below are painted as active.
    QWidget *shown = painter.device()->devType() == QInternal::Widget
        ? static_cast<QWidget *>(painter.device())
        : nullptr;
    if (shown && !shown->isActiveWindow())
        context.palette.setCurrentColorGroup(QPalette::Inactive);
    painter.save();
    painter.translate(aligned.topLeft());
    // The painter's origin has just moved to the text's corner, so the clip is the same area moved
    // to zero. The restore below undoes both; otherwise the time and the mark would be shifted and
    // clipped.
    painter.setClipRect(aligned.translated(-aligned.x(), -aligned.y()));
    document.documentLayout()->draw(&painter, context);
    painter.restore();

    // The time and the read mark, as their labels paint plain text.
    const bool active = !shown || shown->isActiveWindow();
    paintPlainLabel(painter, bubble.time, parts.time, message->time().toString(QStringLiteral("HH:mm")),
                    active);
    if (!bubble.ticks || parts.ticks.isEmpty())
        return;
    // A pending message has a picture for its mark; Read gives two ticks and the remaining states
    // one.
    if (message->readState() == BaseUserMessage::Pending)
        paintPixmapLabel(painter, bubble.ticks, parts.ticks, ReadMarkLabel::pendingPicture());
    else
        paintPlainLabel(painter, bubble.ticks, parts.ticks,
                        message->readState() == BaseUserMessage::Read ? QStringLiteral("✓✓")
                                                                      : QStringLiteral("✓"),
                        active);
}

void TextBubbleMeasurer::paintPixmapLabel(QPainter &painter, const QLabel *label, const QRect &rect,
                                          const QPixmap &pixmap)
{
    const QMargins margins = label->contentsMargins();
    const int margin = label->margin();
    // The area left inside the label's contents margins and its own margin, in which the picture
    // is aligned as the label's alignment says.
    const QRect inside = rect.adjusted(margins.left() + margin, margins.top() + margin,
                                       -margins.right() - margin, -margins.bottom() - margin);
    label->style()->drawItemPixmap(
        &painter, inside, int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())), pixmap);
}

void TextBubbleMeasurer::paintPlainLabel(QPainter &painter, const QLabel *label, const QRect &rect,
                                         const QString &text, bool active)
{
    // The label's contents rectangle less its margin (these labels have no indent).
    const QMargins margins = label->contentsMargins();
    const int margin = label->margin();
    const QRect textRect = rect.adjusted(margins.left() + margin, margins.top() + margin,
                                         -margins.right() - margin, -margins.bottom() - margin);
    QPalette palette = label->palette();
    // The sample label is hidden, so its own state says nothing about the window painted; the
    // caller passes that in.
    palette.setCurrentColorGroup(active ? QPalette::Active : QPalette::Inactive);
    // The direction follows the text itself, while the alignment follows the label's layout
    // direction.
    const bool rightToLeft = text.isRightToLeft();
    const int flags = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))
        | (rightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    painter.save();
    painter.setFont(label->font());
    label->style()->drawItemText(&painter, textRect, flags, palette, label->isEnabled(), text,
                                 label->foregroundRole());
    painter.restore();
}

/*
 * An event filter that takes over the painting of line edits that are empty and have a
 * placeholder; other events and objects pass through untouched. The field first paints itself with
 * the placeholder removed, then paintPlaceholder() draws the text on top. The colour is looked up
 * at each paint.
 */
#include "MutedPlaceholders.h"

#include "Palette.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The line edit's own margins around its text.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

} // namespace

QColor MutedPlaceholders::colour()
{
    return QuorvelCommon::Palette::colour(QStringLiteral("textMuted"));
}

MutedPlaceholders::MutedPlaceholders(QObject *parent)
    : QObject(parent)
{
}

bool MutedPlaceholders::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Paint)
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || !edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return false;
    const QString placeholder = edit->placeholderText();
    // Taking the placeholder away and back asks for repaints, which would
    // bring us here again: the field takes no update requests meanwhile.
    const bool updatesWereOff = edit->testAttribute(Qt::WA_UpdatesDisabled);
    edit->setAttribute(Qt::WA_UpdatesDisabled, true);
    edit->setPlaceholderText(QString());
    // The cast reaches the public QObject::event(), and as it is virtual the field's own handler
    // still runs. A direct call bypasses event filters, so this one is not entered again.
    static_cast<QObject *>(edit)->event(event);
    edit->setPlaceholderText(placeholder);
    edit->setAttribute(Qt::WA_UpdatesDisabled, updatesWereOff);
    paintPlaceholder(edit, placeholder);
    // The event is used up; passing it on would paint the field a second time, with its
    // placeholder.
    return true;
}

void MutedPlaceholders::paintPlaceholder(QLineEdit *edit, const QString &text)
{
    // Describes the field's frame to the style by hand, so that the contents rectangle matches the
    // one the field uses for its text.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth
        = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;

    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    area.adjust(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin, -kVerticalMargin);

    QPainter painter(edit);
    painter.setFont(edit->font());
    painter.setPen(colour());
    const QFontMetrics metrics(edit->font());
    // The text's own direction decides: a left-aligned field shows a right-to-left placeholder at
    // its right edge.
    const Qt::Alignment alignment = QStyle::visualAlignment(
        text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, edit->alignment());
    painter.drawText(area, int(alignment), metrics.elidedText(text, Qt::ElideRight, area.width()));
}

#include "Palette.h"
#include "moc_MutedPlaceholders.cpp"

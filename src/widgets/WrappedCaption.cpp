/*
 * Wraps and measures button captions. buttonOption() works out the room beside the indicator and
 * has lines() break the caption to it; buttonSize() then measures the option that results, so it
 * must be given the wrapped one.
 */
#include "WrappedCaption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QStringList>
#include <QStyleOptionButton>

namespace WrappedCaption {

QString lines(const QString &text, const QFontMetrics &metrics, int room)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > room) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

// A width of 0 leaves no room, so each word gets its own line.
QStyleOptionButton buttonOption(const QAbstractButton *button, QStyleOptionButton option,
                                QStyle::ContentsType type, int width)
{
    // The room the caption has: the button less the indicator and its spacing.
    const int room = width - button->style()->sizeFromContents(type, &option, QSize(0, 0), button).width();
    option.text = lines(button->text(), QFontMetrics(button->font()), room);
    return option;
}

QSize buttonSize(const QAbstractButton *button, const QStyleOptionButton &option, QStyle::ContentsType type)
{
    // As the style measures a caption.
    QStyle *style = button->style();
    const QSize text
        = style->itemTextRect(QFontMetrics(button->font()), QRect(), Qt::TextShowMnemonic, false, option.text)
              .size();
    return style->sizeFromContents(type, &option, text, button).expandedTo(QApplication::globalStrut());
}

} // namespace WrappedCaption

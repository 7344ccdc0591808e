/*
 * Asks for the width the text needs without wrapping, then for the height QLabel gives at that
 * width.
 */
#include "WrappingLabel.h"

#include <QFontMetrics>

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const
{
    // Until the label is polished, a style sheet may still change the font measured here.
    ensurePolished();
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                  int(alignment()) | Qt::TextWordWrap, this->text());
    const QMargins margins = contentsMargins();
    const int width = text.width() + margins.left() + margins.right() + 2 * margin();
    return QSize(width, heightForWidth(width));
}

#include "moc_WrappingLabel.cpp"

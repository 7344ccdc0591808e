/*
 * Keeps the text in its own member and paints it, cut to the current width, over what QLabel
 * draws.
 */
#include "ZKElidedLabel.h"

#include <QPainter>

ZKElidedLabel::ZKElidedLabel(QWidget *parent)
    : ZKElidedLabel(QString(), parent)
{
}

ZKElidedLabel::ZKElidedLabel(const QString &text, QWidget *parent)
    : QLabel(parent)
    , m_text(text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ZKElidedLabel::setText(const QString &text)
{
    m_text = text;
    update();
}

QString ZKElidedLabel::elidedText() const
{
    return fontMetrics().elidedText(m_text, Qt::ElideRight, width());
}

void ZKElidedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    // Centres the text roughly on its ascent: a height of 20 and an ascent of 12 put the baseline
    // at 16.
    const int baseline = height() / 2 + fontMetrics().ascent() / 2;
    painter.drawText(QPoint(0, baseline), elidedText());
}

#include "moc_ZKElidedLabel.cpp"

#include "WrappingPushButton.h"

#include "WrappedCaption.h"

#include <QApplication>
#include <QStyleOptionButton>
#include <QStylePainter>

WrappingPushButton::WrappingPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    // Narrower than its caption, and as high as the lines it then takes.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::PushButton);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString WrappingPushButton::captionLines(int width) const
{
    // What the button takes around its caption on one line.
    const int around = sizeHint().width() - fontMetrics().size(Qt::TextShowMnemonic, text()).width();
    return WrappedCaption::lines(text(), fontMetrics(), width - around);
}

QSize WrappingPushButton::sizeFor(const QString &lines) const
{
    // As QPushButton measures its caption.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = lines;
    const QSize caption = fontMetrics().size(Qt::TextShowMnemonic, lines);
    return style()
        ->sizeFromContents(QStyle::CT_PushButton, &option, caption, this)
        .expandedTo(QApplication::globalStrut());
}

QSize WrappingPushButton::minimumSizeHint() const
{
    // As narrow as the longest word; the height the width given asks for
    // comes from heightForWidth(), as for a word-wrapped label.
    const QSize oneLine = sizeHint();
    return QSize(qMin(oneLine.width(), sizeFor(captionLines(0)).width()), oneLine.height());
}

bool WrappingPushButton::hasHeightForWidth() const
{
    return true;
}

int WrappingPushButton::heightForWidth(int width) const
{
    const QSize oneLine = sizeHint();
    if (width >= oneLine.width())
        return oneLine.height();
    return qMax(oneLine.height(), sizeFor(captionLines(width)).height());
}

void WrappingPushButton::paintEvent(QPaintEvent *event)
{
    if (width() >= sizeHint().width()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = captionLines(width());
    painter.drawControl(QStyle::CE_PushButton, option);
}

#include "moc_WrappingPushButton.cpp"

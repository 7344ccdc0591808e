/*
 * Shows the state of an own text as ticks or a clock picture. showState picks the content, and the
 * two size hints read m_state to keep the clock at least as high as a tick.
 */
#include "ReadMarkLabel.h"

#include <QFontMetrics>

ReadMarkLabel::ReadMarkLabel(QWidget *parent)
    : QLabel(parent)
{
}

void ReadMarkLabel::showState(BaseUserMessage::ReadState state)
{
    // Stored before the content changes, since the size hints depend on it.
    m_state = state;
    if (state == BaseUserMessage::Pending) {
        setPixmap(pendingPicture());
        setToolTip(tr("Отправляется"));
    } else {
        // Setting a text drops the label's picture, and setting a picture drops the text, so
        // nothing needs clearing.
        setText(state == BaseUserMessage::Read ? QStringLiteral("✓✓") : QStringLiteral("✓"));
        setToolTip(QString());
    }
    updateGeometry();
}

QSize ReadMarkLabel::sizeHint() const
{
    QSize size = QLabel::sizeHint();
    if (m_state != BaseUserMessage::Pending)
        return size;
    // The height of the one-tick line, as QLabel measures a line of text.
    const QMargins margins = contentsMargins();
    const int tickHeight
        = fontMetrics().boundingRect(QRect(0, 0, 2000, 2000), int(alignment()), QStringLiteral("✓")).height()
        + 2 * margin() + margins.top() + margins.bottom();
    // A picture 12 pixels high beside a tick line of 17 gives 17; a higher picture keeps its own
    // height.
    size.setHeight(qMax(size.height(), tickHeight));
    return size;
}

QSize ReadMarkLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
    // The minimum is raised as well, or a tight layout could squeeze the clock below the tick's
    // height.
    size.setHeight(qMax(size.height(), sizeHint().height()));
    return size;
}

QPixmap ReadMarkLabel::pendingPicture()
{
    // Loaded at the first call, because a QPixmap needs the application object to exist.
    static const QPixmap picture(QStringLiteral(":/style/newStyle/pics/messages/pending.png"));
    return picture;
}

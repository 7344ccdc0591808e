/*
 * Adds a clear button inside the field and sorts the user's edits into two signals, by whether
 * text is left; emptying by the button takes the same path as typing.
 */
#include "ZKLineEdit.h"

#include "SharedDefaults.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

ZKLineEdit::ZKLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    initClearButton();
    // textEdited stays silent on setText(), so text set by the program does not reach test() this
    // way.
    connect(this, &QLineEdit::textEdited, this, &ZKLineEdit::test);
}

void ZKLineEdit::initClearButton()
{
    m_clearButton = new QToolButton(this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    const QPixmap picture(SharedDefaults::picturePath(QStringLiteral("dialog/clearicon.png")));
    m_clearButton->setIcon(QIcon(picture));
    m_clearButton->setIconSize(picture.size());
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; }"));
    m_clearButton->hide();

    // The field tells textChanged listeners once by itself, then once more
    // and textEdited listeners, so the emptying counts as the user's edit.
    connect(m_clearButton, &QToolButton::clicked, this, &QLineEdit::clear);
    connect(m_clearButton, &QToolButton::clicked, this, [this] { Q_EMIT textChanged(QString()); });
    // Runs after clear(), as slots run in the order they were connected; through test() it ends in
    // workOnTheTextIsOver().
    connect(m_clearButton, &QToolButton::clicked, this, [this] { Q_EMIT textEdited(QString()); });
    // Unlike textEdited, this also follows setText(), so the button matches text set by the
    // program.
    connect(this, &QLineEdit::textChanged, this, &ZKLineEdit::switchCleatButtonHidden);
}

void ZKLineEdit::test(const QString &text)
{
    if (!text.isEmpty())
        Q_EMIT workOnTheTextIsActive();
    else
        Q_EMIT workOnTheTextIsOver();
}

void ZKLineEdit::switchCleatButtonHidden(const QString &text)
{
    m_clearButton->setHidden(text.isEmpty());
}

void ZKLineEdit::resizeEvent(QResizeEvent *event)
{
    const QRect area = rect();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize button = m_clearButton->sizeHint();
    // In a field of 200 by 30 with a frame of 2, a button of 16 by 16 lands at x 181, y 8.
    m_clearButton->move(area.right() - frame - button.width(), area.bottom() - button.height() - 5);
    event->ignore();
}

void ZKLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The caller owns the standard menu, so it is deleted once it hides.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->exec(event->globalPos());
}

#include "moc_ZKLineEdit.cpp"

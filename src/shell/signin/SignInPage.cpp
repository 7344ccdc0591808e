#include "SignInPage.h"

#include "SignInForm.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

SignInPage::SignInPage(QWidget *parent)
    : QPaintedWidgetClick(parent)
{
    // A page of the main window's stack, never a window of its own: the
    // clickable base makes a dialog window, and a page made in the stack
    // kept that and opened beside the main window, in the screen's corner.
    setWindowFlags(Qt::Widget);
}

QVBoxLayout *SignInPage::startColumn(const QString &titleObjectName, int bottomMargin)
{
    // The column scrolls when the window is lower than it (a 1024 by 600
    // screen with the update banner shown, a large font) rather than making
    // the window taller than the screen. Nothing of the scroll area is seen:
    // the page paints its own background under it, and it takes no focus.
    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("signInScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#signInScroll, QWidget#signInColumn { background: transparent; }"));
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("signInColumn"));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    frame->addWidget(scroll);

    m_logo = SignInForm::makeLabel(QStringLiteral("logo"), content);
    m_title = SignInForm::makeLabel(titleObjectName, content);
    // A title wider than the window (large text, a narrow window) goes on a
    // second line rather than past the window's edge.
    m_title->setWordWrap(true);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(20);
    column->setContentsMargins(0, 0, 0, bottomMargin);
    column->addStretch();
    SignInForm::addCentred(column, m_logo);
    column->addWidget(m_title);
    return column;
}

void SignInPage::endColumn(QVBoxLayout *column, QWidget *bottom)
{
    column->addStretch();
    if (bottom)
        column->addWidget(bottom);
}

void SignInPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QPaintedWidgetClick::changeEvent(event);
}

#include "moc_SignInPage.cpp"

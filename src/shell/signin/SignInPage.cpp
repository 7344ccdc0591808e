#include "SignInPage.h"

#include "SignInForm.h"

#include <QEvent>
#include <QLabel>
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
    m_logo = SignInForm::makeLabel(QStringLiteral("logo"), this);
    m_title = SignInForm::makeLabel(titleObjectName, this);
    auto *column = new QVBoxLayout(this);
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

#include "SignInPage.h"

#include "SignInForm.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

SignInPage::SignInPage(QWidget *parent)
    : QPaintedWidgetClick(parent)
{
    // The kit's clickable widget starts as a dialog window; a page lives in
    // the main window's page stack, which keeps the parent it was made with,
    // and would otherwise open as a window of its own beside the main one.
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

/*
 * Words a warning about a weak password from a stored estimate. The setter and a change of
 * language both end in retranslateUi, which rebuilds the texts from the stored values. The text
 * handed over when the banner is shown is ignored, so setEstimate has to come first. The buttons
 * only emit signals; changing the password and putting the banner away are up to the receiver.
 */
#include "WeakPasswordAlertWidget.h"

#include "PasswordStrength.h"
#include "WrappingLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const QString WeakPasswordAlertWidget::kAlertName = QStringLiteral("weakPasswordAlert");

WeakPasswordAlertWidget::WeakPasswordAlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : AlertWidget(parent, flags)
{
    setObjectName(kAlertName);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_textLabel = new WrappingLabel(QString(), this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_helpLabel = new WrappingLabel(QString(), this);
    m_helpLabel->setObjectName(QStringLiteral("helpTextLabel"));
    text->addWidget(m_textLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    text->addWidget(m_helpLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch gives the texts the spare width and keeps the buttons at the right edge.
    row->addLayout(text, 1);
    m_change = new QPushButton(this);
    m_change->setObjectName(QStringLiteral("changePasswordButton"));
    m_later = new QPushButton(this);
    m_later->setObjectName(QStringLiteral("laterButton"));
    row->addWidget(m_change, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(m_later, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_change, &QPushButton::clicked, this, &WeakPasswordAlertWidget::changeRequested);
    connect(m_later, &QPushButton::clicked, this, &WeakPasswordAlertWidget::dismissed);
    retranslateUi();
    // Shares the update banner's style sheet, so the two labels carry the same object names as the
    // labels there.
    applyStyle(QStringLiteral("UpdateAlertWidget.qss"));
}

// Both figures are base-10 logarithms: 6 stands for a million guesses. A required change hides the
// later button, leaving no button that emits dismissed.
void WeakPasswordAlertWidget::setEstimate(double guessesLog10, double minimumLog10, bool required)
{
    m_guessesLog10 = guessesLog10;
    m_minimumLog10 = minimumLog10;
    m_required = required;
    m_later->setVisible(!required);
    retranslateUi();
}

void WeakPasswordAlertWidget::retranslateUi()
{
    m_textLabel->setText(tr("Ваш пароль слишком простой: тот, к кому попадёт копия ключа с сервера, подберёт "
                            "его на одной видеокарте за %1.")
                             .arg(PasswordStrength::durationText(m_guessesLog10)));
    const QString rule = PasswordStrength::ruleText(m_minimumLog10);
    m_helpLabel->setText(
        m_required ? rule + QLatin1Char(' ') + tr("Организация требует сменить пароль сейчас.") : rule);
    m_change->setText(tr("Сменить пароль"));
    m_later->setText(tr("Позже"));
}

// Qt sends LanguageChange when a translator is installed or removed.
void WeakPasswordAlertWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    AlertWidget::changeEvent(event);
}

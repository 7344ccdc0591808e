/*
 * Displays a security code in lines of digit groups, or a sentence in its place when there is no
 * code, and copies it on request. The code itself is the only state: setCode(), setDigitSize() and
 * a language change all end in retranslate(), which rebuilds the visible text, the spoken text and
 * the label's minimum size from it.
 */
#include "SecurityCodeView.h"

#include "SecurityCode.h"
#include "TextScale.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Twelve groups at four a line give three lines.
constexpr int kGroupsPerLine = 4;
constexpr int kDigitSize = 20;

} // namespace

SecurityCodeView::SecurityCodeView(QWidget *parent)
    : QWidget(parent)
    , m_digits(new QLabel(this))
    , m_none(new QLabel(this))
    , m_copy(new QPushButton(this))
{
    setObjectName(QStringLiteral("security_code"));
    m_digits->setObjectName(QStringLiteral("security_code_digits"));
    // This already runs retranslate(), which touches both labels and the button; it works here
    // because the initialiser list has made all three.
    setDigitSize(kDigitSize);
    m_digits->setTextFormat(Qt::PlainText);
    m_digits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_digits->setFocusPolicy(Qt::StrongFocus);
    m_digits->setAlignment(Qt::AlignCenter);

    // A sentence, not a code: it wraps to the width there is.
    m_none->setObjectName(QStringLiteral("security_code_none"));
    m_none->setTextFormat(Qt::PlainText);
    m_none->setWordWrap(true);
    m_none->setAlignment(Qt::AlignCenter);
    m_none->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_none->setFocusPolicy(Qt::StrongFocus);

    m_copy->setObjectName(QStringLiteral("security_code_copy"));
    m_copy->setCursor(Qt::PointingHandCursor);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        if (m_code.isEmpty())
            return;
        // Copied as one line with spaces between the groups, without the line breaks seen on
        // screen.
        QApplication::clipboard()->setText(groupedText());
        emit copied();
    });

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Centred at its own width, so the coloured panel hugs the digits instead of stretching across
    // the page.
    layout->addWidget(m_digits, 0, Qt::AlignHCenter);
    layout->addWidget(m_none);
    layout->addLayout(buttons);
    retranslate();
}

QString SecurityCodeView::groupedText() const
{
    return SecurityCode::groups(m_code).join(QLatin1Char(' '));
}

void SecurityCodeView::setDigitSize(int pixels)
{
    // In the sheet: a sheet of the window around would set the font otherwise.
    m_digits->setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QLabel { color: @text; background: @panel; border-radius: 6px; padding: 10px 16px; "
                       "font-family: \"%1\"; font-size: %2px; }")
            .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family())
            .arg(pixels)));
    // The minimum size depends on the font, so it has to be measured again for the new size.
    retranslate();
}

void SecurityCodeView::setCode(const QString &digits)
{
    m_code = digits;
    retranslate();
}

void SecurityCodeView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Exactly one of the two labels is visible afterwards, and the copy button is enabled only with a
// code.
void SecurityCodeView::retranslate()
{
    m_copy->setText(tr("Копировать код"));
    m_copy->setEnabled(!m_code.isEmpty());
    m_none->setText(tr("Кода нет: нет ключа собеседника или своего ключа"));
    m_none->setVisible(m_code.isEmpty());
    m_digits->setVisible(!m_code.isEmpty());
    if (m_code.isEmpty()) {
        m_digits->clear();
        m_digits->setAccessibleName(QString());
        // Drops the minimum size left from an earlier code.
        m_digits->setMinimumSize(0, 0);
        return;
    }
    const QStringList groups = SecurityCode::groups(m_code);
    QStringList lines;
    // With 12 groups the loop takes those from 0, 4 and 8. mid() stops at the end of the list, so
    // a number of groups not divisible by four just gives a shorter last line.
    for (int at = 0; at < groups.size(); at += kGroupsPerLine)
        lines << groups.mid(at, kGroupsPerLine).join(QLatin1Char(' '));
    m_digits->setText(lines.join(QLatin1Char('\n')));
    // Read group by group, each a number of its own.
    m_digits->setAccessibleName(tr("Код безопасности: %1").arg(groups.join(QStringLiteral(", "))));
    m_digits->setAccessibleDescription(tr("12 групп по 5 цифр"));
    // Never squeezed below its lines: a code cut short cannot be compared.
    m_digits->ensurePolished();
    m_digits->setMinimumSize(m_digits->sizeHint());
}

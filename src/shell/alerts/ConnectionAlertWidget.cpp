/*
 * Runs the reconnection countdown on a single-shot timer that is started again for each second.
 * prepareToShow begins a fresh countdown; when it runs out, or when a button ends it early, the
 * row switches to its busy look and a signal leaves the actual connecting or disconnecting to the
 * receiver. Nothing here returns to the countdown by itself: that takes another prepareToShow.
 */
#include "ConnectionAlertWidget.h"

#include "ZKQuorvelProgressBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 20;
constexpr int kRowSpacing = 4;
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 48;

} // namespace

ConnectionAlertWidget::ConnectionAlertWidget(QWidget *parent, Qt::WindowFlags flags)
    : AlertWidget(parent, flags)
    , m_helpLabel(new QLabel(this))
    , m_captionLabel(new QLabel(tr("Переподключение через:"), this))
    , m_countdownLabel(new QLabel(QString::number(kReconnectDelay), this))
    , m_disconnectButton(new QPushButton(tr("ОТКЛЮЧИТЬСЯ"), this))
    , m_connectButton(new QPushButton(tr("ПОДКЛЮЧИТЬСЯ"), this))
    , m_indicator(new ZKQuorvelProgressBar(this, false))
{
    // Each tick has to start the next one, so the countdown ends simply by not starting the timer
    // again.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionAlertWidget::reconnectTimerTimeout);

    auto *row = new QHBoxLayout(this);
    row->setSpacing(kMargin);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *errorRow = new QHBoxLayout;
    errorRow->setSpacing(kRowSpacing);
    auto *errorLabel = new QLabel(tr("Ошибка соединения."), this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_helpLabel->setObjectName(QStringLiteral("helpErrorLabel"));
    // The server's explanation can be long: it wraps at word boundaries
    // within the room the buttons leave, and the tooltip repeats it whole.
    m_helpLabel->setWordWrap(true);
    // The explanation may come from the server: shown as it is, never as markup.
    m_helpLabel->setTextFormat(Qt::PlainText);
    m_helpLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // An explicit minimum replaces the one the label derives from its text, so a long explanation
    // cannot force the window wider.
    m_helpLabel->setMinimumWidth(1);
    errorRow->addWidget(errorLabel, 0, Qt::AlignTop);
    errorRow->addWidget(m_helpLabel, 1);
    auto *countdownRow = new QHBoxLayout;
    countdownRow->setSpacing(kRowSpacing);
    m_captionLabel->setObjectName(QStringLiteral("captionLabel"));
    m_countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    countdownRow->addWidget(m_captionLabel);
    countdownRow->addWidget(m_countdownLabel);
    countdownRow->addStretch();
    text->addLayout(errorRow);
    text->addLayout(countdownRow);
    row->addLayout(text, 1);

    m_disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    m_disconnectButton->setFixedSize(kButtonWidth, kButtonHeight);
    connect(m_disconnectButton, &QPushButton::clicked, this, &ConnectionAlertWidget::disconnectButtonClicked);
    row->addWidget(m_disconnectButton);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setFixedSize(kButtonWidth, kButtonHeight);
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectionAlertWidget::reconnectButtonClicked);
    row->addWidget(m_connectButton);

    m_indicator->setObjectName(QStringLiteral("reconnectIndicator"));
    // The qproperty- entries set Qt properties of the indicator, through the style sheet rather
    // than through setters.
    m_indicator->setStyleSheet(QStringLiteral(
        "qproperty-colorProgress: rgb(138, 171, 227);qproperty-colorContour: rgb(255, 255, 255);"));
    // The same size as the connect button it stands in for, so the row keeps its width when the
    // two swap.
    m_indicator->setFixedSize(kButtonWidth, kButtonHeight);
    m_indicator->setProgress(0);
    m_indicator->hide();
    row->addWidget(m_indicator, 0, Qt::AlignHCenter);

    applyStyle(QStringLiteral("ConnectionAlertWidget.qss"));
}

void ConnectionAlertWidget::prepareToShow(const QString &text)
{
    m_remaining = kReconnectDelay;
    m_countdownLabel->setText(QString::number(kReconnectDelay));
    m_helpLabel->setText(text);
    // A tooltip would take text that looks like markup as rich text; the conversion escapes it,
    // and normal white space lets long lines wrap.
    m_helpLabel->setToolTip(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    // Starting a timer that already runs restarts it, so a banner shown again in mid-countdown
    // gets its full delay.
    m_timer.start(m_tickInterval);
    toggleReconnectLayoutWidgets(false);
}

// From 5, the first four ticks show 4, 3, 2 and 1; the fifth finds 1 remaining, which is below 2,
// and asks for the reconnection. The label therefore never shows 0, and the request comes five
// full intervals after the start.
void ConnectionAlertWidget::reconnectTimerTimeout()
{
    const int remaining = m_remaining;
    if (remaining < 0)
        return;
    m_remaining = remaining - 1;
    if (remaining < 2) {
        // The look changes before the signal goes out: a receiver that shows the banner again at
        // once would otherwise have its new countdown covered by the busy look.
        toggleReconnectLayoutWidgets(true);
        Q_EMIT reconnectToServer();
        return;
    }
    m_countdownLabel->setText(QString::number(remaining - 1));
    m_timer.start(m_tickInterval);
}

void ConnectionAlertWidget::reconnectButtonClicked()
{
    // Without this the pending tick could ask for a second reconnection while the first is under
    // way.
    m_timer.stop();
    toggleReconnectLayoutWidgets(true);
    Q_EMIT reconnectToServer();
}

void ConnectionAlertWidget::disconnectButtonClicked()
{
    m_timer.stop();
    toggleReconnectLayoutWidgets(true);
    Q_EMIT disconnectFromServer();
}

void ConnectionAlertWidget::toggleReconnectLayoutWidgets(bool reconnecting)
{
    m_captionLabel->setText(reconnecting ? tr("Переподключение...") : tr("Переподключение через:"));
    // Hiding the number also takes it out of spokenText, which skips hidden labels.
    m_countdownLabel->setVisible(!reconnecting);
    m_connectButton->setVisible(!reconnecting);
    m_indicator->setVisible(reconnecting);
    // Offered in both states, so the connection can be given up during an attempt too.
    m_disconnectButton->show();
}

#include "moc_ConnectionAlertWidget.cpp"

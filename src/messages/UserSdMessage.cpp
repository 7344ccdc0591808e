/*
 * Shows a message that counts down and then asks to be removed. Building a row starts the count
 * once the message is due; the record's own timer then drives onTick, which lowers the seconds and
 * emits changed so that each row rewrites its header. The count lives in the record, so a row
 * built again shows the seconds left and does not start over. At the end the relay is asked, a
 * turn later, to have the message removed.
 */
#include "UserSdMessage.h"

#include "MessageWidget.h"
#include "QZKLabel.h"
#include "RecordRelay.h"
#include "TimeLabel.h"
#include "WrappingLabel.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString countdownText(int seconds)
{
    return QObject::tr("Самоуничтожится через: %1").arg(seconds);
}

} // namespace

UserSdMessage::UserSdMessage(int id, const QDateTime &time, bool favorites, int senderId,
                             const QString &senderName, const QString &text, int secondsToLive, bool isMine,
                             bool isStarted, const QPixmap &avatar)
    : BaseUserMessage(BaseUserMessage::Sd, id, time, favorites, BaseUserMessage::NotTracked,
                      QVariant::fromValue(SdInfo {isMine, isStarted, text, secondsToLive}), senderId,
                      senderName, avatar)
    , m_relay(std::make_unique<RecordRelay>())
    , m_timer(std::make_unique<QTimer>())
{
    QObject::connect(m_timer.get(), &QTimer::timeout, m_relay.get(), [this] { onTick(); });
}

UserSdMessage::~UserSdMessage()
{
    m_timer->stop();
}

RecordRelay *UserSdMessage::relay()
{
    return m_relay.get();
}

UserSdMessage::SdInfo UserSdMessage::sdInfo() const
{
    const QVariant value = info();
    return value.canConvert<SdInfo>() ? value.value<SdInfo>() : SdInfo();
}

bool UserSdMessage::isCounting() const
{
    return m_timer->isActive();
}

// Takes effect at the next start of the countdown; a running timer keeps its interval.
void UserSdMessage::setTickInterval(int milliseconds)
{
    m_tickInterval = milliseconds;
}

void UserSdMessage::startCountdownIfDue()
{
    const SdInfo sd = sdInfo();
    // One's own message counts once it is marked as started, another's once its text is there.
    // Calling this again is harmless, as a running or finished count is not restarted.
    const bool due = sd.isMine ? sd.isStarted : !sd.text.isEmpty();
    if (!due || m_finished || m_timer->isActive())
        return;
    m_secondsLeft = sd.ttl;
    m_timer->setInterval(m_tickInterval);
    m_timer->start();
    Q_EMIT m_relay->changed();
}

// With a life of 3 the header shows 3, 2, 1 and 0, and the third tick ends the count.
void UserSdMessage::onTick()
{
    --m_secondsLeft;
    Q_EMIT m_relay->changed();
    if (m_secondsLeft > 0)
        return;
    // A count that started at zero or below ends here too.
    m_timer->stop();
    m_finished = true;
    const int messageId = id();
    QPointer<RecordRelay> relay(m_relay.get());
    // Posted so that the timer's signal has returned before a listener removes the record, which
    // owns that timer. The id is copied because the lambda must not touch the record.
    QTimer::singleShot(0, m_relay.get(), [relay, messageId] {
        if (relay)
            Q_EMIT relay->requestInModelDestruction(messageId);
    });
}

QWidget *UserSdMessage::createWidget()
{
    const SdInfo sd = sdInfo();
    auto *row = new MessageWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);

    // One line where there is room; large text wraps in the bubble rather
    // than run out of it.
    auto *header = new WrappingLabel(QString());
    header->setObjectName(QStringLiteral("aboutLabel"));
    header->setTextInteractionFlags(Qt::NoTextInteraction);
    header->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(header);

    // Another's message without text has not been opened yet: it offers a button and no countdown
    // starts.
    if (!sd.isMine && sd.text.isEmpty()) {
        auto *show = new QZKLabel(QObject::tr("Показать"));
        show->setObjectName(QStringLiteral("acceptButton"));
        show->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        const int messageId = id();
        QObject::connect(show, &QZKLabel::clicked, row, [row, show, messageId] {
            if (!show->isEnabled())
                return;
            // A listener may replace the row, and the button with it, during the signal.
            QPointer<QZKLabel> guard(show);
            Q_EMIT row->showSdMessage(messageId);
            if (guard)
                guard->setEnabled(false);
        });
        layout->addWidget(show);
    } else {
        auto *text = new QLabel(sd.text);
        text->setObjectName(QStringLiteral("sdTextLabel"));
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->setContextMenuPolicy(Qt::NoContextMenu);
        text->setWordWrap(true);
        const QMargins margins = text->contentsMargins();
        // Short text keeps to one line, while long text is held to 378 px and wraps: 200 px of
        // text without margins asks for 200, 1000 px for 378.
        text->setMinimumWidth(
            qMin(margins.left() + margins.right() + text->fontMetrics().horizontalAdvance(sd.text), 378));
        layout->addWidget(text);
        // Started before the header is first filled, so the row opens with the countdown already
        // in it.
        startCountdownIfDue();
    }

    auto refresh = [this, header] {
        // Once finished the timer is idle, so m_finished keeps the last figure on show until the
        // message goes.
        header->setText(isCounting() || m_finished ? countdownText(m_secondsLeft)
                                                   : QObject::tr("Самоуничтожающееся сообщение."));
    };
    refresh();
    QObject::connect(m_relay.get(), &RecordRelay::changed, header, refresh);
    layout->addWidget(new TimeLabel(time()));
    return row;
}

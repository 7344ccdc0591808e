#include "CallWidget.h"

#include "CallAnnouncement.h"
#include "ContactList.h"
#include "MediaCallSounds.h"
#include "Parameters.h"
#include "Ui_CallWidget.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"
#include "calls_logging.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <utility>

namespace Calls {

namespace {

using Sound = CallSounds::Sound;
using Playback = CallSounds::Playback;

const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// The call window is a window of its own to assistive tools (a plain widget
// would be a pane, "filler", with no window a screen reader announces).
QAccessibleInterface *callWindowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Calls::CallWidget") && object->isWidgetType()
        && static_cast<QWidget *>(object)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

CallWidget::CallWidget(QWidget *parent)
    : QWidget(parent)
    , m_form(std::make_unique<Ui_CallWidget>())
    , m_talkTimer(new QTimer(this))
    , m_errorClose(new QTimer(this))
    , m_sounds(new MediaCallSounds(this))
{
    static const bool installed = [] {
        QAccessible::installFactory(callWindowFactory);
        return true;
    }();
    Q_UNUSED(installed)
    m_form->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    m_talkTimer->setObjectName(QStringLiteral("talkTimer"));
    m_errorClose->setSingleShot(true);
    m_errorClose->setInterval(kErrorCloseDelayMs);

    connect(m_form->accept, &QPushButton::clicked, this, &CallWidget::requestAccept);
    connect(m_form->accept, &QPushButton::clicked, m_form->accept, &QWidget::hide);
    connect(m_form->reject, &QPushButton::clicked, this, [this] {
        qCInfo(lcCallWidget) << "reject clicked";
        // A call that already ended and shows why: the button closes it.
        if (m_errorClose->isActive()) {
            m_errorClose->stop();
            closeSequence();
            return;
        }
        Q_EMIT requestReject();
    });
    connect(m_talkTimer, &QTimer::timeout, this, &CallWidget::onTalkTimerTick);
    connect(m_errorClose, &QTimer::timeout, this, &CallWidget::closeSequence);
}

CallWidget::~CallWidget() = default;

void CallWidget::setDirectory(ContactList *contacts, QuorvelSettings::Parameters *parameters)
{
    m_contacts = contacts;
    m_parameters = parameters;
}

void CallWidget::setSounds(CallSounds *sounds)
{
    if (!sounds || sounds == m_sounds)
        return;
    delete m_sounds;
    m_sounds = sounds;
    m_sounds->setParent(this);
}

void CallWidget::setErrorCloseDelay(int ms)
{
    m_errorClose->setInterval(ms);
}

void CallWidget::showCall(int interlocutorId, bool isUsedStreamer)
{
    // A call shown now is not closed by an earlier call's error.
    m_errorClose->stop();
    m_form->streamerStatus->setText(isUsedStreamer ? tr("через Quorvel-streamer") : QString());
    m_form->accept->setEnabled(true);
    m_form->reject->show();
    m_form->reject->setToolTip(tr("Отклонить"));
    m_form->reject->setAccessibleName(m_form->reject->toolTip());
    setInterlocutorInfo(interlocutorId);
    m_form->timer->clear();
    m_talkTimer->stop();
    raiseCall();
}

void CallWidget::showIncomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_form->typeCall->setText(tr("Входящий вызов"));
    m_form->callStatus->setText(isUsedStreamer ? tr("Инициализациия Quorvel-streamer") : QString());
    m_sounds->play(Sound::Ring, Playback::Looped);
    m_form->accept->show();
    showCall(interlocutorId, isUsedStreamer);
    // Through the streamer the answer waits until the streamer is ready.
    m_form->accept->setEnabled(!isUsedStreamer);
    // A ringing call opens on its answer: a key pressed on arrival does not
    // drop it.
    if (m_form->accept->isEnabled())
        m_form->accept->setFocus(Qt::OtherFocusReason);
    announceState(CallAnnouncement::Urgency::Alert);
}

void CallWidget::showOutcomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_form->typeCall->setText(tr("Исходящий вызов"));
    m_form->callStatus->setText(isUsedStreamer ? tr("Инициализациия Quorvel-streamer")
                                               : tr("Ожидание ответа"));
    m_sounds->play(Sound::RingBack, Playback::Looped);
    m_form->accept->hide();
    showCall(interlocutorId, isUsedStreamer);
    announceState(CallAnnouncement::Urgency::Name);
}

void CallWidget::streamerReadyToIncomming()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_form->callStatus->clear();
    m_form->accept->setEnabled(true);
}

void CallWidget::streamerReadyToOutcomming()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_form->callStatus->setText(tr("Ожидание ответа"));
}

void CallWidget::initConnection()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_form->callStatus->setText(tr("Обмен данными"));
    m_sounds->stop();
}

void CallWidget::connectionEstablished()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_form->callStatus->setText(tr("Соединение установлено"));
    // The same button now ends the call: its tip (a screen reader's
    // description of it) says so too.
    m_form->reject->setAccessibleName(tr("Завершить звонок"));
    m_form->reject->setToolTip(tr("Завершить звонок"));
    announceState(CallAnnouncement::Urgency::Name);
    m_sounds->stop();
    m_talkTime = QTime(0, 0, 0);
    m_form->timer->setText(m_talkTime.toString(kTimeFormat));
    m_talkTimer->start(kTalkTickMs);
}

void CallWidget::callBusy()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_sounds->play(Sound::Busy, Playback::Looped);
    errorAndDelayedFunc(tr("Абонент сейчас разговаривает..."));
}

void CallWidget::microphoneDetectionError()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    errorAndDelayedFunc(tr("Ошибка: Микрофон не найден!"));
}

void CallWidget::streamerNotDetected()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    errorAndDelayedFunc(tr("Ошибка: Quorvel-streamer не обнаружен!"));
}

void CallWidget::faileContactStreamer()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    errorAndDelayedFunc(tr("Ошибка: не удалось обратиться к Quorvel-streamer!"));
}

void CallWidget::callEnd()
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    const QString reason = std::exchange(m_lostReason, QString());
    if (reason.isEmpty() || isHidden()) {
        closeSequence();
        return;
    }
    m_sounds->play(Sound::CallEnd, Playback::Once);
    m_talkTimer->stop();
    errorAndDelayedFunc(reason);
}

void CallWidget::callLost(const QString &reason)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << reason;
    m_lostReason = reason;
}

void CallWidget::errorAndDelayedFunc(const QString &text)
{
    m_form->callStatus->setText(text);
    m_form->accept->hide();
    m_form->reject->show();
    m_errorClose->start();
}

void CallWidget::closeSequence()
{
    m_sounds->play(Sound::CallEnd, Playback::Once);
    m_talkTimer->stop();
    m_form->accept->setEnabled(true);
    hide();
}

void CallWidget::onTalkTimerTick()
{
    m_talkTime = m_talkTime.addMSecs(kTalkTickMs);
    m_form->timer->setText(m_talkTime.toString(kTimeFormat));
    m_talkTimer->start(kTalkTickMs);
}

void CallWidget::setInterlocutorInfo(int id)
{
    const ContactList *contacts = m_contacts ? m_contacts : ContactList::getInstance();
    const QuorvelSettings::Parameters *parameters
        = m_parameters ? m_parameters : QuorvelSettings::Parameters::getInstance();
    QString name;
    QString shown;
    if (const ZK_User *user = contacts->findUserById(id)) {
        name = user->name();
        shown = parameters->getHiddenLogin() ? user->name() : user->login();
    } else if (const ZK_Chat *chat = contacts->findChatById(id)) {
        name = chat->name();
        shown = name;
    } else {
        name = tr("Неизвестный");
        shown = name;
    }
    m_form->avatar->fromUserName(name);
    m_form->login->setText(shown);
}

void CallWidget::announceState(CallAnnouncement::Urgency urgency)
{
    QStringList parts;
    for (const QLabel *label : {m_form->typeCall, m_form->login, m_form->callStatus}) {
        if (!label->text().isEmpty())
            parts << label->text();
    }
    CallAnnouncement::announce(this, parts.join(QStringLiteral(": ")), urgency);
}

void CallWidget::raiseCall()
{
    if (!isActiveWindow())
        activateWindow();
    raise();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry()));
    show();
}

void CallWidget::closeEvent(QCloseEvent *event)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    Q_EMIT requestReject();
    event->accept();
}

} // namespace Calls

#include "moc_CallWidget.cpp"

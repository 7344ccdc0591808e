#include "CallWidget.h"

#include "Announcer.h"
#include "AudioBackend.h"
#include "CallAnnouncement.h"
#include "ContactKeys.h"
#include "ContactList.h"
#include "MediaCallSounds.h"
#include "Parameters.h"
#include "SecurityCode.h"
#include "SecurityCodeView.h"
#include "TextScale.h"
#include "Ui_CallWidget.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"
#include "ZkIconWidget.h"
#include "calls_logging.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace Calls {

namespace {

using Sound = CallSounds::Sound;
using Playback = CallSounds::Playback;

const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// The parts made ahead of the first show, in order.
enum PreparePart { kSoundsAndLayout, kNativeWindow, kPictureAside, kBackingStore, kPrepared };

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
    connect(m_form->accept, &QPushButton::clicked, this, [this] {
        m_ringing = false;
        setMuteShown(true);
    });
    connect(m_form->reject, &QPushButton::clicked, this, [this] {
        qCInfo(lcCallWidget) << "reject clicked";
        m_endedHere = true;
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
    // The key works wherever the keyboard is in the window, while the button shows.
    m_form->mute->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(m_form->mute, &QPushButton::clicked, this, [this](bool checked) {
        applyMuted(checked, true);
        Q_EMIT micStateChange(!checked);
    });
    applyMuted(false, false);

    // The security code, to read to each other while talking.
    m_codeCaption = new QLabel(this);
    m_codeCaption->setObjectName(QStringLiteral("codeCaption"));
    m_codeCaption->setAlignment(Qt::AlignCenter);
    m_codeCaption->setWordWrap(true);
    m_codeCaption->setTextFormat(Qt::PlainText);
    m_codeCaption->setStyleSheet(
        QuorvelCommon::TextScale::styleSheet(QStringLiteral("QLabel#codeCaption { color: @onAccent; }")));
    m_code = new SecurityCodeView(this);
    m_code->setDigitSize(15);
    m_code->setStyleSheet(QuorvelCommon::TextScale::styleSheet(
        QStringLiteral("QPushButton { color: @onAccent; text-decoration: underline; font-size: 13px; }")));
    const int below = m_form->verticalLayout->indexOf(m_form->timer) + 1;
    m_form->verticalLayout->insertWidget(below, m_codeCaption);
    m_form->verticalLayout->insertWidget(below + 1, m_code);
    m_codeCaption->hide();
    m_code->hide();

    // A call that waits during this one: who calls, and declining it.
    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("waitingCall"));
    auto *waitingLayout = new QVBoxLayout(m_waiting);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    m_waitingText = new QLabel(m_waiting);
    m_waitingText->setObjectName(QStringLiteral("waitingText"));
    m_waitingText->setAlignment(Qt::AlignCenter);
    m_waitingText->setWordWrap(true);
    m_waitingText->setTextFormat(Qt::PlainText);
    waitingLayout->addWidget(m_waitingText);
    m_declineWaiting = new QPushButton(m_waiting);
    m_declineWaiting->setObjectName(QStringLiteral("declineWaiting"));
    m_declineWaiting->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QStringLiteral(
        "QPushButton#declineWaiting { color: @onAccent; border: 1px solid @onAccent; border-radius: 4px; "
        "padding: 4px 12px; font-size: 13px; qproperty-iconSize: 0px 0px; }")));
    waitingLayout->addWidget(m_declineWaiting, 0, Qt::AlignHCenter);
    m_form->verticalLayout->insertWidget(m_form->verticalLayout->indexOf(m_form->microphone) + 1, m_waiting);
    m_waiting->hide();
    connect(m_declineWaiting, &QPushButton::clicked, this, [this] {
        hideWaitingCall();
        Q_EMIT requestDeclineWaiting();
    });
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

void CallWidget::prepare()
{
    while (prepareStep()) { }
}

bool CallWidget::prepareStep()
{
    if (m_preparePart >= kPrepared)
        return false;
    switch (m_preparePart++) {
    case kSoundsAndLayout:
        m_sounds->prepare();
        ensurePolished();
        // Tall enough for a security code from the start: a code computed
        // after the window has shown takes its place without the window
        // growing.
        withSampleCode([this] { resize(width(), qMax(height(), sizeHint().height())); });
        break;
    case kNativeWindow:
        // What a first show would make (hidden, it stays so).
        create();
        break;
    case kPictureAside:
        // The texts' glyphs, the digits' among them, and the pictures the
        // window draws are ready for the one on screen.
        withSampleCode([this] { grab(); });
        break;
    case kBackingStore:
        // The window's backing store at its size with its pixels drawn once:
        // the first paint on screen neither allocates nor faults its memory
        // in. Painted between beginPaint() and endPaint(): with a scale
        // factor the store's paint device exists only in between.
        withSampleCode([this] {
            if (QBackingStore *store = backingStore()) {
                const QRect area(QPoint(), size());
                store->resize(area.size());
                store->beginPaint(area);
                if (QPaintDevice *device = store->paintDevice())
                    render(device);
                store->endPaint();
            }
        });
        break;
    default:
        break;
    }
    return true;
}

void CallWidget::withSampleCode(const std::function<void()> &part)
{
    const bool codeShown = m_code->isVisibleTo(this);
    const QString code = m_code->code();
    m_code->setCode(QStringLiteral("0123456789").repeated(SecurityCode::kDigits / 10));
    m_codeCaption->setText(codeCaptionText(tr("Неизвестный")));
    m_code->show();
    m_codeCaption->show();
    if (layout())
        layout()->activate();
    part();
    m_code->setCode(code);
    m_code->setVisible(codeShown);
    m_codeCaption->setVisible(codeShown);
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
    m_microphoneAvailable = true;
    // Its names in the language of now.
    applyMuted(m_muted, false);
    raiseCall();
}

void CallWidget::showIncomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_ringing = true;
    m_endedHere = false;
    m_form->typeCall->setText(tr("Входящий вызов"));
    m_form->callStatus->setText(isUsedStreamer ? tr("Инициализациия Quorvel-streamer") : QString());
    m_sounds->play(Sound::Ring, Playback::Looped);
    m_form->accept->show();
    // Until the call is answered there is nothing to mute.
    setMuteShown(false);
    showCall(interlocutorId, isUsedStreamer);
    // Through the streamer the answer waits until the streamer is ready.
    m_form->accept->setEnabled(!isUsedStreamer);
    // A ringing call opens on declining it: a key typed elsewhere as the
    // window comes up must not answer and open the microphone.
    m_form->reject->setFocus(Qt::OtherFocusReason);
    announceState(CallAnnouncement::Urgency::Alert);
}

void CallWidget::showOutcomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_ringing = false;
    m_endedHere = false;
    m_form->typeCall->setText(tr("Исходящий вызов"));
    m_form->callStatus->setText(isUsedStreamer ? tr("Инициализациия Quorvel-streamer")
                                               : tr("Ожидание ответа"));
    m_sounds->play(Sound::RingBack, Playback::Looped);
    m_form->accept->hide();
    setMuteShown(true);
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
    // Without the audio module the call connects, but nobody hears anything.
    m_form->callStatus->setText(
        AudioBackend::unavailableReason().isEmpty()
            ? tr("Соединение установлено")
            : tr("Соединение установлено, но звука нет: модуль звука не установлен или отклонён"));
    // The same button now ends the call: its tip (a screen reader's
    // description of it) says so too.
    m_form->reject->setAccessibleName(tr("Завершить звонок"));
    m_form->reject->setToolTip(tr("Завершить звонок"));
    announceState(CallAnnouncement::Urgency::Name);
    m_sounds->stop();
    m_form->accept->hide();
    setMuteShown(true);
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
    const QString ending = endingText();
    m_ringing = false;
    if (reason.isEmpty() || isHidden()) {
        const bool shown = isVisible();
        closeSequence();
        // The window goes: the window the person is back in says how the call ended.
        if (shown)
            Announcer::announce(windowBelow(), ending);
        return;
    }
    m_sounds->play(Sound::CallEnd, Playback::Once);
    m_talkTimer->stop();
    errorAndDelayedFunc(reason);
    // The window stays a moment with why: it says so, and how long the call went.
    Announcer::announce(this, ending.isEmpty() ? reason : reason + QLatin1Char(' ') + ending);
}

QString CallWidget::endingText() const
{
    if (m_talkTimer->isActive())
        return tr("Звонок с %1 завершён, длительность %2.").arg(m_form->login->text(), m_form->timer->text());
    // The other side gave up (or the server stopped the ring) before an answer here.
    if (m_ringing && !m_endedHere)
        return tr("Пропущенный вызов от %1.").arg(m_form->login->text());
    return QString();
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
    setMuteShown(false);
    m_form->reject->show();
    m_errorClose->start();
}

void CallWidget::closeSequence()
{
    m_sounds->play(Sound::CallEnd, Playback::Once);
    m_talkTimer->stop();
    m_form->accept->setEnabled(true);
    setMuteShown(false);
    m_waiting->hide();
    hide();
}

void CallWidget::setMuted(bool muted)
{
    applyMuted(muted, isVisible());
}

void CallWidget::applyMuted(bool muted, bool announce)
{
    const bool changed = muted != m_muted;
    m_muted = muted;
    {
        const QSignalBlocker quiet(m_form->mute);
        m_form->mute->setChecked(muted);
    }
    // A toggle button: its name stays, its pressed state says muted.
    m_form->mute->setAccessibleName(tr("Выключить микрофон"));
    m_form->mute->setToolTip(muted ? tr("Включить микрофон (Ctrl+D)") : tr("Выключить микрофон (Ctrl+D)"));
    showMicrophoneState();
    if (changed && announce)
        Announcer::announce(this, muted ? tr("Микрофон выключен") : tr("Микрофон включён"));
}

void CallWidget::setMicrophoneAvailable(bool available)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << available;
    if (available == m_microphoneAvailable)
        return;
    m_microphoneAvailable = available;
    showMicrophoneState();
    if (!isVisible())
        return;
    Announcer::announce(this, available ? tr("Микрофон снова работает.") : m_form->microphone->text());
}

void CallWidget::setMuteShown(bool shown)
{
    m_form->mute->setVisible(shown);
    showMicrophoneState();
}

void CallWidget::showMicrophoneState()
{
    QString text;
    if (!m_microphoneAvailable)
        text = tr("Микрофон недоступен: собеседник вас не слышит. Звонок продолжается, вы слышите "
                  "собеседника.");
    else if (m_muted)
        text = tr("Микрофон выключен: собеседник вас не слышит.");
    m_form->microphone->setText(text);
    // Only while a call runs: the mute button shows then.
    const bool shown = !text.isEmpty() && !m_form->mute->isHidden();
    if (shown == m_form->microphone->isVisibleTo(this))
        return;
    m_form->microphone->setVisible(shown);
    fitHeight();
}

void CallWidget::fitHeight()
{
    if (layout())
        layout()->activate();
    resize(width(), qMax(height(), sizeHint().height()));
}

void CallWidget::onTalkTimerTick()
{
    m_talkTime = m_talkTime.addMSecs(kTalkTickMs);
    m_form->timer->setText(m_talkTime.toString(kTimeFormat));
    m_talkTimer->start(kTalkTickMs);
}

void CallWidget::showWaitingCall(int interlocutorId)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO << interlocutorId;
    const QString name = shownNameOf(interlocutorId);
    m_waitingText->setText(tr("Вам звонит %1. Ответить можно, когда этот звонок закончится.").arg(name));
    m_declineWaiting->setText(tr("Отклонить"));
    m_declineWaiting->setAccessibleName(tr("Отклонить вызов: %1").arg(name));
    m_waiting->show();
    fitHeight();
    // Heard during a talk: the ring once, not the whole loop over the talk.
    if (m_talkTimer->isActive())
        m_sounds->play(Sound::Ring, Playback::Once);
    Announcer::announce(this, m_waitingText->text());
}

void CallWidget::hideWaitingCall()
{
    if (m_waiting->isHidden())
        return;
    // The keyboard stays in the window.
    if (m_declineWaiting->hasFocus())
        m_form->reject->setFocus(Qt::OtherFocusReason);
    m_waiting->hide();
}

QString CallWidget::shownNameOf(int id) const
{
    const ContactList *contacts = m_contacts ? m_contacts : ContactList::getInstance();
    const QuorvelSettings::Parameters *parameters
        = m_parameters ? m_parameters : QuorvelSettings::Parameters::getInstance();
    if (const ZK_User *user = contacts->findUserById(id)) {
        const QString name = user->name();
        return name.trimmed().isEmpty() && !parameters->getHiddenLogin() ? user->login() : name;
    }
    return tr("Неизвестный");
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
        // People are called by their names; the login only stands in for a missing one.
        shown = name.trimmed().isEmpty() && !parameters->getHiddenLogin() ? user->login() : name;
    } else if (const ZK_Chat *chat = contacts->findChatById(id)) {
        name = chat->name();
        shown = name;
    } else {
        name = tr("Неизвестный");
        shown = name;
    }
    m_form->avatar->fromUserName(name);
    m_form->login->setText(shown);

    m_interlocutorId = id;
    m_interlocutorName = name;
    showCodeFor(id, name, false);
}

void CallWidget::watchKeys(ZK_Crypt *crypt)
{
    ContactKeys *keys = crypt ? crypt->contactKeys() : nullptr;
    if (keys == m_watchedKeys)
        return;
    if (m_watchedKeys)
        disconnect(m_watchedKeys, nullptr, this, nullptr);
    m_watchedKeys = keys;
    if (!keys)
        return;
    connect(keys, &ContactKeys::contactChanged, this, [this](int userId) {
        // Only while the call with that person shows: the code on screen is
        // the one read aloud, and it must be the key's now.
        if (userId == m_interlocutorId && isVisible())
            showCodeFor(userId, m_interlocutorName, true);
    });
}

void CallWidget::showCodeFor(int id, const QString &name, bool changed)
{
    const ContactList *contacts = m_contacts ? m_contacts : ContactList::getInstance();
    ZK_Crypt *crypt = m_crypt ? m_crypt : ZK_Crypt::getInstance();
    watchKeys(crypt);
    const ZK_User *user = contacts->findUserById(id);
    QByteArray key = crypt->contactKeys()->currentKey(id);
    if (key.isEmpty() && user)
        key = user->publicKey();
    if (!user)
        key.clear();
    const QString before = m_code->code();
    m_codeCaption->setText(changed ? changedCaptionText(name) : codeCaptionText(name));
    // A code still being computed for an earlier call is not shown on this one.
    const int request = ++m_codeRequest;
    const auto shown = [this, changed, before, name](const QString &code) {
        showSecurityCode(code);
        if (changed && code != before)
            Announcer::announce(this, changedCaptionText(name));
    };
    if (const std::optional<QString> known = crypt->knownSecurityCode(id, key)) {
        shown(*known);
        return;
    }
    // The code's hash takes longer than the window's first picture: it is
    // computed aside and shown when ready (until then the window shows none).
    showSecurityCode(QString());
    crypt->securityCodeLater(id, key, this, [request, shown, this](const QString &code) {
        if (request == m_codeRequest)
            shown(code);
    });
}

QString CallWidget::changedCaptionText(const QString &name)
{
    return tr("Код безопасности с %1 изменился во время звонка: сравните новый код").arg(name);
}

QString CallWidget::codeCaptionText(const QString &name)
{
    return tr("Код безопасности с %1: прочитайте его друг другу, чтобы сравнить").arg(name);
}

void CallWidget::showSecurityCode(const QString &code)
{
    m_code->setCode(code);
    m_code->setVisible(!code.isEmpty());
    m_codeCaption->setVisible(!code.isEmpty());
    fitHeight();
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

QWidget *CallWidget::windowBelow() const
{
    QWidget *over = nullptr;
    qint64 largest = 0;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window == this || !window->isVisible() || window->isMinimized()
            || window->windowType() != Qt::Window || qobject_cast<const CallWidget *>(window))
            continue;
        const qint64 area = qint64(window->width()) * window->height();
        if (area > largest) {
            largest = area;
            over = window;
        }
    }
    return over;
}

QRect CallWidget::placement() const
{
    const QWidget *over = windowBelow();
    const QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return geometry();
    const QRect free = screen->availableGeometry();
    QRect placed
        = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), over ? over->frameGeometry() : free);
    placed.moveLeft(qBound(free.left(), placed.left(), qMax(free.left(), free.right() - placed.width() + 1)));
    placed.moveTop(qBound(free.top(), placed.top(), qMax(free.top(), free.bottom() - placed.height() + 1)));
    return placed;
}

void CallWidget::raiseCall()
{
    // Shown once, the window has all a show makes.
    m_preparePart = kPrepared;
    if (!isActiveWindow())
        activateWindow();
    raise();
    setGeometry(placement());
    show();
}

void CallWidget::closeEvent(QCloseEvent *event)
{
    qCInfo(lcCallWidget) << Q_FUNC_INFO;
    m_endedHere = true;
    Q_EMIT requestReject();
    event->accept();
}

} // namespace Calls

#include "moc_CallWidget.cpp"

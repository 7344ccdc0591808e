/*
 * Shows a group call by invoking functions of a QML page and turns the page's button clicks into
 * signals. A call runs from showIncomingCall() or showOutcomingCall() through
 * connectionEstablished() to callEnd(), and the same window can serve the next one. The running
 * talk timer doubles as the mark that talking has begun. The microphone has three flags: what the
 * page shows, the mute that is remembered between calls, and whether a device records;
 * showMicrophone() brings the page in line with them.
 */
#include "ChatCallWidget.h"

#include "Announcer.h"
#include "CallAnnouncement.h"
#include "ContactList.h"
#include "HiddenViewPicture.h"
#include "Initials.h"
#include "MediaCallSounds.h"
#include "PaletteProxy.h"
#include "QuickSceneTextures.h"
#include "QuickWidgetTabEntry.h"
#include "TextScaleProxy.h"
#include "ZK_Chat.h"
#include "ZK_User.h"
#include "calls_logging.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QShortcut>
#include <QTimer>

namespace Calls {

namespace {

using Sound = CallSounds::Sound;
using Playback = CallSounds::Playback;

const QString kTalkTimeFormat = QStringLiteral("hh:mm:ss");

} // namespace

ChatCallWidget::ChatCallWidget()
    : m_sounds(nullptr)
    , m_talkTimer(nullptr)
{
    // QML can use a C++ type only once it is registered, so both proxies come before setSource()
    // loads the page.
    TextScaleProxy::registerType();
    PaletteProxy::registerType();
    setSource(QUrl(QStringLiteral("qrc:/qml/CallQuickWidget.qml")));
    setResizeMode(QQuickWidget::SizeRootObjectToView);
    QuickWidgetTabEntry::attach(this);
    QuickSceneTextures::attach(this);
    HiddenViewPicture::attach(this);
    setMinimumSize(300, 600);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    m_sounds = new MediaCallSounds(this);
    m_talkTimer = new QTimer(this);
    m_talkTimer->setObjectName(QStringLiteral("talkTimer"));
    connect(m_talkTimer, &QTimer::timeout, this, &ChatCallWidget::onTalkTimerTick);
    rootContext()->setContextProperty(QStringLiteral("controller"), this);
    auto *muteKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    muteKey->setContext(Qt::WindowShortcut);
    // The key follows the button: while the page hides it, Ctrl+D does nothing and cannot change
    // the mute unseen.
    connect(muteKey, &QShortcut::activated, this, [this] {
        if (micButtonShown())
            handleMicButtonClick();
    });
}

bool ChatCallWidget::micButtonShown() const
{
    // Found by the QML objectName "mic"; if that name changes in the page, the shortcut stops
    // working without an error.
    const QObject *button
        = rootObject() ? rootObject()->findChild<QObject *>(QStringLiteral("mic")) : nullptr;
    return button && button->property("visible").toBool() && isVisible();
}

ChatCallWidget::~ChatCallWidget() = default;

void ChatCallWidget::setDirectory(ContactList *contacts)
{
    m_contacts = contacts;
}

void ChatCallWidget::setSounds(CallSounds *sounds)
{
    // Passing the present object again must return here, or the delete below would destroy what is
    // about to be installed.
    if (!sounds || sounds == m_sounds)
        return;
    delete m_sounds;
    m_sounds = sounds;
    m_sounds->setParent(this);
}

QString ChatCallWidget::initialsOf(const QString &name)
{
    // Empty parts are skipped, so double spaces make no empty word. "Project  Team North" gives
    // "PT", "Support" gives "Su", and a blank name gives an empty string.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QString();
    if (words.size() == 1)
        return QuorvelCommon::Initials::leadingCharacters(words.first(), 2);
    return QuorvelCommon::Initials::leadingCharacters(words.at(0), 1)
        + QuorvelCommon::Initials::leadingCharacters(words.at(1), 1);
}

void ChatCallWidget::callPage(const char *function, const QVariant &first, const QVariant &second)
{
    QQuickItem *page = rootObject();
    if (!page) {
        qCWarning(lcChatCallWidget) << "no page for" << function;
        return;
    }
    // The argument count must match the page function, so invalid variants are left out. An empty
    // QString is still a valid QVariant: setMicrophoneNotice with an empty text is called with one
    // argument and clears the line.
    if (!second.isValid() && !first.isValid())
        QMetaObject::invokeMethod(page, function);
    else if (!second.isValid())
        QMetaObject::invokeMethod(page, function, Q_ARG(QVariant, first));
    else
        QMetaObject::invokeMethod(page, function, Q_ARG(QVariant, first), Q_ARG(QVariant, second));
}

void ChatCallWidget::showCall(const char *pageFunction, int chatId)
{
    // Clears what an earlier call left behind; a stale "unavailable" would otherwise stay in force
    // for the new call.
    m_microphoneAvailable = true;
    callPage("setMicrophoneNotice", QString());
    const ContactList *contacts = m_contacts ? m_contacts : ContactList::getInstance();
    const ZK_Chat *chat = contacts->findChatById(chatId);
    const QString name = chat ? chat->name() : tr("Неизвестный чат");
    callPage(pageFunction, name, initialsOf(name));
    show();
    announcePage(qstrcmp(pageFunction, "showIncomingCall") == 0);
}

void ChatCallWidget::announcePage(bool ringing)
{
    QStringList parts;
    // The order here is the order of speech. Hidden or empty items are skipped: title "A" and name
    // "B" with a hidden status are announced as "A: B".
    for (const char *item : {"title", "name", "status"}) {
        QObject *text = rootObject() ? rootObject()->findChild<QObject *>(QLatin1String(item)) : nullptr;
        if (text && text->property("visible").toBool() && !text->property("text").toString().isEmpty())
            parts << text->property("text").toString();
    }
    CallAnnouncement::announce(this, parts.join(QStringLiteral(": ")),
                               ringing ? CallAnnouncement::Urgency::Alert : CallAnnouncement::Urgency::Name);
}

void ChatCallWidget::showIncomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_sounds->play(Sound::Ring, Playback::Looped);
    showCall("showIncomingCall", interlocutorId);
}

void ChatCallWidget::showOutcomingCall(int interlocutorId, bool isUsedStreamer)
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO << interlocutorId << isUsedStreamer;
    m_sounds->play(Sound::RingBack, Playback::Looped);
    showCall("showOutcomingCall", interlocutorId);
}

void ChatCallWidget::connectionEstablished()
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO;
    m_sounds->stop();
    // The page shows the microphone as it is; capture itself starts with
    // the first connection, unless the user has muted it by then.
    m_microphoneState = !m_inputMuted;
    showMicrophone(false);
    // Reset and shown before the timer starts, because the first tick comes a full second later.
    m_talkTime = QTime(0, 0, 0);
    callPage("setTime", m_talkTime.toString(kTalkTimeFormat));
    m_talkTimer->start(kTalkTickMs);
    callPage("connectionEstablished");
    announcePage(false);
}

void ChatCallWidget::onTalkTimerTick()
{
    // Counts ticks instead of reading a clock: 75 ticks of 1000 ms show 00:01:15.
    m_talkTime = m_talkTime.addMSecs(kTalkTickMs);
    callPage("setTime", m_talkTime.toString(kTalkTimeFormat));
}

void ChatCallWidget::updateConnectionState(int userId, QString state)
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO << userId << state;
    const ContactList *contacts = m_contacts ? m_contacts : ContactList::getInstance();
    // A user missing from the contact list gets no row in the panel, but the report can still
    // start the talk below. A name of blanks alone is replaced by the login.
    if (const ZK_User *user = contacts->findUserById(userId))
        callPage("updateCompanion", user->name().trimmed().isEmpty() ? user->login() : user->name(), state);
    // The first report while a call shows switches the window to talking.
    if (!m_talkTimer->isActive() && !isHidden())
        connectionEstablished();
}

void ChatCallWidget::callEnd()
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO;
    m_sounds->play(Sound::CallEnd, Playback::Once);
    m_talkTimer->stop();
    hide();
}

void ChatCallWidget::handleAcceptButtonClick()
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO;
    m_sounds->stop();
    Q_EMIT requestAccept();
}

void ChatCallWidget::handleHangupButtonClick()
{
    // The signal goes first. If its handler runs callEnd() at once, stopping the timer and hiding
    // a second time changes nothing.
    Q_EMIT requestReject();
    m_talkTimer->stop();
    hide();
}

void ChatCallWidget::handleMicButtonClick()
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO;
    // The two flags move as opposites: a click while the microphone is on gives state false and
    // mute true, and micStateChange(false) goes out.
    m_microphoneState = !m_microphoneState;
    m_inputMuted = !m_microphoneState;
    showMicrophone(true);
    Q_EMIT micStateChange(m_microphoneState);
}

void ChatCallWidget::setMuted(bool muted)
{
    // Stored before the early return on purpose. Before the first talk the shown state is already
    // false, so setMuted(true) changes nothing on the page, yet connectionEstablished() needs the
    // mute to keep the microphone off.
    m_inputMuted = muted;
    if (m_microphoneState == !muted)
        return;
    m_microphoneState = !muted;
    showMicrophone(isVisible());
}

void ChatCallWidget::setMicrophoneAvailable(bool available)
{
    qCInfo(lcChatCallWidget) << Q_FUNC_INFO << available;
    if (available == m_microphoneAvailable)
        return;
    m_microphoneAvailable = available;
    // Updated without speech, since the announcement below says more than "on" or "off" and two at
    // once would clash.
    showMicrophone(false);
    if (isVisible())
        Announcer::announce(this, available ? tr("Микрофон снова работает.") : microphoneNotice());
}

QString ChatCallWidget::microphoneNotice() const
{
    // A missing device outranks the mute: with both, this text shows, and the mute notice takes
    // its place when the device returns.
    if (!m_microphoneAvailable)
        return tr("Микрофон недоступен: участники вас не слышат. Звонок продолжается, вы их слышите.");
    if (!m_microphoneState)
        return tr("Микрофон выключен: участники вас не слышат.");
    return QString();
}

void ChatCallWidget::showMicrophone(bool announce)
{
    // Button and notice are sent together so that they cannot disagree.
    callPage("micStateChanged", m_microphoneState);
    callPage("setMicrophoneNotice", microphoneNotice());
    if (announce)
        Announcer::announce(this, m_microphoneState ? tr("Микрофон включён") : tr("Микрофон выключен"));
}

} // namespace Calls

#include "moc_ChatCallWidget.cpp"

#include "AppSystemTray.h"

#include "AudioModule.h"
#include "AudioSystem.h"
#include "ContactList.h"
#include "Json.h"
#include "Mentions.h"
#include "NoticeText.h"
#include "Parameters.h"
#include "QWidgetClick.h"
#include "QuietRules.h"
#include "SharedDefaults.h"
#include "SoundPlayer.h"
#include "TextScale.h"
#include "TextVerifier.h"
#include "ZKBaseChat.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <limits>
#include <utility>

namespace {

const QString kSound = QStringLiteral("qrc:/mp3/newmsg3.wav");
// The media player's own full volume, which the sound always played at.
constexpr int kSoundVolume = 100;

Q_LOGGING_CATEGORY(lcTraySound, "quorvel.tray.sound", QtWarningMsg)
const char *const kPopupStyle
    = "#msg_wrapper {background: white;border-radius: 20px;border: 1px solid black;}"
      "#msg_header {font-size: 14px;font-weight: bold;margin: 0px 20px 0 20px;color: black;}"
      "#msg_text {font-weight: normal;font-size: 12px;margin: 0px 20px 0 20px;color: black;}";
constexpr int kBadgeHeight = 32;
constexpr int kPopupRightInset = 210;
constexpr int kPopupBottomInset = 100;
constexpr int kPopupMargin = 10;

bool s_blinkPhase = false;

QString trayPicturePath()
{
    return SharedDefaults::picturePath(QStringLiteral("ico/quorvel.icns"));
}

} // namespace

AppSystemTray::Capabilities AppSystemTray::Capabilities::ofSystem()
{
    return {QSystemTrayIcon::isSystemTrayAvailable(), QSystemTrayIcon::supportsMessages()};
}

AppSystemTray::AppSystemTray(ContactList *contacts, QuorvelSettings::Parameters *parameters)
    : m_contacts(contacts)
    , m_parameters(parameters ? parameters : QuorvelSettings::Parameters::getInstance())
    , m_capabilities(Capabilities::ofSystem())
    , m_menu(new QMenu)
{
    QAction *show = m_menu->addAction(SharedDefaults::kProductName);
    show->setShortcut(QKeySequence());
    connect(show, &QAction::triggered, this, &AppSystemTray::toggleApplication);
    QAction *exit = m_menu->addAction(tr("Выход"));
    exit->setShortcut(QKeySequence());
    connect(exit, &QAction::triggered, this, &AppSystemTray::exitApplication);
    setContextMenu(m_menu);

    connect(this, &QSystemTrayIcon::activated, this, &AppSystemTray::choiceOfAction);
    connect(this, &QSystemTrayIcon::messageClicked, this, &AppSystemTray::onMessageClicked);
    connect(this, &QSystemTrayIcon::messageClicked, this, &AppSystemTray::toggleApplication);
    connect(&m_blinkTimer, &QTimer::timeout, this, &AppSystemTray::blinkTimer);
}

AppSystemTray::~AppSystemTray()
{
    for (const QPointer<QWidgetClick> &popup : qAsConst(m_popups))
        delete popup.data();
    delete m_menu;
}

bool AppSystemTray::blinkPhase()
{
    return s_blinkPhase;
}

ContactList *AppSystemTray::contacts() const
{
    return m_contacts ? m_contacts : ContactList::getInstance();
}

void AppSystemTray::choiceOfAction(QSystemTrayIcon::ActivationReason reason)
{
    // A click (left or double) brings the window back and raises it: what
    // people try first; the menu offers the same.
    if (reason == QSystemTrayIcon::Context)
        Q_EMIT contextMenu();
    else if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        Q_EMIT toggleApplication();
}

void AppSystemTray::setQuietRules(QuietRules *rules)
{
    if (m_quiet)
        disconnect(m_quiet, nullptr, this, nullptr);
    m_quiet = rules;
    if (!rules)
        return;
    connect(rules, &QuietRules::changed, this, [this] {
        updateDoNotDisturbMenu();
        setUnreadCount(m_givenCount);
    });
    if (!m_doNotDisturbMenu) {
        m_doNotDisturbMenu = new QMenu(tr("Не беспокоить"), m_menu);
        const auto offer = [this](const QString &text, QuietRules::Span span) {
            QAction *action = m_doNotDisturbMenu->addAction(text);
            connect(action, &QAction::triggered, this, [this, span] {
                if (m_quiet)
                    m_quiet->startDoNotDisturb(span);
            });
        };
        offer(tr("На 1 час"), QuietRules::Span::Hour);
        offer(tr("На 8 часов"), QuietRules::Span::EightHours);
        offer(tr("Пока не выключу"), QuietRules::Span::UntilOff);
        m_doNotDisturbMenu->addSeparator();
        m_doNotDisturbOff = m_doNotDisturbMenu->addAction(tr("Выключить"));
        connect(m_doNotDisturbOff, &QAction::triggered, this, [this] {
            if (m_quiet)
                m_quiet->endDoNotDisturb();
        });
        m_menu->insertMenu(m_menu->actions().constLast(), m_doNotDisturbMenu);
    }
    updateDoNotDisturbMenu();
    setUnreadCount(m_givenCount);
}

void AppSystemTray::updateDoNotDisturbMenu()
{
    if (!m_doNotDisturbMenu)
        return;
    const bool on = m_quiet && m_quiet->doNotDisturb();
    m_doNotDisturbOff->setEnabled(on);
    QString state;
    if (on) {
        const QDateTime until = m_quiet->doNotDisturbUntil();
        state = until.isValid()
            ? tr("Не беспокоить до %1")
                  .arg(QLocale().toString(until.toLocalTime().time(), QLocale::ShortFormat))
            : tr("Не беспокоить, пока не выключите");
    }
    m_doNotDisturbMenu->setTitle(on ? state : tr("Не беспокоить"));
    setToolTip(on ? QStringLiteral("%1: %2").arg(SharedDefaults::kProductName, state)
                  : QString(SharedDefaults::kProductName));
}

void AppSystemTray::setUnreadCount(int count)
{
    m_givenCount = count;
    // Muted conversations are not counted; under "Не беспокоить" none is.
    if (m_quiet)
        count = m_quiet->audibleUnread(count, *contacts());
    m_unreadCount = count;
    if (count <= 0) {
        m_blinkTimer.stop();
        blinkTimer();
        return;
    }
    m_blinkTimer.setInterval(m_blinkInterval);
    m_blinkTimer.start();
}

void AppSystemTray::blinkTimer()
{
    s_blinkPhase = !s_blinkPhase;
    // A negative total (a miscount) shows no badge, like 0.
    const bool badge = s_blinkPhase && m_unreadCount > 0;
    const bool quiet = m_quiet && m_quiet->doNotDisturb();
    const Picture &shown = badge ? badgePicture() : quiet ? quietPicture() : plainPicture();
    m_currentPicture = shown.pixmap;
    // Redrawn with the picture already shown (another count of 0): the tray is left alone.
    if (m_trayIcon != shown.icon.cacheKey()) {
        m_trayIcon = shown.icon.cacheKey();
        setIcon(shown.icon);
    }
    showAsWindowIcon(shown.icon);
}

void AppSystemTray::showAsWindowIcon(const QIcon &icon)
{
    // The application's icon goes to every window, shown or not, and makes
    // Qt look through every widget for them: it changes when blinking stops
    // (or a count of 0 is drawn). A blink changes only the windows on screen.
    if (!m_blinkTimer.isActive()) {
        if (m_applicationIcon != icon.cacheKey()) {
            m_applicationIcon = icon.cacheKey();
            QApplication::setWindowIcon(icon);
        }
        return;
    }
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible() && window->icon().cacheKey() != icon.cacheKey())
            window->setIcon(icon);
    }
}

const AppSystemTray::Picture &AppSystemTray::plainPicture()
{
    if (!m_plain) {
        // The desktop theme's icon goes to the tray by its name, where installed.
        const bool themed = QIcon::hasThemeIcon(SharedDefaults::kDesktopId);
        const QIcon source = themed ? QIcon::fromTheme(SharedDefaults::kDesktopId) : QIcon(trayPicturePath());
        const QPixmap picture = source.pixmap(kIconSize, kIconSize, QIcon::Normal, QIcon::Off);
        m_plain = Picture {picture, themed ? source : QIcon(picture)};
    }
    return *m_plain;
}

const AppSystemTray::Picture &AppSystemTray::quietPicture()
{
    if (!m_quietPicture) {
        QPixmap picture = plainPicture().pixmap;
        if (!picture.isNull()) {
            // A grey disc with a white bar in the lower right quarter.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF disc(kIconSize / 2.0, kIconSize / 2.0, kIconSize / 2.0 - 1, kIconSize / 2.0 - 1);
            painter.setPen(QPen(Qt::white, 2));
            painter.setBrush(QColor(0x55, 0x55, 0x55));
            painter.drawEllipse(disc);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawRect(QRectF(disc.left() + disc.width() * 0.22,
                                    disc.center().y() - disc.height() * 0.09, disc.width() * 0.56,
                                    disc.height() * 0.18));
        }
        m_quietPicture = Picture {picture, QIcon(picture)};
    }
    return *m_quietPicture;
}

const AppSystemTray::Picture &AppSystemTray::badgePicture()
{
    // The badge shows at most "99+": every count above 99 looks the same.
    const int shownCount = qMin(m_unreadCount, 100);
    if (!m_badge || m_badgeCount != shownCount) {
        QPixmap picture = plainPicture().pixmap;
        if (!picture.isNull())
            paintAppTrayIcon(&picture, kIconSize / 2, 0);
        m_badge = Picture {picture, QIcon(picture)};
        m_badgeCount = shownCount;
    }
    return *m_badge;
}

void AppSystemTray::paintAppTrayIcon(QPixmap *picture, int x, int y) const
{
    QRect box(x, y, 32, kBadgeHeight);
    QRect textRect = box;
    QString text = QString::number(m_unreadCount);
    if (m_unreadCount > 99) {
        box.setWidth(48);
        textRect = box;
        text = QStringLiteral("99+");
    } else if (m_unreadCount > 9) {
        box.setWidth(40);
    }

    QPainter painter(picture);
    const QColor white(255, 255, 255, 255);
    painter.setPen(white);
    painter.setBrush(QBrush(QColor(238, 0, 0, 255), Qt::SolidPattern));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(24);
    painter.setFont(font);
    painter.drawRect(box);
    painter.drawText(textRect, Qt::AlignCenter, text);
}

AppSystemTray::Content AppSystemTray::content() const
{
    return m_contentChoice ? m_contentChoice() : Content::Nothing;
}

QString AppSystemTray::senderName(int id) const
{
    const ZK_User *user = contacts()->findUserById(id);
    if (!user)
        user = contacts()->findOnlyForChatUser(id);
    return user ? user->name().trimmed() : QString();
}

QString AppSystemTray::messageText(const QJsonObject &message, ZKBaseChat *record, TextVerifier *verifier)
{
    return NoticeText::of(message, record, kMaxNoticeText, verifier);
}

std::optional<AppSystemTray::Notice> AppSystemTray::noticeFor(const QJsonObject &message) const
{
    using QuorvelCommon::Json::toIdOrZero;
    const int from = toIdOrZero(message.value(QStringLiteral("from")));
    const int to = toIdOrZero(message.value(QStringLiteral("to")));
    const int chat = toIdOrZero(message.value(QStringLiteral("chat_id")));
    const QString command = QuorvelCommon::Json::toString(message.value(QStringLiteral("command")));

    if (from == to || to != m_parameters->getId())
        return std::nullopt;

    const Content shown = content();
    Notice notice;
    notice.title = SharedDefaults::kProductName;
    if (chat != 0) {
        ZK_Chat *record = contacts()->findChatById(chat);
        notice.record = record;
        notice.text = command == QLatin1String("chat_file_sent")
            ? tr("Вам пришел новый файл в групповом чате")
            : tr("У вас новое сообщение в групповом чате");
        if (record && shown != Content::Nothing) {
            const QString sender = senderName(from);
            const QString chatName = record->name().trimmed();
            notice.title = sender.isEmpty() ? chatName : tr("%1 в «%2»").arg(sender, chatName);
        }
    } else {
        ZK_User *record = contacts()->findUserById(from);
        notice.record = record;
        if (command == QLatin1String("dialog_file_sent"))
            notice.text = tr("Вам пришел новый файл");
        else if (command == QLatin1String("subscribe_request"))
            notice.text = tr("К вам поступил запрос авторизации");
        else
            notice.text = tr("У вас новое сообщение");
        if (record && shown != Content::Nothing)
            notice.title = record->name().trimmed();
    }
    if (!notice.record)
        return std::nullopt;
    if (notice.title.isEmpty())
        notice.title = SharedDefaults::kProductName;
    // Only a text message shows its text; a self-destructing one never does.
    if (shown == Content::SenderAndText
        && (command == QLatin1String("newmsg") || command == QLatin1String("chat_msg"))) {
        const QString text = messageText(message, notice.record.data(), contacts()->textVerifier());
        if (!text.isEmpty())
            notice.text = text;
    }
    return notice;
}

void AppSystemTray::showNotification(QJsonObject *msg)
{
    if (!msg)
        return;
    const std::optional<Notice> notice = noticeFor(*msg);
    if (!notice)
        return;
    // A mention of the user comes through a conversation's mute, never
    // through "Не беспокоить".
    if (m_quiet && m_quiet->silences(notice->record.data())
        && (m_quiet->silencesMentions() || !mentionsMe(*msg, notice->record.data())))
        return;

    Q_EMIT flashWindow();
    if (m_capabilities.supportsMessages) {
        m_lastNotified = notice->record;
        showMessage(notice->title, notice->text,
                    QIcon(SharedDefaults::picturePath(QStringLiteral("ico/win-64x64.ico"))),
                    m_notificationDuration);
    } else if (content() == Content::Nothing) {
        showNotify(notice->record);
    } else {
        showNotify(notice->record, notice);
    }
}

bool AppSystemTray::mentionsMe(const QJsonObject &message, ZKBaseChat *record) const
{
    const ZK_User *own = contacts()->ownRecord();
    if (!own
        || QuorvelCommon::Json::toString(message.value(QStringLiteral("command")))
            != QLatin1String("chat_msg"))
        return false;
    // Only what the conversation shows can name the user.
    return Mentions::names(
        NoticeText::of(message, record, std::numeric_limits<int>::max(), contacts()->textVerifier()),
        own->login());
}

void AppSystemTray::onMessageClicked()
{
    // The record may have been replaced by a reload since the notification.
    if (m_lastNotified)
        Q_EMIT notificationMessageClicked(m_lastNotified.data());
}

void AppSystemTray::playSound()
{
    // The player (and the media framework behind it) is made for the first
    // sound rather than at start-up, once the audio module has loaded on a
    // worker: the notification shows meanwhile and the sound follows (sounds
    // that come while it loads play once). Without a usable audio output the
    // sound is skipped quietly: a notification does not depend on it.
    if (!m_player) {
        m_soundWanted = true;
        if (m_waitingForPlayer)
            return;
        m_waitingForPlayer = true;
        AudioModule::whenLoaded(this, [this](AudioSystem *system) {
            m_waitingForPlayer = false;
            m_player = system->createSoundPlayer(kSoundVolume, this);
            if (std::exchange(m_soundWanted, false))
                playSound();
        });
        return;
    }
    if (!m_player->isAvailable()) {
        qCInfo(lcTraySound) << "sound unavailable: no media service";
        return;
    }
    m_player->play(QUrl(kSound), SoundPlayer::Repeat::Once);
}

void AppSystemTray::showNotify(ZKBaseChat *record, const std::optional<Notice> &notice)
{
    playSound();

    auto *popup = new QWidgetClick;
    popup->setObjectName(QStringLiteral("msg_wrapper"));
    popup->setAttribute(Qt::WA_TranslucentBackground);
    popup->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    popup->setStyleSheet(QuorvelCommon::TextScale::styleSheet(QString::fromLatin1(kPopupStyle)));
    popup->hide();
    m_popups.append(popup);

    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(kPopupMargin, kPopupMargin, kPopupMargin, kPopupMargin);
    // The placement fixes the size; a layout minimum would push it off the screen's edge.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addStretch();
    // Names and texts come from other people: plain text, cut to the pop-up's width.
    const auto line = [popup, layout](const QString &shown, const char *name) {
        auto *label = new QLabel(popup);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setText(shown);
        label->ensurePolished();
        label->setText(
            label->fontMetrics().elidedText(shown, Qt::ElideRight, kPopupWidth - 2 * kPopupMargin - 40));
        label->setAccessibleName(shown);
        layout->addWidget(label);
    };
    line(notice ? notice->title : tr("Новое сообщение"), "msg_header");
    line(notice ? notice->text : tr("У вас новое сообщение"), "msg_text");

    reorderNotifies();
    popup->show();
    popup->startTimer(m_notificationDuration, Qt::CoarseTimer);

    const QPointer<ZKBaseChat> guarded(record);
    connect(popup, &QWidgetClick::clicked, this, [this, guarded] {
        if (guarded)
            Q_EMIT notificationMessageClicked(guarded.data());
    });
    connect(popup, &QWidgetClick::timer, this, [this, popup] { closePopup(popup); });
}

QList<QWidgetClick *> AppSystemTray::popups() const
{
    QList<QWidgetClick *> open;
    for (const QPointer<QWidgetClick> &popup : m_popups) {
        if (popup)
            open.append(popup.data());
    }
    return open;
}

void AppSystemTray::closePopup(QWidgetClick *popup)
{
    // The pop-up's timer keeps firing until the deferred deletion runs.
    if (!m_popups.removeOne(popup))
        return;
    reorderNotifies();
    popup->deleteLater();
}

void AppSystemTray::reorderNotifies()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect geometry = screen->geometry();
    int position = 0;
    for (const QPointer<QWidgetClick> &popup : qAsConst(m_popups)) {
        if (!popup)
            continue;
        popup->setGeometry(geometry.width() - kPopupRightInset,
                           geometry.height() - kPopupBottomInset - kPopupHeight * position, kPopupWidth,
                           kPopupHeight);
        ++position;
    }
}

#include "moc_AppSystemTray.cpp"

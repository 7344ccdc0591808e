#pragma once

#include "ZKBaseChat.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <optional>

class ContactList;
class QAction;
class QJsonObject;
class SoundPlayer;
class TextVerifier;
class QMenu;
class QuietRules;
class QWidgetClick;

namespace QuorvelSettings {
class Parameters;
}

// The client in the system tray: the application picture with a blinking
// unread badge, a menu to show the window or exit, and notifications of
// incoming messages (system ones where the system offers them, otherwise
// pop-ups of our own stacked in the bottom-right corner).
class AppSystemTray : public QSystemTrayIcon
{
    Q_OBJECT

public:
    static constexpr int kBlinkInterval = 500;
    static constexpr int kNotificationDuration = 10000;
    static constexpr int kPopupWidth = 200;
    static constexpr int kPopupHeight = 50;
    static constexpr int kIconSize = 64;

    // What the system offers; by default asked of QSystemTrayIcon.
    struct Capabilities
    {
        bool trayAvailable = false;
        bool supportsMessages = false;
        static Capabilities ofSystem();
    };

    // What a notification shows of the message, as the user chose.
    enum class Content { Nothing, Sender, SenderAndText };

    // The longest message text a notification shows; a longer one is cut.
    static constexpr int kMaxNoticeText = 200;

    // The notification a server message gives: whose conversation, its
    // title and its text. With Content::Nothing the title is the product name.
    struct Notice
    {
        QPointer<ZKBaseChat> record;
        QString title;
        QString text;
    };

    // contacts and parameters default to the process-wide instances.
    explicit AppSystemTray(ContactList *contacts = nullptr,
                           QuorvelSettings::Parameters *parameters = nullptr);
    ~AppSystemTray() override;

    // Test seams; the defaults are the system's answers and the documented intervals.
    void setCapabilities(const Capabilities &capabilities) { m_capabilities = capabilities; }
    void setBlinkInterval(int milliseconds) { m_blinkInterval = milliseconds; }
    void setNotificationDuration(int milliseconds) { m_notificationDuration = milliseconds; }
    // Asked at every notification (the setting is the signed-in user's);
    // without it a notification shows nothing of the message.
    void setContentChoice(std::function<Content()> choice) { m_contentChoice = std::move(choice); }
    // What the person asked to be quiet: a muted conversation, or any under
    // "Не беспокоить", gives no notification or sound and no count; the menu
    // offers "Не беспокоить" and the icon shows it. Unset: nothing is quiet.
    void setQuietRules(QuietRules *rules);
    // The "Не беспокоить" entry of the menu; null without quiet rules.
    QMenu *doNotDisturbMenu() const { return m_doNotDisturbMenu; }

    // Whether a tray icon can be shown at all. Without one the main window must
    // minimise instead of hiding, or the user has no way back to it.
    bool isAvailable() const { return m_capabilities.trayAvailable; }

    int unreadCount() const { return m_unreadCount; }
    bool isBlinking() const { return m_blinkTimer.isActive(); }
    // The picture last set as the icon.
    QPixmap currentPicture() const { return m_currentPicture; }
    static bool blinkPhase();

    // The notification for a server message; none when it is not for the
    // signed-in user, comes from them, or names no record of the contact store.
    std::optional<Notice> noticeFor(const QJsonObject &message) const;

    // Opens one pop-up of our own for the record; the notice, when given,
    // gives its header and text.
    void showNotify(ZKBaseChat *record, const std::optional<Notice> &notice = std::nullopt);
    QList<QWidgetClick *> popups() const;
    // The contact or chat of the latest system notification; null when it was removed.
    ZKBaseChat *lastNotified() const { return m_lastNotified.data(); }

    // Paints the unread badge with its top-left corner at (x, y).
    void paintAppTrayIcon(QPixmap *picture, int x, int y) const;

public Q_SLOTS:
    void setUnreadCount(int count);
    void blinkTimer();
    void showNotification(QJsonObject *msg);
    void choiceOfAction(QSystemTrayIcon::ActivationReason reason);
    void onMessageClicked();
    void reorderNotifies();

Q_SIGNALS:
    void flashWindow();
    void contextMenu();
    void toggleApplication();
    void exitApplication();
    void blinkTimerSignal();
    void notificationMessageClicked(ZKBaseChat *model);

private:
    // An icon state drawn once and shown again on every blink.
    struct Picture
    {
        QPixmap pixmap;
        QIcon icon;
    };
    const Picture &plainPicture();
    // The picture with the badge of the current count, drawn again only when
    // the badge's text changes.
    const Picture &badgePicture();

    // Shows the picture as the application's window icon.
    void showAsWindowIcon(const QIcon &icon);
    void closePopup(QWidgetClick *popup);
    void playSound();
    ContactList *contacts() const;
    Content content() const;
    // The sender's display name; empty when the store does not know them.
    QString senderName(int id) const;
    // The message's text decrypted with the conversation's key of its
    // version, on one line and cut to kMaxNoticeText; empty when it cannot be.
    static QString messageText(const QJsonObject &message, ZKBaseChat *record, TextVerifier *verifier);
    // A group chat's text that mentions the signed-in user.
    bool mentionsMe(const QJsonObject &message, ZKBaseChat *record) const;

    // The picture marked "Не беспокоить" (a grey disc with a bar).
    const Picture &quietPicture();
    void updateDoNotDisturbMenu();

    ContactList *m_contacts;
    QPointer<QuietRules> m_quiet;
    QMenu *m_doNotDisturbMenu = nullptr;
    QAction *m_doNotDisturbOff = nullptr;
    std::optional<Picture> m_quietPicture;
    QuorvelSettings::Parameters *m_parameters;
    Capabilities m_capabilities;
    QMenu *m_menu;
    QList<QPointer<QWidgetClick>> m_popups;
    SoundPlayer *m_player = nullptr; // made for the first sound
    // A sound came while the audio module loads: it plays once it is there.
    bool m_waitingForPlayer = false;
    bool m_soundWanted = false;
    QTimer m_blinkTimer;
    int m_blinkInterval = kBlinkInterval;
    int m_notificationDuration = kNotificationDuration;
    int m_unreadCount = 0;
    // The count as given, before the quiet rules take muted conversations out.
    int m_givenCount = 0;
    QPixmap m_currentPicture;
    std::optional<Picture> m_plain;
    std::optional<Picture> m_badge;
    int m_badgeCount = 0;
    // Cache keys of the icons last given to the tray and to the application.
    qint64 m_trayIcon = 0;
    qint64 m_applicationIcon = 0;
    QPointer<ZKBaseChat> m_lastNotified;
    std::function<Content()> m_contentChoice;
};

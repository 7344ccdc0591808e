/*
 * Drives one AppSystemTray through its public methods and checks the pictures it draws, the
 * signals it emits and the pop-ups it opens. Before each test a fresh ContactList is filled with
 * the user, contact 7 and chat 100; the test then builds the tray on it, choosing whether system
 * notifications are supported. Messages are JSON objects made by two helpers, one plain and one
 * with encrypted text, and go to noticeFor() or showNotification(). Pictures are compared pixel by
 * pixel as ARGB32 images. The blink phase is static in AppSystemTray, so tests bring it to a known
 * state before they look at a picture.
 */
#include "AppSystemTray.h"
#include "ContactList.h"
#include "Parameters.h"
#include "PeerCrypto.h"
#include "QWidgetClick.h"
#include "SharedDefaults.h"
#include "TestRunner.h"
#include "ZK_Chat.h"
#include "ZK_User.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

constexpr int kMyId = 1;
constexpr int kContactId = 7;
constexpr int kChatId = 100;
const QColor kBadgeRed(238, 0, 0);

// With withRecords false the list holds just the user himself, so loading it over a full list
// makes contact 7 and chat 100 disappear. The tests of vanished records rely on this.
QJsonObject contactList(bool withRecords)
{
    QJsonArray users {QJsonObject {{"id", kMyId}, {"name", "Me"}, {"auth", "authed"}}};
    QJsonArray chats;
    if (withRecords) {
        users.append(QJsonObject {{"id", kContactId}, {"name", "Zoya"}, {"auth", "authed"}});
        chats.append(
            QJsonObject {{"id", kChatId}, {"name", "Team"}, {"users", QJsonArray {kMyId, kContactId}}});
    }
    return QJsonObject {
        {"command", "contact_list"}, {"users", users}, {"chats", chats}, {"groups", QJsonArray()}};
}

// The expected picture without a badge. Converting to ARGB32 matters because QImage's comparison
// also takes the format into account, so equal pixels in two formats could compare as different.
QImage plainPicture()
{
    return QIcon(SharedDefaults::picturePath(QStringLiteral("ico/quorvel.icns")))
        .pixmap(AppSystemTray::kIconSize, AppSystemTray::kIconSize)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// Redraws until the badge phase is on.
void redrawWithBadgePhase(AppSystemTray &tray)
{
    // The first call is unconditional, so the tray redraws at least once after a new count even
    // when the phase was already on. If that step turned the phase off, the second one turns it on
    // again.
    tray.blinkTimer();
    if (!AppSystemTray::blinkPhase())
        tray.blinkTimer();
}

// Counts the nearly white pixels of an area, its borders included: QRect(2, 2, 29, 28) covers x 2
// to 30 and y 2 to 29. The limit of 200 lets in slightly blended edges of the digits, while the
// badge's red fails it on green and blue.
int whitePixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++count;
        }
    }
    return count;
}

// Counts the icon notices a widget receives.
class IconNotices : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ApplicationWindowIconChange || event->type() == QEvent::WindowIconChange)
            ++count;
        // Returning false lets the event go on to the widget, so that watching does not change
        // what is watched.
        return false;
    }
};

// Uses the size and format of plainPicture(), so that the two results can be compared directly.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(AppSystemTray::kIconSize, AppSystemTray::kIconSize)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each test makes its own tray with makeTray(), because the choice of system notifications or own
// pop-ups differs between them; init() and cleanup() handle just the data around it.
class TestTray : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    // Declared last, so that it is also destroyed first: the tray is built on raw pointers to the
    // two objects above.
    std::unique_ptr<AppSystemTray> m_tray;

    // The first capability is the one isAvailable() reports. The second chooses the path of
    // showNotification(): true leaves popups() empty, false makes the tray open its own
    // QWidgetClick pop-ups.
    void makeTray(bool supportsMessages)
    {
        m_tray = std::make_unique<AppSystemTray>(m_store.get(), m_parameters.get());
        m_tray->setCapabilities({true, supportsMessages});
    }

    // The two keys differ, so a text decrypted with the key of the wrong conversation cannot come
    // out as the expected one.
    static QByteArray dialogKey() { return QByteArray(32, 'd'); }
    static QByteArray chatKey() { return QByteArray(32, 'c'); }

    // A message to the user whose text is sealed, as its sender does, under
    // key version 1 of the conversation.
    static QJsonObject sealed(const QString &command, int from, int chat, const QString &text)
    {
        // A chat of 0 means a dialog: message() then leaves chat_id out, and the text is sealed
        // with dialogKey() instead of chatKey(). The tests must add the same key as version 1 to
        // the record before the tray can read the text.
        QJsonObject json = message(command, from, kMyId, chat);
        const QByteArray blob
            = TestSupport::PeerCrypto::encryptBlob(text.toUtf8(), chat ? chatKey() : dialogKey());
        json.insert("msg", QString::fromLatin1(blob.toBase64()));
        json.insert("key_version", 1);
        return json;
    }

    static QJsonObject message(const QString &command, int from, int to, int chat = 0)
    {
        QJsonObject json {{"command", command}, {"from", from}, {"to", to}};
        if (chat)
            json.insert("chat_id", chat);
        return json;
    }

private Q_SLOTS:
    // Runs before every test and every data row, so records, keys and parameters changed by one
    // row do not reach the next.
    void init()
    {
        m_store = std::make_unique<ContactList>();
        m_store->loadContactList(contactList(true), kMyId);
        m_parameters = std::make_unique<QuorvelSettings::Parameters>(QString());
        m_parameters->setId(kMyId);
    }

    void cleanup()
    {
        // The tray goes first because it was given plain pointers to the store and the parameters,
        // which must outlive it.
        m_tray.reset();
        m_store.reset();
        m_parameters.reset();
    }

    // The box grows by 8 pixels with each character: 32 for "5", 40 for "42" and 48 for "99+". The
    // text area does not follow in step, since two digits keep the 32 of one digit.
    void badgeGeometry_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("boxWidth");
        QTest::addColumn<int>("textWidth");
        QTest::newRow("one digit") << 5 << 32 << 32;
        QTest::newRow("two digits, text in the left 32") << 42 << 40 << 32;
        QTest::newRow("above 99 reads 99+") << 100 << 48 << 48;
    }

    void badgeGeometry()
    {
        QFETCH(int, count);
        QFETCH(int, boxWidth);
        QFETCH(int, textWidth);
        makeTray(true);
        m_tray->setUnreadCount(count);
        // The canvas is larger than the widest box (48) and its outline, so that the pixels to the
        // right of it and below it can be checked for staying transparent.
        QImage canvas(80, 40, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPixmap pixmap = QPixmap::fromImage(canvas);
        m_tray->paintAppTrayIcon(&pixmap, 0, 0);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

        // For the count 5 the box is 32 wide: (30, 2) and (30, 29) are red near the right corners,
        // (32, 16) lies on the outline, and (34, 16) is outside and still fully transparent, which
        // reads as 0.
        QCOMPARE(image.pixelColor(boxWidth - 2, 2), kBadgeRed);
        QCOMPARE(image.pixelColor(boxWidth - 2, 29), kBadgeRed);
        QCOMPARE(image.pixelColor(boxWidth, 16), QColor(Qt::white)); // the outline
        QCOMPARE(image.pixel(boxWidth + 2, 16), 0u);
        QCOMPARE(image.pixel(10, 36), 0u);
        // The text is white inside its rectangle and nowhere else in the box.
        QVERIFY(whitePixels(image, QRect(2, 2, textWidth - 3, 28)) > 10);
        // Applies to the row with 42: x 33 to 38 is the strip between the text area and the
        // outline. The area stops short of x = 40, where the outline's own white would be counted.
        if (textWidth < boxWidth)
            QCOMPARE(whitePixels(image, QRect(textWidth + 1, 2, boxWidth - textWidth - 2, 28)), 0);
    }

    void iconShowsTheBadgeOnlyForUnreadMessages_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("badge");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("five") << 5 << true;
        QTest::newRow("negative total shows nothing") << -3 << false;
    }

    void iconShowsTheBadgeOnlyForUnreadMessages()
    {
        QFETCH(int, count);
        QFETCH(bool, badge);
        makeTray(true);
        m_tray->setUnreadCount(count);
        // Needed for the rows without a badge too: in the off phase the plain picture would appear
        // for any count, and the check would prove nothing.
        redrawWithBadgePhase(*m_tray);
        const QImage image = m_tray->currentPicture().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(64, 64));
        // Compares two truth values, so one line demands the red pixel in the upper right corner
        // for 5 and its absence for 0 and -3.
        QCOMPARE(image.pixelColor(60, 4) == kBadgeRed, badge);
        if (!badge)
            QCOMPARE(image, plainPicture());
        QCOMPARE(m_tray->isBlinking(), count > 0);
    }

    void badgeBlinksUntilTheCountIsZero()
    {
        makeTray(true);
        // A short interval keeps the waits below brief; they run the event loop until the tray's
        // own timer has changed the picture.
        m_tray->setBlinkInterval(20);
        m_tray->setUnreadCount(3);
        QVERIFY(m_tray->isBlinking());
        const auto badgeShown
            = [this] { return m_tray->currentPicture().toImage().pixelColor(60, 4) == kBadgeRed; };
        // On, off and on again: the third wait shows that the blinking goes on after a full cycle
        // and does not stop on the plain picture.
        QTRY_VERIFY(badgeShown());
        QTRY_VERIFY(!badgeShown());
        QTRY_VERIFY(badgeShown());

        m_tray->setUnreadCount(0);
        QVERIFY(!m_tray->isBlinking());
        // Checked without waiting: setting the count to zero must bring the plain picture back at
        // once, not at the next blink.
        QVERIFY(!badgeShown());
    }

    // A blink shows its picture on the windows on screen and touches no
    // other window or widget; when blinking stops every window takes the
    // plain picture, the application's icon.
    void blinkChangesOnlyTheWindowsOnScreen()
    {
        QWidget shown;
        QWidget inside(&shown);
        shown.resize(200, 100);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        QWidget hidden;
        // Asking for the id creates the native window without showing it. Without this,
        // windowHandle() would be null for a widget that was never shown, and the last check of
        // this test would dereference it.
        hidden.winId();
        IconNotices insideNotices;
        IconNotices hiddenNotices;
        // The filters are installed after the window is on screen, so events from showing it are
        // not counted.
        inside.installEventFilter(&insideNotices);
        hidden.installEventFilter(&hiddenNotices);

        makeTray(true);
        m_tray->setUnreadCount(4);
        // Four steps pass through both phases twice, so the window's icon is compared with the
        // badge picture as well as with the plain one.
        for (int blink = 0; blink < 4; ++blink) {
            m_tray->blinkTimer();
            QCOMPARE(iconImage(shown.windowHandle()->icon()),
                     m_tray->currentPicture().toImage().convertToFormat(QImage::Format_ARGB32));
        }
        // These counts must be read before the count is set to zero below, because stopping the
        // blinking is allowed to reach the hidden window.
        QCOMPARE(insideNotices.count, 0);
        QCOMPARE(hiddenNotices.count, 0);

        m_tray->setUnreadCount(0);
        QCOMPARE(iconImage(QApplication::windowIcon()), plainPicture());
        QCOMPARE(iconImage(shown.windowHandle()->icon()), plainPicture());
        QCOMPARE(iconImage(hidden.windowHandle()->icon()), plainPicture());
    }

    // The pictures are drawn once and shown again on every blink: after other
    // counts the tray shows what a tray that started at the last count shows.
    void badgeFollowsTheLatestCount_data()
    {
        // Each row aims at a picture left over from an earlier count. From 3 to 4 the box keeps
        // its width and just the digit differs; from 99 to 150 the text turns into "99+"; {150, 0}
        // passes through a stop of the blinking.
        QTest::addColumn<QList<int>>("earlier");
        QTest::addColumn<int>("count");
        QTest::newRow("one digit after another") << QList<int> {3} << 4;
        QTest::newRow("two digits after one") << QList<int> {3, 5} << 42;
        QTest::newRow("above 99 after 99") << QList<int> {99} << 150;
        QTest::newRow("one digit after above 99") << QList<int> {150, 0} << 7;
    }

    void badgeFollowsTheLatestCount()
    {
        QFETCH(QList<int>, earlier);
        QFETCH(int, count);
        makeTray(true);
        for (const int each : qAsConst(earlier)) {
            m_tray->setUnreadCount(each);
            redrawWithBadgePhase(*m_tray);
            // The second call starts with the phase on, so it steps to off and back to on. That
            // shows the pictures of the earlier count once more before the count changes.
            redrawWithBadgePhase(*m_tray);
        }
        m_tray->setUnreadCount(count);
        redrawWithBadgePhase(*m_tray);
        const QImage shown = m_tray->currentPicture().toImage();

        // A tray without any earlier count gives the reference. It shares the static phase with
        // m_tray, so it is brought to the badge phase in the same way before the comparison.
        AppSystemTray fresh(m_store.get(), m_parameters.get());
        fresh.setUnreadCount(count);
        redrawWithBadgePhase(fresh);
        QCOMPARE(shown, fresh.currentPicture().toImage());
        // Shows that the picture really changed from the last earlier count. The row ending in 0
        // skips this, as that count has no badge to compare with.
        if (!earlier.isEmpty() && earlier.last() > 0) {
            AppSystemTray before(m_store.get(), m_parameters.get());
            before.setUnreadCount(earlier.last());
            redrawWithBadgePhase(before);
            QVERIFY(shown != before.currentPicture().toImage());
        }

        // Blinking off shows the plain picture, and on again the same badge.
        m_tray->blinkTimer();
        // The helper left the shared phase on, whichever tray it was called with last, so a single
        // step of m_tray lands on off.
        QCOMPARE(m_tray->currentPicture().toImage().convertToFormat(QImage::Format_ARGB32), plainPicture());
        m_tray->blinkTimer();
        QCOMPARE(m_tray->currentPicture().toImage(), shown);
    }

    // A recordId of 0 stands for "no notice". In the other rows it is the record to open: the chat
    // when the message carries a chat_id, otherwise the sender.
    void noticeChoice_data()
    {
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("recordId");

        const QString groupMessage = QStringLiteral("У вас новое сообщение в групповом чате");
        const QString plain = QStringLiteral("У вас новое сообщение");
        QTest::newRow("chat_msg") << message("chat_msg", kContactId, kMyId, kChatId) << groupMessage
                                  << kChatId;
        QTest::newRow("chat_gk_request")
            << message("chat_gk_request", kContactId, kMyId, kChatId) << groupMessage << kChatId;
        QTest::newRow("chat_file_sent")
            << message("chat_file_sent", kContactId, kMyId, kChatId)
            << QStringLiteral("Вам пришел новый файл в групповом чате") << kChatId;
        QTest::newRow("newmsg") << message("newmsg", kContactId, kMyId) << plain << kContactId;
        QTest::newRow("newmsg_sd") << message("newmsg_sd", kContactId, kMyId) << plain << kContactId;
        QTest::newRow("dialog_gk_request")
            << message("dialog_gk_request", kContactId, kMyId) << plain << kContactId;
        QTest::newRow("dialog_file_sent") << message("dialog_file_sent", kContactId, kMyId)
                                          << QStringLiteral("Вам пришел новый файл") << kContactId;
        QTest::newRow("subscribe_request")
            << message("subscribe_request", kContactId, kMyId)
            << QStringLiteral("К вам поступил запрос авторизации") << kContactId;
        QTest::newRow("subscribe_request in a chat counts as group")
            << message("subscribe_request", kContactId, kMyId, kChatId) << groupMessage << kChatId;
        // Ids may arrive as JSON strings; "7" and "1" must find the same contact and user as the
        // numbers do.
        QTest::newRow("ids as strings")
            << QJsonObject {{"command", "newmsg"}, {"from", "7"}, {"to", "1"}} << plain << kContactId;
        QTest::newRow("own message") << message("newmsg", kMyId, kMyId) << QString() << 0;
        QTest::newRow("for another user") << message("newmsg", kContactId, 2) << QString() << 0;
        QTest::newRow("unknown contact") << message("newmsg", 55, kMyId) << QString() << 0;
        // The sender is known here, but a chat_id that the store does not know gives no notice;
        // the tray must not fall back to the sender's dialog.
        QTest::newRow("unknown chat") << message("chat_msg", kContactId, kMyId, 555) << QString() << 0;
        QTest::newRow("no ids at all") << QJsonObject {{"command", "newmsg"}} << QString() << 0;
    }

    void noticeChoice()
    {
        QFETCH(QJsonObject, message);
        QFETCH(QString, text);
        QFETCH(int, recordId);
        makeTray(true);
        const std::optional<AppSystemTray::Notice> notice = m_tray->noticeFor(message);
        QCOMPARE(notice.has_value(), recordId != 0);
        // The comparison above has already settled the rows that expect nothing; going on would
        // read an empty optional.
        if (!notice)
            return;
        QCOMPARE(notice->text, text);
        QCOMPARE(notice->record->id(), recordId);
        // The id alone does not tell a user from a chat, so the type of the record is checked as
        // well.
        const bool isChat = qobject_cast<ZK_Chat *>(notice->record.data());
        QCOMPARE(isChat, recordId == kChatId);
    }

    // What a notification shows follows the user's choice; the text comes
    // from the message, decrypted with the conversation's key, and is shown
    // as plain text on one line.
    void noticeContent_data()
    {
        using Content = AppSystemTray::Content;
        // The choice passes through the table as an int, so the enum needs no metatype of its own;
        // noticeContent() casts it back.
        QTest::addColumn<int>("content");
        QTest::addColumn<QJsonObject>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        const QString markup = QStringLiteral("<b>Привет</b> & до встречи");
        const QString plain = QStringLiteral("У вас новое сообщение");
        const QString group = QStringLiteral("У вас новое сообщение в групповом чате");
        // 60 repeats make 360 characters. With line breaks turned into spaces and the last one
        // trimmed, 359 remain; the expected text keeps the first kMaxNoticeText - 1 of them and
        // adds an ellipsis, so that the mark counts towards the limit.
        const QString longText = QStringLiteral("слово\n").repeated(60);
        QString cut = QStringLiteral("слово ").repeated(60).trimmed().left(AppSystemTray::kMaxNoticeText - 1);
        cut += QChar(0x2026);
        QTest::newRow("nothing: as before")
            << int(Content::Nothing) << sealed("newmsg", kContactId, 0, markup) << "Quorvel" << plain;
        QTest::newRow("sender of a dialog message")
            << int(Content::Sender) << sealed("newmsg", kContactId, 0, markup) << "Zoya" << plain;
        QTest::newRow("sender and text of a dialog message")
            << int(Content::SenderAndText) << sealed("newmsg", kContactId, 0, markup) << "Zoya" << markup;
        QTest::newRow("sender and text in a group chat")
            << int(Content::SenderAndText) << sealed("chat_msg", kContactId, kChatId, markup)
            << QStringLiteral("Zoya в «Team»") << markup;
        QTest::newRow("sender in a group chat")
            << int(Content::Sender) << sealed("chat_msg", kContactId, kChatId, markup)
            << QStringLiteral("Zoya в «Team»") << group;
        // The chat is found, so there is still a notice, and its title falls back to the chat's
        // name alone. In a dialog an unknown sender gives no notice at all.
        QTest::newRow("group chat, sender unknown to the store")
            << int(Content::Sender) << sealed("chat_msg", 55, kChatId, markup) << "Team" << group;
        QTest::newRow("a file names no text")
            << int(Content::SenderAndText) << sealed("dialog_file_sent", kContactId, 0, markup) << "Zoya"
            << QStringLiteral("Вам пришел новый файл");
        QTest::newRow("a self-destructing message never shows its text")
            << int(Content::SenderAndText) << sealed("newmsg_sd", kContactId, 0, markup) << "Zoya" << plain;
        // The test adds keys as version 1, so version 9 finds none. A text that cannot be
        // decrypted must not suppress the notice: the sender stays in the title and the general
        // sentence takes the text's place.
        QJsonObject unknownVersion = sealed("newmsg", kContactId, 0, markup);
        unknownVersion.insert("key_version", 9);
        QTest::newRow("no key of its version")
            << int(Content::SenderAndText) << unknownVersion << "Zoya" << plain;
        QJsonObject garbage = sealed("newmsg", kContactId, 0, markup);
        garbage.insert("msg", QStringLiteral("bm90IGEgYmxvYg=="));
        QTest::newRow("not a blob") << int(Content::SenderAndText) << garbage << "Zoya" << plain;
        QTest::newRow("a long text on one line, cut")
            << int(Content::SenderAndText) << sealed("newmsg", kContactId, 0, longText) << "Zoya" << cut;
    }
    void noticeContent()
    {
        QFETCH(int, content);
        QFETCH(QJsonObject, message);
        QFETCH(QString, title);
        QFETCH(QString, text);
        makeTray(true);
        // The tray is given a function and not a value, and the lambda holds its own copy of
        // content.
        m_tray->setContentChoice([content] { return AppSystemTray::Content(content); });
        // Both records get their key, under the version that sealed() writes. Rows expecting the
        // general sentence therefore have the key at hand, except the one that asks for another
        // version.
        m_store->findUserById(kContactId)->addGroupKey(1, dialogKey());
        m_store->findChatById(kChatId)->addGroupKey(1, chatKey());

        const std::optional<AppSystemTray::Notice> notice = m_tray->noticeFor(message);
        QVERIFY(notice);
        QCOMPARE(notice->title, title);
        QCOMPARE(notice->text, text);
    }

    // Without system notifications the pop-up shows the same, never as markup.
    void popupShowsTheChosenContentAsPlainText()
    {
        makeTray(false);
        m_tray->setContentChoice([] { return AppSystemTray::Content::SenderAndText; });
        m_store->findUserById(kContactId)->addGroupKey(1, dialogKey());
        QJsonObject message = sealed("newmsg", kContactId, 0, QStringLiteral("<i>hi</i>"));
        m_tray->showNotification(&message);
        // value(0) gives null for an empty list where at(0) would fail an assertion, so a missing
        // pop-up ends in a failed check.
        QWidgetClick *popup = m_tray->popups().value(0);
        QVERIFY(popup);
        auto *header = popup->findChild<QLabel *>(QStringLiteral("msg_header"));
        auto *text = popup->findChild<QLabel *>(QStringLiteral("msg_text"));
        QVERIFY(header && text);
        QCOMPARE(header->text(), QStringLiteral("Zoya"));
        QCOMPARE(text->text(), QStringLiteral("<i>hi</i>"));
        // text() returns the raw string in every format, so the comparison above would also pass
        // with QLabel's default, which detects markup and would draw "hi" in italics.
        QCOMPARE(text->textFormat(), Qt::PlainText);
    }

    void systemNotificationClickOpensTheLatestRecord()
    {
        makeTray(true);
        QSignalSpy flash(m_tray.get(), &AppSystemTray::flashWindow);
        // Both signals write into one list, because two separate spies would not reveal which came
        // first.
        QStringList order;
        QList<ZKBaseChat *> opened;
        connect(m_tray.get(), &AppSystemTray::notificationMessageClicked, this, [&](ZKBaseChat *model) {
            order << QStringLiteral("open");
            opened << model;
        });
        connect(m_tray.get(), &AppSystemTray::toggleApplication, this,
                [&] { order << QStringLiteral("show"); });

        QJsonObject chat = message("chat_msg", kContactId, kMyId, kChatId);
        QJsonObject dialog = message("newmsg", kContactId, kMyId);
        m_tray->showNotification(&chat);
        m_tray->showNotification(&dialog);
        QCOMPARE(flash.count(), 2);
        QVERIFY(m_tray->popups().isEmpty());

        // Stands in for the user's click. The signal of QSystemTrayIcon does not say which
        // notification was clicked, so the tray opens the record of the last one, here the contact
        // and not the chat.
        Q_EMIT m_tray->messageClicked();
        QCOMPARE(order, QStringList({"open", "show"}));
        QCOMPARE(opened, QList<ZKBaseChat *> {m_store->findUserById(kContactId)});
    }

    // Guards against opening a record that a reload of the contact list deleted.
    void notificationOfAReplacedRecordOpensNothing()
    {
        makeTray(true);
        QSignalSpy clicked(m_tray.get(), &AppSystemTray::notificationMessageClicked);
        QSignalSpy shown(m_tray.get(), &AppSystemTray::toggleApplication);
        QJsonObject dialog = message("newmsg", kContactId, kMyId);
        m_tray->showNotification(&dialog);
        QPointer<ZK_User> record = m_store->findUserById(kContactId);

        m_store->loadContactList(contactList(false), kMyId);
        // Waits because the deletion may happen later, in the event loop; a click before it would
        // still find the record.
        QTRY_VERIFY(record.isNull());

        Q_EMIT m_tray->messageClicked();
        QCOMPARE(clicked.count(), 0);
        // The window is still brought to the front; just the opening of a conversation is left
        // out.
        QCOMPARE(shown.count(), 1);
    }

    void ownPopupsStackAndMoveDown()
    {
        makeTray(false);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Position 0 is the lowest place, and each further pop-up stands 50 pixels, its own
        // height, above it. On a 1920 x 1080 screen all have x = 1710, and y is 980, 930 and 880.
        const auto expected = [&screen](int position) {
            return QRect(screen.width() - 210, screen.height() - 100 - 50 * position, 200, 50);
        };

        QJsonObject first = message("newmsg", kContactId, kMyId);
        QJsonObject later = message("chat_msg", kContactId, kMyId, kChatId);
        // The duration is changed between the calls, so it must be taken when a pop-up opens: the
        // first closes after 50 ms, while the other two stay for the rest of the test.
        m_tray->setNotificationDuration(50);
        m_tray->showNotification(&first);
        m_tray->setNotificationDuration(60000);
        m_tray->showNotification(&later);
        m_tray->showNotification(&later);

        QList<QWidgetClick *> popups = m_tray->popups();
        QCOMPARE(popups.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(popups.at(i)->geometry(), expected(i));
            QVERIFY(popups.at(i)->isVisible());
            QCOMPARE(popups.at(i)->objectName(), QStringLiteral("msg_wrapper"));
        }
        QPointer<QWidgetClick> oldest = popups.at(0);

        // The oldest closes; the two others move down by one place.
        QTRY_COMPARE(m_tray->popups().size(), 2);
        QTRY_VERIFY(oldest.isNull());
        // The list must be fetched again: the earlier copy still holds the pointer of the deleted
        // pop-up at index 0.
        popups = m_tray->popups();
        QCOMPARE(popups.at(0)->geometry(), expected(0));
        QCOMPARE(popups.at(1)->geometry(), expected(1));
    }

    void popupClickOpensItsRecordWhileItExists()
    {
        makeTray(false);
        QSignalSpy clicked(m_tray.get(), &AppSystemTray::notificationMessageClicked);
        QSignalSpy shown(m_tray.get(), &AppSystemTray::toggleApplication);
        QJsonObject dialog = message("newmsg", kContactId, kMyId);
        m_tray->showNotification(&dialog);
        QWidgetClick *popup = m_tray->popups().value(0);
        QVERIFY(popup);

        QTest::mouseClick(popup, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<ZKBaseChat *>(), m_store->findUserById(kContactId));
        // Unlike a click on a system notification, a click on a pop-up does not make the tray emit
        // toggleApplication as well.
        QCOMPARE(shown.count(), 0);
        QCOMPARE(m_tray->popups().size(), 1); // a click does not close it

        QPointer<ZK_User> record = m_store->findUserById(kContactId);
        m_store->loadContactList(contactList(false), kMyId);
        QTRY_VERIFY(record.isNull());
        QTest::mouseClick(popup, Qt::LeftButton);
        // The pop-up outlived its record, and the count stays at 1: the second click emits nothing
        // instead of handing out a deleted record.
        QCOMPARE(clicked.count(), 1);
    }

    // Regression: a left click on the icon did nothing; only the menu and a
    // double click brought the window back.
    void activationAndMenu()
    {
        makeTray(true);
        QSignalSpy toggle(m_tray.get(), &AppSystemTray::toggleApplication);
        QSignalSpy exit(m_tray.get(), &AppSystemTray::exitApplication);
        QSignalSpy menu(m_tray.get(), &AppSystemTray::contextMenu);
        m_tray->choiceOfAction(QSystemTrayIcon::MiddleClick);
        QCOMPARE(toggle.count(), 0);
        m_tray->choiceOfAction(QSystemTrayIcon::Trigger);
        QCOMPARE(toggle.count(), 1);
        m_tray->choiceOfAction(QSystemTrayIcon::DoubleClick);
        QCOMPARE(toggle.count(), 2);
        m_tray->choiceOfAction(QSystemTrayIcon::Context);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(toggle.count(), 2);

        // The cast is needed because AppSystemTray has a signal contextMenu, which hides the
        // function of the same name in QSystemTrayIcon that returns the menu.
        const QList<QAction *> actions
            = static_cast<QSystemTrayIcon *>(m_tray.get())->contextMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Quorvel"));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Выход"));
        actions.at(0)->trigger();
        actions.at(1)->trigger();
        // Two activations and the first menu entry make three; the second entry raises just the
        // exit signal.
        QCOMPARE(toggle.count(), 3);
        QCOMPARE(exit.count(), 1);
    }

    void availabilityFollowsTheSystem()
    {
        makeTray(true);
        QVERIFY(m_tray->isAvailable());
        m_tray->setCapabilities({false, false});
        QVERIFY(!m_tray->isAvailable());
        // No capabilities are set on this tray, so its answer must be the one Qt gives for the
        // machine the test runs on. That holds with or without a system tray.
        AppSystemTray system(m_store.get(), m_parameters.get());
        QCOMPARE(system.isAvailable(), QSystemTrayIcon::isSystemTrayAvailable());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// below it.
QUORVEL_TEST_MAIN(TestTray)
#include "tst_tray.moc"

// The information panel of a group chat: texts, members, the round picture.
#include "ChatInfoWidget.h"
#include "ContactList.h"
#include "ContactListWidget.h"
#include "TestRunner.h"
#include "ZK_Chat.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Holds four users although the chat of init() lists three of them, so followsTheChat() can add
// user 4 and still find that person in the store.
QJsonObject contactList()
{
    QJsonArray users;
    const QList<std::pair<int, QString>> people {{1, "Алиса"}, {2, "Борис"}, {3, "Вера"}, {4, "Глеб"}};
    for (const auto &[id, name] : people)
        users.append(QJsonObject {{"id", id}, {"name", name}, {"auth", "authed"}});
    return {{"users", users}};
}

// Encodes the image in one format and names a format in the data URL header separately. The two
// may disagree, as in roundPicture(), where PNG bytes carry the label "jpeg".
QByteArray pictureData(const QImage &image, const char *format = "png", const char *named = "png")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return "data:image/" + QByteArray(named) + ";base64," + bytes.toBase64();
}

// Four quadrants of distinct colours, w by h.
QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // The halves are integer divisions. At 10 by 10, x and y from 0 to 4 give red, (6, 2) is blue,
    // (2, 7) green and (7, 7) yellow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(
                x, y, x < w / 2 ? (y < h / 2 ? Qt::red : Qt::green) : (y < h / 2 ? Qt::blue : Qt::yellow));
    return image;
}

} // namespace

// Each test function, and each data row, gets a new store and chat from init(). The panels are
// locals of the tests, so they are gone before cleanup() deletes the chat they show. The picture
// tests set the icon before they build the panel, since they check what a newly made panel shows.
class ChatInfoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void textsAndMembers();
    void followsTheChat();
    void backLink();
    void defaultPicture_data();
    void defaultPicture();
    void roundPicture();
    void smallPictureTiles();

private:
    // Both objects are owned by the test through plain pointers and released in cleanup(); m_chat
    // may be null there.
    ContactList *m_store = nullptr;
    ZK_Chat *m_chat = nullptr;
};

void ChatInfoTest::init()
{
    m_store = new ContactList;
    // The store is filled before the chat is made, because the chat looks its members up in it.
    m_store->loadContactList(contactList(), 1);
    // The name carries markup on purpose: textsAndMembers() expects the tags to appear as typed.
    m_chat = new ZK_Chat(
        QJsonObject {
            {"id", 100}, {"name", "<b>Отдел</b> продаж"}, {"owner", 1}, {"users", QJsonArray {1, 2, 3}}},
        m_store);
}

void ChatInfoTest::cleanup()
{
    // The chat goes before the store it points to. After followsTheChat() the pointer is null, and
    // deleting null does nothing.
    delete m_chat;
    delete m_store;
}

void ChatInfoTest::textsAndMembers()
{
    ChatInfoWidget panel(m_chat);
    auto *name = panel.findChild<QLabel *>("nameChat");
    // A failed QVERIFY returns from the test function, so the null label is not dereferenced
    // below.
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("<b>Отдел</b> продаж"));
    QCOMPARE(name->textFormat(), Qt::PlainText); // a peer's name is never markup
    QCOMPARE(panel.findChild<QLabel *>("countUsers")->text(), QStringLiteral("3 собеседников"));
    QCOMPARE(panel.findChild<QLabel *>("headerText")->text(), QStringLiteral("Информация о чате"));
    QCOMPARE(panel.findChild<QPushButton *>("goToChat")->text(), QStringLiteral("К чату"));
    auto *list = panel.findChild<ContactListWidget *>("contactList");
    QVERIFY(list);
    QCOMPARE(list->focusPolicy(), Qt::NoFocus);
    // One row for each id in the chat's "users".
    QCOMPARE(list->listWidget()->count(), 3);
}

void ChatInfoTest::followsTheChat()
{
    ChatInfoWidget panel(m_chat);
    // A direct connection within one thread, so infoUpdate() has run by the time update() returns
    // and the checks below need no waiting.
    connect(m_chat, &ZK_Chat::sgChatUpdate, &panel, &ChatInfoWidget::infoUpdate);
    m_chat->update({{"name", "Новое имя"}, {"users", QJsonArray {1, 2, 3, 4}}});
    QCOMPARE(panel.findChild<QLabel *>("nameChat")->text(), QStringLiteral("Новое имя"));
    QCOMPARE(panel.findChild<QLabel *>("countUsers")->text(), QStringLiteral("4 собеседников"));
    QCOMPARE(panel.findChild<ContactListWidget *>("contactList")->listWidget()->count(), 4);

    // A chat removed by a reload leaves the panel as it was, without a crash.
    delete m_chat; // not in the store: only looks its members up there
    // Without this, cleanup() would delete the chat a second time.
    m_chat = nullptr;
    // Called by hand, since a deleted chat emits nothing more. The panel has to notice that its
    // chat is gone and keep the last name.
    panel.infoUpdate();
    QCOMPARE(panel.findChild<QLabel *>("nameChat")->text(), QStringLiteral("Новое имя"));
}

void ChatInfoTest::backLink()
{
    ChatInfoWidget panel(m_chat);
    QSignalSpy back(&panel, &ChatInfoWidget::clickBack);
    QTest::mouseClick(panel.findChild<QPushButton *>("goToChat"), Qt::LeftButton);
    QCOMPARE(back.count(), 1);
}

// Each row stops the decoding at another point: no data, no separator, a payload that is no image,
// an empty payload, and several separators with invalid characters.
void ChatInfoTest::defaultPicture_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no comma") << QByteArray("data:image/png;base64");
    QTest::newRow("not Base64 of a picture") << QByteArray("data:image/png;base64,bm90IGEgcGljdHVyZQ==");
    QTest::newRow("empty payload") << QByteArray("data:image/png;base64,");
    QTest::newRow("garbage") << QByteArray(",,,%%%");
}

void ChatInfoTest::defaultPicture()
{
    QFETCH(QByteArray, data);
    m_chat->setIconData(data);
    ChatInfoWidget panel(m_chat);
    const QImage shown = panel.findChild<QLabel *>("iconChat")->pixmap(Qt::ReturnByValue).toImage();
    // The expected picture also passes through QPixmap, so both images have been converted the
    // same way before they are compared.
    const QImage expected
        = QPixmap(QStringLiteral(":/style/newStyle/pics/chat/group_chat_120x120.png")).toImage();
    // Two null images compare equal, so a missing resource could otherwise let the test pass.
    QVERIFY(!expected.isNull());
    QCOMPARE(shown, expected);
}

void ChatInfoTest::roundPicture()
{
    // 200 by 200: only the top-left 120 by 120 shows, unscaled, inside the circle.
    m_chat->setIconData(pictureData(quadrants(200, 200), "png", "jpeg")); // a wrong format name still decodes
    // The quadrants meet at 100, not at 60, so the sampled points tell a crop from a scaled
    // picture: scaled down to 120, pixel (60, 60) would be yellow. The circle has its centre near
    // (60, 60) and a radius of 60. Pixel (110, 60) lies 50 from the centre and is painted, while
    // (2, 2) lies about 82 away and stays transparent.
    ChatInfoWidget panel(m_chat);
    const QImage shown = panel.findChild<QLabel *>("iconChat")->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.size(), QSize(120, 120));
    QCOMPARE(shown.pixelColor(60, 60), QColor(Qt::red)); // picture pixel (60, 60): top-left quadrant
    QCOMPARE(shown.pixelColor(110, 60), QColor(Qt::blue)); // picture pixel (110, 60): top-right quadrant
    QCOMPARE(shown.pixelColor(60, 110), QColor(Qt::green));
    QCOMPARE(shown.pixelColor(2, 2).alpha(), 0); // outside the circle: the empty canvas
    QCOMPARE(shown.pixelColor(118, 3).alpha(), 0);
}

// A picture smaller than the circle is repeated, so a shown pixel comes from its coordinates
// modulo 10: (66, 62) is picture pixel (6, 2), in the blue quadrant.
void ChatInfoTest::smallPictureTiles()
{
    m_chat->setIconData(pictureData(quadrants(10, 10)));
    ChatInfoWidget panel(m_chat);
    const QImage shown = panel.findChild<QLabel *>("iconChat")->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(shown.pixelColor(60, 60), QColor(Qt::red)); // (0, 0) of a tile
    QCOMPARE(shown.pixelColor(66, 62), QColor(Qt::blue)); // (6, 2)
    QCOMPARE(shown.pixelColor(62, 67), QColor(Qt::green)); // (2, 7)
    QCOMPARE(shown.pixelColor(67, 67), QColor(Qt::yellow));
}

QUORVEL_TEST_MAIN(ChatInfoTest)
#include "tst_chat_info.moc"

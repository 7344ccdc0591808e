// A chat picture from a hostile server: the information panel, the chat
// editor and the history's avatar refuse vector pictures and pictures too
// large to decode, over the real wire; a plain picture still shows.

#include "../support/HostilePictures.h"
#include "BaseUserMessage.h"
#include "ChatEditWidget.h"
#include "ChatInfoWidget.h"
#include "FixtureEditor.h"
#include "JsonChatAdapter.h"
#include "SharedDefaults.h"
#include "SignedInClient.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Ui_ChatEditWidget.h"
#include "ZK_Chat.h"

#include <QJsonArray>
#include <QLabel>
#include <QtTest>

using namespace TestSupport;

namespace {

// The fixture stores this as version 1 of chat 100's key and sealedText() encrypts with it; both
// must use the same bytes for the history message to be readable.
const QByteArray kPictureChatKey(32, '\x3c');

// QImage equality also compares the pixel format, so both sides are brought to one format and only
// the pixels decide.
QImage argbOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QJsonObject fixtureWithChatIcon(const QByteArray &icon)
{
    QJsonObject base
        = Organisation::readFixtureFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/server/organisation.json"));
    QJsonArray chats = base.value("chats").toArray();
    // The first chat of the fixture file must be the one with id 100, as the keys below and the
    // test's lookup use that id. It is a copy, so it goes back into the array and the array into
    // the object.
    QJsonObject team = chats.at(0).toObject();
    team.insert("icon", QString::fromLatin1(icon));
    chats.replace(0, team);
    base.insert("chats", chats);
    return FixtureEditor(base)
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .withChatKeys(100, {{1, kPictureChatKey}})
        .fixture();
}

QString sealedText(const QString &text)
{
    return QString::fromLatin1(
        ZK_Crypt::encrypt(text.toUtf8(), kPictureChatKey, ZK_Crypt::AES256, ZK_Crypt::PaddingPKCS7)
            .toBase64());
}

} // namespace

class TestOutsidePictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestKeys::prepare(2); }
    void chatPictureFromServer_data();
    void chatPictureFromServer();
};

void TestOutsidePictures::chatPictureFromServer_data()
{
    using namespace HostilePictures;
    QTest::addColumn<QByteArray>("icon");
    QTest::addColumn<bool>("shown");

    QTest::newRow("svg") << dataUrl("svg+xml", svg()) << false;
    // The label says PNG while the bytes are SVG, so a check of the declared type alone would let
    // this row through.
    QTest::newRow("svg named png") << dataUrl("png", svg()) << false;
    QTest::newRow("png of 5000 by 5000") << dataUrl("png", png(5000, 5000)) << false;
    // The claimed size is 400 million pixels, about 1.6 GB at four bytes each; the row above has
    // 25 million, about 100 MB.
    QTest::newRow("png header of 20000 by 20000") << dataUrl("png", pngHeaderClaiming(20000, 20000)) << false;
    // The counterpart of the refused rows: without it, code that never shows a picture would pass.
    QTest::newRow("png of 64 by 64") << dataUrl("png", png(64, 64, QImage::Format_RGB32)) << true;
}

void TestOutsidePictures::chatPictureFromServer()
{
    QFETCH(QByteArray, icon);
    QFETCH(bool, shown);

    QString error;
    const std::unique_ptr<TestServer> server = TestServer::started(fixtureWithChatIcon(icon), &error);
    QVERIFY2(server, qPrintable(error));
    SignedInClient alice(QStringLiteral("quorvel-pictures-alice"));
    alice.parameters->setId(1);
    QVERIFY(alice.signIn(*server, "alice", "alice-pass"));
    ZK_Chat *chat = alice.contacts->findChatById(100);
    QVERIFY(chat);
    // The picture reaches the client unchanged, so a refusal below comes from the code that shows
    // it and not from the transfer.
    QCOMPARE(chat->iconData(), icon);

    // The information panel.
    const QImage fallback = argbOf(ChatInfoWidget::chatPicture(QByteArray()));
    QVERIFY(!fallback.isNull());
    QCOMPARE(argbOf(ChatInfoWidget::chatPicture(chat->iconData())) != fallback, shown);

    // The chat editor.
    ChatEditWidget editor(nullptr, alice.contacts.get(), alice.crypt.get(), alice.settings.get());
    editor.setChat(chat);
    editor.init();
    const QImage defaultPicture
        = argbOf(QPixmap(SharedDefaults::picturePath(QStringLiteral("chat/group_chat_image.png"))));
    // A file that fails to load gives a null pixmap. Without this check an empty label would equal
    // it and the refused rows would pass for the wrong reason.
    QVERIFY(!defaultPicture.isNull());
    QCOMPARE(argbOf(editor.form().chatIconLabel->pixmap(Qt::ReturnByValue)) != defaultPicture, shown);

    // The avatar beside a message of the history.
    QVERIFY(SignedInClient::await(
        [&](std::function<void()> done) { alice.crypt->getChatKey(chat, done, this); }));
    server->messages().addChatMessage(100, 2, sealedText(QStringLiteral("привет")), 1);
    QJsonArray history;
    // Connected before the request goes out, so the reply cannot be missed; the array is copied
    // out while the signal is handled.
    connect(alice.client.get(), &WSClient::history_chat_recv, this,
            [&history](QJsonObject *message) { history = message->value("history").toArray(); });
    QSignalSpy page(alice.client.get(), &WSClient::history_chat_recv);
    alice.client->loadChatHistory(100, QString());
    QVERIFY(page.wait(QuorvelTest::kEventWait));
    JsonChatAdapter converter(chat, false, alice.contacts.get());
    const QVector<BaseMessage *> records = converter.getMessages(history, false);
    QCOMPARE(records.size(), 1);
    const auto *text = dynamic_cast<const BaseUserMessage *>(records.first());
    QVERIFY(text);
    // Unlike the panel and the editor, a message has no default picture here: refused means a null
    // avatar.
    QCOMPARE(!text->avatar().isNull(), shown);
    // The records are the caller's to free, and text points into them, so this comes after its
    // last use.
    qDeleteAll(records);
}

QUORVEL_TEST_MAIN(TestOutsidePictures)
#include "tst_outside_pictures.moc"

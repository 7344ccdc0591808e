// The group-chat editor on its own: the name and member checks, the keys of
// a save, the edit form and the chosen picture.

#include "ChatEditWidget.h"
#include "ClickableLabel.h"
#include "ContactList.h"
#include "ContactSelectionWidget.h"
#include "Parameters.h"
#include "ScriptedPrompt.h"
#include "Settings.h"
#include "SharedDefaults.h"
#include "StoreFixture.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "Ui_ChatEditWidget.h"
#include "ZK_Chat.h"
#include "ZK_Crypt.h"
#include "ZK_User.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using namespace StoreFixture;

using KeyMap = QMap<ZKModelAbstract *, QByteArray>;
// Lets the map travel inside a QVariant, which is how QSignalSpy keeps signal arguments. The alias
// is needed because the macro would split the template type at its comma.
Q_DECLARE_METATYPE(KeyMap)

namespace {

// The user comes in by value, so the caller's object stays as it was. The pair index counts from
// 0: user 1 gets pair 0.
QJsonObject withKey(QJsonObject user, int pair)
{
    user.insert("pub_key", QString::fromLatin1(TestKeys::pair(pair).publicPem));
    return user;
}

// QImage comparison also compares the pixel format, so both sides are brought to one format before
// their pixels are compared.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Every test drives the real widget with clicks and keys, then reads the result from the saveChat
// signal, from the store or from the prompts recorded by ScriptedPrompt. init() builds a new
// store, crypt, prompt and editor for each test, so checked members and chat icons do not leak
// from one test to the next.
class TestChatEditor : public QObject
{
    Q_OBJECT

private:
    // The objects are declared in the order they depend on each other. The settings take a raw
    // pointer to the parameters, and the editor takes raw pointers to the store, the crypt and the
    // settings, so the reverse order of destruction removes each user before what it uses.
    std::unique_ptr<QuorvelSettings::Parameters> m_parameters;
    std::unique_ptr<QuorvelSettings::Settings> m_settings;
    std::unique_ptr<ContactList> m_store;
    std::unique_ptr<ZK_Crypt> m_crypt;
    std::unique_ptr<ChatEditWidget> m_editor;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // One folder serves the whole run and is removed with the test object. Files stay between
    // tests, so each test uses its own file names.
    QTemporaryDir m_files;

    const Ui_ChatEditWidget &ui() const { return m_editor->form(); }
    // The pointers belong to m_store and also serve as keys of KeyMap. A lookup such as
    // keys.value(contact(2)) works by identity, so both sides must use the same store.
    ZK_User *contact(int id) const { return m_store->findUserById(id); }
    void check(const QVector<ZKModelAbstract *> &records)
    {
        ui().contactSelectionWidget->setChecked(records);
    }
    // Saves and returns the arguments of saveChat, or an empty list when nothing was emitted.
    QList<QVariant> save()
    {
        // The spy lives for one click only, so it sees just a signal emitted during that click.
        // When a public key must be fetched first, the signal comes later and the test needs a spy
        // of its own.
        QSignalSpy saved(m_editor.get(), &ChatEditWidget::saveChat);
        QTest::mouseClick(ui().createButton, Qt::LeftButton);
        return saved.isEmpty() ? QList<QVariant>() : saved.takeFirst();
    }
    // Writes a 300 by 200 picture and returns its path, or an empty string when writing fails. The
    // shape is deliberately not square: it shows whether the editor brings a picture to its own
    // size.
    QString picture(const QString &name, const char *format)
    {
        const QString path = m_files.filePath(name);
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        if (!image.save(path, format))
            return QString();
        return path;
    }
    void choosePicture(const QString &path)
    {
        // The answer has to be queued before the click, because the click is what opens the file
        // dialog. An empty path plays a dialog closed without a choice.
        m_prompt->chooseNext(path);
        QTest::mouseClick(ui().chatIconLabel, Qt::LeftButton, {}, QPoint(10, 10));
        // Gives queued work one turn. The picture may still arrive later, so tests that expect one
        // wait for iconText() with QTRY.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<KeyMap>("QMap<ZKModelAbstract*,QByteArray>");
        // Three pairs cover the indexes 0 to 2 used in this class.
        TestKeys::prepare(3);
    }

    void init()
    {
        m_parameters
            = std::make_unique<QuorvelSettings::Parameters>(QDir::tempPath() + QStringLiteral("/no-update"));
        // Id and private key must fit user 1 below: the same id is passed to loadContactList, and
        // user 1 carries the public half of pair 0.
        m_parameters->setId(1);
        m_parameters->setPrivateKey(TestKeys::pair(0).privatePem);
        m_settings = std::make_unique<QuorvelSettings::Settings>(m_parameters.get());
        m_store = std::make_unique<ContactList>();
        // Dora shares pair 1 with Boris, since only three pairs are prepared. Eva has no public
        // key at all, which is what keyAskedForBeforeSaving relies on.
        m_store->loadContactList(
            contactList({withKey(user(1, "Me", "authed"), 0), withKey(user(2, "Boris", "authed"), 1),
                         withKey(user(3, "Carl", "authed"), 2), withKey(user(4, "Dora", "authed"), 1),
                         user(5, "Eva", "authed")},
                        {}, {chat(100, "Team", 1, {1, 2, 3}), chat(101, "Other", 1, {1, 4})}),
            1);
        m_crypt = std::make_unique<ZK_Crypt>(m_parameters.get(), m_store.get());
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_editor = std::make_unique<ChatEditWidget>(nullptr, m_store.get(), m_crypt.get(), m_settings.get());
        m_editor->resize(569, 600);
        m_editor->show();
        // The tests send mouse clicks and check isVisible(), so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        m_editor->init();
    }
    void cleanup()
    {
        // The editor goes first because it holds raw pointers to the store and the crypt released
        // after it.
        m_editor.reset();
        m_prompt.reset();
        m_crypt.reset();
        m_store.reset();
        // Carries out pending deleteLater() calls now, so that no object of this test is deleted
        // in the middle of the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void emptyNameIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces only") << "    ";
    }
    void emptyNameIsRefused()
    {
        QFETCH(QString, name);
        // Two contacts are enough for a chat, so the name is the only reason left for a refusal.
        check({contact(2), contact(3)});
        ui().chatNameEdit->setText(name);
        QVERIFY(save().isEmpty());
        // A name of spaces only is wiped, so the field ends up empty in both rows. The refusal
        // shows as a property on the field and not as a prompt.
        QCOMPARE(ui().chatNameEdit->text(), QString());
        QCOMPARE(ui().chatNameEdit->property("empty").toBool(), true);
        QVERIFY(m_prompt->seen().isEmpty());
        // Typing a single character is enough to take the mark off again.
        QTest::keyClicks(ui().chatNameEdit, "A");
        QCOMPARE(ui().chatNameEdit->property("empty").toBool(), false);
    }

    void nameStopsAtFiftyCharacters()
    {
        // Sixty characters are typed and the last ten are dropped.
        QTest::keyClicks(ui().chatNameEdit, QString(60, QLatin1Char('n')));
        QCOMPARE(ui().chatNameEdit->text().size(), 50);
    }

    void oneContactIsNotEnough()
    {
        // One contact and the user make two members, one below the minimum of three. Unlike an
        // empty name, this is reported by a prompt, and the typed name is kept.
        check({contact(2)});
        ui().chatNameEdit->setText("Pair");
        QVERIFY(save().isEmpty());
        QCOMPARE(m_prompt->seen().size(), 1);
        QCOMPARE(m_prompt->seen().first().text,
                 QStringLiteral("Количество пользователей должно быть не менее трех"));
        QCOMPARE(ui().chatNameEdit->text(), QStringLiteral("Pair"));
    }

    // Every member, the user included, gets the same fresh 32-byte key.
    void saveWrapsOneFreshKeyForEveryMember()
    {
        check({contact(2), contact(3)});
        // The count includes the user: two ticked contacts give 3.
        QCOMPARE(ui().membersCountEdit->text(), QStringLiteral("3 участников"));
        ui().chatNameEdit->setText("  Trio  ");
        const QList<QVariant> arguments = save();
        // The arguments of saveChat are the chat id (0 for a new chat), the trimmed name, the
        // picture text and the map from member to wrapped key.
        QCOMPARE(arguments.size(), 4);
        QCOMPARE(arguments.at(0).toInt(), 0);
        QCOMPARE(arguments.at(1).toString(), QStringLiteral("Trio"));
        QVERIFY(arguments.at(2).toByteArray().isEmpty());
        const KeyMap keys = arguments.at(3).value<KeyMap>();
        QCOMPARE(keys.size(), 3);
        // Each copy is opened with the private key of its own member. Equal results show that one
        // key was wrapped three times, not that three keys were made.
        const QByteArray key = PeerCrypto::unwrapKey(keys.value(contact(1)), TestKeys::pair(0).privatePem);
        QCOMPARE(key.size(), 32);
        QCOMPARE(PeerCrypto::unwrapKey(keys.value(contact(2)), TestKeys::pair(1).privatePem), key);
        QCOMPARE(PeerCrypto::unwrapKey(keys.value(contact(3)), TestKeys::pair(2).privatePem), key);

        // Back to an empty new-chat form, and the next save has a new key.
        QCOMPARE(ui().chatNameEdit->text(), QString());
        QVERIFY(ui().contactSelectionWidget->getChecked().isEmpty());
        QCOMPARE(ui().createButton->text(), QStringLiteral("Создать"));
        m_editor->init();
        check({contact(2), contact(3)});
        ui().chatNameEdit->setText("Trio");
        const KeyMap next = save().at(3).value<KeyMap>();
        // The unwrapped keys are compared, because two different wrapped copies would not by
        // themselves prove that the keys differ.
        QVERIFY(PeerCrypto::unwrapKey(next.value(contact(1)), TestKeys::pair(0).privatePem) != key);
    }

    // A member without a known public key: the key is asked for first, and
    // the form stays as it is until the answer. A member who has none was
    // once left out of the chat without a word; now the form names them and
    // nothing is saved.
    void keyAskedForBeforeSaving_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("the key comes: saved") << "key";
        QTest::newRow("no key: named, nothing saved") << "none";
        QTest::newRow("cancelled before the answer: nothing") << "cancelled";
    }
    void keyAskedForBeforeSaving()
    {
        QFETCH(QString, answer);
        // Both spies are set up before the click and stay until the end, because here saveChat can
        // only come once the answer is in. That is why save() is not used.
        QSignalSpy asked(m_crypt.get(), &ZK_Crypt::sgGetPublicKeys);
        QSignalSpy saved(m_editor.get(), &ChatEditWidget::saveChat);
        check({contact(2), contact(5)});
        ui().chatNameEdit->setText("Late");
        QTest::mouseClick(ui().createButton, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // Only Eva's key is requested, as the one for Boris is already in the store.
        QCOMPARE(asked.first().at(0).value<QVector<int>>(), QVector<int> {5});
        // The button stays disabled while the answer is awaited, so a second click cannot start
        // another save.
        QVERIFY(!ui().createButton->isEnabled());
        QCOMPARE(ui().chatNameEdit->text(), QStringLiteral("Late"));
        QCOMPARE(saved.count(), 0);
        // The answer below is still delivered after the cancel. This row shows that a late answer
        // neither saves nor prompts.
        if (answer == QLatin1String("cancelled"))
            QTest::mouseClick(ui().cancelButton, Qt::LeftButton);

        // Eva is given the public half of pair 2, so her copy can be opened below with the private
        // half. Carl has the same pair but is not in this chat.
        const QString key
            = answer == QLatin1String("key") ? QString::fromLatin1(TestKeys::pair(2).publicPem) : QString();
        // The reply repeats the action_id of the recorded request, and its payload maps a user id,
        // written as a string, to a PEM key. A member without a key has an empty value there.
        QJsonObject reply {{"command", "keys.public_key.fetch"},
                           {"status", "ok"},
                           {"payload", QJsonObject {{"5", key}}},
                           {"action_id", asked.first().at(1).toInt()}};
        m_crypt->gotPublicKeys(&reply);
        QVERIFY(ui().createButton->isEnabled());
        if (answer == QLatin1String("key")) {
            QCOMPARE(saved.count(), 1);
            const KeyMap keys = saved.first().at(3).value<KeyMap>();
            QCOMPARE(keys.size(), 3);
            const QByteArray chatKey
                = PeerCrypto::unwrapKey(keys.value(contact(1)), TestKeys::pair(0).privatePem);
            QCOMPARE(PeerCrypto::unwrapKey(keys.value(contact(5)), TestKeys::pair(2).privatePem), chatKey);
            QCOMPARE(ui().chatNameEdit->text(), QString());
            QVERIFY(m_prompt->seen().isEmpty());
        } else if (answer == QLatin1String("none")) {
            QCOMPARE(saved.count(), 0);
            QCOMPARE(m_prompt->seen().size(), 1);
            // The message must name the member without a key and leave out the one who has a key.
            QVERIFY2(m_prompt->seen().first().text.contains(QStringLiteral("Eva")),
                     qPrintable(m_prompt->seen().first().text));
            QVERIFY(!m_prompt->seen().first().text.contains(QStringLiteral("Boris")));
            QCOMPARE(ui().chatNameEdit->text(), QStringLiteral("Late"));
            // Both ticks survive, so the user can correct the choice without starting again.
            QCOMPARE(ui().contactSelectionWidget->getChecked().size(), 2);
        } else {
            QCOMPARE(saved.count(), 0);
            QVERIFY(m_prompt->seen().isEmpty());
        }
    }

    void editFormSendsTheChatId()
    {
        ZK_Chat *team = m_store->findChatById(100);
        m_editor->setChat(team);
        m_editor->init();
        QCOMPARE(ui().createButton->text(), QStringLiteral("Сохранить"));
        QCOMPARE(ui().chatNameEdit->text(), QStringLiteral("Team"));
        QCOMPARE(ui().chatNameLabel->text(), QStringLiteral("Team"));
        QVERIFY(ui().memberCountLabel->isVisible());
        QCOMPARE(ui().memberCountLabel->text(), QStringLiteral("3 участников"));
        // The team has three members but only two are ticked, because the user is not counted in
        // the picker. The save below still carries three keys.
        QCOMPARE(ui().contactSelectionWidget->getChecked().size(), 2);

        ui().chatNameEdit->setText("Team 2");
        const QList<QVariant> arguments = save();
        QCOMPARE(arguments.at(0).toInt(), 100);
        QCOMPARE(arguments.at(1).toString(), QStringLiteral("Team 2"));
        QCOMPARE(arguments.at(3).value<KeyMap>().size(), 3);
        // A successful save also lets go of the edited chat, so the next save would create a new
        // one.
        QCOMPARE(m_editor->chat(), nullptr);
    }

    void cancelGoesBackToANewChat()
    {
        m_editor->setChat(m_store->findChatById(100));
        m_editor->init();
        QSignalSpy back(m_editor.get(), &ChatEditWidget::back);
        // Cancel announces itself with a single back signal and clears the form, including the
        // member count that only the edit form shows.
        QTest::mouseClick(ui().cancelButton, Qt::LeftButton);
        QCOMPARE(back.count(), 1);
        QCOMPARE(m_editor->chat(), nullptr);
        QCOMPARE(ui().chatNameEdit->text(), QString());
        QVERIFY(ui().memberCountLabel->isHidden());
    }

    void editFormPicture_data()
    {
        QTest::addColumn<QByteArray>("icon");
        QTest::addColumn<bool>("isDefault");
        // The first three rows are unusable in different ways: nothing at all, no comma before the
        // data, and data that is no image. Each must end in the default picture.
        QTest::newRow("no picture") << QByteArray() << true;
        QTest::newRow("no comma") << QByteArray("data:image/png;base64") << true;
        QTest::newRow("not a picture") << QByteArray("data:image/png;base64,bm9wZQ==") << true;
        // PNG keeps colours exactly, so a plain red picture can be checked by the value of one
        // pixel.
        QImage red(128, 128, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
        QTest::newRow("a picture") << QByteArray("data:image/png;base64," + png.toBase64()) << false;
    }
    void editFormPicture()
    {
        QFETCH(QByteArray, icon);
        QFETCH(bool, isDefault);
        ZK_Chat *team = m_store->findChatById(100);
        // The icon is set before setChat(), which has to show it without a call to init().
        team->setIconData(icon);
        m_editor->setChat(team);
        const QImage shown = imageOf(ui().chatIconLabel->pixmap(Qt::ReturnByValue));
        const QImage defaultPicture
            = imageOf(QPixmap(SharedDefaults::picturePath(QStringLiteral("chat/group_chat_image.png"))));
        // If the default picture failed to load, the comparison below would say nothing, so this
        // is ruled out first.
        QVERIFY(!defaultPicture.isNull());
        QCOMPARE(shown == defaultPicture, isDefault);
        if (!isDefault)
            QCOMPARE(shown.pixelColor(60, 60), QColor(Qt::red));
    }

    void chosenPicture_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("magic");
        // The type in the prefix is the file extension exactly as spelt: "jpg" gives image/jpg and
        // "PNG" gives image/PNG. The leading bytes check the real encoding, whatever the prefix
        // says.
        QTest::newRow("photo.jpg") << "photo.jpg" << QByteArray("JPG") << QByteArray("data:image/jpg;base64,")
                                   << QByteArray("\xff\xd8");
        QTest::newRow("Logo.PNG") << "Logo.PNG" << QByteArray("PNG") << QByteArray("data:image/PNG;base64,")
                                  << QByteArray("\x89PNG");
    }
    void chosenPicture()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, magic);
        const QString path = picture(fileName, format.constData());
        QVERIFY(!path.isEmpty());
        choosePicture(path);
        // The picture is not guaranteed to be there when the click returns, hence the wait.
        QTRY_VERIFY(!m_editor->iconText().isEmpty());
        const QByteArray icon = m_editor->iconText();
        QVERIFY2(icon.startsWith(prefix), icon.left(40).constData());
        const QByteArray bytes = QByteArray::fromBase64(icon.mid(prefix.size()));
        QVERIFY(bytes.startsWith(magic));
        // The 300 by 200 source has become a 128 by 128 square.
        QCOMPARE(QImage::fromData(bytes).size(), QSize(128, 128));
        QCOMPARE(m_prompt->seen().last().kind, UserPrompt::Kind::OpenFile);
        QCOMPARE(m_prompt->seen().last().filter, QStringLiteral("(*.png *.jpg)"));

        // Sent with this save, and not with the next one.
        check({contact(2), contact(3)});
        ui().chatNameEdit->setText("Pictured");
        QCOMPARE(save().at(2).toByteArray(), icon);
        m_editor->init();
        check({contact(2), contact(3)});
        ui().chatNameEdit->setText("Plain");
        QVERIFY(save().at(2).toByteArray().isEmpty());
    }

    void editedChatPictureChangesAtOnceAndStaysWithTheChat()
    {
        ZK_Chat *team = m_store->findChatById(100);
        m_editor->setChat(team);
        m_editor->init();
        choosePicture(picture("team.png", "PNG"));
        QTRY_VERIFY(!m_editor->iconText().isEmpty());
        // For an existing chat the picture goes into the chat object at once, before anything is
        // saved.
        QCOMPARE(team->iconData(), m_editor->iconText());

        QTest::mouseClick(ui().cancelButton, Qt::LeftButton);
        // Cancel does not take the new picture back from the chat. It only clears the editor's own
        // copy, which would otherwise go out with the next save.
        QVERIFY(team->iconData().startsWith("data:image/png;base64,"));
        QVERIFY(m_editor->iconText().isEmpty());

        // Another chat opened next does not carry the picture.
        m_editor->setChat(m_store->findChatById(101));
        m_editor->init();
        check({contact(2), contact(4)});
        QVERIFY(save().at(2).toByteArray().isEmpty());
    }

    void unreadablePictureChangesNothing()
    {
        const QString path = m_files.filePath("broken.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        ZK_Chat *team = m_store->findChatById(100);
        // A recognisable value, so that the last check can tell an untouched icon from a replaced
        // or cleared one.
        team->setIconData("data:image/png;base64,AAAA");
        m_editor->setChat(team);
        choosePicture(path);
        // Two prompts are expected: the file dialog, then the warning about the unreadable file.
        QTRY_COMPARE(m_prompt->seen().size(), 2);
        QCOMPARE(m_prompt->seen().last().kind, UserPrompt::Kind::Warning);
        QVERIFY(m_editor->iconText().isEmpty());
        QCOMPARE(team->iconData(), QByteArray("data:image/png;base64,AAAA"));
    }

    void pictureChosenForAnEarlierFormIsDropped()
    {
        // choosePicture() is not used because it processes events. Here setChat() must come before
        // the chosen picture has had a turn to arrive.
        m_prompt->chooseNext(picture("late.png", "PNG"));
        QTest::mouseClick(ui().chatIconLabel, Qt::LeftButton, {}, QPoint(10, 10));
        ZK_Chat *other = m_store->findChatById(101);
        const QByteArray before = other->iconData();
        m_editor->setChat(other);
        // Nothing is supposed to happen, so there is no condition to wait for. A fixed wait gives
        // a late picture time to show up wrongly.
        QTest::qWait(50);
        QVERIFY(m_editor->iconText().isEmpty());
        QCOMPARE(other->iconData(), before);
    }

    void autoCollapseAnnouncesOurOwnDialog()
    {
        m_settings->setAutoCollapse(true);
        // No file is needed, since only the kind of dialog asked for is checked. Both values are
        // tried on one editor, so the setting has to be read again at each click.
        choosePicture(QString());
        QCOMPARE(m_prompt->seen().last().nonNativeDialog, true);
        m_settings->setAutoCollapse(false);
        choosePicture(QString());
        QCOMPARE(m_prompt->seen().last().nonNativeDialog, false);
    }
};

QUORVEL_TEST_MAIN(TestChatEditor)
#include "tst_chateditor.moc"

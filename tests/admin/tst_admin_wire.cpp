/*
 * Signs a client in to a server that runs in the same process and drives a Director through
 * changes to users, units, groups and invitations, then checks both sides: the Russian message the
 * Director emits and the record the server holds. Each test begins with a fresh server, an
 * AdminRig that signs in and, as a rule, a completed load, since the users and units to edit come
 * from the Director's storage. A reload deletes those objects, so tests keep ids or QPointers
 * across it. The last tests script the server to delay or ignore a command, to cover timeouts and
 * late replies.
 */
#include "AccountCommands.h"
#include "AdminCommands.h"
#include "AdminRig.h"
#include "CacheList.h"
#include "DemoOrganisation.h"
#include "Director.h"
#include "ErrorList.h"
#include "FixtureEditor.h"
#include "IndependentStretch.h"
#include "ObjectCommands.h"
#include "PeerCrypto.h"
#include "Presenter.h"
#include "SecurityGroup.h"
#include "Storage.h"
#include "TestKeys.h"
#include "TestRunner.h"
#include "User.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTranslator>

using namespace TestSupport;
using namespace logic::ou;

namespace {

// Everybody of the demo organisation: those who sign in and the staff.
constexpr int kDemoPeople = 15;

// Gives alice and bob fixed key pairs. The indexes 0 and 1 must stay below the number passed to
// TestKeys::prepare() in initTestCase(), which is 2.
QJsonObject fixture()
{
    return FixtureEditor(DemoOrganisation::fixture())
        .withKeyPair("alice", TestKeys::pair(0))
        .withKeyPair("bob", TestKeys::pair(1))
        .fixture();
}

User *newUser(QObject *parent, const QString &login, const QString &name, const QString &password)
{
    auto *user = new User(parent);
    user->setLogin(LatinValue(login));
    user->setName(NotEmptyString(name));
    user->setEmail(EmailValue(login + QStringLiteral("@demo.invalid")));
    user->setPassword(PasswordValue(password, false));
    return user;
}

} // namespace

// The organisation controller against our server over the real wire.
class TestAdminWire : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestServer> m_server;
    // installTranslator() does not take ownership, so the translator is a member and lives as long
    // as the test object. Without it the Russian texts compared below would not match.
    QTranslator m_russian;

    // Loads the organisation and waits for it to finish; false means that no endResetData came in
    // time. Users and units from an earlier load are deleted by a new one, so look them up again
    // by id afterwards.
    bool load(Director &director)
    {
        // The spy is attached before the request, so the signal cannot slip by between the two.
        QSignalSpy loaded(&director, &Director::endResetData);
        director.getAllList();
        return loaded.wait(QuorvelTest::kEventWait);
    }

    // Runs the action and waits for the next okMessage or errorMessage; returns
    // it with "ok:" or "error:".
    template<class Action> static QString outcome(Director &director, Action action)
    {
        // Both spies exist before the action runs, so a refusal emitted inside the call itself is
        // counted as well as one that comes with the server's reply. Silence until the timeout
        // gives "none", which matches no expected text. If both signals arrived, the ok message is
        // the one returned.
        QSignalSpy ok(&director, &Director::okMessage);
        QSignalSpy error(&director, &Director::errorMessage);
        action();
        if (!QTest::qWaitFor([&] { return ok.count() + error.count() > 0; }, QuorvelTest::kEventWait))
            return QStringLiteral("none");
        return ok.count() ? QStringLiteral("ok:") + ok.first().first().toString()
                          : QStringLiteral("error:") + error.first().first().toString();
    }
    // For a request that was sent just before. It sees only messages emitted from now on, so
    // nothing may run the event loop between the request and this call, and an action that may be
    // refused on the spot belongs in the other overload.
    static QString outcome(Director &director)
    {
        return outcome(director, [] {});
    }

    // Lists the administration commands in the order the server received them since it started or
    // since the last clearFrames(). Other frames, such as those of the sign-in, are left out. The
    // list of a load is one of these commands too, which is why many tests clear the frames after
    // load().
    QStringList adminCommands() const
    {
        QStringList commands;
        for (const ReceivedFrame &frame : m_server->receivedFrames()) {
            if (AdminCommands::isAdminCommand(frame.command))
                commands << frame.command;
        }
        return commands;
    }

private slots:
    void initTestCase()
    {
        // Two pairs, for the indexes 0 and 1 used by fixture().
        TestKeys::prepare(2);
        // The Russian interface with its catalogue of plural forms, as the program loads it.
        QVERIFY(m_russian.load(QStringLiteral(":/translations/ru.qm")));
        QCoreApplication::installTranslator(&m_russian);
    }

    // Qt Test runs this before each test function and again before each data row, so changes made
    // by one row do not reach the next. A failure here keeps the test function from running.
    void init()
    {
        QString error;
        m_server = TestServer::started(fixture(), &error);
        QVERIFY2(m_server, qPrintable(error));
    }
    // Runs after the test function has returned, when its local rigs and directors are already
    // destroyed, so the server outlives its clients.
    void cleanup() { m_server.reset(); }

    // Takes one user and one unit through their whole life: create, change, move, reload, delete.
    // Each step waits for its message before the next one, because later steps need the id that
    // the reply to the creation brings.
    void aliceAdministers()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        QCOMPARE(director.storage()->userList().size(), kDemoPeople);
        QCOMPARE(director.storage()->unitList().size(), 5);
        QCOMPARE(director.firstUnit()->id(), 1);
        QCOMPARE(director.presenter()->userModel()->rowCount(), kDemoPeople);

        User *user = newUser(&director, "nina", "Нина Ли", "Nina-orbit-lamp-42");
        user->setOwner(director.firstUnit(), false);
        director.createUser(user);
        QCOMPARE(outcome(director), QStringLiteral("ok:Пользователь nina успешно создан"));
        // The demo people hold the ids up to 15, so a larger id shows that the server's answer was
        // written into the object the test still holds.
        QVERIFY(user->id() > kDemoPeople);
        const int userId = user->id();
        // The typed password is wiped from the object once the user is created, so a later change
        // of the name does not carry it.
        QVERIFY(user->password().isEmpty());
        QCOMPARE(director.presenter()->userModel()->rowCount(), kDemoPeople + 1);

        user->setName(NotEmptyString(QStringLiteral("Нина Ли-Смит")));
        director.changeUser(user);
        QCOMPARE(outcome(director), QStringLiteral("ok:данные пользователя успешно изменены"));
        // For a user the new owner is set on the object first and moveUser() sends it; moveUnit()
        // below takes the new owner as an argument instead.
        user->setOwner(director.storage()->findUnit(3), false);
        director.moveUser(user);
        QCOMPARE(outcome(director), QStringLiteral("ok:Пользователь nina изменил свой отдел"));

        auto *unit = new OrganizationalUnit(&director);
        unit->setName(NotEmptyString(QStringLiteral("Склад")));
        unit->setOwner(director.firstUnit(), false);
        director.createUnit(unit);
        QCOMPARE(outcome(director), QStringLiteral("ok:отдел Склад успешно создан"));
        unit->setName(NotEmptyString(QStringLiteral("Логистика")));
        director.changeUnit(unit);
        QCOMPARE(outcome(director), QStringLiteral("ok:данные отдела успешно изменены"));
        director.moveUnit(unit, director.storage()->findUnit(3));
        QCOMPARE(outcome(director), QStringLiteral("ok:Отдел Логистика сменил владельца"));
        // The path follows from the new owner: unit 3 is /Квортекс/Продажи and the unit's own name
        // is added to it.
        QCOMPARE(unit->path(), QStringLiteral("/Квортекс/Продажи/Логистика"));
        // Only the id survives the reload below, which deletes the unit this pointer refers to.
        const int unitId = unit->id();

        // A second load rebuilds everything from the server's answer, so the checks after it prove
        // what was stored there and not what the client remembered.
        QVERIFY(load(director));
        User *reloaded = director.storage()->findUser(userId);
        QVERIFY(reloaded);
        QCOMPARE(reloaded->name().value(), QStringLiteral("Нина Ли-Смит"));
        QCOMPARE(reloaded->owner()->id(), 3);
        QCOMPARE(director.storage()->findUnit(unitId)->path(), QStringLiteral("/Квортекс/Продажи/Логистика"));

        director.deleteUser(reloaded);
        QCOMPARE(outcome(director), QStringLiteral("ok:Пользователь nina удален"));
        director.deleteUnit(director.storage()->findUnit(unitId));
        QCOMPARE(outcome(director), QStringLiteral("ok:Отдел Логистика удален"));
        // Deletion is confirmed from a fresh load as well: the count is back at 15 and the unit's
        // id finds nothing, for which findUnit() returns null.
        QVERIFY(load(director));
        QCOMPARE(director.storage()->userList().size(), kDemoPeople);
        QCOMPARE(director.storage()->findUnit(unitId), nullptr);
    }

    // The kind picks the action in the switch below. The code stays a string because one case
    // compares it with the start of the server's raw text, while the others turn it into a number
    // for the error table.
    void serverRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("unit under itself") << 0 << QStringLiteral("100020");
        QTest::newRow("unit with users") << 1 << QStringLiteral("100016");
        QTest::newRow("unit with child units") << 2 << QStringLiteral("100015");
        QTest::newRow("duplicate login") << 3 << QStringLiteral("100010");
        QTest::newRow("own administrator flag") << 4 << QStringLiteral("100001");
    }
    void serverRefusals()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        Storage *store = director.storage();
        switch (kind) {
        // Unit 5 lies below unit 2, so this move would close a loop. The refusal may be emitted
        // inside the call, hence the overload of outcome() that takes an action.
        case 0: {
            // The client refuses this itself; send the frame as another client would.
            QVERIFY(outcome(director, [&] {
                        director.moveUnit(store->findUnit(2), store->findUnit(5));
                    }).startsWith(QStringLiteral("error:")));
            auto request = std::make_unique<command::ou::MoveUnit>(store->findUnit(2), store->findUnit(5));
            QString text;
            // A request sent straight through the gate bypasses the director, so its failure
            // arrives here as the server's own text, starting with the code. The common checks
            // after the switch expect a message from the director, so this case returns before
            // them.
            request->onFail = [&text](ResponseError, const QString &message) { text = message; };
            alice.gate->sendRequest(std::move(request));
            QTRY_VERIFY(!text.isEmpty());
            QVERIFY2(text.startsWith(code), qPrintable(text));
            return;
        }
        case 1:
            director.deleteUnit(store->findUnit(5));
            break;
        case 2:
            director.deleteUnit(store->findUnit(2));
            break;
        // The password, login length and name all pass the checks made before sending (see
        // creationChecks), so the only thing left to refuse is the login, which the demo bob
        // already has.
        case 3: {
            User *user = newUser(&director, "bob", "Ещё Боб", "plum-river-seven-cloak");
            user->setOwner(store->findUnit(1), false);
            director.createUser(user);
            break;
        }
        // User 1 is alice herself. The flag is cleared only on the client's object; the check
        // after the switch shows that her record on the server keeps it.
        case 4: {
            User *self = store->findUser(1);
            self->setAdmin(false);
            director.changeUser(self);
            break;
        }
        }
        // The refusal reaches the user in the words of the error table.
        QCOMPARE(outcome(director), QStringLiteral("error:") + ErrorList::descriptionText(code.toInt()));
        QVERIFY(m_server->organisation().userById(1)->admin);
        QCOMPARE(m_server->admin().directory().units().size(), 5);
    }

    // bob has no administrator flag: everything is refused and nothing changes.
    void nonAdministratorIsRefused()
    {
        AdminRig bob("bob");
        QVERIFY(bob.signIn(*m_server, "bob", "bob-demo"));
        Director director;
        // Kept alongside outcome() to show that a refused load ends with an error message alone:
        // endResetData is not emitted, so a load() here would wait for its whole timeout.
        QSignalSpy loaded(&director, &Director::endResetData);
        director.getAllList();
        QCOMPARE(outcome(director), QStringLiteral("error:") + ErrorList::descriptionText(100004));
        QCOMPARE(loaded.count(), 0);
        // The refused load left no units to look up, so one is built by hand with the id of the
        // root unit. That lets the change reach the server and be refused there.
        OrganizationalUnit unit;
        unit.setId(1);
        unit.setName(NotEmptyString(QStringLiteral("Захват")));
        director.changeUnit(&unit);
        QCOMPARE(outcome(director), QStringLiteral("error:") + ErrorList::descriptionText(100004));
        User *user = newUser(&director, "mallory", "Мэллори", "plum-river-seven-cloak");
        director.createUser(user);
        QCOMPARE(outcome(director), QStringLiteral("error:") + ErrorList::descriptionText(100004));
        // A refused invitation is reported with a text of its own instead of the one from the
        // error table.
        director.createInvite();
        QCOMPARE(outcome(director), QStringLiteral("error:Проблема при создании приглашения"));
        // The state on the server settles it: the same 15 people, the root unit's old name and no
        // code issued.
        QCOMPARE(m_server->organisation().users().size(), kDemoPeople);
        QCOMPARE(m_server->admin().directory().unit(1)->name, QStringLiteral("Квортекс"));
        QVERIFY(m_server->admin().issuedCodes().isEmpty());
    }

    void createdUserSignsIn()
    {
        {
            AdminRig alice("alice");
            QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
            Director director;
            QVERIFY(load(director));
            User *user = newUser(&director, "oleg", "Олег", "Oleg-quiet-harbor-71x");
            user->setAdmin(true);
            user->setOwner(director.firstUnit(), false);
            // One call leads to two requests, first the user and then the link that makes the user
            // an administrator of the unit. Each has its own ok message, so outcome() is called
            // twice, with fresh spies each time.
            director.createUserAsAdmin(user);
            QCOMPARE(outcome(director), QStringLiteral("ok:Пользователь oleg успешно создан"));
            QCOMPARE(outcome(director), QStringLiteral("ok:Список администраторов Квортекс изменен"));
            QVERIFY(m_server->organisation().userByLogin("oleg")->adminUnits.contains(1));
            // The first administration command was the load of the list, so mid(1) skips it and
            // leaves the two sent by createUserAsAdmin().
            QCOMPARE(adminCommands().mid(1),
                     (QStringList {"admin.CreateUser", "admin.BulkChangeUserToOrgUnitAsAdminLink"}));
            alice.client->stop();
        }
        AdminRig oleg("oleg");
        // Signing in with the password as typed shows that the server stored a form that a real
        // sign-in accepts.
        QVERIFY(oleg.signIn(*m_server, "oleg", "Oleg-quiet-harbor-71x"));
    }

    // Under the stretch policy a password the administrator types reaches the
    // server only as the stretch for the user's login: the server's copy
    // costs an Argon2id a guess, and the user signs in from a client under
    // the policy.
    void typedPasswordGoesStretched_data()
    {
        // True creates a new user; false gives the existing bob a new password. The mode is the
        // stretch policy the director works under, not the one alice signs in with.
        QTest::addColumn<bool>("create");
        QTest::addColumn<QByteArray>("mode");
        QTest::newRow("new user, moving") << true << QByteArray("moving");
        QTest::newRow("new user, argon2id") << true << QByteArray("argon2id");
        QTest::newRow("new password, moving") << false << QByteArray("moving");
    }
    void typedPasswordGoesStretched()
    {
        QFETCH(bool, create);
        QFETCH(QByteArray, mode);
        const QString password = QStringLiteral("Oleg-quiet-harbor-71x");
        QTemporaryDir folder;
        // Writes the policy text to a file and reads it back the way a policy file is read. The
        // name comes from a hash of the content, so two different policies in one test do not
        // overwrite each other. The file is closed before reading, so that the text is on disk by
        // then.
        const auto policy = [&](const QByteArray &lines) {
            QFile file(folder.filePath(QString::number(qHash(lines)) + QStringLiteral(".conf")));
            file.open(QIODevice::WriteOnly);
            file.write(lines);
            file.close();
            return QuorvelSettings::OrganisationPolicy::readFile(file.fileName());
        };
        {
            // Alice's own account has not moved: moving signs her in with its plain form.
            AdminRig alice("alice", policy(cheapStretchPolicy("moving")));
            QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
            // The director gets settings of its own, with the mode under test, over the parameters
            // of alice's rig. The current server has to be copied from her settings, since the
            // expected salt below contains the host name.
            QuorvelSettings::Settings settings(alice.parameters.get(), policy(cheapStretchPolicy(mode)));
            settings.setCurrentServer(alice.settings->getCurrentServer());
            Director director(nullptr, &settings);
            QVERIFY(load(director));
            m_server->clearFrames();
            User *user = nullptr;
            if (create) {
                user = newUser(&director, "oleg", "Олег", password);
                user->setOwner(director.firstUnit(), false);
                director.createUser(user);
                QCOMPARE(outcome(director), QStringLiteral("ok:Пользователь oleg успешно создан"));
            } else {
                // Loaded users are descendants of the director, so bob is found by login among
                // them.
                for (User *known : director.findChildren<User *>()) {
                    if (known->login().value() == QLatin1String("bob"))
                        user = known;
                }
                QVERIFY(user);
                // The login changes too: the user signs in with the new one.
                user->setLogin(LatinValue(QStringLiteral("Oleg")));
                user->setPassword(PasswordValue(password, false));
                director.changeUser(user);
                QCOMPARE(outcome(director), QStringLiteral("ok:данные пользователя успешно изменены"));
            }
            // This is the form a password has without the stretch. It must not appear in any frame
            // since the load; frames are lowercased first, so capitals cannot hide it.
            const QString plain = PeerCrypto::passwordText(password);
            for (const ReceivedFrame &frame : m_server->receivedFrames())
                QVERIFY2(!frame.text.toLower().contains(plain), qPrintable(frame.command));
            // The salt joins host and login, each after its length: localhost has 9 characters and
            // oleg has 4, giving 9:localhost4:oleg. The login goes in lowercase, which the
            // changing row shows: it sets "Oleg" and still expects this salt.
            const QString stretched = PeerCrypto::passwordText(
                independentStretch(password, QByteArrayLiteral("9:localhost4:oleg")));
            QCOMPARE(m_server->organisation().userByLogin("oleg")->passwordText, stretched);
            alice.client->stop();
        }
        // A user created under either mode signs in from a client that is strictly on argon2id, so
        // the stored form must already be the stretched one.
        if (create) {
            AdminRig oleg("oleg", policy(cheapStretchPolicy("argon2id")));
            QVERIFY(oleg.signIn(*m_server, "oleg", password));
        }
    }

    // Under the stretch the login is part of the password's salt: a new login
    // goes only with a new password, or the user could no longer sign in.
    void loginChangeTakesANewPassword_data()
    {
        // A row with no password changes the login alone, and a row with no refusal expects the
        // change to go through. Under moving the client cannot tell whether the account has moved,
        // so it refuses as well, with another text. "Carol" differs from "carol" only in case,
        // which leaves the salt as it was, and under off the password does not depend on the
        // login.
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal");
        const QString argon2idRefusal = QStringLiteral(
            "Логин не изменён: пароль пользователя защищён вместе с логином и с новым логином не "
            "подойдёт. Задайте новый пароль вместе с новым логином.");
        const QString movingRefusal = QStringLiteral(
            "Логин не изменён: если пользователь уже перешёл на защищённый пароль, с новым логином "
            "старый пароль не подойдёт, а проверить это отсюда нельзя. Задайте новый пароль вместе "
            "с новым логином.");
        QTest::newRow("argon2id, login alone")
            << QByteArray("argon2id") << "karina" << QString() << argon2idRefusal;
        QTest::newRow("moving, login alone")
            << QByteArray("moving") << "karina" << QString() << movingRefusal;
        QTest::newRow("argon2id, login and password") << QByteArray("argon2id") << "karina"
                                                      << "Karina-lantern-meadow-58q" << QString();
        QTest::newRow("argon2id, case of the login")
            << QByteArray("argon2id") << "Carol" << QString() << QString();
        QTest::newRow("off, login alone") << QByteArray("off") << "karina" << QString() << QString();
    }
    void loginChangeTakesANewPassword()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        QTemporaryDir folder;
        const auto policy = [&](const QByteArray &lines) {
            QFile file(folder.filePath(QString::number(qHash(lines)) + QStringLiteral(".conf")));
            file.open(QIODevice::WriteOnly);
            file.write(lines);
            file.close();
            return QuorvelSettings::OrganisationPolicy::readFile(file.fileName());
        };
        const QByteArray lines = mode == "off" ? QByteArray() : cheapStretchPolicy(mode);
        // Carol's account has moved (under off, it never did).
        const QString oldPassword = QStringLiteral("carol-demo");
        // The record is edited directly on the server, before anybody signs in. The salt is
        // 9:localhost5:carol, so the old password fits only while the login is carol in some
        // letter case.
        UserRecord *carol = m_server->organisation().editUser(3);
        QVERIFY(carol);
        if (mode != "off")
            carol->passwordText = PeerCrypto::passwordText(
                independentStretch(oldPassword, QByteArrayLiteral("9:localhost5:carol")));
        {
            // Alice's own account has not moved: moving signs her in with its plain form.
            AdminRig alice("alice", policy(mode == "off" ? lines : cheapStretchPolicy("moving")));
            QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
            QuorvelSettings::Settings settings(alice.parameters.get(), policy(lines));
            settings.setCurrentServer(alice.settings->getCurrentServer());
            Director director(nullptr, &settings);
            QVERIFY(load(director));
            User *user = director.storage()->findUser(3);
            QVERIFY(user);
            m_server->clearFrames();
            user->setLogin(LatinValue(login));
            if (!password.isEmpty())
                user->setPassword(PasswordValue(password, false));
            // The refusal can come from inside changeUser(), before anything is sent, so the spies
            // have to be in place first.
            const QString said = outcome(director, [&] { director.changeUser(user); });
            if (!refusal.isEmpty()) {
                QCOMPARE(said, QStringLiteral("error:") + refusal);
                // The frames were cleared after the load, so a missing ChangeUser proves that the
                // client stopped the change itself and the server did not have to.
                QVERIFY(!adminCommands().contains(QStringLiteral("admin.ChangeUser")));
                QCOMPARE(m_server->organisation().userById(3)->login, QStringLiteral("carol"));
                // The page's user is the server's again: the next change of
                // another field does not carry the refused login.
                QCOMPARE(user->login().value(), QStringLiteral("carol"));
                return;
            }
            QCOMPARE(said, QStringLiteral("ok:данные пользователя успешно изменены"));
            QCOMPARE(m_server->organisation().userById(3)->login, login);
            alice.client->stop();
        }
        // The renamed user signs in under the new login, from a client of the same policy.
        AdminRig renamed("renamed", policy(lines));
        // Only rows whose change went through get here. "Carol" signs in as carol with the old
        // carol-demo, since the salt is the same; the row with a new password signs in with that
        // one.
        QVERIFY(renamed.signIn(*m_server, login.toLower(), password.isEmpty() ? oldPassword : password));
    }

    void creationChecks_data()
    {
        // The rows fix the order of the checks: password length, password strength, login length,
        // name length. The first row breaks the login and name rules too, yet only the password is
        // reported. The limits show in pairs: 7 characters of password are too short and 8 are
        // not, a login of 2 fails and 3 passes, a name of 49 passes and 50 fails.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QString>("error");
        QTest::newRow("short password first") << "1234567"
                                              << "x" << 1 << "Недопустимая длина пароля пользователя";
        QTest::newRow("a password guessed at once")
            << "12345678"
            << "xyz" << 5
            << "Пароль слишком простой: одна видеокарта подбирает его за доли секунды. Пароль должен "
               "выдерживать подбор на одной видеокарте хотя бы год.";
        // Long and mixed, but it contains the login in another letter case, which brings the
        // estimate down to hours.
        QTest::newRow("the login in the password")
            << "Svetlana-Kx7-Lm"
            << "svetlana" << 5
            << "Пароль слишком простой: одна видеокарта подбирает его за ~8 часов. Пароль должен "
               "выдерживать подбор на одной видеокарте хотя бы год.";
        QTest::newRow("then the login") << "plum-river-seven-cloak"
                                        << "xy" << 1 << "Недопустимая длина логина";
        QTest::newRow("then the name") << "plum-river-seven-cloak"
                                       << "xyz" << 1 << "Недопустимая длина имени";
        QTest::newRow("49 characters pass") << "plum-river-seven-cloak"
                                            << "xyz" << 49 << QString();
        QTest::newRow("50 do not") << "plum-river-seven-cloak"
                                   << "xyz" << 50 << "Недопустимая длина имени";
    }
    void creationChecks()
    {
        QFETCH(QString, password);
        QFETCH(QString, login);
        QFETCH(int, nameLength);
        QFETCH(QString, error);
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        m_server->clearFrames();
        User *user = newUser(&director, login, QString(nameLength, QLatin1Char('n')), password);
        user->setOwner(director.firstUnit(), false);
        // Attached before the call because a failed check is reported inside createUser(); the
        // count is compared right after it, without waiting.
        QSignalSpy errors(&director, &Director::errorMessage);
        director.createUser(user);
        if (error.isEmpty()) {
            QCOMPARE(outcome(director).left(3), QStringLiteral("ok:"));
        } else {
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.first().first().toString(), error);
            // A frame sent by mistake would need a moment to reach the server, so the test waits
            // before it states that none came.
            QTest::qWait(100);
            QVERIFY(adminCommands().isEmpty());
        }
    }

    // A new password typed for a user meets the same minimum as a new user's:
    // a weak one never leaves, and the user keeps the old one.
    void weakNewPasswordForAUserNeverLeaves()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        User *user = director.storage()->findUser(3);
        QVERIFY(user);
        const QString before = m_server->organisation().userById(3)->passwordText;
        m_server->clearFrames();
        // Nine characters satisfy the length rule, so it is the strength check that refuses this
        // password.
        user->setPassword(PasswordValue(QStringLiteral("carol1987"), false));
        QCOMPARE(
            outcome(director, [&] { director.changeUser(user); }),
            QStringLiteral("error:Пароль слишком простой: одна видеокарта подбирает его за доли секунды. "
                           "Пароль должен выдерживать подбор на одной видеокарте хотя бы год."));
        QTest::qWait(100);
        QVERIFY(adminCommands().isEmpty());
        QCOMPARE(m_server->organisation().userById(3)->passwordText, before);
    }

    // A closed unit is a unit plus a security group of the same name. One call sends four
    // commands, and their order matters: the link needs the ids of both the unit and the group,
    // which come with the replies to the first two.
    void closedUnitChainInOrder()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        m_server->clearFrames();
        auto *unit = new OrganizationalUnit(&director);
        unit->setName(NotEmptyString(QStringLiteral("Закрытый")));
        unit->setOwner(director.firstUnit(), false);
        // With no administrators given, the expected chain has no command that links them.
        UserList none;
        CacheUserList admins(none, nullptr);
        director.createUnitClose(unit, &admins);
        QTRY_COMPARE_WITH_TIMEOUT(adminCommands().size(), 4, QuorvelTest::kEventWait);
        QCOMPARE(
            adminCommands(),
            (QStringList {"admin.CreateOrgUnit", "admin.CreateSecGroup",
                          "admin.BulkChangeOrgUnitToSecGroupLink", "admin.BulkChangeSecGroupDiscoverable"}));
        // The server has received the fourth command, but its reply may still be on the way. The
        // link lists are helpers of the chain and must be gone once it has ended, so these checks
        // wait for them instead of looking once.
        QTRY_COMPARE(director.findChildren<CacheLinkUnitList *>().size(), 0);
        QTRY_COMPARE(director.findChildren<CacheLinkGroupList *>().size(), 0);
        bool found = false;
        for (const SecGroupRecord &group : m_server->admin().directory().groups()) {
            if (group.name == QStringLiteral("Закрытый")) {
                found = true;
                QCOMPARE(group.linkedUnits, QList<int> {unit->id()});
                // The group is discoverable to itself: its own id is the single entry in the list.
                QCOMPARE(group.discoverable, QList<int> {group.id});
            }
        }
        QVERIFY(found);
    }

    void invitationCreatedThenSent()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        // There is no code yet, so sending is refused. The action goes through outcome() because
        // the message may come before the call returns.
        QCOMPARE(outcome(director, [&] { director.sendInvite(); }),
                 QStringLiteral("error:Приглашение не было отправленно"));
        director.invite()->setUnit(director.firstUnit());
        // The code arrives with the server's reply, so the test waits for the change of the
        // property and reads it afterwards.
        QSignalSpy code(director.invite(), &logic::Invite::codeChanged);
        director.createInvite();
        QVERIFY(code.wait(QuorvelTest::kEventWait));
        QVERIFY(m_server->admin().issuedCodes().contains(director.invite()->code()));
        // The invited person registers with it.
        QVERIFY(m_server->accounts().isRegistrationCode(director.invite()->code()));
        // The address is typed with capitals, while the message below shows it in lowercase.
        director.invite()->setEmail(EmailValue(QStringLiteral("New.Person@Demo.Invalid")));
        director.sendInvite();
        QCOMPARE(outcome(director), QStringLiteral("ok:Приглашение отправленно на new.person@demo.invalid"));
        QCOMPARE(m_server->admin().sentInvites().size(), 1);
        QCOMPARE(m_server->admin().sentInvites().first().second, director.invite()->code());
    }

    void timeoutIsShown()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        auto now = std::chrono::steady_clock::now();
        // The gate reads the local variable by reference, so adding to it moves the gate's time
        // and no real half minute has to pass. The sweep every 20 ms makes the gate notice soon
        // after.
        alice.gate->setClock([&now] { return now; });
        alice.gate->setSweepInterval(std::chrono::milliseconds(20));
        Director director;
        QVERIFY(load(director));
        m_server->script("admin.ChangeUser", CommandScript::ignore());
        director.changeUser(director.storage()->findUser(2));
        // Lets the request go out while the clock still stands at its old value, so that the jump
        // of 31 seconds counts against it in full.
        QTest::qWait(100);
        now += std::chrono::seconds(31);
        QCOMPARE(outcome(director), QStringLiteral("error:Сервер не отвечает"));
    }

    // A reload while a change is pending deletes its user; the late reply does nothing.
    void reloadWhileChangePending()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        // The first ChangeUser is answered 300 ms late, which leaves time for the reload to finish
        // before the reply.
        m_server->script("admin.ChangeUser", CommandScript::delay(300, 1));
        QPointer<User> user = director.storage()->findUser(2);
        user->setName(NotEmptyString(QStringLiteral("Борис П.")));
        director.changeUser(user);
        director.getAllList();
        QSignalSpy ok(&director, &Director::okMessage);
        // The QPointer turns null when the reload deletes the loaded user; a plain pointer could
        // not show this.
        QTRY_VERIFY(!user);
        // Twice the scripted delay, so the late reply has had time to arrive before its message is
        // looked for. The server carried out the change all the same, as the last line checks.
        QTest::qWait(600);
        QVERIFY(!ok.contains(QVariantList {QStringLiteral("данные пользователя успешно изменены")}));
        QCOMPARE(m_server->organisation().userById(2)->name, QStringLiteral("Борис П."));
    }

    // A reload while a change is unanswered: the pending request's user is
    // gone, and a change of another user is still sent and answered.
    void changeAfterAReloadWithAChangePending()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        // Only the first ChangeUser is left without an answer; the one for the second user is
        // handled as usual.
        m_server->script("admin.ChangeUser", CommandScript::ignore(1));
        QPointer<User> first = director.storage()->findUser(2);
        director.changeUser(first);
        // The server must have the first frame before the reload starts, so that this frame and
        // not the later one uses up the scripted ignore.
        QTRY_COMPARE(m_server->framesOf("admin.ChangeUser").size(), 1);
        QVERIFY(load(director));
        QVERIFY(!first);
        User *second = director.storage()->findUser(3);
        second->setName(NotEmptyString(QStringLiteral("Вера Н.")));
        QCOMPARE(outcome(director, [&] { director.changeUser(second); }),
                 QStringLiteral("ok:данные пользователя успешно изменены"));
        // Exactly two frames: the first change was not sent again after the reload, and the second
        // was not held back by it.
        QCOMPARE(m_server->framesOf("admin.ChangeUser").size(), 2);
        QCOMPARE(m_server->organisation().userById(3)->name, QStringLiteral("Вера Н."));
    }

    // The reply to a creation comes after a reload deleted the new unit: it
    // is only logged.
    void creationAnsweredAfterAReload()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        QVERIFY(load(director));
        m_server->script("admin.CreateOrgUnit", CommandScript::ignore(1));
        // A child of a unit of the load, as the pages make new units.
        QPointer<OrganizationalUnit> unit = new OrganizationalUnit(director.firstUnit());
        unit->setName(NotEmptyString(QStringLiteral("Склад")));
        unit->setOwner(director.firstUnit(), false);
        director.createUnit(unit);
        QTRY_COMPARE(m_server->framesOf("admin.CreateOrgUnit").size(), 1);
        // The frame is kept for its session and actionId, which the hand-made reply below needs to
        // be matched to the request.
        const ReceivedFrame frame = m_server->framesOf("admin.CreateOrgUnit").first();
        QVERIFY(load(director));
        QVERIFY(!unit);

        // These spies start after the load, so they count only what the late reply causes.
        QSignalSpy ok(&director, &Director::okMessage);
        QSignalSpy errors(&director, &Director::errorMessage);
        QSignalSpy replies(alice.client.get(), &WSClient::response);
        // Qt Test fails the test if this message is not printed, so the line checks the log as
        // well as keeping it quiet.
        QTest::ignoreMessage(QtInfoMsg, "reply to admin.CreateOrgUnit for an object deleted meanwhile");
        m_server->push(frame.sessionId,
                       {{"actionId", frame.json.value("actionId")},
                        {"command", "admin.CreateOrgUnit"},
                        {"status", "ok"},
                        {"payload", QJsonObject {{"id", 44}}}});
        QVERIFY(replies.wait(QuorvelTest::kEventWait));
        // The response signal shows that the reply reached the client; processing the remaining
        // events lets queued handling finish before the counts are checked.
        QCoreApplication::processEvents();
        QCOMPARE(ok.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(director.storage()->findUnit(44), nullptr);
    }

    void loadRefusedWhilePending()
    {
        AdminRig alice("alice");
        QVERIFY(alice.signIn(*m_server, "alice", "alice-demo"));
        Director director;
        // The answer is held for 300 ms, which keeps the first load pending while the second call
        // is made.
        m_server->script("admin.getAllList", CommandScript::delay(300, 1));
        QSignalSpy begin(&director, &Director::beginResetData);
        QSignalSpy end(&director, &Director::endResetData);
        QSignalSpy errors(&director, &Director::errorMessage);
        director.getAllList();
        director.getAllList();
        // The refused call emits beginResetData too, but no endResetData follows for it. Code that
        // listens to the pair must not count one end for each begin.
        QCOMPARE(begin.count(), 2);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("Данные в процессе получения"));
        QVERIFY(end.wait(QuorvelTest::kEventWait));
        // A second endResetData would come after the first, so the test waits a little longer
        // before counting.
        QTest::qWait(100);
        QCOMPARE(end.count(), 1);
    }
};

QUORVEL_TEST_MAIN(TestAdminWire)
#include "tst_admin_wire.moc"

// The remembered contact keys and the security code: what a key the server
// names does to a contact, what may be wrapped, and the store on disk
// (kept, damaged, missing).

#include "ContactKeys.h"
#include "Parameters.h"
#include "SecurityCode.h"
#include "TestRunner.h"
#include "ZK_Crypt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <sys/stat.h>

namespace ContactKeysTest {

constexpr int kBob = 2;
constexpr int kCarol = 3;

QByteArray testData(const char *name)
{
    QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/crypto/data/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", name);
    return file.readAll();
}

QByteArray publicA()
{
    return testData("test-only-rsa4096-a.pub-pkcs1.pem");
}
// The same key as publicA, in the other PEM layout.
QByteArray publicASpki()
{
    return testData("test-only-rsa4096-a.pub-spki.pem");
}
QByteArray publicB()
{
    return testData("test-only-rsa4096-b.pub-pkcs1.pem");
}

// The DER of an SPKI PEM, read without OpenSSL.
QByteArray spkiDer(const QByteArray &pem)
{
    QByteArray body;
    for (const QByteArray &line : pem.split('\n')) {
        if (!line.startsWith("-----"))
            body += line.trimmed();
    }
    return QByteArray::fromBase64(body);
}

// The code, computed here from the construction's description.
QByteArray referenceFingerprint(int id, const QByteArray &der)
{
    const QByteArray version("\0\1", 2);
    QByteArray digest
        = QCryptographicHash::hash(version + der + QByteArray::number(id), QCryptographicHash::Sha512);
    for (int i = 0; i < 5200; ++i)
        digest = QCryptographicHash::hash(digest + der, QCryptographicHash::Sha512);
    return digest;
}

QString referenceCode(int firstId, const QByteArray &firstDer, int secondId, const QByteArray &secondDer)
{
    const QByteArray digest
        = QCryptographicHash::hash(QByteArray("\0\1", 2) + referenceFingerprint(firstId, firstDer)
                                       + referenceFingerprint(secondId, secondDer),
                                   QCryptographicHash::Sha512);
    QString digits;
    for (int chunk = 0; chunk < 60; chunk += 5) {
        quint64 value = 0;
        for (int i = 0; i < 5; ++i)
            value = value * 256 + quint8(digest.at(chunk + i));
        digits += QString::number(value % 100000).rightJustified(5, '0');
    }
    return digits;
}

class TestContactKeys : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString storePath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void codeIsTheConstructionsOwn()
    {
        const QByteArray derA = spkiDer(publicASpki());
        QCOMPARE(ZK_Crypt::publicKeyDer(publicA()), derA);
        QCOMPARE(ZK_Crypt::publicKeyDer(publicASpki()), derA);
        const QByteArray derB = ZK_Crypt::publicKeyDer(publicB());
        QVERIFY(!derB.isEmpty());

        const QString code = SecurityCode::code(7, derA, 12, derB);
        QCOMPARE(code.size(), SecurityCode::kDigits);
        QCOMPARE(code, referenceCode(7, derA, 12, derB));
        QCOMPARE(SecurityCode::groups(code).size(), 12);
        QCOMPARE(SecurityCode::groups(code).first(), code.left(5));
    }

    void codeIsTheSameOnBothSidesAndFollowsEveryInput_data()
    {
        QTest::addColumn<int>("otherFirstId");
        QTest::addColumn<QByteArray>("otherFirstKey");
        QTest::addColumn<int>("otherSecondId");
        QTest::addColumn<QByteArray>("otherSecondKey");
        QTest::addColumn<bool>("same");
        const QByteArray a = publicA();
        const QByteArray b = publicB();
        QTest::newRow("the other side") << 12 << b << 7 << a << true;
        QTest::newRow("the other PEM layout") << 12 << b << 7 << publicASpki() << true;
        QTest::newRow("one key changed") << 7 << b << 12 << b << false;
        QTest::newRow("keys swapped between ids") << 7 << b << 12 << a << false;
        QTest::newRow("another id") << 8 << a << 12 << b << false;
    }

    void codeIsTheSameOnBothSidesAndFollowsEveryInput()
    {
        QFETCH(int, otherFirstId);
        QFETCH(QByteArray, otherFirstKey);
        QFETCH(int, otherSecondId);
        QFETCH(QByteArray, otherSecondKey);
        QFETCH(bool, same);
        const QString code
            = SecurityCode::code(7, ZK_Crypt::publicKeyDer(publicA()), 12, ZK_Crypt::publicKeyDer(publicB()));
        const QString other = SecurityCode::code(otherFirstId, ZK_Crypt::publicKeyDer(otherFirstKey),
                                                 otherSecondId, ZK_Crypt::publicKeyDer(otherSecondKey));
        QCOMPARE(other == code, same);
    }

    // Guards: the first six groups were the smaller id's side alone, so a
    // swapped key of the other side left them as they were, and someone
    // comparing "the first line" accepted it. Every group follows both keys.
    void everyGroupFollowsEitherKey_data()
    {
        QTest::addColumn<QByteArray>("firstKey");
        QTest::addColumn<QByteArray>("secondKey");
        QTest::newRow("the smaller id's key swapped") << publicB() << publicB();
        QTest::newRow("the larger id's key swapped") << publicA() << publicA();
    }

    void everyGroupFollowsEitherKey()
    {
        QFETCH(QByteArray, firstKey);
        QFETCH(QByteArray, secondKey);
        const QStringList before = SecurityCode::groups(
            SecurityCode::code(7, ZK_Crypt::publicKeyDer(publicA()), 12, ZK_Crypt::publicKeyDer(publicB())));
        const QStringList after = SecurityCode::groups(
            SecurityCode::code(7, ZK_Crypt::publicKeyDer(firstKey), 12, ZK_Crypt::publicKeyDer(secondKey)));
        QCOMPARE(before.size(), 12);
        QCOMPARE(after.size(), 12);
        for (int group = 0; group < 12; ++group)
            QVERIFY2(before.at(group) != after.at(group),
                     qPrintable(QStringLiteral("group %1").arg(group + 1)));
    }

    // A code computed ahead is remembered for the next one to ask; whoever
    // asks while it is computed gets it from that computation, unless their
    // object is gone by then.
    void codeComputedAheadServesWhoAsksMeanwhile()
    {
        QuorvelSettings::Parameters parameters(QDir::tempPath() + QStringLiteral("/no-update"));
        parameters.setId(7);
        parameters.setPrivateKey(testData("test-only-rsa4096-a.key.pem"));
        ZK_Crypt crypt(&parameters);
        const QString expected
            = SecurityCode::code(7, ZK_Crypt::publicKeyDer(publicA()), 12, ZK_Crypt::publicKeyDer(publicB()));
        QCOMPARE(expected.size(), SecurityCode::kDigits);
        QVERIFY(!crypt.knownSecurityCode(12, publicB()));

        crypt.securityCodeAhead(12, publicB());
        auto gone = std::make_unique<QObject>();
        QObject staying;
        QStringList heard;
        crypt.securityCodeLater(12, publicB(), gone.get(), [&heard](const QString &) { heard << "gone"; });
        crypt.securityCodeLater(12, publicB(), &staying, [&heard](const QString &code) { heard << code; });
        gone.reset();
        QTRY_COMPARE_WITH_TIMEOUT(heard, QStringList {expected}, 30000);
        QCOMPARE(crypt.knownSecurityCode(12, publicB()), std::optional<QString>(expected));

        // Known: asked again, the same code.
        crypt.securityCodeAhead(12, publicB());
        crypt.securityCodeLater(12, publicB(), &staying, [&heard](const QString &code) { heard << code; });
        QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 2, 30000);
        QCOMPARE(heard.last(), expected);
        // Without a key there is nothing to compute.
        crypt.securityCodeAhead(13, QByteArray());
        QCOMPARE(crypt.knownSecurityCode(13, QByteArray()), std::optional<QString>(QString()));
    }

    void noKeyNoCode()
    {
        QCOMPARE(SecurityCode::code(1, QByteArray(), 2, ZK_Crypt::publicKeyDer(publicB())), QString());
        QCOMPARE(ZK_Crypt::publicKeyDer("-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n"),
                 QByteArray());
    }

    // A server that names another key for a contact never gets it taken
    // silently: unverified, it is taken and marked; verified, it is held aside.
    void aChangeIsNeverSilent()
    {
        ContactKeys keys;
        QSignalSpy rows(&keys, &ContactKeys::keyChanged);
        QCOMPARE(keys.check(kBob, publicA()), ContactKeys::KeyState::Known);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
        // The same key in another layout is no change.
        QCOMPARE(keys.check(kBob, publicASpki()), ContactKeys::KeyState::Known);
        QCOMPARE(keys.trust(kBob, publicASpki()), ContactKeys::Trust::Wrap);
        QCOMPARE(keys.check(kBob, QByteArray()), ContactKeys::KeyState::Known);
        QCOMPARE(rows.count(), 0);

        // Not verified: the new key is remembered, and wrapped for only once seen.
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Changed);
        QCOMPARE(rows.count(), 1);
        QVERIFY(keys.needsAttention(kBob));
        QVERIFY(keys.changedAt(kBob).isValid());
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::NoticeFirst);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::NoticeFirst); // a change back
        QCOMPARE(rows.count(), 2);
        QCOMPARE(keys.rememberedKey(kBob), publicA());
        keys.acknowledge(kBob);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
        QVERIFY(!keys.needsAttention(kBob));

        // Verified: the new key is held aside and nothing is wrapped for it.
        QVERIFY(!keys.setVerified(kBob, true, publicB())); // not the key now
        QVERIFY(keys.setVerified(kBob, true, publicA()));
        QVERIFY(keys.showsVerified(kBob));
        QCOMPARE(keys.verifiedCount(), 1);
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Held);
        QCOMPARE(rows.count(), 3);
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Refuse);
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Held);
        QCOMPARE(rows.count(), 3);
        QCOMPARE(keys.currentKey(kBob), publicB());
        QCOMPARE(keys.rememberedKey(kBob), publicA());
        QVERIFY(!keys.showsVerified(kBob));
        QCOMPARE(keys.contactsNeedingAttention(), QVector<int> {kBob});

        // Accepting the new code: the key is taken, the contact no longer
        // verified; never a key other than the one the user was shown.
        QVERIFY(!keys.acceptNewKey(kBob, publicA()));
        QCOMPARE(keys.state(kBob), ContactKeys::KeyState::Held);
        QVERIFY(keys.acceptNewKey(kBob, publicB()));
        QCOMPARE(keys.state(kBob), ContactKeys::KeyState::Known);
        QVERIFY(!keys.isVerified(kBob));
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Wrap);
        QCOMPARE(keys.verifiedCount(), 0);
    }

    void verifiedKeyNamedAgainDropsTheHeldOne()
    {
        ContactKeys keys;
        keys.check(kBob, publicA());
        QVERIFY(keys.setVerified(kBob, true, publicA()));
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Held);
        QCOMPARE(keys.check(kBob, publicASpki()), ContactKeys::KeyState::Known);
        QVERIFY(keys.showsVerified(kBob));
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
        // Both are events for the rows: the key held, and the verified key back.
        const QVector<ContactKeys::KeyEvent> events = keys.eventsOf(kBob);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).kind, ContactKeys::EventKind::Held);
        QCOMPARE(events.at(0).key, publicB());
        QCOMPARE(events.at(1).kind, ContactKeys::EventKind::NamedAgain);
        QVERIFY(events.at(0).serial < events.at(1).serial);

        // Comparing the new code and marking it verified accepts it verified.
        keys.check(kBob, publicB());
        QVERIFY(keys.setVerified(kBob, true, publicB()));
        QVERIFY(keys.showsVerified(kBob));
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Wrap);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Refuse);
    }

    // An organisation that requires compared codes: keys go to verified
    // contacts only, never to a key held aside, and accepting a new code
    // without comparing it stops them again.
    void organisationRuleWrapsForVerifiedOnly()
    {
        ContactKeys keys;
        keys.setRequireVerified(true);
        keys.check(kBob, publicA());
        keys.check(kCarol, publicB());
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Refuse);
        QVERIFY(keys.needsVerification(kBob));

        QVERIFY(keys.setVerified(kBob, true, publicA()));
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
        QVERIFY(!keys.needsVerification(kBob));
        QCOMPARE(keys.trust(kCarol, publicB()), ContactKeys::Trust::Refuse);

        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Held);
        QVERIFY(keys.needsVerification(kBob));
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Refuse);
        QVERIFY(keys.acceptNewKey(kBob, publicB()));
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Refuse);
        QVERIFY(keys.setVerified(kBob, true, publicB()));
        QCOMPARE(keys.trust(kBob, publicB()), ContactKeys::Trust::Wrap);

        // Without the rule an unverified contact's key is wrapped as before.
        keys.setRequireVerified(false);
        QCOMPARE(keys.trust(kCarol, publicB()), ContactKeys::Trust::Wrap);
        QVERIFY(!keys.needsVerification(kCarol));
    }

    void aTextThatIsNoKeyIsNoFirstKey()
    {
        ContactKeys keys;
        QSignalSpy rows(&keys, &ContactKeys::keyChanged);
        keys.check(kBob, "not a key");
        QCOMPARE(keys.check(kBob, publicA()), ContactKeys::KeyState::Known);
        QCOMPARE(rows.count(), 0);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
        QCOMPARE(keys.trust(kCarol, QByteArray()), ContactKeys::Trust::Refuse);

        // Nor does one replace a remembered key: the next key is still a change.
        QCOMPARE(keys.check(kBob, "-----BEGIN PUBLIC KEY-----\nnonsense\n-----END PUBLIC KEY-----\n"),
                 ContactKeys::KeyState::Known);
        QCOMPARE(keys.rememberedKey(kBob), publicA());
        QCOMPARE(rows.count(), 0);
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Changed);
        QCOMPARE(rows.count(), 1);
    }

    void rememberedAcrossSessions()
    {
        const QString path = storePath("kept/1-7.json");
        {
            ContactKeys keys;
            QCOMPARE(keys.open(path, false), ContactKeys::StoreState::Fresh);
            keys.check(kBob, publicA());
            keys.check(kCarol, publicA());
            QVERIFY(keys.setVerified(kCarol, true, publicA()));
            keys.check(kCarol, publicB());
        } // written when it goes
        // Readable and writable by its owner, by nobody else.
        QCOMPARE(QFile::permissions(path) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        ContactKeys keys;
        QCOMPARE(keys.open(path, true), ContactKeys::StoreState::Loaded);
        QCOMPARE(keys.rememberedKey(kBob), publicA());
        QCOMPARE(keys.state(kCarol), ContactKeys::KeyState::Held);
        QCOMPARE(keys.currentKey(kCarol), publicB());
        QCOMPARE(keys.check(kBob, publicB()), ContactKeys::KeyState::Changed);
        QCOMPARE(keys.trust(kCarol, publicB()), ContactKeys::Trust::Refuse);
    }

    // What another program of the user puts at the store's path: a FIFO and a
    // link to /dev/zero held the sign-in for ever, a link was read and
    // written through. Each is refused at once as a damaged store, set
    // aside as it is, and the store written next is a file of its own.
    void storeIsOnlyARegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("a link to another file") << "link";
    }

    void storeIsOnlyARegularFile()
    {
        QFETCH(QString, kind);
        const QString path = storePath("strange/1-7.keys");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::remove(path + ".damaged");
        const QString other = storePath("strange/another file");
        {
            ContactKeys keys;
            keys.open(other, false);
            keys.check(kBob, publicA());
        }
        QFile otherFile(other);
        QVERIFY(otherFile.open(QIODevice::ReadOnly));
        const QByteArray otherBytes = otherFile.readAll();
        otherFile.close();
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(kind == "zero" ? QStringLiteral("/dev/zero") : other, path));

        {
            ContactKeys keys;
            QCOMPARE(keys.open(path, true), ContactKeys::StoreState::Damaged);
            QVERIFY(QFileInfo(path + ".damaged").isSymLink() || kind == "fifo");
            keys.check(kCarol, publicB());
        }
        // Written as a file of its own; what the link named is as it was.
        const QFileInfo written(path);
        QVERIFY(written.isFile() && !written.isSymLink());
        QVERIFY(otherFile.open(QIODevice::ReadOnly));
        QCOMPARE(otherFile.readAll(), otherBytes);
        ContactKeys again;
        QCOMPARE(again.open(path, true), ContactKeys::StoreState::Loaded);
        QCOMPARE(again.rememberedKey(kCarol), publicB());
    }

    // The store was read and checked on the window's thread at sign-in: a
    // slow disk or a store of the largest allowed size held the window. Opened
    // in the background, the call returns at once, the event loop goes on
    // while the file is read, and the store comes out as a plain open gives it.
    void storeOpensOffTheWindowsThread_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("a sealed store") << "sealed" << int(ContactKeys::StoreState::Loaded);
        QTest::newRow("a FIFO") << "fifo" << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("a file of the largest size a store may have")
            << "huge" << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("no file yet") << "none" << int(ContactKeys::StoreState::Missing);
    }

    void storeOpensOffTheWindowsThread()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        const QByteArray privateA = testData("test-only-rsa4096-a.key.pem");
        const QByteArray ownPublic = publicA();
        const auto seal = [&](ContactKeys &keys) {
            keys.setKeyWrap(
                [ownPublic](const QByteArray &key) {
                    return ZK_Crypt::RSA_Encrypt(key, ownPublic).toBase64();
                },
                [privateA](const QByteArray &wrapped) {
                    return ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(wrapped), privateA);
                });
        };
        const QString path = storePath("background/1-7.keys");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::remove(path + ".damaged");
        if (kind == "sealed") {
            ContactKeys keys;
            seal(keys);
            keys.open(path, false);
            keys.check(kBob, publicB());
            QVERIFY(keys.setVerified(kBob, true, publicB()));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "huge") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray line = QByteArray(1023, 'x') + '\n';
            for (int i = 0; i < 64 * 1024 - 1; ++i)
                QVERIFY(file.write(line) == line.size());
        }

        ContactKeys keys;
        seal(keys);
        bool turned = false;
        std::optional<bool> turnedBeforeOpen;
        std::optional<ContactKeys::StoreState> opened;
        keys.openInBackground(path, true, false, [&](ContactKeys::StoreState state) {
            opened = state;
            turnedBeforeOpen = turned;
        });
        QVERIFY(!opened);
        QCOMPARE(keys.storeState(), ContactKeys::StoreState::Memory);
        QCOMPARE(keys.openingPath(), path);
        QTimer::singleShot(0, &keys, [&turned] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(opened.has_value(), 20000);
        // 64 MiB are read and split on the writer: the loop turned meanwhile.
        if (kind == "huge")
            QVERIFY(*turnedBeforeOpen);
        QCOMPARE(int(*opened), expected);
        QCOMPARE(int(keys.storeState()), expected);
        QVERIFY(keys.openingPath().isEmpty());
        QCOMPARE(keys.path(), path);
        if (kind == "sealed") {
            QCOMPARE(keys.rememberedKey(kBob), publicB());
            QVERIFY(keys.isVerified(kBob));
        } else {
            QVERIFY(keys.takeLossWarning());
            QVERIFY(keys.isRecovering());
        }
        if (kind == "fifo" || kind == "huge")
            QVERIFY(QFileInfo::exists(path + ".damaged"));
    }

    // A sign-out while the store is read: the store read is not taken, and
    // nothing is written over the file from the empty store in between.
    void closeWhileOpeningDropsTheRead()
    {
        const QString path = storePath("background-close/1-7.keys");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        {
            ContactKeys keys;
            keys.open(path, false);
            keys.check(kBob, publicB());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        file.close();

        ContactKeys keys;
        bool opened = false;
        keys.openInBackground(path, true, false, [&opened](ContactKeys::StoreState) { opened = true; });
        // A key the server names meanwhile is held in memory only.
        keys.check(kCarol, publicA());
        keys.close();
        QTest::qWait(200);
        QVERIFY(!opened);
        QCOMPARE(keys.storeState(), ContactKeys::StoreState::Memory);
        QCOMPARE(keys.rememberedKey(kBob), QByteArray());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
    }

    // Another program of the user rewrites the store: a line with its own
    // key marked verified, under a recomputed digest or in the sealed file,
    // or a store sealed for another key pair. None is taken; the store
    // written by the account itself is.
    void sealedStoreRefusesPlantedLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        QTest::newRow("as written") << "none" << int(ContactKeys::StoreState::Loaded);
        QTest::newRow("a line planted in the sealed file")
            << "planted" << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("unsealed, digest recomputed") << "unsealed" << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("sealed for another key pair") << "other pair" << int(ContactKeys::StoreState::Damaged);
    }

    void sealedStoreRefusesPlantedLines()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        const QByteArray privateA = testData("test-only-rsa4096-a.key.pem");
        const QByteArray ownPublic = change == "other pair" ? publicB() : publicA();
        const auto seal = [](ContactKeys &keys, const QByteArray &publicKey, const QByteArray &privateKey) {
            keys.setKeyWrap(
                [publicKey](const QByteArray &key) {
                    return ZK_Crypt::RSA_Encrypt(key, publicKey).toBase64();
                },
                [privateKey](const QByteArray &wrapped) {
                    return ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(wrapped), privateKey);
                });
        };
        const QString path = storePath("sealed/1-7.keys");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::remove(path + ".damaged");
        {
            ContactKeys keys;
            seal(keys, ownPublic, privateA);
            keys.open(path, false);
            keys.check(kBob, publicA());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.startsWith("quorvel-contact-keys 2\n"));
        const QByteArray bobLine = "2\tknown\t0\t";
        QVERIFY(bytes.contains(bobLine));
        if (change == "planted") {
            bytes.replace(bobLine, "2\tknown\t1\t");
        } else if (change == "unsealed") {
            QList<QByteArray> lines = bytes.split('\n');
            const QByteArray body = lines.mid(4).join('\n').replace(bobLine, "2\tknown\t1\t");
            bytes = "quorvel-contact-keys 1\n" + lines.at(2) + "\nsha256 "
                + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + "\n" + body;
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        ContactKeys keys;
        seal(keys, publicA(), privateA);
        QCOMPARE(int(keys.open(path, true, true)), expected);
        QVERIFY(!keys.isVerified(kBob));
        if (expected == int(ContactKeys::StoreState::Loaded))
            QCOMPARE(keys.rememberedKey(kBob), publicA());
    }

    // What the reader of signed texts keeps beside the store comes back
    // from the next open as written, and not once another program changed it.
    void seenTextsAreKeptUnderTheStoresSeal_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("as written") << "none" << true;
        QTest::newRow("a line planted") << "planted" << false;
    }

    void seenTextsAreKeptUnderTheStoresSeal()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        const QByteArray privateA = testData("test-only-rsa4096-a.key.pem");
        const QByteArray publicKey = publicA();
        const auto seal = [&](ContactKeys &keys) {
            keys.setKeyWrap(
                [publicKey](const QByteArray &key) {
                    return ZK_Crypt::RSA_Encrypt(key, publicKey).toBase64();
                },
                [privateA](const QByteArray &wrapped) {
                    return ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(wrapped), privateA);
                });
        };
        const QString path = storePath("seen/1-7.keys");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::remove(path + ".seen");
        const QByteArray seen = "d1-2\tAAAAAAAAAAAAAAAAAAAAAA==\t5\n";
        {
            ContactKeys keys;
            seal(keys);
            keys.open(path, false);
            keys.check(kBob, publicA());
            keys.flush();
            keys.setSeenTexts(seen);
        } // written as the store closes
        QFile file(path + ".seen");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(bytes.endsWith(seen));
        if (change == "planted")
            bytes += "d1-2\tBBBBBBBBBBBBBBBBBBBBBB==\t6\n";
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();

        ContactKeys keys;
        seal(keys);
        QCOMPARE(keys.open(path, true, true), ContactKeys::StoreState::Loaded);
        QCOMPARE(keys.seenTexts(), kept ? seen : QByteArray());
    }

    // A store of the earlier, unsealed format is taken once and written
    // sealed before the note says so: the next start reads it.
    void unsealedStoreIsSealedBeforeTheNote()
    {
        const QByteArray privateA = testData("test-only-rsa4096-a.key.pem");
        const auto seal = [&privateA](ContactKeys &keys) {
            keys.setKeyWrap(
                [](const QByteArray &key) { return ZK_Crypt::RSA_Encrypt(key, publicA()).toBase64(); },
                [privateA](const QByteArray &wrapped) {
                    return ZK_Crypt::RSA_Decrypt(QByteArray::fromBase64(wrapped), privateA);
                });
        };
        const QString path = storePath("earlier/1-7.keys");
        const QString noteFile = storePath("earlier.conf");
        const QString key = QStringLiteral("contactKeys/s-7");
        {
            ContactKeys earlier; // no key pair: the earlier format
            earlier.open(path, false);
            earlier.check(kBob, publicA());
        }
        {
            ContactKeys keys;
            seal(keys);
            QCOMPARE(keys.open(path, true), ContactKeys::StoreState::Loaded);
            keys.noteStore(noteFile, key);
            keys.flush();
        }
        QCOMPARE(QSettings(noteFile, QSettings::IniFormat).value(key).toString(), QStringLiteral("sealed"));
        ContactKeys next;
        seal(next);
        QCOMPARE(next.open(path, true, true), ContactKeys::StoreState::Loaded);
        QCOMPARE(next.rememberedKey(kBob), publicA());
    }

    void lostStoreNeverTrustsWhateverComes_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << QByteArray() << int(ContactKeys::StoreState::Missing);
        QTest::newRow("cut short") << QByteArray("quorvel-contact-keys 1\nrecover")
                                   << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("digest does not match") << QByteArray() << int(ContactKeys::StoreState::Damaged);
        QTest::newRow("unknown format")
            << QByteArray("{\"format\": 9, \"contacts\": {}}") << int(ContactKeys::StoreState::Damaged);
        // The digest matches; the contact's line has two fields of six.
        QTest::newRow("a line of another shape")
            << QByteArray("quorvel-contact-keys 1\nrecovering 0\nsha256 "
                          "3e80160f0acf1b9d944181c0a2e4a11efcab68a03d4f5d6110304e80e5ff3c3e\n2\tknown\n")
            << int(ContactKeys::StoreState::Damaged);
    }

    void lostStoreNeverTrustsWhateverComes()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, expected);
        const QString path = storePath("lost/1-7.json");
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        QFile::remove(path + ".damaged");
        if (QByteArray(QTest::currentDataTag()) == "digest does not match") {
            {
                ContactKeys keys;
                keys.open(path, false);
                keys.check(kBob, publicA());
                QVERIFY(keys.setVerified(kBob, true, publicA()));
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            content = file.readAll().replace("\tknown\t1\t", "\tknown\t0\t");
        }
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        }

        ContactKeys keys;
        QSignalSpy states(&keys, &ContactKeys::storeStateChanged);
        QCOMPARE(int(keys.open(path, true)), expected);
        QCOMPARE(states.count(), 1);
        if (expected == int(ContactKeys::StoreState::Damaged)) {
            QFile aside(path + ".damaged");
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), content);
        }
        // Written on the writer thread.
        keys.flush();
        QVERIFY(QFile::exists(path));
        // Every key first seen now waits for the user, as a change does.
        QCOMPARE(keys.check(kBob, publicA()), ContactKeys::KeyState::Unconfirmed);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::NoticeFirst);
        QVERIFY(!keys.isVerified(kBob));
        QVERIFY(keys.needsAttention(kBob));

        // Reopened before the contact list was taken in: still recovering.
        keys.close();
        QCOMPARE(keys.open(path, true), ContactKeys::StoreState::Loaded);
        QVERIFY(keys.isRecovering());
        QCOMPARE(keys.check(kCarol, publicB()), ContactKeys::KeyState::Unconfirmed);
        keys.contactListChecked();
        keys.close();
        QCOMPARE(keys.open(path, true), ContactKeys::StoreState::Loaded);
        QVERIFY(!keys.isRecovering());
        QCOMPARE(keys.state(kBob), ContactKeys::KeyState::Unconfirmed);
        keys.acknowledge(kBob);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
    }

    // The note that the account has a store is written on the writer
    // thread (the window's thread never waits for the disk for it), after
    // the store's own first write, owner-only; a store whose file could not
    // be written is not noted.
    void noteFollowsTheStore()
    {
        const QString path = storePath("noted/1-7.keys");
        const QString noteFile = storePath("noted.conf");
        const QString key = QStringLiteral("contactKeys/s-7");
        {
            ContactKeys keys;
            QCOMPARE(keys.open(path, false), ContactKeys::StoreState::Fresh);
            keys.noteStore(noteFile, key);
            keys.flush();
            QVERIFY(QFile::exists(path));
            QVERIFY(QSettings(noteFile, QSettings::IniFormat).value(key).toBool());
            QCOMPARE(QFile::permissions(noteFile) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
        // A file where the store's folder should be: the store cannot be written.
        QFile blocker(storePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString unwritable = storePath("blocked/1-8.keys");
        ContactKeys keys;
        QCOMPARE(keys.open(unwritable, false), ContactKeys::StoreState::Fresh);
        keys.noteStore(noteFile, QStringLiteral("contactKeys/s-8"));
        keys.flush();
        QVERIFY(!QFile::exists(unwritable));
        QVERIFY(!QSettings(noteFile, QSettings::IniFormat).contains(QStringLiteral("contactKeys/s-8")));
    }

    void firstSignInHereTakesFirstKeys()
    {
        ContactKeys keys;
        QCOMPARE(keys.open(storePath("fresh/1-7.json"), false), ContactKeys::StoreState::Fresh);
        QCOMPARE(keys.check(kBob, publicA()), ContactKeys::KeyState::Known);
        QCOMPARE(keys.trust(kBob, publicA()), ContactKeys::Trust::Wrap);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestContactKeys)

} // namespace ContactKeysTest
#include "tst_contact_keys.moc"

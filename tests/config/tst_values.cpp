/*
 * Checks the small value classes that wrap form input: what they accept, how they compare, what
 * they turn into as JSON, and how they behave when written or called through Qt's meta-object as
 * QML does. Most rules are tables of text and expected verdict. The e-mail rule is also compared
 * with a slower reference expression on random texts, and run alone on very long ones. Tests build
 * their own values and share no state, so they can run in any order.
 */
#include "EmailValue.h"
#include "IdValue.h"
#include "LatinValue.h"
#include "NotEmptyString.h"
#include "PasswordValue.h"
#include "StringValue.h"
#include "TestRunner.h"

#include <QCryptographicHash>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

namespace {

// Has to match the salt PasswordValue uses, or expectedPasswordJson() computes a different hash.
const QByteArray kValuesSalt = QByteArrayLiteral("vrn52ht8gzuebw1kxo");

// Repeats the two-step hash that a password becomes in JSON: SHA-256 over password and salt, then
// SHA-512 over password and that first hash, written as 128 hex digits.
QString expectedPasswordJson(const QByteArray &password)
{
    // Kept as 32 raw bytes. Turning it into hex before the second step would change the final
    // hash.
    const QByteArray hash1 = QCryptographicHash::hash(password + kValuesSalt, QCryptographicHash::Sha256);
    return QString::fromLatin1(
        QCryptographicHash::hash(password + hash1, QCryptographicHash::Sha512).toHex());
}

// Sets the property the way QML does, by name and past the C++ constructors and operators. A
// failed QVERIFY returns from this helper only; the calling test carries on, already marked as
// failed.
template<typename T> void writeValueProperty(T &gadget, const QVariant &value)
{
    const QMetaObject &meta = T::staticMetaObject;
    const QMetaProperty property = meta.property(meta.indexOfProperty("value"));
    QVERIFY(property.isWritable());
    QVERIFY(property.writeOnGadget(&gadget, value));
}

// The address rule as first written, with nested repetitions; kept here to
// check that the linear rule accepts exactly the same texts.
bool referenceEmailRule(const QString &text)
{
    // Static, so the expression is built once and not for each of the 50000 random texts. The part
    // before the at-sign may be empty, but a dot there must be followed by another allowed
    // character.
    static const QRegExp rule(
        QStringLiteral("((?!\\.)([.]?[_a-zA-Z0-9-]+)*)@([.]?[a-zA-Z0-9-]{2,})+(\\.[a-zA-Z]{2,6})"));
    return rule.exactMatch(text);
}

} // namespace

class TestValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void email_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "user@example.com" << true;
        QTest::newRow("upper case") << "User.Name@Example.COM" << true;
        QTest::newRow("hyphen, underscore, digits") << "a_b-c.9@mail-2.example.org" << true;
        QTest::newRow("empty part before the at-sign") << "@example.com" << true;
        QTest::newRow("dot right after the at-sign") << "a@.example.com" << true;
        QTest::newRow("six-letter ending") << "a@example.museum" << true;
        QTest::newRow("two dots in a row") << "a..b@example.com" << false;
        QTest::newRow("leading dot") << ".a@example.com" << false;
        QTest::newRow("dot before the at-sign") << "a.@example.com" << false;
        QTest::newRow("plus sign") << "a+b@example.com" << false;
        QTest::newRow("one-letter label") << "a@e.com" << false;
        QTest::newRow("one-letter ending") << "a@example.c" << false;
        QTest::newRow("seven-letter ending") << "a@example.abcdefg" << false;
        QTest::newRow("digit in the ending") << "a@example.c0m" << false;
        QTest::newRow("two dots in the domain") << "a@ex..ample.com" << false;
        QTest::newRow("trailing dot") << "a@example.com." << false;
        QTest::newRow("Cyrillic letters") << "иван@example.com" << false;
        QTest::newRow("two at-signs") << "a@b@example.com" << false;
        QTest::newRow("no at-sign") << "example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void email()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const EmailValue value(text);
        QCOMPARE(value.isValid(text), valid);
        // Holds the reference to the same table, so that the random comparison below rests on a
        // rule that has itself been checked.
        QCOMPARE(referenceEmailRule(text), valid);
        // canEmpty() and isValid() answer different questions: an empty address is allowed as a
        // value, yet the rule rejects the empty text.
        QVERIFY(value.canEmpty());
    }

    // Random texts over the characters that matter to the rule.
    void emailRuleMatchesReference()
    {
        // Mixes characters the rule accepts with "+" and a Cyrillic letter, which it never does,
        // and keeps the set small so that dots and at-signs meet often.
        const QString alphabet = QStringLiteral("aZ9-_.@+bй");
        // The fixed seed makes the same texts come up on each run, so a reported difference can be
        // repeated.
        QRandomGenerator random(20240611);
        const EmailValue value;
        int accepted = 0;
        for (int i = 0; i < 50000; ++i) {
            QString text;
            // The upper bound is exclusive, which gives lengths from 1 to 13.
            const int length = random.bounded(1, 14);
            for (int j = 0; j < length; ++j)
                text += alphabet.at(random.bounded(alphabet.size()));
            // About half of the texts get a valid ending; without it hardly any would pass, and
            // the check on the accepted count would fail.
            if (random.bounded(2))
                text += QStringLiteral(".com");
            const bool expected = referenceEmailRule(text);
            accepted += expected ? 1 : 0;
            if (value.isValid(text) != expected)
                QFAIL(qPrintable(QStringLiteral("rules differ on \"%1\"").arg(text)));
        }
        // The sample must hold valid addresses too, or it proves little.
        QVERIFY(accepted > 100);
    }

    // Long texts that break the rule only near the end make nested repetitions backtrack heavily.
    // The reference expression is therefore not run on these rows.
    void hostileEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        const QString run(30000, QLatin1Char('a'));
        QTest::newRow("long local part, no ending") << run + QStringLiteral("@aa") << false;
        QTest::newRow("long local part, bad character") << run + QStringLiteral("!@example.com") << false;
        // 20000 repeats of "a." put a dot directly before the at-sign, which is the one thing
        // wrong with this text.
        QTest::newRow("dotted local part")
            << QStringLiteral("a.").repeated(20000) + QStringLiteral("@aa.com") << false;
        QTest::newRow("long domain, digit ending")
            << QStringLiteral("x@") + run + QStringLiteral(".a1") << false;
        QTest::newRow("many labels, short last")
            << QStringLiteral("x@") + QStringLiteral(".aa").repeated(15000) + QStringLiteral(".a") << false;
        // 30000 + 1 + 30000 + 4 = 60005 characters: length alone is no reason to reject an
        // address.
        QTest::newRow("long but valid") << run + QStringLiteral("@") + run + QStringLiteral(".com") << true;
    }
    void hostileEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(EmailValue().isValid(text), valid);
    }

    void emailValueKeepsLowerCase()
    {
        EmailValue value(QStringLiteral("John.Doe@Example.COM"));
        QCOMPARE(value.value(), QStringLiteral("john.doe@example.com"));
        // The stored text is lower case already, so equality also has to ignore the case of the
        // text it is compared with.
        QVERIFY(value == QStringLiteral("JOHN.doe@EXAMPLE.com"));
        QVERIFY(value == EmailValue(QStringLiteral("john.DOE@example.com")));
        const QJsonValue json = value;
        QCOMPARE(json, QJsonValue(QStringLiteral("john.doe@example.com")));

        value = QStringLiteral("New@Example.com");
        QCOMPARE(value.value(), QStringLiteral("new@example.com"));

        // QML writes the property as it is; a copy lower-cases again.
        writeValueProperty(value, QStringLiteral("Mixed@Case.com"));
        QCOMPARE(value.value(), QStringLiteral("Mixed@Case.com"));
        const EmailValue copy(value);
        QCOMPARE(copy.value(), QStringLiteral("mixed@case.com"));
    }

    // Doubling is refused for hyphens and underscores only: "a..b" and "a-_b" pass, while "a--b"
    // and "a__b" do not.
    void login_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dot") << "a.b" << true;
        QTest::newRow("underscore and hyphen") << "a_b-1" << true;
        QTest::newRow("two dots") << "a..b" << true;
        QTest::newRow("hyphen next to underscore") << "a-_b" << true;
        QTest::newRow("leading and trailing hyphen") << "-x-" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("two hyphens") << "a--b" << false;
        QTest::newRow("two underscores") << "a__b" << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("at-sign") << "a@b" << false;
        QTest::newRow("Cyrillic") << "логин" << false;
    }
    void login()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const LatinValue value(text);
        QCOMPARE(value.isValid(), valid);
        // The empty login passes isValid() in the table, so a caller that requires a login must
        // ask canEmpty() and isEmpty() as well.
        QVERIFY(!value.canEmpty());
        QCOMPARE(value.isEmpty(), text.isEmpty());
    }

    // Length and symbols are judged separately, so a row can fail one and pass the other. The
    // empty text is too short but contains no bad symbol.
    void password_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("longEnough");
        QTest::addColumn<bool>("goodSymbols");
        QTest::newRow("eight letters and digits") << "abcd1234" << true << true;
        QTest::newRow("seven characters") << "abc1234" << false << true;
        QTest::newRow("asterisk") << "abcdefgh*" << true << false;
        QTest::newRow("space") << "abcd 1234" << true << false;
        QTest::newRow("eight Cyrillic letters") << "абвгдежз" << true << false;
        QTest::newRow("empty") << "" << false << true;
        // Seven letters plus the sign make exactly eight characters, the shortest length that
        // passes.
        for (const QChar symbol : QStringLiteral("-+=_`~!@#$%^&"))
            QTest::addRow("allowed sign %c", symbol.toLatin1())
                << QStringLiteral("Abcdefg") + symbol << true << true;
    }
    void password()
    {
        QFETCH(QString, text);
        QFETCH(bool, longEnough);
        QFETCH(bool, goodSymbols);
        const PasswordValue value(text, false);
        QCOMPARE(value.isLongEnough(text), longEnough);
        QCOMPARE(value.isOfGoodSymbols(text), goodSymbols);
        QCOMPARE(value.isValid(), longEnough && goodSymbols);
    }

    void passwordJsonIsHash2()
    {
        const PasswordValue value(QStringLiteral("Secret12"), false);
        const QJsonValue json = value;
        QCOMPARE(json.toString(), expectedPasswordJson(QByteArrayLiteral("Secret12")));
        QVERIFY(!json.toString().contains(QStringLiteral("Secret12")));

        // An empty password is hashed like any other: 64 bytes of SHA-512 give 128 digits, so the
        // JSON is never an empty string.
        const QJsonValue empty = PasswordValue();
        QCOMPARE(empty.toString().size(), 128);
        QCOMPARE(empty.toString(), expectedPasswordJson(QByteArray()));
    }

    void passwordEqualityAndFlag()
    {
        const PasswordValue mayBeEmpty(QStringLiteral("abcdefgh"), true);
        const PasswordValue required(QStringLiteral("abcdefgh"), false);
        // Two password values are equal only if text and flag both match, while comparison with
        // plain text looks at the text alone.
        QVERIFY(mayBeEmpty != required);
        QVERIFY(mayBeEmpty == QStringLiteral("abcdefgh"));
        QVERIFY(PasswordValue().canEmpty());
        QVERIFY(!PasswordValue(QString(), false).isValid());

        PasswordValue assigned = required;
        // Assigning text replaces the text but keeps the flag; falling back to the default would
        // quietly make a required password optional.
        assigned = QStringLiteral("other");
        QVERIFY(!assigned.canEmpty());
        writeValueProperty(assigned, QStringLiteral("fromQml1"));
        QCOMPARE(assigned.value(), QStringLiteral("fromQml1"));
        QVERIFY(!assigned.canEmpty());
    }

    void notEmptyString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<bool>("valid");
        QTest::newRow("shorter than the minimum") << "ab" << 3 << false;
        QTest::newRow("at the minimum") << "abc" << 3 << true;
        QTest::newRow("empty, no minimum") << "" << 0 << true;
        QTest::newRow("empty with a minimum") << "" << 2 << false;
    }
    void notEmptyString()
    {
        QFETCH(QString, text);
        QFETCH(int, minLength);
        QFETCH(bool, valid);
        NotEmptyString value(text, minLength);
        QCOMPARE(value.isValid(), valid);
        QVERIFY(!value.canEmpty());
        // Assignment and QML writes keep the minimum length.
        value = QStringLiteral("x");
        // The single character passes only the row with minimum 0 and fails those with 2 and 3,
        // which shows that the assignment kept the minimum.
        QCOMPARE(value.isValid(), minLength <= 1);
        writeValueProperty(value, QStringLiteral("four"));
        QCOMPARE(value.minLength(), minLength);
        // Judges the text passed in, not the stored "four", against the kept minimum: "xy" passes
        // at 2 and fails at 3.
        QCOMPARE(value.isValid(QStringLiteral("xy")), minLength <= 2);
    }

    void notEmptyStringComparesTextOnly()
    {
        // Unlike the flag of a password value, the minimum length plays no part in equality.
        QVERIFY(NotEmptyString(QStringLiteral("unit"), 1) == NotEmptyString(QStringLiteral("unit"), 10));
        QVERIFY(NotEmptyString(QStringLiteral("unit"), 1) != NotEmptyString(QStringLiteral("Unit"), 1));
    }

    void idValue_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("valid");
        QTest::newRow("zero") << 0 << false;
        QTest::newRow("negative") << -4 << false;
        QTest::newRow("one") << 1 << true;
    }
    void idValue()
    {
        QFETCH(int, id);
        QFETCH(bool, valid);
        const IdValue value(id);
        QCOMPARE(value.isValid(), valid);
        // An id is never empty, not even 0; only isValid() tells a usable id from 0 or a negative
        // one.
        QVERIFY(!value.isEmpty());
        const QJsonValue json = value;
        QVERIFY(json.isDouble());
        QCOMPARE(json.toInt(), id);
    }

    void textJsonForms()
    {
        const QJsonValue name = NotEmptyString(QStringLiteral("Sales"), 2);
        const QJsonValue login = LatinValue(QStringLiteral("j.doe"));
        const QJsonValue free = StringValue(QString());
        QCOMPARE(name, QJsonValue(QStringLiteral("Sales")));
        QCOMPARE(login, QJsonValue(QStringLiteral("j.doe")));
        // A null QString still becomes a JSON string, an empty one, and not a JSON null.
        QCOMPARE(free, QJsonValue(QString()));
        QVERIFY(StringValue().isValid() && StringValue().canEmpty());
    }

    // QML reaches the checks through the meta-object.
    void checksAreInvokable()
    {
        const PasswordValue password(QStringLiteral("abcdefgh"), false);
        const QMetaObject &meta = PasswordValue::staticMetaObject;
        // The lookup needs the normalised signature, without const or reference, and gives -1 if
        // the method is not invokable.
        const QMetaMethod isValid = meta.method(meta.indexOfMethod("isValid(QString)"));
        bool result = false;
        // invokeOnGadget() takes a non-const pointer even for const methods, hence the cast.
        QVERIFY(isValid.invokeOnGadget(const_cast<PasswordValue *>(&password), Q_RETURN_ARG(bool, result),
                                       Q_ARG(QString, QStringLiteral("abcdefgh"))));
        QVERIFY(result);
        for (const char *signature : {"canEmpty()", "isEmpty()", "isLongEnough(QString)",
                                      "isOfGoodSymbols(QString)", "isEmpty(QString)"})
            QVERIFY2(meta.indexOfMethod(signature) >= 0, signature);

        const QVariant boxed = QVariant::fromValue(EmailValue(QStringLiteral("A@Example.com")));
        QCOMPARE(boxed.value<EmailValue>().value(), QStringLiteral("a@example.com"));
    }
};

// Nothing here needs a window, so the test runs without a GUI application.
QUORVEL_TEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"

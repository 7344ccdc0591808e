/*
 * Pins down how the Json helpers read values whose type the sender may vary, such as a number sent
 * as text. The general readers (toInt, toString, toBool, toByteArray, toDateTime) answer
 * unreadable input with a default: 0, an empty value, false or an invalid date. The readers of
 * ids, counts and versions are stricter about text and can answer that there is no value. Each
 * table feeds the slot of the same name, and its "missing" row asks an empty object for a key,
 * which yields an undefined value rather than a null one.
 */
#include "Json.h"
#include "TestRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace QuorvelCommon;

class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the first table is built, so local times in toDateTime are worked
    // out in a fixed zone and not in that of the machine.
    void initTestCase() { qputenv("TZ", "Europe/Moscow"); }

    void toInt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QJsonValue(42) << 42;
        QTest::newRow("negative number") << QJsonValue(-7) << -7;
        QTest::newRow("string of digits") << QJsonValue(QStringLiteral("42")) << 42;
        QTest::newRow("negative string") << QJsonValue(QStringLiteral("-42")) << -42;
        // A fraction is refused as a whole, not cut to 42.
        QTest::newRow("fraction") << QJsonValue(42.5) << 0;
        QTest::newRow("above int range") << QJsonValue(3000000000.0) << 0;
        QTest::newRow("below int range") << QJsonValue(-3000000000.0) << 0;
        QTest::newRow("huge number") << QJsonValue(1e300) << 0;
        QTest::newRow("int max") << QJsonValue(2147483647.0) << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so the literal with a
        // minus sign would have a wider type.
        QTest::newRow("int min") << QJsonValue(-2147483648.0) << int(-2147483647 - 1);
        QTest::newRow("string out of range") << QJsonValue(QStringLiteral("3000000000")) << 0;
        // The whole text must be a number; the leading 42 is not picked out.
        QTest::newRow("string with letters") << QJsonValue(QStringLiteral("42abc")) << 0;
        QTest::newRow("bool") << QJsonValue(true) << 0;
        QTest::newRow("object") << QJsonValue(QJsonObject {{"a", 1}}) << 0;
        QTest::newRow("array") << QJsonValue(QJsonArray {1}) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("missing") << QJsonObject().value("x") << 0;
    }
    void toInt()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QCOMPARE(Json::toInt(value), expected);
    }

    // What an id, a count and a key version are, decided once: toId read
    // "007", " 7" and "+7" as 7, counts of -3 or 2^31-1 were taken as sent,
    // and so were key versions " 7" and "+7" (as 7).
    void idsAndCounts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("id"); // 0: no id
        QTest::addColumn<int>("count"); // -1: no count
        QTest::addColumn<int>("version"); // -1: no key version
        QTest::newRow("number") << QJsonValue(7) << 7 << 7 << 7;
        QTest::newRow("digits") << QJsonValue("7") << 7 << 7 << 7;
        // Fits an int, so it is an id and a version, but it lies above kMaxCount and is no count.
        QTest::newRow("int max") << QJsonValue(2147483647.0) << 2147483647 << -1 << 2147483647;
        QTest::newRow("int max as text") << QJsonValue("2147483647") << 2147483647 << -1 << 2147483647;
        QTest::newRow("the largest count")
            << QJsonValue(double(Json::kMaxCount)) << Json::kMaxCount << Json::kMaxCount << Json::kMaxCount;
        // The limit itself is still a count and the next number is not. Ids and versions do not
        // stop there, so kMaxCount + 1 has to stay within int.
        QTest::newRow("one past the largest count")
            << QJsonValue(double(Json::kMaxCount) + 1) << Json::kMaxCount + 1 << -1 << Json::kMaxCount + 1;
        // Zero is a valid count and a valid version but no id; the 0 in the id column means that
        // none was found.
        QTest::newRow("zero") << QJsonValue(0) << 0 << 0 << 0;
        QTest::newRow("zero as text") << QJsonValue("0") << 0 << 0 << 0;
        QTest::newRow("negative") << QJsonValue(-3) << 0 << -1 << -1;
        QTest::newRow("negative text") << QJsonValue("-4") << 0 << -1 << -1;
        QTest::newRow("fraction") << QJsonValue(1.5) << 0 << -1 << -1;
        QTest::newRow("2^31") << QJsonValue(2147483648.0) << 0 << -1 << -1;
        // A double cannot hold this number: the literal becomes 9007199254740992, which is far
        // beyond int either way.
        QTest::newRow("2^53 + 1") << QJsonValue(9007199254740993.0) << 0 << -1 << -1;
        QTest::newRow("3.6e34") << QJsonValue(3.6e34) << 0 << -1 << -1;
        // Text counts only in the form a number is normally written in: no padding, no sign of
        // plus, no spaces. A lone "0" is still accepted as a count and a version.
        QTest::newRow("leading zero") << QJsonValue("007") << 0 << -1 << -1;
        QTest::newRow("leading space") << QJsonValue(" 7") << 0 << -1 << -1;
        QTest::newRow("trailing space") << QJsonValue("7 ") << 0 << -1 << -1;
        QTest::newRow("plus sign") << QJsonValue("+7") << 0 << -1 << -1;
        QTest::newRow("fraction as text") << QJsonValue("7.0") << 0 << -1 << -1;
        QTest::newRow("text beyond int") << QJsonValue("2147483648") << 0 << -1 << -1;
        // Twenty digits exceed even 64 bits, so a reader that adds up digits without a limit would
        // wrap around.
        QTest::newRow("long text") << QJsonValue("99999999999999999999") << 0 << -1 << -1;
        // Unicode classes this character as a decimal digit with the value 7, so a check with
        // QChar::isDigit would let it through. Only ASCII digits are wanted.
        QTest::newRow("arabic-indic digits") << QJsonValue(QString::fromUtf8("\u0667")) << 0 << -1 << -1;
        QTest::newRow("empty text") << QJsonValue("") << 0 << -1 << -1;
        QTest::newRow("letters") << QJsonValue("x") << 0 << -1 << -1;
        QTest::newRow("bool") << QJsonValue(true) << 0 << -1 << -1;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0 << -1 << -1;
        QTest::newRow("object") << QJsonValue(QJsonObject {{"id", 7}}) << 0 << -1 << -1;
        QTest::newRow("array") << QJsonValue(QJsonArray {7}) << 0 << -1 << -1;
        QTest::newRow("missing") << QJsonObject().value("x") << 0 << -1 << -1;
    }
    void idsAndCounts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, id);
        QFETCH(int, count);
        QFETCH(int, version);
        // Each missing result is turned into the marker its column uses: 0 for ids, -1 for counts
        // and versions, neither of which the reader accepts as a real value.
        QCOMPARE(Json::toId(value).value_or(0), id);
        QCOMPARE(Json::toIdOrZero(value), id);
        QCOMPARE(Json::toCount(value).value_or(-1), count);
        QCOMPARE(Json::toVersion(value).value_or(-1), version);
        // The readers that take plain text must agree with those that take a JSON value, or the
        // same string would mean different things by the way it arrived.
        if (value.isString()) {
            QCOMPARE(Json::idFromText(value.toString()).value_or(0), id);
            QCOMPARE(Json::versionFromText(value.toString()).value_or(-1), version);
        }
    }

    // An item's "key_version": none named is version 0, one that is no
    // version opens with no key (-1).
    void keyVersionOfAnItem_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("version");
        QTest::newRow("missing") << QJsonObject().value("key_version") << 0;
        QTest::newRow("number") << QJsonValue(3) << 3;
        QTest::newRow("digits") << QJsonValue("3") << 3;
        QTest::newRow("zero") << QJsonValue(0) << 0;
        QTest::newRow("plus sign") << QJsonValue("+3") << -1;
        QTest::newRow("space") << QJsonValue(" 3") << -1;
        QTest::newRow("negative") << QJsonValue(-1) << -1;
        // A null is a member that was sent, unlike a missing one, so it gives -1 and not version
        // 0.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << -1;
    }
    void keyVersionOfAnItem()
    {
        QFETCH(QJsonValue, value);
        QFETCH(int, version);
        QCOMPARE(Json::keyVersionOf(value), version);
    }

    void toString_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << QJsonValue(QStringLiteral("привет")) << QStringLiteral("привет");
        QTest::newRow("whole number") << QJsonValue(7) << QStringLiteral("7");
        // The same 0 that toInt gives for a fraction, written as text; 7.9 becomes neither "7" nor
        // "7.9".
        QTest::newRow("fraction") << QJsonValue(7.9) << QStringLiteral("0");
        QTest::newRow("out of range") << QJsonValue(3000000000.0) << QStringLiteral("0");
        QTest::newRow("bool") << QJsonValue(true) << QString();
        QTest::newRow("array") << QJsonValue(QJsonArray {1, 2}) << QString();
        QTest::newRow("missing") << QJsonObject().value("x") << QString();
        // An object is written out as JSON with four spaces of indent and a closing line break, as
        // QJsonDocument does by default. An array, in the row above, gives an empty string
        // instead.
        QTest::newRow("object indented")
            << QJsonValue(QJsonObject {{"a", 1}}) << QStringLiteral("{\n    \"a\": 1\n}\n");
    }
    void toString()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(Json::toString(value), expected);
    }

    void toBool_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("string True") << QJsonValue(QStringLiteral("True")) << true;
        QTest::newRow("string TRUE") << QJsonValue(QStringLiteral("TRUE")) << true;
        // Of texts only "true" counts, in whatever case; "1", "yes" and the number 1 are all
        // false.
        QTest::newRow("string 1") << QJsonValue(QStringLiteral("1")) << false;
        QTest::newRow("string yes") << QJsonValue(QStringLiteral("yes")) << false;
        QTest::newRow("number 1") << QJsonValue(1) << false;
        QTest::newRow("object") << QJsonValue(QJsonObject()) << false;
        QTest::newRow("missing") << QJsonObject().value("x") << false;
    }
    void toBool()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, expected);
        QCOMPARE(Json::toBool(value), expected);
    }

    void toByteArray_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QByteArray>("expected");
        // Four Cyrillic letters become eight bytes, as the text is encoded in UTF-8.
        QTest::newRow("string utf8") << QJsonValue(QStringLiteral("ключ")) << QByteArray("ключ");
        QTest::newRow("number") << QJsonValue(12) << QByteArray("12");
        QTest::newRow("fraction") << QJsonValue(1.5) << QByteArray("0");
        QTest::newRow("bool") << QJsonValue(false) << QByteArray();
        QTest::newRow("missing") << QJsonObject().value("x") << QByteArray();
        QTest::newRow("object") << QJsonValue(QJsonObject {{"k", "v"}})
                                << QByteArray("{\n    \"k\": \"v\"\n}\n");
    }
    void toByteArray()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(Json::toByteArray(value), expected);
    }

    void toDateTime_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
        // Zero is a real moment, the start of 1970 in UTC, and must not be taken for a missing
        // date.
        QTest::newRow("number zero") << QJsonValue(0) << epoch;
        QTest::newRow("string seconds") << QJsonValue(QStringLiteral("10")) << epoch.addSecs(10);
        // Seconds are rounded here, 9.6 to 10, where toInt would give 0 for a fraction.
        QTest::newRow("fraction rounds") << QJsonValue(9.6) << epoch.addSecs(10);
        QTest::newRow("bool true") << QJsonValue(true) << epoch.addSecs(1);
        // Text without a zone is read as local time: with Moscow three hours ahead, this is
        // 11:07:09 in UTC.
        QTest::newRow("wall clock text") << QJsonValue(QStringLiteral("2024-03-05 14:07:09"))
                                         << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
        QTest::newRow("iso with T") << QJsonValue(QStringLiteral("2024-03-05T14:07:09")) << QDateTime();
        QTest::newRow("huge number") << QJsonValue(1e300) << QDateTime();
        // The largest signed 64-bit number can be read as seconds, but in milliseconds it would be
        // a thousand times larger and overflow, so an invalid date is wanted.
        QTest::newRow("overflowing seconds")
            << QJsonValue(QStringLiteral("9223372036854775807")) << QDateTime();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QDateTime();
        QTest::newRow("missing") << QJsonObject().value("x") << QDateTime();
        QTest::newRow("array") << QJsonValue(QJsonArray {1}) << QDateTime();
    }
    void toDateTime()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QDateTime, expected);
        const QDateTime actual = Json::toDateTime(value);
        // Validity is compared first and on its own; for rows without a date nothing more is
        // asked.
        QCOMPARE(actual.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(actual, expected);
            // Two QDateTime values are equal when they name the same moment, even if one is in
            // UTC, so the comparison above does not show that the result is in local time.
            QCOMPARE(actual.timeSpec(), Qt::LocalTime);
        }
    }
};

QUORVEL_TEST_APPLESS_MAIN(TestJson)
#include "tst_json.moc"

// Numbers from outside become integers only when they are whole and in range:
// a plain cast of 3.6e34 to a 64-bit integer is undefined behaviour.

#include "TestRunner.h"
#include "WholeNumber.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>

using QuorvelCommon::wholeNumber;

namespace {

// "-" for nothing, otherwise the number in decimal.
template<class Int> QString shown(const std::optional<Int> &number)
{
    // A refusal fits the same text column as a result this way, and a failing comparison prints
    // what was read. No decimal number is a lone dash, so the two cannot be confused.
    return number ? QString::number(*number) : QStringLiteral("-");
}

} // namespace

class TestWholeNumber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row feeds one JSON value to both widths. The two columns differ just where a number
    // fits 64 bits but not 32.
    void fromJson_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("asInt");
        QTest::addColumn<QString>("asInt64");
        QTest::newRow("whole") << QJsonValue(42) << "42"
                               << "42";
        QTest::newRow("negative") << QJsonValue(-7) << "-7"
                                  << "-7";
        QTest::newRow("zero") << QJsonValue(0.0) << "0"
                              << "0";
        QTest::newRow("fraction") << QJsonValue(8.5) << "-"
                                  << "-";
        QTest::newRow("negative fraction") << QJsonValue(-0.5) << "-"
                                           << "-";
        QTest::newRow("huge") << QJsonValue(3.6e34) << "-"
                              << "-";
        QTest::newRow("huge negative") << QJsonValue(-3.6e34) << "-"
                                       << "-";
        QTest::newRow("int max") << QJsonValue(2147483647.0) << "2147483647"
                                 << "2147483647";
        // One past the 32-bit limit: int refuses it instead of wrapping round to -2147483648,
        // while qint64 takes it.
        QTest::newRow("int max + 1") << QJsonValue(2147483648.0) << "-"
                                     << "2147483648";
        QTest::newRow("int min") << QJsonValue(-2147483648.0) << "-2147483648"
                                 << "-2147483648";
        QTest::newRow("int min - 1") << QJsonValue(-2147483649.0) << "-"
                                     << "-2147483649";
        QTest::newRow("seconds in ms") << QJsonValue(1700000000000.0) << "-"
                                       << "1700000000000";
        // A double holds 2^63 exactly, but the largest qint64 is 2^63 - 1, which rounds up to 2^63
        // as a double. A check for "not above the maximum" made in doubles would let this row
        // through, so the upper bound has to be exclusive.
        QTest::newRow("2^63") << QJsonValue(9223372036854775808.0) << "-"
                              << "-";
        // The lower limit is itself a valid qint64 and exact as a double, so this bound is
        // inclusive, unlike the upper one.
        QTest::newRow("-2^63") << QJsonValue(-9223372036854775808.0) << "-"
                               << "-9223372036854775808";
        // Text is not parsed, even where its digits would make 8, and the next row's true does not
        // become 1.
        QTest::newRow("text of digits") << QJsonValue(QStringLiteral("8")) << "-"
                                        << "-";
        QTest::newRow("bool") << QJsonValue(true) << "-"
                              << "-";
        QTest::newRow("object") << QJsonValue(QJsonObject {{"a", 1}}) << "-"
                                << "-";
        QTest::newRow("array") << QJsonValue(QJsonArray {1}) << "-"
                               << "-";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "-"
                              << "-";
        // An absent key yields an undefined value, distinct from the null above; both give nothing
        // rather than 0.
        QTest::newRow("missing") << QJsonObject().value("x") << "-"
                                 << "-";
    }
    void fromJson()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, asInt);
        QFETCH(QString, asInt64);
        QCOMPARE(shown(wholeNumber<int>(value)), asInt);
        QCOMPARE(shown(wholeNumber<qint64>(value)), asInt64);
    }

    // Values JSON cannot carry but a double can.
    void notFinite_data()
    {
        QTest::addColumn<double>("number");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("not a number") << std::nan("");
    }
    void notFinite()
    {
        QFETCH(double, number);
        // NaN compares false with every number, so a check that refuses only what is below the
        // minimum or above the maximum would let it through to the cast.
        QVERIFY(!wholeNumber<int>(number));
        QVERIFY(!wholeNumber<qint64>(number));
        QVERIFY(!wholeNumber<quint64>(number));
    }
};

QUORVEL_TEST_MAIN(TestWholeNumber)
#include "tst_whole_number.moc"

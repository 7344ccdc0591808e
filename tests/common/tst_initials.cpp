// Initials are cut from names in whole characters: a group "Тест 🚀 группа"
// once showed "Т" and half of the rocket (one UTF-16 unit of its two) as a
// replacement mark in the list, the header and the call window.

#include "Initials.h"
#include "TestRunner.h"

#include <QtTest>

class TestInitials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void leadingCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("letters") << "анна" << 2 << "ан";
        QTest::newRow("fewer than asked") << "a" << 2 << "a";
        QTest::newRow("empty") << "" << 1 << "";
        QTest::newRow("none asked") << "anna" << 0 << "";
        QTest::newRow("a surrogate pair") << "🚀 группа" << 1 << "🚀";
        QTest::newRow("two surrogate pairs") << "🚀🚀🚀" << 2 << "🚀🚀";
        QTest::newRow("skin tone modifier") << "👍🏽ok" << 1 << "👍🏽";
        QTest::newRow("joined family") << "👨‍👩‍👧 дом" << 1 << "👨‍👩‍👧";
        QTest::newRow("flag") << "🇷🇺🇷🇺" << 1 << "🇷🇺";
        QTest::newRow("combining accent") << "e\u0301te" << 1 << "e\u0301";
        QTest::newRow("keycap") << "1️⃣2" << 1 << "1️⃣";
    }
    void leadingCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QTEST(QuorvelCommon::Initials::leadingCharacters(text, count), "expected");
    }
};

QUORVEL_TEST_MAIN(TestInitials)
#include "tst_initials.moc"

/*
 * Checks a static table of error codes and the two ways of reading it: ErrorList, which picks a
 * text by the language stored in QSettings, and Error, which picks by its own static language
 * string. The data-driven slots cover language choice and code ranges, while a full walk over the
 * table checks rules that hold across entries. Settings and the static string are shared state, so
 * the tests put them back after use.
 */
#include "Error.h"
#include "ErrorList.h"
#include "TestRunner.h"

#include <QSettings>
#include <QtTest>

#include <set>

class TestErrorList : public QObject
{
    Q_OBJECT

private:
    // A null string removes the key, which is how the "no setting" row and cleanup() get the state
    // of a user who never chose a language.
    static void setLanguage(const QString &language)
    {
        QSettings settings;
        if (language.isNull())
            settings.remove(QStringLiteral("language"));
        else
            settings.setValue(QStringLiteral("language"), language);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A default-constructed QSettings finds its storage from these two names, so they must be
        // set before the first one is made. Names of their own also keep the tests away from other
        // programs' settings.
        QCoreApplication::setOrganizationName(QStringLiteral("quorvel-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("errorlist"));
    }

    // Qt Test calls this after each data row as well as after each plain slot, so no row inherits
    // the language of the one before.
    void cleanup() { setLanguage(QString()); }

    void descriptionTextFollowsTheLanguage_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English text") << 120003 << "English"
                                      << "File not found";
        // There is no fallback from Russian to English: this code has an English text, yet a
        // Russian user gets an empty string.
        QTest::newRow("Russian text missing") << 120003 << "Russian"
                                              << "";
        QTest::newRow("Russian text") << 120101 << "Russian"
                                      << "Работа с файлами запрещена сетевой политикой";
        QTest::newRow("Russian in other case") << 120101 << "russian"
                                               << "Работа с файлами запрещена сетевой политикой";
        QTest::newRow("English fallback") << 120101 << "English"
                                          << "Request declined by network policy";
        // Languages other than Russian end up with English, whether the value is a different
        // language, "System" or absent.
        QTest::newRow("German gets English") << 120101 << "German"
                                             << "Request declined by network policy";
        QTest::newRow("French gets English") << 120101 << "French"
                                             << "Request declined by network policy";
        QTest::newRow("System gets English") << 120101 << "System"
                                             << "Request declined by network policy";
        QTest::newRow("no setting gets English")
            << 120101 << QString() << "Request declined by network policy";
        QTest::newRow("full text, Russian") << 4 << "Russian"
                                            << "Данный модуль не доступен";
        QTest::newRow("full text, English") << 4 << "English"
                                            << "Current module is not allowed";
        QTest::newRow("empty full text, Russian") << 122001 << "Russian"
                                                  << "";
        // everyEntryHasItsTexts requires a non-empty enText for each code but 0, so the empty
        // result here means that enText does not stand in for an empty full text.
        QTest::newRow("empty full text, English") << 122001 << "English"
                                                  << "";
        QTest::newRow("own Russian text") << 10310 << "Russian"
                                          << "Чат не найден";
        QTest::newRow("unknown code") << 99 << "Russian"
                                      << "";
        QTest::newRow("code zero") << 0 << "English"
                                   << "";
    }
    void descriptionTextFollowsTheLanguage()
    {
        QFETCH(int, code);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        setLanguage(language);
        QCOMPARE(ErrorList::descriptionText(code), expected);
    }

    void unknownCodeGivesAnEmptyEntry()
    {
        // A module of 0 does not mark an unknown code, since 10310 really belongs to module 0. To
        // tell the two apart, search m_data as modules() does.
        const ErrorDescription entry = ErrorList::description(99);
        QCOMPARE(entry.module, 0);
        QCOMPARE(entry.type, 0);
        QCOMPARE(entry.subject, 0);
        QVERIFY(entry.ruText.isEmpty() && entry.ruFullText.isEmpty());
        QVERIFY(entry.enText.isEmpty() && entry.enFullText.isEmpty());
        // Pins the table's size after a failed lookup, so a lookup that inserted an empty entry
        // would show up. Adding or removing a code means changing this number.
        QCOMPARE(ErrorList::m_data.size(), std::size_t(115));
    }

    // The table's code ranges: the first and last code of each module, and the
    // gaps inside a range, which belong to nobody.
    void modules_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("module");
        // Negative because 0 is a valid module number.
        const int absent = -1;
        const QList<QPair<int, int>> rows {
            {10310, 0},       {10312, 0},       {117010, 1},      {117050, 1},      {120001, 2},  {120015, 2},
            {120100, 2},      {120101, 2},      {0, 3},           {5, 3},           {121000, 4},  {119001, 5},
            {119008, 5},      {10000, 7},       {10011, 7},       {100001, 8},      {100013, 8},  {100015, 8},
            {100022, 8},      {100101, 8},      {100110, 8},      {100112, 8},      {100127, 8},  {11003, 9},
            {11007, 9},       {118001, 10},     {118004, 10},     {122001, 11},     {122005, 11}, {6, absent},
            {100014, absent}, {100111, absent}, {117031, absent}, {120016, absent},
        };
        for (const auto &[code, module] : rows)
            QTest::addRow("%d", code) << code << module;
    }
    void modules()
    {
        QFETCH(int, code);
        QFETCH(int, module);
        const auto it = ErrorList::m_data.find(code);
        // An absent code must have no entry at all, and the slot returns here because the end
        // iterator may not be dereferenced below.
        if (module < 0) {
            QVERIFY(it == ErrorList::m_data.end());
            return;
        }
        QVERIFY(it != ErrorList::m_data.end());
        QCOMPARE(it->second.module, module);
    }

    // Every code but 0 says something in English, and the modules whose
    // Russian texts are ours say it in Russian too.
    void everyEntryHasItsTexts()
    {
        // Module numbers, not codes. Entries of the other modules may lack Russian texts and are
        // checked for English only.
        const std::set<int> withRussian {0, 1, 4, 5, 8};
        for (const auto &[code, entry] : ErrorList::m_data) {
            QCOMPARE(entry.type, 0);
            QCOMPARE(entry.subject, 0);
            if (code != 0)
                QVERIFY2(!entry.enText.isEmpty(), qPrintable(QString::number(code)));
            if (withRussian.count(entry.module) != 0 && code != 0)
                QVERIFY2(!entry.ruText.isEmpty() && !entry.ruFullText.isEmpty(),
                         qPrintable(QString::number(code)));
        }
    }

    void errorValue()
    {
        // One object is read in both languages, which shows that the text is chosen at each call
        // and not when the Error is built.
        const Error error(100001);
        QCOMPARE(error.code(), 100001);
        QCOMPARE(error.module(), 8);
        // Error starts in Russian by itself, although the language setting is absent at this point
        // and descriptionText would give English: the two choices are independent.
        QCOMPARE(Error::language, QStringLiteral("ru"));
        QCOMPARE(error.text(), QStringLiteral("Операция запрещена"));
        QCOMPARE(error.fullText(), QStringLiteral("Админ не может лишить самого себя прав"));
        Error::language = QStringLiteral("en");
        QCOMPARE(error.text(), QStringLiteral("Forbidden operation"));
        QCOMPARE(error.fullText(), QStringLiteral("Admin can't de-admin yourself"));
        // The string is static and shared by all Error objects, so it is put back to the default
        // checked above.
        Error::language = QStringLiteral("ru");
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestErrorList)
#include "tst_errorlist.moc"

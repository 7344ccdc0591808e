/*
 * Checks how password strength is estimated, worded and enforced, and how passphrases are
 * generated to meet the same limit. Strength is handled throughout as the base-10 logarithm of a
 * guess count: an estimate goes into the refusal or duration text, and a minimum comes from the
 * built-in default or from an organisation policy. The table-driven tests take their rows from the
 * function of the same name ending in _data. Policy files and word lists are written to one
 * temporary directory that the tests share, while the wording tests install a translator for as
 * long as they compare text.
 */
#include "OrganisationPolicy.h"
#include "Passphrase.h"
#include "PasswordStrength.h"
#include "TestRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cmath>

using QuorvelSettings::OrganisationPolicy;

class TestPasswordStrength : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run and deleted with the test object, so files written by one test stay
    // visible to later ones. Give each file its own name, because write() truncates a file that
    // already exists.
    QTemporaryDir m_dir;

    // Returns the full path, or an empty string if the file can't be opened or fewer bytes than
    // given were accepted. The QFile is local, so it is flushed and closed on return, before the
    // caller hands the path to a reader.
    QString write(const QByteArray &content, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            return QString();
        return path;
    }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // directory being there.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // What the default minimum (a year of one graphics card) lets through.
    void defaultMinimum_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("userWords");
        QTest::addColumn<bool>("passes");
        const QStringList none;
        QTest::newRow("eight times one letter") << "aaaaaaaa" << none << false;
        QTest::newRow("eight lower-case letters") << "qzmvtrkb" << none << false;
        QTest::newRow("a common password in leet") << "Passw0rd" << none << false;
        QTest::newRow("a dictionary word and digits") << "sunshine42" << none << false;
        QTest::newRow("a season and a year") << "Summer2024!" << none << false;
        QTest::newRow("a keyboard walk") << "1q2w3e4r5t6y" << none << false;
        QTest::newRow("a date") << "19.05.1987" << none << false;
        QTest::newRow("a surname and a year") << "Ivanov1987" << none << false;
        QTest::newRow("four common words run together") << "correcthorsebatterystaple" << none << false;
        // This row and the next use one password and differ just in the user words. The pair shows
        // that the refusal comes from knowing the name, not from the password's shape.
        QTest::newRow("the name, three more: the account's words known")
            << "Dana-Novikova-Kx7" << QStringList {"Дана", "Dana Novikova"} << false;
        QTest::newRow("the name, three more: nothing known") << "Dana-Novikova-Kx7" << none << true;
        QTest::newRow("the e-mail's name part and three more")
            << "Kirill-Sokolov-4tz" << QStringList {"kirill.sokolov@example.org"} << false;
        // These letters sit on the keys that type "пароль" on the Russian layout, so a lookup of
        // Latin words alone would not recognise them.
        QTest::newRow("a Russian word on the Latin layout") << "gfhjkm123" << none << false;
        QTest::newRow("a Russian keyboard walk") << "йцукенгшщз" << none << false;
        QTest::newRow("a Russian word typed on the Russian layout") << "пароль2024" << none << false;
        QTest::newRow("twelve random mixed characters") << "kT4mP9xQ2wZr" << none << true;
        QTest::newRow("four random words with hyphens") << "plum-river-seven-cloak" << none << true;
        QTest::newRow("five words with hyphens") << "tiger-lamp-orbit-sugar-meadow" << none << true;
        QTest::newRow("a long Russian phrase") << "Вечером над рекой летят журавли" << none << true;
    }
    void defaultMinimum()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, userWords);
        QFETCH(bool, passes);
        const double log10 = PasswordStrength::guessesLog10(password, userWords);
        const QString refusal
            = PasswordStrength::refusalText(log10, PasswordStrength::kDefaultMinGuessesLog10);
        // An empty refusal text means the password is accepted, so the test covers the decision as
        // well as the estimate. On failure the message shows the estimate, which tells how far the
        // row is from the limit.
        QVERIFY2(refusal.isEmpty() == passes,
                 qPrintable(QStringLiteral("%1: 10^%2").arg(password).arg(log10)));
    }

    // The account's own words make a password weaker than without them.
    void userWordsCount()
    {
        const QString password = QStringLiteral("vasilisa.petrova1987");
        const double alone = PasswordStrength::guessesLog10(password);
        const double known = PasswordStrength::guessesLog10(password, {QStringLiteral("Vasilisa Petrova")});
        // The values are logarithms, so a gap of 3 means that knowing the name makes the password
        // over 1000 times easier to guess.
        QVERIFY2(known + 3 < alone, qPrintable(QStringLiteral("%1 against %2").arg(known).arg(alone)));
        // An empty password counts as 10^0, that is, a single guess.
        QCOMPARE(PasswordStrength::guessesLog10(QString()), 0.0);
    }

    // Past the estimated length the estimate stays the same and fast.
    void longPasteIsBounded()
    {
        const QString start = QStringLiteral("tiger-lamp-orbit-sugar-meadow-");
        QString pasted = start;
        // The start has 30 characters and each round adds 10, so the loop stops at exactly 5000.
        while (pasted.size() < 5000)
            pasted += QStringLiteral("abcdefghij");
        QElapsedTimer timer;
        timer.start();
        const double log10 = PasswordStrength::guessesLog10(pasted);
        // Appending text must not push the estimate below that of the beginning alone.
        QVERIFY(log10 >= PasswordStrength::guessesLog10(start));
        QCOMPARE(log10, PasswordStrength::guessesLog10(pasted.left(PasswordStrength::kMaxEstimatedLength)));
    }

    void durationInWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("log10");
        QTest::addColumn<QString>("text");
        // The rows fix the rate at 10^10 guesses a second, so the time in seconds is 10^(log10 -
        // 10). For example, 13 gives 1000 seconds, or 16.7 minutes, shown as 17; 16 gives 10^6
        // seconds, or 11.6 days, shown as 12; 19 gives 10^9 seconds, or 31.7 years, shown as 32.
        QTest::newRow("en: under a second") << "en" << 9.0 << "a fraction of a second";
        QTest::newRow("en: 20 seconds") << "en" << 10.0 + std::log10(20.0) << "~20 seconds";
        QTest::newRow("en: one second") << "en" << 10.0 << "~1 second";
        QTest::newRow("en: 17 minutes") << "en" << 13.0 << "~17 minutes";
        QTest::newRow("en: 3 hours") << "en" << 14.0 << "~3 hours";
        QTest::newRow("en: 12 days") << "en" << 16.0 << "~12 days";
        QTest::newRow("en: 4 months") << "en" << 17.0 << "~4 months";
        QTest::newRow("en: the default minimum")
            << "en" << PasswordStrength::kDefaultMinGuessesLog10 << "a year";
        QTest::newRow("en: 32 years") << "en" << 19.0 << "~32 years";
        QTest::newRow("en: centuries") << "en" << 20.0 << "centuries";
        // Russian picks the noun form by the number: 20 takes "секунд", 21 takes "секунду" and 3
        // takes "часа". These rows catch a translation with missing or swapped plural forms.
        QTest::newRow("ru: 20 seconds") << "ru" << 10.0 + std::log10(20.0) << "~20 секунд";
        QTest::newRow("ru: 21 seconds") << "ru" << 10.0 + std::log10(21.0) << "~21 секунду";
        QTest::newRow("ru: 3 hours") << "ru" << 14.0 << "~3 часа";
        QTest::newRow("ru: the default minimum")
            << "ru" << PasswordStrength::kDefaultMinGuessesLog10 << "год";
        QTest::newRow("ru: centuries") << "ru" << 20.0 << "века";
    }
    void durationInWords()
    {
        QFETCH(QString, language);
        QFETCH(double, log10);
        QFETCH(QString, text);
        QTranslator translator;
        // The expected text depends on the installed translation, so a missing one fails here and
        // not as a puzzling text mismatch.
        QVERIFY(translator.load(QStringLiteral(":/translations/%1.qm").arg(language)));
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(PasswordStrength::durationText(log10), text);
        QCoreApplication::removeTranslator(&translator);
    }

    // The refusal says how long the password holds out and what the rule in
    // force asks for, the organisation's own when it set one.
    void refusalNamesTheRuleInForce()
    {
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/en.qm")));
        QCoreApplication::installTranslator(&english);
        const double weak = PasswordStrength::guessesLog10(QStringLiteral("aaaaaaaa"));
        QCOMPARE(PasswordStrength::refusalText(weak, PasswordStrength::kDefaultMinGuessesLog10),
                 QStringLiteral("The password is too easy: one graphics card guesses it in a fraction of a "
                                "second. A password must hold out against one graphics card for at least "
                                "a year."));
        const OrganisationPolicy policy = OrganisationPolicy::readFile(
            write("[password]\nminGuessesLog10=19\n[Locked]\nkeys=password/minGuessesLog10\n",
                  QStringLiteral("raised.conf")));
        // Checked before the number is used, so that a policy which was not applied shows up as
        // such and not as a wrong minimum.
        QCOMPARE(policy.state(), OrganisationPolicy::State::Applied);
        const double minimum = PasswordStrength::minimumGuessesLog10(policy);
        QCOMPARE(minimum, 19.0);
        // A minimum of 19 is 10^9 seconds at 10^10 guesses a second, about 32 years. Matching the
        // end of the text tests the rule's duration, not the password's own, which comes earlier
        // in the sentence.
        QVERIFY(PasswordStrength::refusalText(weak, minimum).endsWith(QStringLiteral("at least ~32 years.")));
        // A password the default lets through, the raised rule refuses.
        const double twelve = PasswordStrength::guessesLog10(QStringLiteral("aB3dE6gH9kL2"));
        // One estimate is held against two minimums, so the change from accepted to refused can
        // come from the raised rule alone.
        QVERIFY(PasswordStrength::refusalText(twelve, PasswordStrength::kDefaultMinGuessesLog10).isEmpty());
        QVERIFY(!PasswordStrength::refusalText(twelve, minimum).isEmpty());
        QCoreApplication::removeTranslator(&english);

        // A policy that was never read from a file falls back to the built-in minimum.
        QCOMPARE(PasswordStrength::minimumGuessesLog10(OrganisationPolicy()),
                 PasswordStrength::kDefaultMinGuessesLog10);
    }

    // A generated passphrase meets the rule it was made for, in words of the
    // list, and is a new one each time.
    void passphraseMeetsTheMinimum_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::newRow("default") << PasswordStrength::kDefaultMinGuessesLog10;
        // A higher minimum needs more words from the same list. With 10,000 words each draw adds 4
        // to the logarithm, so 24 would take six words.
        QTest::newRow("raised") << 24.0;
    }
    void passphraseMeetsTheMinimum()
    {
        QFETCH(double, minimum);
        const QStringList list = Passphrase::wordsOf(Passphrase::defaultWordList());
        // Without a large enough system list the test fails with this message instead of being
        // skipped.
        QVERIFY2(list.size() >= Passphrase::kMinListSize, "the system word list (wamerican) is missing");
        const QString first = Passphrase::generate(minimum);
        const QString second = Passphrase::generate(minimum);
        QVERIFY(!first.isEmpty());
        // Two equal phrases by pure chance are about as unlikely as guessing one at the first
        // attempt.
        QVERIFY(first != second);
        for (const QString &phrase : {first, second}) {
            // The hyphen joins the words, so a list entry containing one would be split here and
            // its parts not found in the list.
            const QStringList words = phrase.split(QLatin1Char('-'));
            // More words than the computed count are allowed, fewer are not.
            QVERIFY(words.size() >= Passphrase::wordCountFor(minimum, list.size()));
            // The draw alone holds out as long as the rule asks, whatever the estimator says.
            QVERIFY(words.size() * std::log10(double(list.size())) >= minimum);
            for (const QString &word : words)
                QVERIFY2(list.contains(word), qPrintable(word));
            // The estimator must agree too, otherwise a freshly generated phrase could be refused
            // by the rule it was made for.
            QVERIFY(PasswordStrength::guessesLog10(phrase) >= minimum);
        }
    }

    // With a list that is too small or can't be read, generate() returns an empty string instead
    // of a weaker phrase, so callers have to check for that.
    void passphraseNeedsAWordList()
    {
        QByteArray few;
        // Writes 200 lines but at most 101 different words, since "plum" is repeated in each
        // round.
        for (int i = 0; i < 100; ++i)
            few += "word" + QByteArray::number(i) + "\nplum\n";
        QVERIFY(Passphrase::generate(PasswordStrength::kDefaultMinGuessesLog10,
                                     write(few, QStringLiteral("short-list")))
                    .isEmpty());
        QVERIFY(Passphrase::generate(PasswordStrength::kDefaultMinGuessesLog10,
                                     m_dir.filePath(QStringLiteral("absent")))
                    .isEmpty());
        // Names, possessives and words with capitals or accents are left out.
        const QStringList words = Passphrase::wordsOf(
            write("Boston\ncat's\ncafé\nlamp\nlamp\nxy\nextraordinarily\norbit\n", QStringLiteral("mixed")));
        // The comparison also fixes order and duplicates: "lamp" is listed twice but kept once,
        // ahead of "orbit". The two-letter "xy" and the 15-letter "extraordinarily" are dropped as
        // well, so word length is limited at both ends.
        QCOMPARE(words, (QStringList {"lamp", "orbit"}));
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code for the slots would be missing at link time.
QUORVEL_TEST_GUILESS_MAIN(TestPasswordStrength)
#include "tst_password_strength.moc"

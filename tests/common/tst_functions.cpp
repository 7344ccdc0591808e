/*
 * Checks the helpers of Functions and the conversions of Language on fixed inputs, chiefly at the
 * edges where a result changes form. Where a slot has a twin ending in _data, Qt Test calls the
 * twin first and then runs the slot once for each row, with QFETCH reading the columns by name.
 * The other slots build their own input, with files kept in a QTemporaryDir that is removed when
 * the slot returns. The slots share no state, so one can be run alone.
 */
#include "Functions.h"
#include "Language.h"
#include "TestRunner.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuorvelCommon;

class TestFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeToStr_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0 << QStringLiteral("0b");
        QTest::newRow("negative") << -5 << QStringLiteral("-5b");
        QTest::newRow("largest bytes") << 1023 << QStringLiteral("1023b");
        QTest::newRow("one kilobyte") << 1024 << QStringLiteral("1Kb");
        // Units are cut, not rounded: 2047 / 1024 is just under 2 and gives 1Kb.
        QTest::newRow("just under two kilobytes") << 2047 << QStringLiteral("1Kb");
        QTest::newRow("largest kilobytes") << 1048575 << QStringLiteral("1023Kb");
        QTest::newRow("one megabyte") << 1048576 << QStringLiteral("1Mb");
        QTest::newRow("largest megabytes") << 1073741823 << QStringLiteral("1023Mb");
        // 1024 * 1024 * 1024 still fits an int, but there is no unit for it: the answer is a null
        // string.
        QTest::newRow("one gigabyte") << 1073741824 << QString();
    }
    void sizeToStr()
    {
        QFETCH(int, size);
        QFETCH(QString, expected);
        const QString actual = Functions::sizeToStr(size);
        QCOMPARE(actual, expected);
        // QString compares null and empty as equal, so the null result of the gigabyte row needs a
        // check of its own.
        QCOMPARE(actual.isNull(), expected.isNull());
    }

    void toInt_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("int") << QVariant(5) << 5;
        QTest::newRow("numeric text") << QVariant(QStringLiteral("12")) << 12;
        QTest::newRow("text") << QVariant(QStringLiteral("twelve")) << -1;
        QTest::newRow("invalid") << QVariant() << -1;
        // A list is not unwrapped, even when its one entry is numeric.
        QTest::newRow("list") << QVariant(QStringList {"1"}) << -1;
    }
    void toInt()
    {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        // The fallback is -1, which no readable row expects, so a fallback cannot pass for a
        // parsed number.
        QCOMPARE(Functions::toInt(value, -1), expected);
    }

    void language_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("RUSSIAN") << QStringLiteral("RUSSIAN") << int(Language::Russian);
        QTest::newRow("german") << QStringLiteral("german") << int(Language::German);
        QTest::newRow("French") << QStringLiteral("French") << int(Language::French);
        QTest::newRow("English") << QStringLiteral("English") << int(Language::English);
        // A name that is not known, the language's own name for itself included, ends in English,
        // as does an empty one.
        QTest::newRow("System") << QStringLiteral("System") << int(Language::English);
        QTest::newRow("Deutsch") << QStringLiteral("Deutsch") << int(Language::English);
        QTest::newRow("empty") << QString() << int(Language::English);
    }
    void language()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QCOMPARE(int(Language::fromString(name)), expected);
    }

    void languageNamesRoundTrip()
    {
        // Whatever toString writes, fromString has to read back as the same language.
        for (auto language : {Language::English, Language::Russian, Language::German, Language::French})
            QCOMPARE(int(Language::fromString(Language::toString(language))), int(language));
        QCOMPARE(Language::toString(static_cast<Language::Language>(7)), QString());
    }

    void fileReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("style.qss");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("QWidget { color: red; }");
        // Closing writes out the buffered bytes; the helpers below open the file anew by its path
        // and could otherwise find it empty.
        file.close();

        QCOMPARE(Functions::getFileContent(path), QByteArray("QWidget { color: red; }"));
        QCOMPARE(Functions::getResFile(path), QByteArray("QWidget { color: red; }"));
        const QString missing = dir.filePath("missing.qss");
        QVERIFY(Functions::getFileContent(missing).isNull());
        // For a file that is not there the two readers differ: getFileContent gives a null array,
        // getResFile an empty one that is not null.
        QVERIFY(!Functions::getResFile(missing).isNull());
        QVERIFY(Functions::getResFile(missing).isEmpty());
        QVERIFY(Functions::fileExists(path));
        QVERIFY(!Functions::fileExists(dir.path()));
        QVERIFY(!Functions::fileExists(missing));
    }

    void textHelpers()
    {
        // The input holds one backslash and one line break. The brackets of the text are escaped
        // but those of the added <br/> are not, so escaping has to come before the line break is
        // replaced.
        QCOMPARE(Functions::addSlashes(QStringLiteral("<a>\\\nb")), QStringLiteral("&lt;a&gt;\\\\<br/>b"));
        QCOMPARE(Functions::renameFileForWindows(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j+k.txt")),
                 QStringLiteral("a-b-c-d-e-f-g-h-i-j-k.txt"));
        QCOMPARE(Functions::renameFileForWindows(QStringLiteral("plain.txt")), QStringLiteral("plain.txt"));
        QCOMPARE(Functions::implode(QStringLiteral(","), {1, 22, 333}), QStringLiteral("1,22,333"));
        QCOMPARE(Functions::implode(QStringLiteral(","), {}), QString());
    }

    void coloredPixmapKeepsShape()
    {
        QTemporaryDir dir;
        QImage image(8, 8, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so the right half must be cleared explicitly.
        image.fill(Qt::transparent);
        // The temporary painter ends with this statement, so painting is finished before the image
        // is saved.
        QPainter(&image).fillRect(0, 0, 4, 8, Qt::black);
        const QString path = dir.filePath("half.png");
        QVERIFY(image.save(path));

        const QImage colored = Functions::getColoredPixmap(path, QSize(8, 8), Qt::red).toImage();
        QCOMPARE(colored.size(), QSize(8, 8));
        QCOMPARE(colored.pixelColor(1, 4), QColor(Qt::red));
        // Column 6 lies in the half left clear, column 1 in the painted columns 0 to 3. Only alpha
        // is compared here, as a fully transparent pixel has no visible colour.
        QCOMPARE(colored.pixelColor(6, 4).alpha(), 0);
    }
};

QUORVEL_TEST_MAIN(TestFunctions)
#include "tst_functions.moc"

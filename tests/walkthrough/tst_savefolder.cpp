// Saving a stored file proposes a folder that exists: the downloads folder,
// or the home folder when the user has none (not the program's start folder).

#include "StoredFileActions.h"
#include "TestRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using FileSystem::StoredFileActions;

// Each data row gives a stored name and says whether a temporary home has a downloads folder. The
// test checks the proposed path's file name and its folder separately.
class TestSaveFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proposedFolderExists_data()
    {
        QTest::addColumn<bool>("withDownloads");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("downloads folder")
            << true << QStringLiteral("План запуска.txt") << QStringLiteral("План запуска.txt");
        QTest::newRow("no downloads folder")
            << false << QStringLiteral("notes.md") << QStringLiteral("notes.md");
        QTest::newRow("no downloads folder, path in the name")
            << false << QStringLiteral("../../etc/passwd") << QStringLiteral("passwd");
        // U+202E makes the text after it display right to left, so this name would look like
        // "photoexe.jpg" although it ends in .exe. The expected name has lost the mark and kept
        // the letters in order.
        QTest::newRow("right-to-left override in the name")
            << true << QStringLiteral("photo\u202Egpj.exe") << QStringLiteral("photogpj.exe");
        QTest::newRow("isolates in the name")
            << false << QStringLiteral("\u2066a\u2067b\u2068c\u2069\u202A.\u202Btxt\u202C\u202D")
            << QStringLiteral("abc.txt");
    }

    void proposedFolderExists()
    {
        QFETCH(bool, withDownloads);
        QFETCH(QString, stored);
        QFETCH(QString, expectedName);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // Moved together with HOME, because XDG desktops can relocate the downloads folder through
        // a file in the user's configuration folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
        if (withDownloads)
            QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Downloads")));
        const QString proposed = StoredFileActions::proposedPath(stored);
        // Restored before the comparisons: a failing QCOMPARE returns at once and would leave HOME
        // pointing at a deleted temporary folder.
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);

        const QFileInfo info(proposed);
        QCOMPARE(info.fileName(), expectedName);
        QVERIFY2(QFileInfo(info.path()).isDir(), qPrintable(proposed));
        // canonicalPath() resolves symbolic links, so a temporary folder reached through a link
        // still compares equal.
        QCOMPARE(
            QDir(info.path()).canonicalPath(),
            QDir(withDownloads ? home.path() + QStringLiteral("/Downloads") : home.path()).canonicalPath());
    }
};

QUORVEL_TEST_MAIN(TestSaveFolder)
#include "tst_savefolder.moc"

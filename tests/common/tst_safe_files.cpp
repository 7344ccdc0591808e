// A client killed in the middle of a safe save left "<file>.XXXXXX" beside
// the file for good: beside its settings files, and beside a file the user
// saved. The next start clears them away, and nothing else.

#include "Functions.h"
#include "SafeFiles.h"
#include "TestRunner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

class TestSafeFiles : public QObject
{
    Q_OBJECT

private:
    QString settingsFolder() const { return QFileInfo(QSettings().fileName()).absolutePath(); }
    QString base() const { return QFileInfo(QSettings().fileName()).completeBaseName(); }

private Q_SLOTS:
    void init()
    {
        QDir(settingsFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(settingsFolder()));
    }

    void settingsLeftoversGo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("removed");
        QTest::newRow("the settings' save") << ".conf.AbCdEf" << true;
        QTest::newRow("the file dialog's save") << "-filedialog.conf.QwErTy" << true;
        QTest::newRow("the list of saves") << "-saving.list.ZxCvBn" << true;
        QTest::newRow("the settings themselves") << ".conf" << false;
        QTest::newRow("their lock") << ".conf.lock" << false;
        QTest::newRow("a longer suffix") << ".conf.AbCdEfG" << false;
        QTest::newRow("a suffix with a dot") << ".conf.Ab.dEf" << false;
        QTest::newRow("another program's file") << "@other.conf.AbCdEf" << false;
    }
    void settingsLeftoversGo()
    {
        QFETCH(QString, name);
        QFETCH(bool, removed);
        const QString file = name.startsWith('@') ? name.mid(1) : base() + name;
        const QString path = QDir(settingsFolder()).filePath(file);
        QVERIFY(writeFile(path, "x"));
        QuorvelCommon::SafeFiles::removeInterruptedSaves();
        QCOMPARE(!QFile::exists(path), removed);
    }

    // A save noted and never ended (the program was killed): what it left
    // beside the target goes at the next start; a file of the same pattern
    // that is older than the save, and the target itself, stay.
    void interruptedSaveOfAUserFile()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath(QStringLiteral("report.pdf"));
        QVERIFY(writeFile(target, "old report"));
        const QString older = target + QStringLiteral(".Older1");
        QVERIFY(writeFile(older, "somebody's"));
        QFile olderFile(older);
        QVERIFY(olderFile.open(QIODevice::ReadWrite));
        QVERIFY(olderFile.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                      QFileDevice::FileModificationTime));
        olderFile.close();

        QuorvelCommon::SafeFiles::beginSave(target);
        const QString leftover = target + QStringLiteral(".kIlLeD");
        QVERIFY(writeFile(leftover, "half a report"));
        // A finished save of another file is no longer noted.
        const QString other = folder.filePath(QStringLiteral("other.txt"));
        QuorvelCommon::SafeFiles::beginSave(other);
        QuorvelCommon::SafeFiles::endSave(other);
        QVERIFY(writeFile(other + QStringLiteral(".NoTmIn"), "not from a save we know of"));

        QuorvelCommon::SafeFiles::removeInterruptedSaves();
        QCOMPARE(namesIn(folder.path()),
                 QStringList({"other.txt.NoTmIn", "report.pdf", "report.pdf.Older1"}));
        // The note is gone with it: the next start looks nowhere.
        QCOMPARE(namesIn(settingsFolder()), QStringList());
    }

    // A copy that ends leaves no note behind, whether it succeeded or not.
    void finishedCopiesLeaveNoNote()
    {
        QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("source"));
        QVERIFY(writeFile(source, "bytes"));
        QVERIFY(QuorvelCommon::Functions::copyReplacing(source, folder.filePath(QStringLiteral("copy"))));
        QVERIFY(!QuorvelCommon::Functions::copyReplacing(folder.filePath(QStringLiteral("missing")),
                                                         folder.filePath(QStringLiteral("copy"))));
        QCOMPARE(namesIn(settingsFolder()), QStringList());
        QCOMPARE(namesIn(folder.path()), QStringList({"copy", "source"}));
    }

    // A plain copy goes overwritten: a reader that held it open reads
    // zeros; a link in its place goes, and what it names stays as it was.
    void shreddedFilesAreOverwritten()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString pasted = folder.filePath(QStringLiteral("paste-AbCdEf"));
        QVERIFY(QDir().mkpath(pasted + QStringLiteral("/inner")));
        const QString picture = pasted + QStringLiteral("/picture.png");
        const QString deeper = pasted + QStringLiteral("/inner/another.png");
        QVERIFY(writeFile(picture, QByteArray(100000, 'p')));
        QVERIFY(writeFile(deeper, QByteArray(10, 'q')));
        const QString elsewhere = folder.filePath(QStringLiteral("the user's own.txt"));
        QVERIFY(writeFile(elsewhere, "keep me"));
        QVERIFY(QFile::link(elsewhere, pasted + QStringLiteral("/link.png")));
        QFile held(picture);
        QVERIFY(held.open(QIODevice::ReadOnly));
        QFile heldDeeper(deeper);
        QVERIFY(heldDeeper.open(QIODevice::ReadOnly));

        QVERIFY(QuorvelCommon::SafeFiles::shredFolder(pasted));
        QVERIFY(!QFileInfo::exists(pasted));
        QCOMPARE(held.readAll(), QByteArray(100000, '\0'));
        QCOMPARE(heldDeeper.readAll(), QByteArray(10, '\0'));
        QFile kept(elsewhere);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("keep me"));
    }
};

QUORVEL_TEST_MAIN(TestSafeFiles)
#include "tst_safe_files.moc"

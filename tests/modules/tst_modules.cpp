#include "TestRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWait = QuorvelTest::kEventWait;
const QString kModule = QStringLiteral("libquorvel_test_module.so");
const QString kHelper = QStringLiteral("quorvel");
// Two users every Debian system has: nobody, and daemon.
constexpr uid_t kUser = 65534;
constexpr uid_t kOtherUser = 1;

bool copy(const QString &from, const QString &to, mode_t mode)
{
    QFile::remove(to);
    return QFile::copy(from, to) && ::chmod(QFile::encodeName(to).constData(), mode) == 0;
}

// Replaces the file at path as a package manager does: a new file beside
// it, renamed over it.
bool replace(const QString &path, const QByteArray &content)
{
    const QString next = path + QStringLiteral(".dpkg-new");
    QFile file(next);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return ::chmod(QFile::encodeName(next).constData(), 0755) == 0
        && std::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

QString ask(QProcess &process, const QByteArray &line)
{
    if (!line.isEmpty())
        process.write(line + '\n');
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(kWait))
            return QStringLiteral("no answer");
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

} // namespace

// The program's modules come from its own installation as it was when the
// program started, through what was checked then.
class TestModules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A package upgrade replaces the executable and the modules under a
    // running program: it keeps loading its own version's modules, and
    // knows that the installed version changed.
    void modulesOfTheRunningVersionAfterAnUpgrade()
    {
        QTemporaryDir install;
        QVERIFY(install.isValid());
        QVERIFY(::chmod(QFile::encodeName(install.path()).constData(), 0755) == 0);
        const QString helper = install.filePath(kHelper);
        const QString module = install.filePath(kModule);
        QVERIFY(copy(QStringLiteral(QUORVEL_MODULES_HELPER), helper, 0755));
        QVERIFY(copy(QStringLiteral(QUORVEL_TEST_MODULE), module, 0644));

        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(helper, QStringList());
        QVERIFY(running.waitForStarted(kWait));
        QCOMPARE(ask(running, QByteArray()), QStringLiteral("held"));

        QVERIFY(replace(helper, "#!/bin/sh\nexit 3\n"));
        QVERIFY(replace(module, "not the module this program was built with\n"));
        QCOMPARE(ask(running, kModule.toUtf8()), QStringLiteral("version 1"));
        QCOMPARE(ask(running, QByteArray()), QStringLiteral("changed"));
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(kWait));
    }

    // Every folder above the module's, up to the first one owned by root,
    // is checked too: a folder of the user's own under one that others may
    // write (or of another user) could be swapped for theirs.
    void foldersAboveAreChecked_data()
    {
        QTest::addColumn<int>("parentOwner");
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<QString>("answer");
        QTest::newRow("the user's own up to root's") << int(kUser) << 0755 << "version 1";
        QTest::newRow("a parent others may write") << int(kUser) << 0777 << "is writable by others";
        QTest::newRow("a parent of another user") << int(kOtherUser) << 0755 << "belongs to another user";
    }
    void foldersAboveAreChecked()
    {
        QFETCH(int, parentOwner);
        QFETCH(int, parentMode);
        QFETCH(QString, answer);
        if (::geteuid() != 0)
            QSKIP("folders of other users need root to be made");
        // Under the shared temporary folder, where the user can reach it.
        QTemporaryDir base(QStringLiteral("/tmp/quorvel-modules-XXXXXX"));
        QVERIFY(base.isValid());
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString parent = base.filePath(QStringLiteral("parent"));
        const QString install = parent + QStringLiteral("/install");
        QVERIFY(QDir().mkpath(install));
        const QString helper = install + QLatin1Char('/') + kHelper;
        QVERIFY(copy(QStringLiteral(QUORVEL_MODULES_HELPER), helper, 0755));
        QVERIFY(copy(QStringLiteral(QUORVEL_TEST_MODULE), install + QLatin1Char('/') + kModule, 0644));
        QVERIFY(::chown(QFile::encodeName(install).constData(), kUser, kUser) == 0);
        QVERIFY(::chmod(QFile::encodeName(install).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(parent).constData(), uid_t(parentOwner), uid_t(parentOwner)) == 0);
        QVERIFY(::chmod(QFile::encodeName(parent).constData(), mode_t(parentMode)) == 0);

        QProcess running;
        running.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        running.start(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kUser),
                       QStringLiteral("--clear-groups"), QStringLiteral("--"), helper});
        QVERIFY(running.waitForStarted(kWait));
        QCOMPARE(ask(running, QByteArray()), QStringLiteral("held"));
        const QString said = ask(running, kModule.toUtf8());
        running.closeWriteChannel();
        QVERIFY(running.waitForFinished(kWait));
        QVERIFY2(said.contains(answer), qPrintable(said));
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"

// Where the prompt seam's file choices start. Regression: a choice without a
// place opened in the current folder, which is the program's own (build)
// folder; it starts in the folder of the last choice, else in the home folder.

#include "ScriptedPrompt.h"
#include "TestRunner.h"
#include "UserPrompt.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <functional>

#include <utime.h>

namespace {

using Chooser
    = std::function<void(QObject *context, const QString &place, std::function<void(const QString &)> done)>;

Chooser chooserOf(const QString &kind)
{
    if (kind == QLatin1String("open"))
        return [](QObject *context, const QString &place, std::function<void(const QString &)> done) {
            UserPrompt::openFileName(nullptr, QStringLiteral("Выберите файл"), place, QStringLiteral("*"),
                                     true, context, std::move(done));
        };
    if (kind == QLatin1String("save"))
        return [](QObject *context, const QString &place, std::function<void(const QString &)> done) {
            UserPrompt::saveFileName(nullptr, QStringLiteral("Сохранение файла"), place, true,
                                     QStringLiteral("save"), context, std::move(done));
        };
    return [](QObject *context, const QString &place, std::function<void(const QString &)> done) {
        UserPrompt::chooseFolder(nullptr, QStringLiteral("Папка"), place, true, context, std::move(done));
    };
}

} // namespace

class TestUserPrompt : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_places;

    QString place(const QString &name) const
    {
        const QString path = m_places.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Runs one scripted choice and returns the place its dialog started at.
    QString startOf(const Chooser &choose, const QString &given, const QString &answer)
    {
        TestSupport::ScriptedPrompt prompt;
        prompt.chooseNext(answer);
        bool answered = false;
        choose(this, given, [&answered](const QString &) { answered = true; });
        if (!QTest::qWaitFor([&answered] { return answered; }, 5000))
            return QStringLiteral("no answer");
        return prompt.seen().value(0).text;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_places.isValid());
        // The last folder is stored by a worker: the last case's store ends
        // first. What it stored is a folder the case removed, and each case
        // makes folders of its own.
        QThreadPool::globalInstance()->waitForDone();
        QSettings().remove(QStringLiteral("fileDialog"));
        // The program runs in its own folder; a choice must not start there.
        QVERIFY(QDir::currentPath() != QDir::homePath());
    }

    void startingPlace_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"open", "save", "folder"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void startingPlace()
    {
        QFETCH(QString, kind);
        const Chooser choose = chooserOf(kind);
        const bool isFolder = kind == QLatin1String("folder");
        const QString first = place(kind + QStringLiteral("-first"));
        const QString chosen = isFolder ? first : first + QStringLiteral("/a.txt");

        // Nothing chosen before: the home folder.
        QCOMPARE(startOf(choose, QString(), chosen), QDir::homePath());
        // Then where the last choice ended.
        QCOMPARE(startOf(choose, QString(), QString()), first);
        // A cancelled choice leaves it there; a bare file name is proposed there.
        QCOMPARE(startOf(choose, QStringLiteral("b.txt"), QString()), first + QStringLiteral("/b.txt"));
        // A place the caller names wins.
        const QString named = place(kind + QStringLiteral("-named"));
        QCOMPARE(startOf(choose, named, QString()), named);
        // A remembered folder that is gone gives the home folder again.
        QVERIFY(QDir(first).removeRecursively());
        QCOMPARE(startOf(choose, QString(), QString()), QDir::homePath());
    }

    // A client killed while writing the last folder's file leaves an empty
    // lock that nobody holds: the next store waited for it to grow 30 s old,
    // and a quit after a file choice waited for that store.
    void ownerlessLockHoldsNoStore()
    {
        const QFileInfo settings(QSettings().fileName());
        const QString file = settings.dir().filePath(settings.completeBaseName() + "-filedialog.conf");
        QVERIFY(QDir().mkpath(settings.absolutePath()));
        const QByteArray lockPath = QFile::encodeName(file + QStringLiteral(".lock"));
        QFile lock(QFile::decodeName(lockPath));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();

        const QString chosen = place(QStringLiteral("after-kill"));
        QCOMPARE(startOf(chooserOf(QStringLiteral("folder")), QString(), chosen), QDir::homePath());
        // While the store is under way the lock looks as fresh as in the
        // seconds after the kill: only a lock without owner taken for stale
        // at once lets the store end.
        const bool stored = QTest::qWaitFor(
            [&lockPath] {
                if (QThreadPool::globalInstance()->activeThreadCount() == 0)
                    return true;
                ::utime(lockPath.constData(), nullptr);
                return false;
            },
            QuorvelTest::kEventWait);
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(stored);
        QVERIFY(!QFile::exists(QFile::decodeName(lockPath)));
        QCOMPARE(
            QSettings(file, QSettings::IniFormat).value(QStringLiteral("fileDialog/lastFolder")).toString(),
            chosen);
        // The next case starts at home again.
        QVERIFY(QDir(chosen).removeRecursively());
    }

    // The real dialog, not the scripted answerer: it opens in the home folder.
    void realDialogStartsAtHome()
    {
        QPointer<QFileDialog> shown;
        UserPrompt::openFileName(
            nullptr, QStringLiteral("Выберите файл"), QString(), QStringLiteral("*"), true, this,
            [](const QString &) {},
            [&shown](QWidget *dialog) { shown = qobject_cast<QFileDialog *>(dialog); });
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(QDir(shown->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QTest::qWait(200);
            shown->grab().save(QDir(folder).filePath(QStringLiteral("file-chooser.png")));
        }
        shown->reject();
        QTRY_VERIFY(!shown);
    }
};

QUORVEL_TEST_MAIN(TestUserPrompt)
#include "tst_userprompt.moc"

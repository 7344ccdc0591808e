/*
 * Checks which callbacks a command or notification handler runs, in what order and with what
 * result. The small handler subclasses supply only parsing and serialising; the tests then call
 * deserialize, fail, expire or alreadyRunning directly, as a request layer would, and compare a
 * log of callback lines with the expected one. Since whole logs are compared, an extra, missing or
 * reordered callback fails the test. The last slots tie handlers to a context object and check
 * that its destruction silences them.
 */
#include "CommandHandler.h"
#include "NotificationHandler.h"
#include "TestRunner.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

// Reads {"n": number} and rejects anything else.
class NumberCommand : public CommandHandler<int>
{
public:
    // `sameWhenNamesMatch` is the fixed answer of isTheSame, which lets the isSame rows vary the
    // class's opinion separately from the name.
    explicit NumberCommand(const QString &name = QStringLiteral("probe"), bool sameWhenNamesMatch = false)
        : CommandHandler(name)
        , m_sameWhenNamesMatch(sameWhenNamesMatch)
    {
    }

    bool isTheSame(const ICommandHandler *) const override { return m_sameWhenNamesMatch; }

protected:
    QJsonValue onSerialize() const override { return QJsonObject {{QStringLiteral("q"), 1}}; }
    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        // Non-object input needs no check of its own: toObject() gives an empty object, the lookup
        // gives an undefined value, and isDouble() is then false, so it ends in the same "no
        // number" failure.
        const QJsonValue number = value.toObject().value(QStringLiteral("n"));
        if (!number.isDouble())
            return ParseResult::fail(QStringLiteral("no number"));
        return ParseResult::done(number.toInt());
    }

private:
    bool m_sameWhenNamesMatch;
};

class VoidCommand : public CommandHandler<void>
{
public:
    VoidCommand()
        : CommandHandler(QStringLiteral("void"))
    {
    }

protected:
    QJsonValue onSerialize() const override { return QJsonValue(); }
    ParseResult onDeserialize(const QJsonValue &) const override { return ParseResult::done(); }
};

class NumberNotification : public NotificationHandler<int>
{
public:
    NumberNotification()
        : NotificationHandler(QStringLiteral("numbers"))
    {
    }

protected:
    ParseResult onDeserialize(const QJsonValue &value) const override
    {
        if (!value.isDouble())
            return ParseResult::fail(QStringLiteral("no number"));
        return ParseResult::done(value.toInt());
    }
};

// Gives the enum's numeric value, so expected logs depend on it: CommandMismatch is 0, Failed 1
// and Error 2, while a parser's rejection arrives as 4. Renumbering ResponseError breaks those
// strings.
QString kindText(ResponseError error)
{
    return QString::number(static_cast<int>(error));
}

// Every callback of `command` writes one line to `log`.
void record(NumberCommand &command, QStringList &log)
{
    // Each lambda holds `log` by reference, so the list must be alive whenever the command
    // reports. The bool given to onFinished is written as 1 or 0.
    command.onDone = [&log](int n) { log << QStringLiteral("done %1").arg(n); };
    command.onFail = [&log](ResponseError error, const QString &text) {
        log << QStringLiteral("fail %1 %2").arg(kindText(error), text);
    };
    command.onFinished = [&log](bool ok) { log << QStringLiteral("finished %1").arg(ok); };
    command.onTimeout = [&log] { log << QStringLiteral("timeout"); };
    command.onAlreadyRunning = [&log] { log << QStringLiteral("already running"); };
}

} // namespace

class TestCommandFramework : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outcomeCallbacks_data()
    {
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("expected");
        // The sentinel has to be negative because 0 is a real failure here, CommandMismatch.
        const int none = -1;
        QTest::newRow("parsed reply") << QJsonValue(QJsonObject {{QStringLiteral("n"), 7}}) << none << true
                                      << QStringList {"done 7", "finished 1"};
        // An empty object has no "n", so the parser fails: onFail comes first with kind 4 and the
        // parser's own text, then onFinished with false.
        QTest::newRow("parser rejects")
            << QJsonValue(QJsonObject()) << none << false << QStringList {"fail 4 no number", "finished 0"};
        // In rows with a failure kind, the reply and the result are placeholders that the test
        // does not read.
        QTest::newRow("layer reports error") << QJsonValue() << int(ResponseError::Error) << false
                                             << QStringList {"fail 2 text", "finished 0"};
        QTest::newRow("layer reports mismatch") << QJsonValue() << int(ResponseError::CommandMismatch)
                                                << false << QStringList {"fail 0 text", "finished 0"};
    }
    void outcomeCallbacks()
    {
        QFETCH(QJsonValue, reply);
        QFETCH(int, failure);
        QFETCH(bool, result);
        QFETCH(QStringList, expected);

        NumberCommand command;
        QStringList log;
        record(command, log);
        // A negative `failure` sends the reply through the parser and also checks the returned
        // bool. Otherwise the failure is injected through fail(), which skips parsing, and only
        // the log can be checked.
        if (failure < 0)
            QCOMPARE(command.deserialize(reply), result);
        else
            command.fail(static_cast<ResponseError>(failure), QStringLiteral("text"));
        QCOMPARE(log, expected);
    }

    // No callback is assigned, so each reporting path must cope with an unset one, and deserialize
    // must still return the parser's verdict.
    void withoutCallbacksStillReportsTheResult()
    {
        NumberCommand command;
        QVERIFY(command.deserialize(QJsonObject {{QStringLiteral("n"), 1}}));
        QVERIFY(!command.deserialize(QJsonObject()));
        command.fail(ResponseError::Failed, QString());
        command.expire();
        command.alreadyRunning();
    }

    void requestSide()
    {
        NumberCommand command;
        QStringList log;
        record(command, log);
        QCOMPARE(command.timeoutSeconds(), -1);
        QCOMPARE(command.serialize(), QJsonValue(QJsonObject {{QStringLiteral("q"), 1}}));
        // Neither call may add a "fail" or "finished" line: a timeout and a duplicate start are
        // reported through their own callbacks alone.
        command.expire();
        command.alreadyRunning();
        QCOMPARE(log, (QStringList {"timeout", "already running"}));
    }

    void voidResult()
    {
        VoidCommand command;
        int done = 0;
        // A list rather than a bool, so that one comparison proves both that onFinished ran
        // exactly once and that it carried true.
        QVariantList finished;
        command.onDone = [&done] { ++done; };
        command.onFinished = [&finished](bool ok) { finished << ok; };
        QVERIFY(command.deserialize(QJsonValue()));
        QCOMPARE(done, 1);
        QCOMPARE(finished, QVariantList {true});
    }

    void isSame_data()
    {
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<bool>("classSaysSame");
        QTest::addColumn<bool>("expected");
        // A matching name is not enough; the class must also agree. The later rows show the
        // reverse, that agreement does not make up for a different name, and that "PROBE" differs
        // from "probe".
        QTest::newRow("same name, class keeps the default") << "probe" << false << false;
        QTest::newRow("same name, class says same") << "probe" << true << true;
        QTest::newRow("other name, class says same") << "other" << true << false;
        QTest::newRow("name in other case, class says same") << "PROBE" << true << false;
    }
    void isSame()
    {
        QFETCH(QString, otherName);
        QFETCH(bool, classSaysSame);
        QFETCH(bool, expected);
        NumberCommand command(QStringLiteral("probe"), classSaysSame);
        // Both commands get the same flag, so the outcome does not depend on which one's isTheSame
        // is consulted.
        NumberCommand other(otherName, classSaysSame);
        QCOMPARE(command.isSame(&other), expected);
        QVERIFY(!command.isSame(nullptr));
    }

    void notificationRunsEveryTimeAndHasNoFinish()
    {
        NumberNotification notification;
        QStringList log;
        notification.onDone = [&log](int n) { log << QStringLiteral("done %1").arg(n); };
        notification.onFail = [&log](ResponseError error, const QString &text) {
            log << QStringLiteral("fail %1 %2").arg(kindText(error), text);
        };
        QVERIFY(notification.deserialize(1));
        QVERIFY(notification.deserialize(2));
        QVERIFY(!notification.deserialize(QStringLiteral("x")));
        notification.fail(ResponseError::Failed, QString());
        // The handler stays usable after success and after failure, with one line per call and no
        // finishing line. The last entry ends in a space because the failure text is empty.
        QCOMPARE(log, (QStringList {"done 1", "done 2", "fail 4 no number", "fail 1 "}));
    }

    // Guards against callbacks reaching an owner that no longer exists.
    void nothingRunsOnceTheContextIsGone()
    {
        NumberCommand command;
        NumberNotification notification;
        QStringList log;
        record(command, log);
        notification.onDone = [&log](int) { log << QStringLiteral("notification"); };
        {
            // Declared in an inner scope so that it is destroyed at the closing brace while both
            // handlers live on.
            QObject owner;
            command.setContext(&owner);
            notification.setContext(&owner);
            QVERIFY(!command.contextLost());
        }
        QVERIFY(command.contextLost());
        // This reply would parse, so the false result comes from the lost context alone.
        QVERIFY(!command.deserialize(QJsonObject {{QStringLiteral("n"), 1}}));
        command.fail(ResponseError::Error, QStringLiteral("x"));
        command.expire();
        command.alreadyRunning();
        QVERIFY(!notification.deserialize(1));
        QCOMPARE(log, QStringList());
    }

    void contextDestroyedByOnDoneSkipsOnFinished()
    {
        NumberCommand command;
        auto owner = std::make_unique<QObject>();
        command.setContext(owner.get());
        QStringList log;
        // `owner` is captured by reference, so reset() destroys the context while deserialize is
        // still running. The handler must look at the context again before onFinished; the return
        // value stays true because parsing had already succeeded.
        command.onDone = [&log, &owner](int) {
            log << QStringLiteral("done");
            owner.reset();
        };
        command.onFinished = [&log](bool) { log << QStringLiteral("finished"); };
        QVERIFY(command.deserialize(QJsonObject {{QStringLiteral("n"), 1}}));
        QCOMPARE(log, QStringList {"done"});
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestCommandFramework)
#include "tst_commandframework.moc"

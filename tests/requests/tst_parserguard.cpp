// Built with QT_NO_DEBUG: a debug build stops on the assertion instead.
#include "CommandHandler.h"
#include "NotificationHandler.h"
#include "TestRunner.h"

#include <QtTest>

namespace {

// A parser that returns without deciding: a programming error.
class UndecidedCommand : public CommandHandler<int>
{
public:
    UndecidedCommand()
        : CommandHandler(QStringLiteral("undecided"))
    {
    }

protected:
    QJsonValue onSerialize() const override { return QJsonObject(); }
    // A default ParseResult is neither done nor failed, which is the state the handler has to
    // detect.
    ParseResult onDeserialize(const QJsonValue &) const override { return ParseResult(); }
};

// The same mistake in a notification. With void as its result type, onDone takes no argument.
class UndecidedNotification : public NotificationHandler<void>
{
public:
    UndecidedNotification()
        : NotificationHandler(QStringLiteral("undecided"))
    {
    }

protected:
    ParseResult onDeserialize(const QJsonValue &) const override { return ParseResult(); }
};

} // namespace

class TestParserGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An undecided parser once left the request completed with a default value.
    void undecidedParserFailsTheRequest()
    {
        // No gate is involved: deserialize() itself has to notice the undecided result.
        UndecidedCommand command;
        QStringList log;
        command.onDone = [&log](int) { log << QStringLiteral("done"); };
        command.onFail = [&log](ResponseError error, const QString &) {
            log << QStringLiteral("fail %1").arg(int(error));
        };
        command.onFinished = [&log](bool ok) { log << QStringLiteral("finished %1").arg(ok); };
        // Has to be registered before deserialize() runs; the test also fails if the critical
        // message never comes.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("without done\\(\\) or fail\\(\\)")));
        QVERIFY(!command.deserialize(QJsonObject()));
        // Error 4 is the same code a parser's own rejection gives. The request still finishes,
        // with false, so a caller waiting for onFinished is not left hanging.
        QCOMPARE(log, (QStringList {"fail 4", "finished 0"}));
    }

    void undecidedParserFailsTheNotification()
    {
        UndecidedNotification notification;
        int done = 0;
        int failed = 0;
        notification.onDone = [&done] { ++done; };
        notification.onFail = [&failed](ResponseError, const QString &) { ++failed; };
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("without done\\(\\) or fail\\(\\)")));
        // The input plays no part, as the parser ignores it.
        QVERIFY(!notification.deserialize(QJsonValue()));
        QCOMPARE(done, 0);
        // Counted rather than flagged, so that a failure reported twice would show.
        QCOMPARE(failed, 1);
    }
};

QUORVEL_TEST_GUILESS_MAIN(TestParserGuard)
#include "tst_parserguard.moc"

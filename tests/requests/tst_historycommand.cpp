#include "HistoryCommand.h"
#include "TestRunner.h"

#include <QtTest>

#include <memory>

// The real records live in libraries above the command framework; these
// stand-ins give the commands something with an id to point at.
class ZK_User
{
public:
    explicit ZK_User(int id)
        : m_id(id)
    {
    }
    int id() const { return m_id; }

private:
    int m_id;
};

class BaseMessage
{
public:
    explicit BaseMessage(int id)
        : m_id(id)
    {
    }
    int id() const { return m_id; }

private:
    int m_id;
};

// QTest keeps table cells as meta-type values, which must be copyable; a shared_ptr can be such a
// cell while a unique_ptr could not.
Q_DECLARE_METATYPE(std::shared_ptr<Response>)

class TestHistoryCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadHistorySerialises_data()
    {
        // Both rows expect a count of 10 although the test passes none, so the command supplies
        // it. Without a message the key "msg_id" is absent, not zero or null.
        QTest::addColumn<bool>("withMessage");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("without a message") << false << QJsonObject {{"id", 12}, {"count", 10}};
        QTest::newRow("older than a message")
            << true << QJsonObject {{"id", 12}, {"count", 10}, {"msg_id", 345}};
    }
    void loadHistorySerialises()
    {
        QFETCH(bool, withMessage);
        QFETCH(QJsonObject, expected);
        ZK_User contact(12);
        BaseMessage message(345);
        const HistoryCommand::LoadHistory command = withMessage
            ? HistoryCommand::LoadHistory(&contact, &message)
            : HistoryCommand::LoadHistory(&contact);
        QCOMPARE(command.name(), QStringLiteral("history.LoadHistory"));
        // Compares whole objects, so an unexpected extra key fails the test just as a missing one
        // does.
        QCOMPARE(command.serialize(), QJsonValue(expected));
    }

    void loadHistoryReply_data()
    {
        // The id is accepted as a number or as decimal text, but only above zero: 12 and "12"
        // pass, while 0, "0", -3 and a missing key are refused.
        QTest::addColumn<QJsonValue>("userId");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("positive number") << QJsonValue(12) << true;
        QTest::newRow("number as text") << QJsonValue("12") << true;
        QTest::newRow("zero") << QJsonValue(0) << false;
        QTest::newRow("zero as text") << QJsonValue("0") << false;
        QTest::newRow("negative") << QJsonValue(-3) << false;
        // Undefined is a marker here: loadHistoryReply() then leaves "user_id" out of the reply.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void loadHistoryReply()
    {
        QFETCH(QJsonValue, userId);
        QFETCH(bool, accepted);
        ZK_User contact(12);
        BaseMessage message(345);
        HistoryCommand::LoadHistory command(&contact, &message);
        HistoryCommand::LoadHistoryResult result;
        QString failure;
        command.onDone = [&result](HistoryCommand::LoadHistoryResult value) { result = std::move(value); };
        command.onFail = [&failure](ResponseError, const QString &text) { failure = text; };

        const QJsonArray history {QJsonObject {{"msg_id", 1}}, QJsonObject {{"msg_id", 2}}};
        QJsonObject reply {{"history", history}};
        if (!userId.isUndefined())
            reply.insert("user_id", userId);
        // The callbacks run inside deserialize(), so result and failure are already filled when it
        // returns.
        QCOMPARE(command.deserialize(reply), accepted);
        if (accepted) {
            // The result carries the constructor's own pointers, compared by address, and the
            // history array unchanged.
            QCOMPARE(std::get<0>(result), &contact);
            QCOMPARE(std::get<1>(result), &message);
            QCOMPARE(std::get<2>(result), history);
        } else {
            QCOMPARE(failure, QStringLiteral("error index"));
        }
    }

    void messageCommandsAnswerWithTheirMessage_data()
    {
        QTest::addColumn<std::shared_ptr<Response>>("command");
        QTest::addColumn<QString>("name");
        // Static because the rows keep pointers to it and are used after this function has
        // returned.
        static BaseMessage message(7);
        // A cell must have exactly the column's type, so each command is wrapped as
        // shared_ptr<Response> and not as a pointer to its own class.
        QTest::newRow("add") << std::shared_ptr<Response>(new HistoryCommand::AddMessage(&message))
                             << "history.AddMessage";
        QTest::newRow("remove") << std::shared_ptr<Response>(new HistoryCommand::RemoveMessage(&message))
                                << "history.RemoveMessage";
        QTest::newRow("update") << std::shared_ptr<Response>(new HistoryCommand::UpdateMessage(&message))
                                << "history.UpdateMessage";
        QTest::newRow("add notify") << std::shared_ptr<Response>(new HistoryCommand::AddMessageNotify(
            &message)) << "history.AddMessageNotify";
        QTest::newRow("remove notify")
            << std::shared_ptr<Response>(new HistoryCommand::RemoveMessageNotify(&message))
            << "history.RemoveMessageNotify";
        QTest::newRow("update notify")
            << std::shared_ptr<Response>(new HistoryCommand::UpdateMessageNotify(&message))
            << "history.UpdateMessageNotify";
    }
    void messageCommandsAnswerWithTheirMessage()
    {
        QFETCH(std::shared_ptr<Response>, command);
        QFETCH(QString, name);
        QCOMPARE(command->name(), name);

        BaseMessage *received = nullptr;
        const auto onDone = [&received](BaseMessage *message) { received = message; };
        // The cast tells the two kinds apart: it gives null for a notification, which has no
        // serialize() check and takes its callback in the other branch.
        if (auto *request = dynamic_cast<CommandHandler<BaseMessage *> *>(command.get())) {
            request->onDone = onDone;
            QCOMPARE(request->serialize(), QJsonValue(QJsonObject()));
        } else {
            // Casting to a reference throws std::bad_cast if a row is neither kind, instead of
            // passing unnoticed.
            dynamic_cast<NotificationHandler<BaseMessage *> &>(*command).onDone = onDone;
        }
        // The content of the answer does not matter: an unrelated key still succeeds, and the
        // callback gets the message given at construction.
        QVERIFY(command->deserialize(QJsonObject {{"anything", 1}}));
        QVERIFY(received != nullptr);
        QCOMPARE(received->id(), 7);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the .moc file has to be included after it.
QUORVEL_TEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"

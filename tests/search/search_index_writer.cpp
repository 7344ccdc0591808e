// Indexes messages into the index at argv[1] with the master key argv[2]
// (hex), one batch of 200 after another, and prints the number of messages
// after each committed batch: the parent kills it at any moment.

#include "MessageIndex.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    MessageIndex index;
    const QByteArray key = QByteArray::fromHex(argv[2]);
    MessageIndex::Status status = index.open(QString::fromLocal8Bit(argv[1]));
    if (status == MessageIndex::Status::NoKey)
        status = index.initialise(key, QByteArrayLiteral("wrapped"));
    else if (status == MessageIndex::Status::Ok)
        status = index.unlock(key);
    if (status != MessageIndex::Status::Ok)
        return 3;
    const QStringList words {"отчёт", "встреча", "пятница", "сборка", "клиент", "задача", "план", "обед"};
    int id = index.messageCount();
    for (;;) {
        if (!index.begin())
            return 4;
        for (int i = 0; i < 200; ++i) {
            ++id;
            IndexedMessage message;
            message.conversation = {ConversationRef::Kind::Chat, 1 + id % 3};
            message.messageId = id;
            message.authorId = 1 + id % 5;
            message.time = 1700000000 + id;
            message.text = words.at(id % words.size()) + QStringLiteral(" номер ") + QString::number(id);
            if (!index.add(message))
                return 5;
        }
        if (!index.commit())
            return 6;
        std::printf("%d\n", index.messageCount());
        std::fflush(stdout);
    }
}

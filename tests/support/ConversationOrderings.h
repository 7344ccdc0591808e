#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

// Orders in which a real server may hand out a conversation's messages, and
// which ours takes only when asked (tests, or "--orderings" of the demo):
// its threads answer a history page before the echo of a message it stored
// meanwhile, a push goes out twice, an answer to "older than X" carries newer
// messages too, and the echo of a message goes with the sender's link.
struct ConversationOrderings
{
    // The sender's own copy of a new text waits until the sender's next
    // history page of that conversation has been answered: the page brings
    // the text first.
    bool echoAfterPage = false;
    // Every new text is pushed twice to each connection it goes to.
    bool pushTwice = false;
    // An answer to "older than X" carries, ahead of the older messages, the
    // conversation's two newest messages when they are newer than X.
    bool newestInOlderPages = false;
    // The next texts stored lose their echo: once a text is stored and sent
    // to the others, the sender's connections drop without its copy.
    int echoesLost = 0;

    // The names "--orderings" takes, comma-separated: "page-before-echo",
    // "push-twice", "newest-in-older-pages", "echo-lost" (the next text).
    // False (and the unknown name in *unknown) for a name it does not know.
    static bool parse(const QString &names, ConversationOrderings *orderings, QString *unknown = nullptr)
    {
        ConversationOrderings parsed;
        for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString word = name.trimmed();
            if (word == QLatin1String("page-before-echo")) {
                parsed.echoAfterPage = true;
            } else if (word == QLatin1String("push-twice")) {
                parsed.pushTwice = true;
            } else if (word == QLatin1String("newest-in-older-pages")) {
                parsed.newestInOlderPages = true;
            } else if (word == QLatin1String("echo-lost")) {
                parsed.echoesLost = 1;
            } else {
                if (unknown)
                    *unknown = word;
                return false;
            }
        }
        *orderings = parsed;
        return true;
    }
};

} // namespace TestSupport

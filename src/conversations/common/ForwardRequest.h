#pragma once

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>

#include <functional>

class ChatModel;
class QTemporaryFile;
class QWidget;
class ZKBaseChat;

// What a conversation pane does when its history asks for a message to be
// forwarded: a text goes on as its own words (a reply without its quote,
// which would lead nowhere elsewhere); a file comes down again, decrypted,
// and is then offered. Also the word a pane says when a reply's original is
// not in the history. Shared by the dialog and group chat panes.
class ForwardRequest
{
    Q_DECLARE_TR_FUNCTIONS(ForwardRequest)

public:
    using TextAsked = std::function<void(const QString &author, const QString &text)>;
    using FileAsked = std::function<void(const QString &author, const QString &name,
                                         QSharedPointer<QTemporaryFile> copy)>;

    // Message id of the pane's model; pane is the callbacks' context and the
    // owner of any box shown.
    static void ask(QWidget *pane, const ChatModel *model, const ZKBaseChat *conversation, int id,
                    TextAsked text, FileAsked file);
    static void sayQuoteNotFound(QWidget *pane);
};

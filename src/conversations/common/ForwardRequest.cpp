/*
 * Looks a record up by id and hands its content to one of two callbacks. A simple message reaches
 * the text callback before ask returns. A file message is fetched first, so the file callback runs
 * from the fetch's own callback, and a failed fetch ends in a warning box instead. Records of
 * other kinds end the request without a word.
 */
#include "ForwardRequest.h"

#include "BaseMessage.h"
#include "ChatModel.h"
#include "ReplyQuote.h"
#include "UserFileMessage.h"
#include "UserPrompt.h"
#include "UserSimpleMessage.h"

#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>

#include <utility>

void ForwardRequest::ask(QWidget *pane, const ChatModel *model, const ZKBaseChat *conversation, int id,
                         TextAsked text, FileAsked file)
{
    const BaseMessage *record = model->record(id);
    if (!record || record->kind() != BaseMessage::User)
        return;
    // The cast checks nothing at run time; the test of kind() above is what allows it, as the
    // userType() tests do for the casts below.
    const auto *message = static_cast<const BaseUserMessage *>(record);
    if (message->userType() == BaseUserMessage::File) {
        const auto *fileMessage = static_cast<const UserFileMessage *>(record);
        const QString author = fileMessage->senderName();
        const UserFileMessage::FileInfo info = fileMessage->fileInfo();
        // The author and file info are copied and the pane is held weakly, so the callback needs
        // neither the record nor a living pane for its warning.
        QPointer<QWidget> owner(pane);
        UserFileMessage::fetchCopy(
            conversation, info, pane,
            [owner, author, info, file = std::move(file)](QSharedPointer<QTemporaryFile> copy) {
                if (!copy) {
                    UserPrompt::warning(owner, tr("Пересылка"),
                                        tr("Файл «%1» не скачан, поэтому не переслан.").arg(info.name));
                    return;
                }
                file(author, info.name, copy);
            });
        return;
    }
    if (message->userType() != BaseUserMessage::Simple)
        return;
    const auto *simple = static_cast<const UserSimpleMessage *>(record);
    const ReplyQuote quote = ReplyQuote::parse(simple->text());
    // A text that does not parse as a reply goes on whole.
    text(simple->senderName(), quote.isValid() ? quote.reply() : simple->text());
}

void ForwardRequest::sayQuoteNotFound(QWidget *pane)
{
    UserPrompt::information(pane, tr("Ответ"),
                            tr("Сообщения, на которое это ответ, нет в истории: его удалили или его "
                               "нельзя прочитать."));
}

/*
 * Adapts MessageConverter to a ZK_Chat, with its own failure text, file-sent command and rule for
 * sending keys.
 */
#include "JsonChatAdapter.h"

#include "ZK_Chat.h"

JsonChatAdapter::JsonChatAdapter(ZK_Chat *chat, bool favourites, QObject *parent)
    : JsonChatAdapter(chat, favourites, nullptr, parent)
{
}

JsonChatAdapter::JsonChatAdapter(ZK_Chat *chat, bool favourites, ContactList *store, QObject *parent)
    : MessageConverter(chat, favourites, store, parent)
{
}

const char *JsonChatAdapter::decryptFailureText() const
{
    return "Невозможно расшифровать сообщение во время добавления в чат!";
}

bool JsonChatAdapter::canSendKeys() const
{
    // The cast relies on the constructors accepting only a ZK_Chat; without a conversation the
    // answer is false.
    const auto *chat = static_cast<const ZK_Chat *>(conversation());
    return chat && chat->ownerId() == ownId();
}

QString JsonChatAdapter::fileSentCommand() const
{
    return QStringLiteral("chat_file_sent");
}

#include "moc_JsonChatAdapter.cpp"

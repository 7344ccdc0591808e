/*
 * Supplies the dialog's decryption failure text and file-sent command to MessageConverter, which
 * both constructors set up.
 */
#include "JsonAdapter.h"

#include "ZK_User.h"

// Without a store given, a null one is passed on to the base class.
JsonAdapter::JsonAdapter(ZK_User *user, bool favourites, QObject *parent)
    : JsonAdapter(user, favourites, nullptr, parent)
{
}

JsonAdapter::JsonAdapter(ZK_User *user, bool favourites, ContactList *store, QObject *parent)
    : MessageConverter(user, favourites, store, parent)
{
}

const char *JsonAdapter::decryptFailureText() const
{
    return "КРИТИЧЕСКАЯ ОШИБКА! Невозможно расшифровать сообщение во время добавления в чат!";
}

QString JsonAdapter::fileSentCommand() const
{
    return QStringLiteral("dialog_file_sent");
}

#include "moc_JsonAdapter.cpp"

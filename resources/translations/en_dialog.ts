<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>UserMessageWidget</name>
    <message>
        <source>Ключи не переданы</source>
        <translation>Keys not sent</translation>
    </message>
    <message>
        <source>Передать нечего: мессенджер передаёт только ключи, которые создал сам или которые собеседник подтвердил подписью. Написанное дальше собеседник прочтёт.</source>
        <translation>Nothing to hand over: the messenger hands over only keys it made itself or the contact vouched for with a signature. The contact will read what is written from now on.</translation>
    </message>
    <message>
        <source>Для ключа собеседника сейчас ничего нельзя зашифровать. Попросите его запросить ключи ещё раз.</source>
        <translation>Nothing can be encrypted for this person's key now. Ask them to request the keys again.</translation>
    </message>
    <message>
        <source>Избранное</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Вызвать абонента</source>
        <translation>Call to user</translation>
    </message>
    <message>
        <source>Конференция</source>
        <translation>Conference</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Отправить файл</source>
        <translation>Send file</translation>
    </message>
    <message>
        <source>Временное сообщение</source>
        <translation>Temporary message</translation>
    </message>
    <message>
        <source>Отправить сообщение</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>Запрос авторизации отправлен</source>
        <translation>Authorization request sent</translation>
    </message>
    <message>
        <source>Требуется авторизация</source>
        <translation>Authorization required</translation>
    </message>
    <message>
        <source>Сервер не подтвердил запрос авторизации. Отправьте его ещё раз позже.</source>
        <translation>The server did not confirm the authorization request. Send it again later.</translation>
    </message>
    <message>
        <source>Сервер не подтвердил ваш ответ на запрос авторизации. Попросите собеседника отправить запрос ещё раз.</source>
        <translation>The server did not confirm your answer to the authorization request. Ask the interlocutor to send the request again.</translation>
    </message>
    <message>
        <source>Запросить авторизацию</source>
        <translation>Request auth</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Очистить переписку</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>Пометить как прочитанное</source>
        <translation>Mark as read</translation>
    </message>
    <message>
        <source>Файлы чата</source>
        <translation>Chat files</translation>
    </message>
    <message>
        <source>Переместить в группу</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Удаление контакта</source>
        <translation>Deleting a contact</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить контакт?</source>
        <translation>Are you sure you want to delete a contact?</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите очистить историю переписки?</source>
        <translation>Are you sure you want to clear your chat history</translation>
    </message>
    <message>
        <source>Пользователь не авторизирован</source>
        <translation>User not authorized</translation>
    </message>
    <message>
        <source>Для совершения вызова необходима авторизация</source>
        <translation>To make a call you need to authorize</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Quorvel Private Room</source>
        <translation>Quorvel Private Room</translation>
    </message>
    <message>
        <source>Сообщение</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Меню чата</source>
        <translation>Chat menu</translation>
    </message>
    <message>
        <source>собеседника больше нет в контактах</source>
        <translation>the person is no longer among the contacts</translation>
    </message>
    <message>
        <source>нет связи с сервером</source>
        <translation>no connection to the server</translation>
    </message>
    <message>
        <source>ключ собеседника изменился или его код безопасности не сверен: сверьте код в беседе</source>
        <translation>the person's key changed or its security code was not compared: compare the code in the conversation</translation>
    </message>
    <message>
        <source>ключа переписки нет</source>
        <translation>the conversation has no key</translation>
    </message>
    <message>
        <source>Пересылка</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <source>Не переслано в беседу с %1: %2.</source>
        <translation>Not forwarded to the conversation with %1: %2.</translation>
    </message>
</context>
</TS>

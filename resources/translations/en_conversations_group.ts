<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ChatInfoWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Информация о чате</source>
        <translation>Chat info</translation>
    </message>
    <message>
        <source>К чату</source>
        <translation>Go to chat</translation>
    </message>
    <message>
        <source>Icon</source>
        <translation>Icon</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>countUsers</source>
        <translation>countUsers</translation>
    </message>
    <message numerus="yes">
        <source>%n собеседников</source>
        <translation>
            <numerusform>%n member</numerusform>
            <numerusform>%n members</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChatWidget</name>
    <message>
        <source>Ключи не переданы</source>
        <translation>Keys not sent</translation>
    </message>
    <message>
        <source>Передать нечего: мессенджер передаёт только ключи, которые создал сам или которые участник чата подтвердил подписью.</source>
        <translation>Nothing to hand over: the messenger hands over only keys it made itself or a member of the chat vouched for with a signature.</translation>
    </message>
    <message>
        <source>Для ключа участника сейчас ничего нельзя зашифровать. Попросите его запросить ключи ещё раз.</source>
        <translation>Nothing can be encrypted for this member's key now. Ask them to request the keys again.</translation>
    </message>
    <message>
        <source>Груповой звонок</source>
        <translation>Group call</translation>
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
        <source>Отправить сообщение</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>Идёт запрос ключа у владельца чата</source>
        <translation>Awaiting group key from chat owner</translation>
    </message>
    <message numerus="yes">
        <source>%n собеседников</source>
        <translation>
            <numerusform>%n member</numerusform>
            <numerusform>%n members</numerusform>
        </translation>
    </message>
    <message>
        <source>Редактировать чат</source>
        <translation>Edit chat</translation>
    </message>
    <message>
        <source>Удалить чат</source>
        <translation>Delete chat</translation>
    </message>
    <message>
        <source>Покинуть чат</source>
        <translation>Leave chat</translation>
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
        <source>Информация о чате</source>
        <translation>Chat info</translation>
    </message>
    <message>
        <source>Файлы чата</source>
        <translation>Chat files</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить чат?
Это действие нельзя отменить</source>
        <translation>Are you sure you want to delete the chat?
This cannot be undone</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите покинуть чат?</source>
        <translation>Are you sure you want to leave the chat?</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите очистить историю переписки?</source>
        <translation>Are you sure you want to clear the chat history?</translation>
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
        <source>чата больше нет</source>
        <translation>the chat no longer exists</translation>
    </message>
    <message>
        <source>нет связи с сервером</source>
        <translation>no connection to the server</translation>
    </message>
    <message>
        <source>ключа чата нет</source>
        <translation>the chat has no key</translation>
    </message>
    <message>
        <source>ключ чата выдан сервером, и никто из участников за него не поручился</source>
        <translation>the chat's key was made by the server and no member vouched for it</translation>
    </message>
    <message>
        <source>Пересылка</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <source>Не переслано в «%1»: %2.</source>
        <translation>Not forwarded to “%1”: %2.</translation>
    </message>
</context>
</TS>

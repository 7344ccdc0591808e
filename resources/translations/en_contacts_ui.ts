<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ContactSelectionWidget</name>
    <message>
        <source>Отмечено: %1</source>
        <translation>Checked: %1</translation>
    </message>
    <message>
        <source>Снята отметка: %1</source>
        <translation>Unchecked: %1</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Участники</source>
        <translation>Members</translation>
    </message>
</context>
<context>
    <name>UserPrompt</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>ContactListWidgetV2</name>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
    <message>
        <source>Cоздать групповой чат</source>
        <translation>Create a group chat</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Создать группу</source>
        <translation>Create group</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Подтверждение действия</source>
        <translation>Confirmation of action</translation>
    </message>
    <message>
        <source>Добавить пользователя в список контактов и отправить запрос на авторизацию?</source>
        <translation>Add user to contact list and send authorization request?</translation>
    </message>
    <message>
        <source>Найдено локально</source>
        <translation>Found locally</translation>
    </message>
    <message>
        <source>Чаты</source>
        <translation>Chats</translation>
    </message>
    <message>
        <source>Найдено Глобально</source>
        <translation>Found globally</translation>
    </message>
    <message>
        <source>Добавить в контакт-лист</source>
        <translation>Add to contact-list</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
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
        <source>Переместить в группу</source>
        <translation>Move to group</translation>
    </message>
    <message>
        <source>Очистить переписку</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите очистить историю переписки?</source>
        <translation>Are you sure you want to clear your chat history</translation>
    </message>
    <message>
        <source>Пометить как прочитанное</source>
        <translation>Mark as read</translation>
    </message>
    <message>
        <source>Запросить авторизацию</source>
        <translation>Request auth</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Удаление группы</source>
        <translation>Deleting a group</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить группу?</source>
        <translation>Are you sure you want to delete the group?</translation>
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
        <source>Удаление чата</source>
        <translation>Delete chat</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить чат?</source>
        <translation>Are you sure you want to delete the chat?</translation>
    </message>
    <message>
        <source>Покинуть чат</source>
        <translation>Leave chat</translation>
    </message>
    <message>
        <source>Информация о чате</source>
        <translation>Chat info</translation>
    </message>
    <message>
        <source>Поиск</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Создать групповой чат</source>
        <translation>Create a group chat</translation>
    </message>
    <message>
        <source>Контакты</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Группы</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Результаты поиска</source>
        <translation>Search results</translation>
    </message>
</context>
<context>
    <name>ContactRowSpeech</name>
    <message>
        <source>развёрнута</source>
        <translation>expanded</translation>
    </message>
    <message>
        <source>свёрнута</source>
        <translation>collapsed</translation>
    </message>
    <message>
        <source>в сети</source>
        <translation>online</translation>
    </message>
    <message>
        <source>не в сети</source>
        <translation>offline</translation>
    </message>
    <message>
        <source>не авторизован</source>
        <translation>not authorised</translation>
    </message>
    <message>
        <source>непрочитанных: %1</source>
        <translation>unread: %1</translation>
    </message>
</context>
<context>
    <name>SearchResultSpeech</name>
    <message>
        <source>Сообщения: %1</source>
        <translation>Messages: %1</translation>
    </message>
    <message>
        <source>Контакты: %1</source>
        <translation>Contacts: %1</translation>
    </message>
    <message>
        <source>Чаты: %1</source>
        <translation>Chats: %1</translation>
    </message>
    <message>
        <source>На сервере: %1</source>
        <translation>On the server: %1</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
</context>
<context>
    <name>ContactRowSpeech</name>
    <message>
        <source>без уведомлений</source>
        <translation>muted</translation>
    </message>
</context>
<context>
    <name>MuteControl</name>
    <message>
        <source>На 1 час</source>
        <translation>For 1 hour</translation>
    </message>
    <message>
        <source>На 8 часов</source>
        <translation>For 8 hours</translation>
    </message>
    <message>
        <source>Пока не включу</source>
        <translation>Until I turn them on</translation>
    </message>
    <message>
        <source>Уведомления включены</source>
        <translation>Notifications on</translation>
    </message>
    <message>
        <source>Включить уведомления</source>
        <translation>Turn notifications on</translation>
    </message>
    <message>
        <source>Отключить уведомления</source>
        <translation>Mute notifications</translation>
    </message>
    <message>
        <source>Уведомления отключены до %1</source>
        <translation>Notifications muted until %1</translation>
    </message>
    <message>
        <source>Уведомления отключены, пока не включите</source>
        <translation>Notifications muted until you turn them on</translation>
    </message>
</context>
<context>
    <name>ContactRowSpeech</name>
    <message>
        <source>вас упомянули</source>
        <translation>you were mentioned</translation>
    </message>
</context>
<context>
    <name>MentionPicker</name>
    <message>
        <source>Участники чата</source>
        <translation>Chat members</translation>
    </message>
    <message>
        <source>%1 (@%2)</source>
        <translation>%1 (@%2)</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>%1, %2, %3 из %4</source>
        <translation>%1, %2, %3 of %4</translation>
    </message>
</context>
<context>
    <name>QuietMenuEntries</name>
    <message>
        <source>Включить уведомления</source>
        <translation>Turn notifications on</translation>
    </message>
    <message>
        <source>Отключить уведомления</source>
        <translation>Mute notifications</translation>
    </message>
    <message>
        <source>На 1 час</source>
        <translation>For 1 hour</translation>
    </message>
    <message>
        <source>На 8 часов</source>
        <translation>For 8 hours</translation>
    </message>
    <message>
        <source>Пока не включу</source>
        <translation>Until I turn them on</translation>
    </message>
</context>
</TS>

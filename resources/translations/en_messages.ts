<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ChatView</name>
    <message>
        <source>К новым сообщениям</source>
        <translation>To the newest messages</translation>
    </message>
    <message>
        <source>Загрузка истории...</source>
        <translation>Loading history...</translation>
    </message>
    <message>
        <source>История сообщений пуста.</source>
        <translation>Message history is empty.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Исходящий вызов.</source>
        <translation>Outgoing call.</translation>
    </message>
    <message>
        <source>Исходящий вызов: абонент недоступен.</source>
        <translation>Outgoing call: the user was not reachable.</translation>
    </message>
    <message>
        <source>Входящий вызов.</source>
        <translation>Incoming call.</translation>
    </message>
    <message>
        <source>Входящий вызов принят.</source>
        <translation>Incoming call accepted.</translation>
    </message>
    <message>
        <source>Исходящий вызов принят.</source>
        <translation>Outgoing call accepted.</translation>
    </message>
    <message>
        <source>Входящий вызов отклонен.</source>
        <translation>Incoming call rejected.</translation>
    </message>
    <message>
        <source>Исходящий вызов отклонен.</source>
        <translation>Outgoing call rejected.</translation>
    </message>
    <message>
        <source>Пропущенный вызов.</source>
        <translation>Missed call.</translation>
    </message>
    <message>
        <source>Исходящий вызов: нет ответа.</source>
        <translation>Outgoing call: no answer.</translation>
    </message>
    <message>
        <source>Новые сообщения</source>
        <translation>New messages</translation>
    </message>
    <message>
        <source>Вызов отменён.</source>
        <translation>Call cancelled.</translation>
    </message>
    <message>
        <source>Вызов завершён.</source>
        <translation>Call ended.</translation>
    </message>
    <message>
        <source>Вызов завершён. Длительность: %1.</source>
        <translation>Call ended. Duration: %1.</translation>
    </message>
    <message>
        <source>Чат обновлен.</source>
        <translation>Chat updated.</translation>
    </message>
    <message>
        <source>Вы удалили собеседника из контактов.</source>
        <translation>You removed the interlocutor from contacts.</translation>
    </message>
    <message>
        <source>Собеседник удалил Вас из контактов.</source>
        <translation>The interlocutor removed you from the contacts.</translation>
    </message>
    <message>
        <source>Контакт обновлен.</source>
        <translation>Contact updated.</translation>
    </message>
    <message>
        <source>Вы запросили доступ к истории переписки.</source>
        <translation>You have requested access to the chat history.</translation>
    </message>
    <message>
        <source> запросил доступ к истории переписки.</source>
        <translation> has requested access to the chat history.</translation>
    </message>
    <message>
        <source>Отправить ключи</source>
        <translation>Send keys</translation>
    </message>
    <message>
        <source>Отклонить запрос</source>
        <translation>Reject request</translation>
    </message>
    <message>
        <source>Доступ к истории переписки был восстановлен</source>
        <translation>Chat history access was restored</translation>
    </message>
    <message>
        <source>Вы восстановили %1 доступ к истории переписки</source>
        <translation>You restored access to the chat history for %1</translation>
    </message>
    <message>
        <source>%1 восстановил вам доступ к истории переписки</source>
        <translation>%1 restored your access to the chat history</translation>
    </message>
    <message>
        <source>%1 восстановил %2 доступ к истории переписки</source>
        <translation>%1 restored access to the chat history for %2</translation>
    </message>
    <message>
        <source>Вы авторизовали собеседника.</source>
        <translation>You have authorized the interlocutor.</translation>
    </message>
    <message>
        <source>Ваш запрос авторизации принят.</source>
        <translation>Your authorization request has been accepted.</translation>
    </message>
    <message>
        <source>Вы отклонили запрос авториации.</source>
        <translation>You have denied the authorization request.</translation>
    </message>
    <message>
        <source>Собеседник отклонил ваш запрос авторизации.</source>
        <translation>The peer rejected your authorization request.</translation>
    </message>
    <message>
        <source>Вы отправили запрос на авторизацию.</source>
        <translation>You have sent an authorization request.</translation>
    </message>
    <message>
        <source>Запрос на авторизацию контакта.</source>
        <translation>Request to authorize the contact.</translation>
    </message>
    <message>
        <source>Авторизовать</source>
        <translation>Authorize</translation>
    </message>
    <message>
        <source>Отклонить</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>Невозможно расшифровать сообщение.</source>
        <translation>Unable to decrypt the message.</translation>
    </message>
    <message>
        <source>Запросить ключи</source>
        <translation>Request keys</translation>
    </message>
    <message>
        <source>Не поддерживаемый тип сообщения.</source>
        <translation>Unsupported message type.</translation>
    </message>
    <message>
        <source>Самоуничтожится через: %1</source>
        <translation>Self-destructs in: %1</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Самоуничтожающееся сообщение.</source>
        <translation>Self-destructing message.</translation>
    </message>
    <message>
        <source>Выделить все</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить для всех</source>
        <translation>Remove for all</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить сообщение?</source>
        <translation>Are you sure you want to delete the message?</translation>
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
        <source>В избранное</source>
        <translation>To favorites</translation>
    </message>
    <message>
        <source>Ответить</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Переслать</source>
        <translation>Forward</translation>
    </message>
</context>
<context>
    <name>UserSimpleMessage</name>
    <message>
        <source>Подпись отправителя не сошлась с его ключом: текст мог подменить сервер. Что в нём было, не показано.</source>
        <translation>The sender's signature does not match their key: the server may have replaced this text. What it said is not shown.</translation>
    </message>
</context>
<context>
    <name>UserFileMessage</name>
    <message>
        <source>Открыть изображение</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>Изображение %1</source>
        <translation>Picture %1</translation>
    </message>
    <message>
        <source>Файл не отправлен. Дважды щёлкните, чтобы повторить.</source>
        <translation>Not sent. Double-click to try again.</translation>
    </message>
    <message>
        <source>Файл не скачан. Дважды щёлкните, чтобы повторить.</source>
        <translation>Not downloaded. Double-click to try again.</translation>
    </message>
</context>
<context>
    <name>ReadMarkLabel</name>
    <message>
        <source>Отправляется</source>
        <translation>Sending</translation>
    </message>
</context>
<context>
    <name>MessageSpeech</name>
    <message>
        <source>Файл %1</source>
        <translation>File %1</translation>
    </message>
    <message>
        <source>Изображение %1</source>
        <translation>Picture %1</translation>
    </message>
    <message>
        <source>Передаётся: %1%.</source>
        <translation>Transferring: %1%.</translation>
    </message>
    <message>
        <source>Отправляется</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>Прочитано</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Сохранено</source>
        <translation>Stored</translation>
    </message>
    <message>
        <source>Вы</source>
        <translation>You</translation>
    </message>
    <message>
        <source>Загрузка истории...</source>
        <translation>Loading history...</translation>
    </message>
    <message>
        <source>Новое сообщение. %1</source>
        <translation>New message. %1</translation>
    </message>
    <message>
        <source>Повторить</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Сохранить файл</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Открыть изображение</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>Действия с сообщением</source>
        <translation>Message actions</translation>
    </message>
    <message>
        <source>Файл %1 скачан.</source>
        <translation>File %1 downloaded.</translation>
    </message>
    <message>
        <source>Файл %1 отправлен.</source>
        <translation>File %1 sent.</translation>
    </message>
    <message>
        <source>Перейти к исходному сообщению</source>
        <translation>Go to the original message</translation>
    </message>
</context>
<context>
    <name>HistoryCursor</name>
    <message>
        <source>История сообщений</source>
        <translation>Message history</translation>
    </message>
    <message>
        <source>Стрелки вверх и вниз переходят по сообщениям, Enter открывает действия</source>
        <translation>The Up and Down arrows move through the messages, Enter opens the actions</translation>
    </message>
</context>
<context>
    <name>MessageSpeech</name>
    <message>
        <source>Вас упомянули</source>
        <translation>You were mentioned</translation>
    </message>
</context>
<context>
    <name>ReplyQuote</name>
    <message>
        <source>Ответ на сообщение: %1, %2: «%3».</source>
        <translation>Reply to the message of %1, %2: “%3”.</translation>
    </message>
</context>
<context>
    <name>PictureViewer</name>
    <message>
        <source>Изображение %1</source>
        <translation>Picture %1</translation>
    </message>
    <message>
        <source>%1 на %2 точек</source>
        <translation>%1 by %2 pixels</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ChatEditWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Название группового чата</source>
        <translation>Group chat name</translation>
    </message>
    <message numerus="yes">
        <source>%n участников</source>
        <translation>
            <numerusform>%n member</numerusform>
            <numerusform>%n members</numerusform>
        </translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>В групповом чате не меньше трёх участников: вы и ещё двое.</source>
        <translation>A group chat has at least three members: you and two more.</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Создание группового чата</source>
        <translation>Create group chat</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Выберете файл</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>(*.png *.jpg)</source>
        <translation>(*.png *.jpg)</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Не удалось прочитать изображение</source>
        <translation>The picture could not be read</translation>
    </message>
    <message>
        <source>Количество пользователей должно быть не менее трех</source>
        <translation>The number of users must be at least three</translation>
    </message>
    <message>
        <source>Пока нельзя включить в чат: %1. У них ещё нет ключа шифрования: они ни разу не входили в мессенджер. Снимите с них отметку, чтобы сохранить чат без них, или добавьте их позже, после их первого входа.</source>
        <translation>Cannot be included in the chat yet: %1. They have no encryption key yet: they have never signed in to the messenger. Untick them to save the chat without them, or add them later, after they first sign in.</translation>
    </message>
    <message>
        <source>Изображение слишком большое. Выберите изображение поменьше.</source>
        <translation>The picture is too large. Choose a smaller one.</translation>
    </message>
    <message>
        <source>Выбрать картинку чата</source>
        <translation>Choose the chat's picture</translation>
    </message>
</context>
<context>
    <name>Administration::MassMailingWidget</name>
    <message>
        <source>Массовая рассылка</source>
        <translation>Mass mailing</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Пустое сообщение.</source>
        <translation>Empty message.</translation>
    </message>
    <message>
        <source>Отправляемое сообщение не может быть пустым.</source>
        <translation>Message can't be empty.</translation>
    </message>
    <message>
        <source>Превышенна максимальная длинна сообщения.</source>
        <translation>Message is too big.</translation>
    </message>
    <message>
        <source>Отправляемое сообщение не может быть длиннее %1 символов</source>
        <translation>Message must be less than %1 symbols</translation>
    </message>
    <message>
        <source>Не всем контактам</source>
        <translation>Not to every contact</translation>
    </message>
    <message>
        <source>Ваша организация требует сравнить код безопасности, прежде чем шифровать ключи для собеседника. Рассылку не получат: %1.</source>
        <translation>Your organisation requires comparing the security code before keys are encrypted for a contact. These contacts will not get the mailing: %1.</translation>
    </message>
    <message>
        <source>Отправить остальным</source>
        <translation>Send to the others</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Wnd_MsgHistory</name>
    <message>
        <source>Избранное</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Диалог с %1</source>
        <translation>Conversation with %1</translation>
    </message>
    <message>
        <source>Групповой чат %1</source>
        <translation>Group chat %1</translation>
    </message>
    <message>
        <source>собеседника больше нет в контактах</source>
        <translation>the person is no longer among the contacts</translation>
    </message>
    <message>
        <source>чата больше нет</source>
        <translation>the chat no longer exists</translation>
    </message>
    <message>
        <source>«%1»: %2.</source>
        <translation>“%1”: %2.</translation>
    </message>
    <message>
        <source>Уйдёт, когда будет ключ: %1.</source>
        <translation>Goes once there is a key: %1.</translation>
    </message>
    <message>
        <source>Переслано: %1.</source>
        <translation>Forwarded: %1.</translation>
    </message>
    <message>
        <source>Не переслано:</source>
        <translation>Not forwarded:</translation>
    </message>
    <message>
        <source>Пересылка</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <source>Файл «%1» не переслан: его копию не удалось сохранить.</source>
        <translation>The file “%1” was not forwarded: its copy could not be kept.</translation>
    </message>
</context>
<context>
    <name>ArrivalSpeech</name>
    <message>
        <source>«%1»</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1 в «%2»</source>
        <translation>%1 in “%2”</translation>
    </message>
    <message>
        <source>Новое сообщение: %1</source>
        <translation>New message: %1</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Новых сообщений: %1. %2</source>
        <translation>New messages: %1. %2</translation>
    </message>
    <message>
        <source>%1 и другие</source>
        <translation>%1 and others</translation>
    </message>
</context>
<context>
    <name>ArrivalSpeech</name>
    <message>
        <source>Вас упомянули: %1</source>
        <translation>You were mentioned: %1</translation>
    </message>
    <message>
        <source>%1. Вас упомянули: %2</source>
        <translation>%1. You were mentioned: %2</translation>
    </message>
</context>
<context>
    <name>ForwardDialog</name>
    <message>
        <source>Переслать</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Переслать сообщение</source>
        <translation>Forward the message</translation>
    </message>
    <message>
        <source>Поиск беседы</source>
        <translation>Search conversations</translation>
    </message>
    <message>
        <source>Групповой чат</source>
        <translation>Group chat</translation>
    </message>
    <message>
        <source>Личная беседа</source>
        <translation>Personal conversation</translation>
    </message>
    <message>
        <source>Беседы</source>
        <translation>Conversations</translation>
    </message>
    <message>
        <source>Ни одна беседа не подходит</source>
        <translation>No conversation matches</translation>
    </message>
    <message>
        <source>Переслать (%1)</source>
        <translation>Forward (%1)</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>

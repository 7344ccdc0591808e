<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ContactListWidgetV2</name>
    <message>
        <source>Contacts</source>
        <translation>Контакты</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Группы</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Избранное</translation>
    </message>
</context>
<context>
    <name>ChatEditWidget</name>
    <message numerus="yes">
        <source>%n участников</source>
        <translation>
            <numerusform>%n участник</numerusform>
            <numerusform>%n участника</numerusform>
            <numerusform>%n участников</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChatWidget</name>
    <message numerus="yes">
        <source>%n собеседников</source>
        <translation>
            <numerusform>%n собеседник</numerusform>
            <numerusform>%n собеседника</numerusform>
            <numerusform>%n собеседников</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChatInfoWidget</name>
    <message numerus="yes">
        <source>%n собеседников</source>
        <translation>
            <numerusform>%n собеседник</numerusform>
            <numerusform>%n собеседника</numerusform>
            <numerusform>%n собеседников</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UserMessageWidget</name>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
</context>
<context>
    <name>FileSizeText</name>
    <message numerus="yes">
        <source>%n байт</source>
        <translation>
            <numerusform>%n байт</numerusform>
            <numerusform>%n байта</numerusform>
            <numerusform>%n байт</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ConversationFiles</name>
    <message numerus="yes">
        <source>и ещё %n</source>
        <translation>
            <numerusform>и ещё %n</numerusform>
            <numerusform>и ещё %n</numerusform>
            <numerusform>и ещё %n</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PasswordStrength</name>
    <message numerus="yes">
        <source>~%n секунд</source>
        <translation>
            <numerusform>~%n секунду</numerusform>
            <numerusform>~%n секунды</numerusform>
            <numerusform>~%n секунд</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n минут</source>
        <translation>
            <numerusform>~%n минуту</numerusform>
            <numerusform>~%n минуты</numerusform>
            <numerusform>~%n минут</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n часов</source>
        <translation>
            <numerusform>~%n час</numerusform>
            <numerusform>~%n часа</numerusform>
            <numerusform>~%n часов</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n дней</source>
        <translation>
            <numerusform>~%n день</numerusform>
            <numerusform>~%n дня</numerusform>
            <numerusform>~%n дней</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n месяцев</source>
        <translation>
            <numerusform>~%n месяц</numerusform>
            <numerusform>~%n месяца</numerusform>
            <numerusform>~%n месяцев</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n лет</source>
        <translation>
            <numerusform>~%n год</numerusform>
            <numerusform>~%n года</numerusform>
            <numerusform>~%n лет</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ContactChatFlow</name>
    <message>
        <source>Favorites</source>
        <translation>Избранное</translation>
    </message>
</context>
<context>
    <name>FileSystem::FilesWidget</name>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
</context>
</TS>

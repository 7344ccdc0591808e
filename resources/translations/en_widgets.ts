<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>QObject</name>
    <message>
        <source>Превышен максимальный объем текста</source>
        <translation>Maximum text length exceeded</translation>
    </message>
    <message>
        <source>Превышен максимальный объем текста.
Воспользуйтесь отправкой файла</source>
        <translation>Maximum text length exceeded.
Use file sending</translation>
    </message>
</context>
<context>
    <name>ComboBoxAccessibility</name>
    <message>
        <source>Открыть список</source>
        <translation>Open the list</translation>
    </message>
</context>
<context>
    <name>QZKWidgetInfoDialog</name>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>title</source>
        <translation>title</translation>
    </message>
    <message>
        <source>subTitle</source>
        <translation>subTitle</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Окно закроется автоматически через %1 сек</source>
        <translation>Window will be closed automatically in %1 seconds</translation>
    </message>
</context>
<context>
    <name>ZKGroupDialog</name>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Добавление группы</source>
        <translation>Add group</translation>
    </message>
    <message>
        <source>Новая группа</source>
        <translation>New group</translation>
    </message>
    <message>
        <source>Переименовать группу</source>
        <translation>Rename group</translation>
    </message>
    <message>
        <source>Название группы</source>
        <translation>Group name</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SubscribeRequestDialog</name>
    <message>
        <source>Запрос авторизации</source>
        <translation>Request auth</translation>
    </message>
    <message>
        <source>Запрос на авторизацию контакта</source>
        <translation>Request contact auth</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Сообщение не может быть длиннее %1 символов</source>
        <translation>The message cannot be longer than %1 characters</translation>
    </message>
</context>
<context>
    <name>Msg_SD_Widget</name>
    <message>
        <source>Отправлять временное
сообщение:</source>
        <translation>Send temporary
message</translation>
    </message>
    <message>
        <source>Однократно</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>Постоянно </source>
        <translation>Always </translation>
    </message>
    <message>
        <source>Отключено  </source>
        <translation>Disabled  </translation>
    </message>
    <message>
        <source> 1 сек</source>
        <translation> 1 sec</translation>
    </message>
    <message>
        <source> 5 сек</source>
        <translation> 5 secs</translation>
    </message>
    <message>
        <source>30 сек</source>
        <translation>30 secs</translation>
    </message>
    <message>
        <source> 1 мин</source>
        <translation> 1 min</translation>
    </message>
    <message>
        <source> 5 мин</source>
        <translation> 5 mins</translation>
    </message>
    <message>
        <source>30 мин</source>
        <translation>30 min</translation>
    </message>
    <message>
        <source> 1 час</source>
        <translation> 1 hour</translation>
    </message>
    <message>
        <source> 6 час</source>
        <translation> 6 hours</translation>
    </message>
    <message>
        <source> сутки</source>
        <translation> day</translation>
    </message>
</context>
<context>
    <name>FileSizeText</name>
    <message numerus="yes">
        <source>%n байт</source>
        <translation>
            <numerusform>%n B</numerusform>
            <numerusform>%n B</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 кБ</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1 МБ</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 ГБ</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 ТБ</source>
        <translation>%1 TB</translation>
    </message>
</context>
</TS>

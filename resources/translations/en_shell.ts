<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AppSystemTray</name>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Вам пришел новый файл в групповом чате</source>
        <translation>You have received a new file in the group chat</translation>
    </message>
    <message>
        <source>У вас новое сообщение в групповом чате</source>
        <translation>You have got a new message in the group chat</translation>
    </message>
    <message>
        <source>Вам пришел новый файл</source>
        <translation>You have received a new file</translation>
    </message>
    <message>
        <source>К вам поступил запрос авторизации</source>
        <translation>You have received an authorisation request</translation>
    </message>
    <message>
        <source>У вас новое сообщение</source>
        <translation>You have a new message</translation>
    </message>
    <message>
        <source>Новое сообщение</source>
        <translation>New message</translation>
    </message>
    <message>
        <source>%1 в «%2»</source>
        <translation>%1 in “%2”</translation>
    </message>
</context>
<context>
    <name>ConnectionAlertWidget</name>
    <message>
        <source>Переподключение через:</source>
        <translation>Reconnect after:</translation>
    </message>
    <message>
        <source>ОТКЛЮЧИТЬСЯ</source>
        <translation>DISCONNECT</translation>
    </message>
    <message>
        <source>ПОДКЛЮЧИТЬСЯ</source>
        <translation>CONNECT</translation>
    </message>
    <message>
        <source>Ошибка соединения.</source>
        <translation>Connection error.</translation>
    </message>
    <message>
        <source>Переподключение...</source>
        <translation>Reconnecting...</translation>
    </message>
</context>
<context>
    <name>UpdateAlertWidget</name>
    <message>
        <source>Доступно обновление</source>
        <translation>An update is available.</translation>
    </message>
    <message>
        <source>Доступно обновление до выпуска %1 (сейчас %2)</source>
        <translation>An update to release %1 is available (now %2).</translation>
    </message>
    <message>
        <source>Нажмите «ОБНОВИТЬ»: Quorvel закроется, установит обновление и запустится снова</source>
        <translation>Press UPDATE: Quorvel closes, installs the update and starts again</translation>
    </message>
    <message>
        <source>ОБНОВИТЬ</source>
        <translation>UPDATE</translation>
    </message>
    <message>
        <source>Доступна новая версия Quorvel</source>
        <translation>A new version of Quorvel is available</translation>
    </message>
    <message>
        <source>Эта сборка не обновляется сама: установите новую версию вручную</source>
        <translation>This build does not update itself: install the new version by hand</translation>
    </message>
    <message>
        <source>ПОНЯТНО</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Обновление</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Quorvel закроется, установит обновление и запустится снова. Обновить сейчас?</source>
        <translation>Quorvel will close, install the update and start again. Update now?</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>Не сейчас</source>
        <translation>Not now</translation>
    </message>
</context>
<context>
    <name>ChatSection</name>
    <message>
        <source>Контакты</source>
        <translation>Contacts</translation>
    </message>
    <message>
        <source>Чаты</source>
        <translation>Chats</translation>
    </message>
</context>
<context>
    <name>AdminSection</name>
    <message>
        <source>Администрирование</source>
        <translation>Administration</translation>
    </message>
</context>
<context>
    <name>FilesSection</name>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
</context>
<context>
    <name>SettingsSection</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>AppSystemTray</name>
    <message>
        <source>Не беспокоить</source>
        <translation>Do not disturb</translation>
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
        <source>Пока не выключу</source>
        <translation>Until I turn it off</translation>
    </message>
    <message>
        <source>Выключить</source>
        <translation>Turn off</translation>
    </message>
    <message>
        <source>Не беспокоить до %1</source>
        <translation>Do not disturb until %1</translation>
    </message>
    <message>
        <source>Не беспокоить, пока не выключите</source>
        <translation>Do not disturb until turned off</translation>
    </message>
</context>
</TS>

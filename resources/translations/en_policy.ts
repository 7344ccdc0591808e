<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>OrganisationPolicy</name>
    <message>
        <source>Часть настроек организации из %1 не применена: %2. Для них действуют безопасные значения, обратитесь к администратору.</source>
        <translation>Some of your organisation&apos;s settings in %1 were not applied: %2. Safe values are in force for them; please tell your administrator.</translation>
    </message>
    <message numerus="yes">
        <source>%1 (и ещё %n)</source>
        <translation>
            <numerusform>%1 (and %n more)</numerusform>
            <numerusform>%1 (and %n more)</numerusform>
        </translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>файл слишком велик</source>
        <translation>the file is too large</translation>
    </message>
    <message>
        <source>файл не читается</source>
        <translation>the file cannot be read</translation>
    </message>
    <message>
        <source>строка %1 не раздел и не «ключ=значение»</source>
        <translation>line %1 is neither a [section] nor key=value</translation>
    </message>
    <message>
        <source>строка %1: неизвестный раздел «%2»</source>
        <translation>line %1: unknown section “%2”</translation>
    </message>
    <message>
        <source>строка %1: неизвестный ключ «%2»</source>
        <translation>line %1: unknown key “%2”</translation>
    </message>
    <message>
        <source>строка %1: ключ «%2» задан второй раз</source>
        <translation>line %1: key “%2” is given a second time</translation>
    </message>
    <message>
        <source>строка %1: недопустимое значение ключа «%2»</source>
        <translation>line %1: invalid value of “%2”</translation>
    </message>
    <message>
        <source>строка %1: ключ «%2» закреплён, но его значение не задано</source>
        <translation>line %1: “%2” is locked but has no value</translation>
    </message>
    <message>
        <source>строка %1: ключи «%2» и «%3» противоречат друг другу</source>
        <translation>line %1: “%2” and “%3” contradict each other</translation>
    </message>
</context>
<context>
    <name>LockedMark</name>
    <message>
        <source>задано вашей организацией</source>
        <translation>set by your organisation</translation>
    </message>
</context>
<context>
    <name>SecurityWidget</name>
    <message>
        <source>Запрашивать пароль при сворачивании окна</source>
        <translation>Ask for the password when the window is minimised</translation>
    </message>
    <message>
        <source>Новые версии устанавливаются из репозитория пакетов</source>
        <translation>New versions are installed from the package repository</translation>
    </message>
    <message>
        <source>Не больше %1 сек: так задано вашей организацией.</source>
        <translation>At most %1 s: set by your organisation.</translation>
    </message>
    <message>
        <source>не более %1 сек, задано вашей организацией</source>
        <translation>at most %1 s, set by your organisation</translation>
    </message>
</context>
<context>
    <name>PolicySummary</name>
    <message>
        <source>Настройки организации</source>
        <translation>Your organisation&apos;s settings</translation>
    </message>
    <message>
        <source>Прочитаны файлы: %1</source>
        <translation>Files read: %1</translation>
    </message>
    <message>
        <source>%1: закреплено, безопасное значение вместо отклонённой строки</source>
        <translation>%1: locked, a safe value in place of a refused line</translation>
    </message>
    <message>
        <source>%1: закреплено, следует из другого ключа</source>
        <translation>%1: locked, follows from another key</translation>
    </message>
    <message>
        <source>%1: задано, следует из другого ключа</source>
        <translation>%1: preset, follows from another key</translation>
    </message>
    <message>
        <source>%1: закреплено (%2, строка %3)</source>
        <translation>%1: locked (%2, line %3)</translation>
    </message>
    <message>
        <source>%1: задано (%2, строка %3)</source>
        <translation>%1: preset (%2, line %3)</translation>
    </message>
    <message>
        <source>Отклонено: %1</source>
        <translation>Refused: %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Установлена новая версия Quorvel</source>
        <translation>A new version of Quorvel was installed</translation>
    </message>
    <message>
        <source>Эта копия работает дальше в своей версии; перезапустите её, чтобы перейти на новую.</source>
        <translation>This one goes on in its own version; restart it to move to the new one.</translation>
    </message>
    <message>
        <source>Перезапустить</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
</context>
</TS>

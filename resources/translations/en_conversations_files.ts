<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ConversationFiles</name>
    <message>
        <source>Не удалось сохранить файл %1.</source>
        <translation>Could not save the file %1.</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Максимальный размер файла составляет %1</source>
        <translation>Maximum allowed size is %1</translation>
    </message>
    <message>
        <source>Сохранение файла</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>save</source>
        <translation>save</translation>
    </message>
    <message>
        <source>Файл уже существует</source>
        <translation>File already exists</translation>
    </message>
    <message>
        <source>Файл %1 уже существует. Заменить его?</source>
        <translation>The file %1 already exists. Replace it?</translation>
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
        <source>Открыть файл</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Открыть файл сейчас?</source>
        <translation>Open file now?</translation>
    </message>
</context>
<context>
    <name>ChatWidget</name>
    <message>
        <source>Выберете файл для загрузки</source>
        <translation>Choose file for upload</translation>
    </message>
</context>
<context>
    <name>UserMessageWidget</name>
    <message>
        <source>Выберете файл для загрузки</source>
        <translation>Choose file to upload</translation>
    </message>
</context>
</TS>

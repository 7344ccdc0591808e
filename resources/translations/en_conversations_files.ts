<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ConversationFiles</name>
    <message numerus="yes">
        <source>и ещё %n</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 × %2 точек</source>
        <translation>%1 × %2 pixels</translation>
    </message>
    <message>
        <source>Отправить изображение из буфера обмена файлом «%1», %2?</source>
        <translation>Send the picture from the clipboard as the file “%1”, %2?</translation>
    </message>
    <message>
        <source>Отправить файл %1?</source>
        <translation>Send the file %1?</translation>
    </message>
    <message>
        <source>«%1», %2</source>
        <translation>“%1”, %2</translation>
    </message>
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
    <message>
        <source>Изображение %1.png</source>
        <translation>Picture %1.png</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отправить файлы (%1)?</source>
        <translation>Send %1 files?</translation>
    </message>
    <message>
        <source>Отправка файла</source>
        <translation>Sending a file</translation>
    </message>
    <message>
        <source>Отправка изображения</source>
        <translation>Sending a picture</translation>
    </message>
    <message>
        <source>Не удалось сохранить изображение для отправки.</source>
        <translation>The picture could not be saved for sending.</translation>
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

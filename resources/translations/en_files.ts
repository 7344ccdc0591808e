<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>FileLoader</name>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Файловый сервис прислал больше данных, чем занимает файл. Загрузка прервана, полученная часть удалена.</source>
        <translation>The file service sent more data than the file takes. The download was stopped and the part received was deleted.</translation>
    </message>
</context>
<context>
    <name>FileSystem::DownloadManager</name>
    <message>
        <source>Не удалось сохранить файл %1.</source>
        <translation>Could not save the file %1.</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Отсутствует ключ шифрования</source>
        <translation>Missing encryption key</translation>
    </message>
    <message>
        <source>Для данного файла отсутствует ключ шифрования.
Bосстановите ключ у собеседника и попробуйте еще раз.</source>
        <translation>There is no encryption key for this file.
Restore the key from the interlocutor and try again.</translation>
    </message>
</context>
<context>
    <name>FileSystem::FileItemWidget</name>
    <message>
        <source>Файл не скачан. Дважды щёлкните, чтобы повторить.</source>
        <translation>Not downloaded. Double-click to try again.</translation>
    </message>
    <message>
        <source>Имя файла</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Дата</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Пользователь</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Чат</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Чат: </source>
        <translation>Chat: </translation>
    </message>
    <message>
        <source>Скачать</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>скачивается: %1%</source>
        <translation>downloading: %1%</translation>
    </message>
</context>
<context>
    <name>FileSystem::StoredFileActions</name>
    <message>
        <source>Файл загружается</source>
        <translation>The file is loading</translation>
    </message>
    <message>
        <source>Дождитесь загрузки файла.</source>
        <translation>Wait for the file to load.</translation>
    </message>
    <message>
        <source>Подтверждение действий</source>
        <translation>Confirm action</translation>
    </message>
    <message>
        <source>Вы уверены что хотите удалить этот файл?
Данное действие необратимо.</source>
        <translation>Are you sure you want to delete this file?
This action is irreversible.</translation>
    </message>
    <message>
        <source>Ошибка удаления файла</source>
        <translation>Error deleting file</translation>
    </message>
    <message>
        <source>Во время удаления файла произошла ошибка.
Пожалуйста, повторите попытку позже.</source>
        <translation>An error occurred while deleting the file.
Please try again later.</translation>
    </message>
    <message>
        <source>Сохранение файла</source>
        <translation>Saving file</translation>
    </message>
    <message>
        <source>Файл уже существует</source>
        <translation>The file exists</translation>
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
        <source>Загрузка файла завершена</source>
        <translation>File load finished</translation>
    </message>
    <message>
        <source>Открыть файл сейчас?</source>
        <translation>Open the file now?</translation>
    </message>
</context>
<context>
    <name>ChatFilesWidget</name>
    <message>
        <source>Файлы чата</source>
        <translation>Chat files</translation>
    </message>
    <message>
        <source>К чату</source>
        <translation>Go to chat</translation>
    </message>
    <message>
        <source>Имя файла...</source>
        <translation>File name...</translation>
    </message>
    <message>
        <source>Тип файла</source>
        <translation>File extension</translation>
    </message>
    <message>
        <source>Через пробел</source>
        <translation>Separate by a space</translation>
    </message>
    <message>
        <source>Дата с</source>
        <translation>Since date</translation>
    </message>
    <message>
        <source>Дата по</source>
        <translation>Before date</translation>
    </message>
    <message>
        <source>Размер</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>от</source>
        <translation>from</translation>
    </message>
    <message>
        <source>Мб</source>
        <translation>Mb</translation>
    </message>
    <message>
        <source>до</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Искать</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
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
    <name>FileSystem::FilesWidget</name>
    <message>
        <source>Имя файла...</source>
        <translation>File name...</translation>
    </message>
    <message>
        <source>Входящие/Исходящие</source>
        <translation>Incoming/Outgoing</translation>
    </message>
    <message>
        <source>Кому/от кого</source>
        <translation>To/From</translation>
    </message>
    <message>
        <source>Избранные</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Отправленные</source>
        <translation>Outgoing</translation>
    </message>
    <message>
        <source>Кому</source>
        <translation>To</translation>
    </message>
    <message>
        <source>Полученные</source>
        <translation>Incoming</translation>
    </message>
    <message>
        <source>От кого</source>
        <translation>From</translation>
    </message>
    <message>
        <source>Файлы</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Избранные файлы</source>
        <translation>Favorite files</translation>
    </message>
    <message>
        <source>Отправленные файлы</source>
        <translation>Outgoing files</translation>
    </message>
    <message>
        <source>Полученные файлы</source>
        <translation>Incoming files</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
</context>
<context>
    <name>SelectFileTypeWidget</name>
    <message>
        <source>Файловое хранилище</source>
        <translation>File storage</translation>
    </message>
    <message>
        <source>Избранные</source>
        <translation>Favorites</translation>
    </message>
    <message>
        <source>Полученные</source>
        <translation>Incoming</translation>
    </message>
    <message>
        <source>Отправленные</source>
        <translation>Outgoing</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>Неизвестная команда авторизации</source>
        <translation>Unknown Authorization Command</translation>
    </message>
    <message>
        <source>Соединение восстановлено</source>
        <translation>Connection restored</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1»: нет места на диске. Файл остаётся прежним; запись повторится, когда место освободится.</source>
        <translation>Could not write the file “%1”: the disk is full. The file stays as it was; the write is tried again once there is room.</translation>
    </message>
    <message>
        <source>Не удалось записать файл «%1». Файл остаётся прежним; запись будет повторена.</source>
        <translation>Could not write the file “%1”. The file stays as it was; the write will be tried again.</translation>
    </message>
</context>
</TS>

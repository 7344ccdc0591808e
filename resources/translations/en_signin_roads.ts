<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <source>Сервер завершил сеанс. Войдите снова.</source>
        <translation>The server ended the session. Please sign in again.</translation>
    </message>
</context>
<context>
    <name>WSClient</name>
    <message>
        <source>Сервер не ответил на запрос. Проверьте подключение и повторите попытку.</source>
        <translation>The server did not answer. Check the connection and try again.</translation>
    </message>
    <message>
        <source>Сервер отклонил запрос. Повторите попытку позже.</source>
        <translation>The server refused the request. Please try again later.</translation>
    </message>
</context>
</TS>

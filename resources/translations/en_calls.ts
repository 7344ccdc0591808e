<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>Calls::ChatCallConnection</name>
    <message>
        <source>соединение устанавливается</source>
        <translation>connecting...</translation>
    </message>
    <message>
        <source>соединение установлено</source>
        <translation>connection established</translation>
    </message>
    <message>
        <source>соединение разорвано</source>
        <translation>connection dropped</translation>
    </message>
    <message>
        <source>соединение не удалось</source>
        <translation>connection failed</translation>
    </message>
    <message>
        <source>соединение закрыто</source>
        <translation>connection closed</translation>
    </message>
    <message>
        <source>соединение завершено</source>
        <translation>connection finished</translation>
    </message>
    <message>
        <source>публичный ключ отправлен</source>
        <translation>public key sent</translation>
    </message>
    <message>
        <source>ожидается публичный ключ</source>
        <translation>awaiting public key</translation>
    </message>
    <message>
        <source> отправлен</source>
        <translation> sent</translation>
    </message>
    <message>
        <source> получен</source>
        <translation> received</translation>
    </message>
</context>
</TS>

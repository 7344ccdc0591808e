<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>WSClient</name>
    <message>
        <source>Невалидный адрес сервера</source>
        <translation>Invalid server address</translation>
    </message>
    <message>
        <source>Не удалось создать ключи пользователя.</source>
        <translation>Could not create the user&apos;s keys.</translation>
    </message>
    <message>
        <source>Сертификат сервера не прошёл проверку, соединение прервано: %1</source>
        <translation>The server certificate failed verification, the connection was closed: %1</translation>
    </message>
    <message>
        <source>Не удалось подключиться к серверу. Проверьте адрес сервера и подключение к интернету и повторите попытку.</source>
        <translation>Couldn&apos;t connect to the server. Check the server address and internet connection and try again.</translation>
    </message>
    <message>
        <source>Сервер перестал отвечать.</source>
        <translation>The server stopped answering.</translation>
    </message>
    <message>
        <source>Сервер разорвал соединение</source>
        <translation>The server closed the connection</translation>
    </message>
    <message>
        <source>Ошибка подключения к интернету</source>
        <translation>Error connecting to internet</translation>
    </message>
    <message>
        <source>Адрес сервера не найден</source>
        <translation>Server address not found</translation>
    </message>
    <message>
        <source>Ошибка соединения</source>
        <translation>Connection error</translation>
    </message>
    <message>
        <source>Ошибка протокола</source>
        <translation>Protocol error</translation>
    </message>
    <message>
        <source>Ошибка протокола, нет команды</source>
        <translation>Protocol failure: no command</translation>
    </message>
    <message>
        <source>Неподдерживаемая версия протокола</source>
        <translation>Unsupported protocol version</translation>
    </message>
    <message>
        <source>Ваша сессия скомпроментирована. Пожалуйста, переподключитесь.</source>
        <translation>Your session is compromised. Please reconnect.</translation>
    </message>
    <message>
        <source>Неправильный логин или пароль</source>
        <translation>Wrong login or password</translation>
    </message>
    <message>
        <source>Неожиданное значение статуса: </source>
        <translation>Unexpected status value: </translation>
    </message>
    <message>
        <source>Ошибка расшифровки приватного ключа.</source>
        <translation>Error decrypting private key.</translation>
    </message>
</context>
</TS>

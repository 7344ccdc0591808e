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
        <source>модуль звонков недоступен</source>
        <translation>call module unavailable</translation>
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
<context>
    <name>CallsSettingsWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Звонки</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>Звонки через стример</source>
        <translation>Calls through the streamer</translation>
    </message>
    <message>
        <source>Выбрать путь</source>
        <translation>Choose folder</translation>
    </message>
    <message>
        <source>Путь к разделяемому каталогу</source>
        <translation>Shared directory path</translation>
    </message>
    <message>
        <source>Предпочитаемое устройство ввода</source>
        <translation>Preferred input device</translation>
    </message>
    <message>
        <source>Предпочитаемое устройство вывода</source>
        <translation>Preferred output device</translation>
    </message>
    <message>
        <source>Совместимость звонков</source>
        <translation>Call compatibility</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Режим совместимости</source>
        <translation>Compatibility Mode</translation>
    </message>
    <message>
        <source>Новая версия</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>Старая версия</source>
        <translation>Old version</translation>
    </message>
    <message>
        <source>Разделяемый каталог.</source>
        <translation>Shared directory</translation>
    </message>
</context>
<context>
    <name>CallWidget</name>
    <message>
        <source>Тип звонка</source>
        <translation>Call type</translation>
    </message>
    <message>
        <source>Статуст стримера</source>
        <translation>Streamer status</translation>
    </message>
    <message>
        <source>Аватар</source>
        <translation>Avatar</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Статус звонка</source>
        <translation>Call status</translation>
    </message>
    <message>
        <source>Таймер</source>
        <translation>Timer</translation>
    </message>
    <message>
        <source>Отклонить</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>Принять</source>
        <translation>Accept</translation>
    </message>
</context>
<context>
    <name>Calls::CallWidget</name>
    <message>
        <source>Звонок с %1 завершён, длительность %2.</source>
        <translation>The call with %1 ended, duration %2.</translation>
    </message>
    <message>
        <source>Пропущенный вызов от %1.</source>
        <translation>Missed call from %1.</translation>
    </message>
    <message>
        <source>Входящий вызов</source>
        <translation>Incoming call</translation>
    </message>
    <message>
        <source>Исходящий вызов</source>
        <translation>Outgoing call</translation>
    </message>
    <message>
        <source>через Quorvel-streamer</source>
        <translation>via  Quorvel Streamer</translation>
    </message>
    <message>
        <source>Инициализациия Quorvel-streamer</source>
        <translation>Quorvel Streamer initialization...</translation>
    </message>
    <message>
        <source>Ожидание ответа</source>
        <translation>Waiting for an answer</translation>
    </message>
    <message>
        <source>Обмен данными</source>
        <translation>Data exchange</translation>
    </message>
    <message>
        <source>Соединение установлено</source>
        <translation>Connection is established</translation>
    </message>
    <message>
        <source>Соединение установлено, но звука нет: модуль звука не установлен или отклонён</source>
        <translation>Connected, but without sound: the audio module is not installed or was refused</translation>
    </message>
    <message>
        <source>Абонент сейчас разговаривает...</source>
        <translation>The user you&apos;re calling is busy...</translation>
    </message>
    <message>
        <source>Ошибка: Микрофон не найден!</source>
        <translation>Error: Microphone is not found!</translation>
    </message>
    <message>
        <source>Ошибка: Quorvel-streamer не обнаружен!</source>
        <translation>Error: Quorvel Streamer cannot be found!</translation>
    </message>
    <message>
        <source>Ошибка: не удалось обратиться к Quorvel-streamer!</source>
        <translation>Error: The request to Quorvel Streamer has not been sent!</translation>
    </message>
    <message>
        <source>Неизвестный</source>
        <translation>Unknown user</translation>
    </message>
    <message>
        <source>Завершить звонок</source>
        <translation>End call</translation>
    </message>
    <message>
        <source>Отклонить</source>
        <translation>Decline</translation>
    </message>
    <message>
        <source>Выключить микрофон</source>
        <translation>Turn the microphone off</translation>
    </message>
    <message>
        <source>Включить микрофон (Ctrl+D)</source>
        <translation>Turn the microphone on (Ctrl+D)</translation>
    </message>
    <message>
        <source>Выключить микрофон (Ctrl+D)</source>
        <translation>Turn the microphone off (Ctrl+D)</translation>
    </message>
    <message>
        <source>Микрофон выключен</source>
        <translation>Microphone off</translation>
    </message>
    <message>
        <source>Микрофон включён</source>
        <translation>Microphone on</translation>
    </message>
    <message>
        <source>Микрофон снова работает.</source>
        <translation>The microphone works again.</translation>
    </message>
    <message>
        <source>Микрофон недоступен: собеседник вас не слышит. Звонок продолжается, вы слышите собеседника.</source>
        <translation>No microphone: the other side cannot hear you. The call goes on, and you can hear them.</translation>
    </message>
    <message>
        <source>Микрофон выключен: собеседник вас не слышит.</source>
        <translation>Microphone off: the other side cannot hear you.</translation>
    </message>
    <message>
        <source>Вам звонит %1. Ответить можно, когда этот звонок закончится.</source>
        <translation>%1 is calling you. You can answer when this call ends.</translation>
    </message>
    <message>
        <source>Отклонить вызов: %1</source>
        <translation>Decline the call from %1</translation>
    </message>
</context>
<context>
    <name>Calls::ChatCallWidget</name>
    <message>
        <source>Неизвестный чат</source>
        <translation>Unknown chat</translation>
    </message>
    <message>
        <source>Микрофон снова работает.</source>
        <translation>The microphone works again.</translation>
    </message>
    <message>
        <source>Микрофон недоступен: участники вас не слышат. Звонок продолжается, вы их слышите.</source>
        <translation>No microphone: the others cannot hear you. The call goes on, and you can hear them.</translation>
    </message>
    <message>
        <source>Микрофон выключен: участники вас не слышат.</source>
        <translation>Microphone off: the others cannot hear you.</translation>
    </message>
    <message>
        <source>Микрофон включён</source>
        <translation>Microphone on</translation>
    </message>
    <message>
        <source>Микрофон выключен</source>
        <translation>Microphone off</translation>
    </message>
</context>
<context>
    <name>CallQuickWidget</name>
    <message>
        <source>Групповой звонок</source>
        <translation>Group call</translation>
    </message>
    <message>
        <source>Соединение установлено</source>
        <translation>Connection established</translation>
    </message>
    <message>
        <source>Информация об участниках</source>
        <translation>Participants info</translation>
    </message>
    <message>
        <source>Входящий групповой звонок</source>
        <translation>Incoming group call</translation>
    </message>
    <message>
        <source>Обмен данными</source>
        <translation>Data exchange</translation>
    </message>
    <message>
        <source>Исходящий групповой звонок</source>
        <translation>Outgoing group call</translation>
    </message>
    <message>
        <source>Длительность звонка</source>
        <translation>Call duration</translation>
    </message>
    <message>
        <source>Отклонить звонок</source>
        <translation>Decline call</translation>
    </message>
    <message>
        <source>Завершить звонок</source>
        <translation>End call</translation>
    </message>
    <message>
        <source>Ответить</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>Микрофон</source>
        <translation>Microphone</translation>
    </message>
    <message>
        <source>Включить или выключить: Ctrl+D</source>
        <translation>Turn on or off: Ctrl+D</translation>
    </message>
</context>
<context>
    <name>Calls::CallsDirector</name>
    <message>
        <source>Связь с собеседником потеряна. Звонок завершён.</source>
        <translation>The connection to the other party was lost. The call has ended.</translation>
    </message>
    <message>
        <source>Связь с сервером потеряна. Звонок завершён.</source>
        <translation>The connection to the server was lost. The call has ended.</translation>
    </message>
    <message>
        <source>Звонок не может соединиться: модуль звонков не установлен или отклонён.</source>
        <translation>The call cannot connect: the call module is not installed or was refused.</translation>
    </message>
    <message>
        <source>Абонент недоступен. Вызов не состоялся.</source>
        <translation>The user you&apos;re calling is not reachable. The call did not go through.</translation>
    </message>
</context>
</TS>

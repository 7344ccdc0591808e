<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ConferenceRoomRequest</name>
    <message>
        <source>Присоединяйтесь к видеоконференции.
Нажимая на эту ссылку, Вы покидаете Защищённый периметр Quorvel и переходите в режим Открытой Конференции
</source>
        <translation>Join the meeting.
By clicking on this link, you leave the Quorvel protected environment and go to the Open Conference
</translation>
    </message>
</context>
<context>
    <name>ForwardRequest</name>
    <message>
        <source>Пересылка</source>
        <translation>Forwarding</translation>
    </message>
    <message>
        <source>Файл «%1» не скачан, поэтому не переслан.</source>
        <translation>The file “%1” was not downloaded, so it was not forwarded.</translation>
    </message>
    <message>
        <source>Ответ</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>Сообщения, на которое это ответ, нет в истории: его удалили или его нельзя прочитать.</source>
        <translation>The message this replies to is not in the history: it was deleted or cannot be read.</translation>
    </message>
</context>
</TS>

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
</TS>

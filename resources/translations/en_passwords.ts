<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>PasswordStrength</name>
    <message numerus="yes">
        <source>~%n секунд</source>
        <translation>
            <numerusform>~%n second</numerusform>
            <numerusform>~%n seconds</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n минут</source>
        <translation>
            <numerusform>~%n minute</numerusform>
            <numerusform>~%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n часов</source>
        <translation>
            <numerusform>~%n hour</numerusform>
            <numerusform>~%n hours</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n дней</source>
        <translation>
            <numerusform>~%n day</numerusform>
            <numerusform>~%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n месяцев</source>
        <translation>
            <numerusform>~%n month</numerusform>
            <numerusform>~%n months</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>~%n лет</source>
        <translation>
            <numerusform>~%n year</numerusform>
            <numerusform>~%n years</numerusform>
        </translation>
    </message>
    <message>
        <source>доли секунды</source>
        <translation>a fraction of a second</translation>
    </message>
    <message>
        <source>год</source>
        <translation>a year</translation>
    </message>
    <message>
        <source>века</source>
        <translation>centuries</translation>
    </message>
    <message>
        <source>Подбирается за %1 на одной видеокарте</source>
        <translation>Guessed in %1 on one graphics card</translation>
    </message>
    <message>
        <source>Пароль должен выдерживать подбор на одной видеокарте хотя бы %1.</source>
        <translation>A password must hold out against one graphics card for at least %1.</translation>
    </message>
    <message>
        <source>Пароль слишком простой: одна видеокарта подбирает его за %1. %2</source>
        <translation>The password is too easy: one graphics card guesses it in %1. %2</translation>
    </message>
    <message>
        <source>Слишком простой: подбирается за %1, нужно хотя бы %2</source>
        <translation>Too easy: guessed in %1, at least %2 needed</translation>
    </message>
</context>
<context>
    <name>PasswordStrengthPanel</name>
    <message>
        <source>Список слов не найден: придумайте пароль сами.</source>
        <translation>The word list is missing: please make up a password yourself.</translation>
    </message>
    <message>
        <source>Придуманный пароль</source>
        <translation>Generated password</translation>
    </message>
    <message>
        <source>Пароль придуман и вписан в поля; он показан под кнопкой, его можно скопировать. %1</source>
        <translation>A password was generated and put into the fields; it is shown under the button and can be copied. %1</translation>
    </message>
    <message>
        <source>Пароль скопирован</source>
        <translation>Password copied</translation>
    </message>
    <message>
        <source>Придумать пароль</source>
        <translation>Generate a password</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Копировать придуманный пароль</source>
        <translation>Copy the generated password</translation>
    </message>
</context>
<context>
    <name>WeakPasswordAlertWidget</name>
    <message>
        <source>Ваш пароль слишком простой: тот, к кому попадёт копия ключа с сервера, подберёт его на одной видеокарте за %1.</source>
        <translation>Your password is too easy: whoever gets the copy of your key from the server guesses it on one graphics card in %1.</translation>
    </message>
    <message>
        <source>Организация требует сменить пароль сейчас.</source>
        <translation>Your organisation requires you to change it now.</translation>
    </message>
    <message>
        <source>Сменить пароль</source>
        <translation>Change password</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
</context>
<context>
    <name>WSClient</name>
    <message>
        <source>Не удалось подготовить пароль: не хватило памяти. Закройте другие программы и попробуйте ещё раз.</source>
        <translation>The password could not be prepared: there was not enough memory. Close other programs and try again.</translation>
    </message>
    <message>
        <source>Ошибка в сохранении пароля!</source>
        <translation>Error while saving password!</translation>
    </message>
</context>
<context>
    <name>logic::ou::Director</name>
    <message>
        <source>Не удалось подготовить пароль: не хватило памяти. Закройте другие программы и попробуйте ещё раз.</source>
        <translation>The password could not be prepared: there was not enough memory. Close other programs and try again.</translation>
    </message>
    <message>
        <source>Логин не изменён: пароль пользователя защищён вместе с логином и с новым логином не подойдёт. Задайте новый пароль вместе с новым логином.</source>
        <translation>The login was not changed: the user&apos;s password is protected together with the login and will not work with a new one. Set a new password together with the new login.</translation>
    </message>
    <message>
        <source>Логин не изменён: если пользователь уже перешёл на защищённый пароль, с новым логином старый пароль не подойдёт, а проверить это отсюда нельзя. Задайте новый пароль вместе с новым логином.</source>
        <translation>The login was not changed: if the user has already moved to the protected password, the old password will not work with the new login, and this cannot be checked from here. Set a new password together with the new login.</translation>
    </message>
</context>
<context>
    <name>pincode</name>
    <message>
        <source>Этот сеанс открывается только новым входом: нажмите «Выход».</source>
        <translation>This session opens only with a new sign-in: press Exit.</translation>
    </message>
</context>
<context>
    <name>Wnd_ResetPwd</name>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
</context>
<context>
    <name>AccountWidget</name>
    <message>
        <source>Пароль не изменён: не хватило памяти, чтобы подготовить его. Закройте другие программы и попробуйте ещё раз.</source>
        <translation>The password was not changed: there was not enough memory to prepare it. Close other programs and try again.</translation>
    </message>
</context>
</TS>

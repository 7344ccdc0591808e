<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ServerSelector</name>
    <message>
        <source>Выбор сервера</source>
        <translation>Server selection</translation>
    </message>
    <message>
        <source>Редактирование списка серверов</source>
        <translation>Edit server list</translation>
    </message>
    <message>
        <source>Подключиться</source>
        <translation>Connection</translation>
    </message>
</context>
<context>
    <name>ServerEditor</name>
    <message>
        <source>Редактирование серверов</source>
        <translation>Edit server</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Редактировать</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Добавление сервера</source>
        <translation>Add server</translation>
    </message>
    <message>
        <source>Адрес сервера:</source>
        <translation>Server address:</translation>
    </message>
    <message>
        <source>Редактирование сервера</source>
        <translation>Edit server</translation>
    </message>
    <message>
        <source>Удаление сервера</source>
        <translation>Server removal</translation>
    </message>
    <message>
        <source>Вы уверены, что хотите удалить этот сервер из списка?</source>
        <translation>Are you sure you want to remove this server from the list?</translation>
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
        <source>Серверы</source>
        <translation>Servers</translation>
    </message>
</context>
<context>
    <name>Wnd_Auth</name>
    <message>
        <source>Вход в Quorvel</source>
        <translation>Sign in to Quorvel</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Забыли пароль?</source>
        <translation>Forgot password?</translation>
    </message>
    <message>
        <source>Регистрация</source>
        <translation>Registration</translation>
    </message>
    <message>
        <source>Выбор сервера</source>
        <translation>Server selection</translation>
    </message>
    <message>
        <source>Неизвестная сессия</source>
        <translation>Unknown session</translation>
    </message>
    <message>
        <source>Логин не введен</source>
        <translation>Login can&apos;t be empty</translation>
    </message>
    <message>
        <source>Пароль не введен</source>
        <translation>Password can&apos;t be empty</translation>
    </message>
    <message>
        <source>Регистрация завершена. Войдите с новым логином и паролем.</source>
        <translation>Registration complete. Sign in with your new login and password.</translation>
    </message>
</context>
<context>
    <name>Wnd_ResetPwd</name>
    <message>
        <source>Восстановление пароля</source>
        <translation>Restore password</translation>
    </message>
    <message>
        <source>Почта</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Проверочный код</source>
        <translation>Verification code</translation>
    </message>
    <message>
        <source>Новый пароль</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Подтверждение пароля</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Пожалуйста, введите email.</source>
        <translation>Please enter email.</translation>
    </message>
    <message>
        <source>Заполните все поля!</source>
        <translation>Fill in all the fields!</translation>
    </message>
    <message>
        <source>Минимальная длина пароля %1 символов.</source>
        <translation>Minimum password length is %1 symbols.</translation>
    </message>
    <message>
        <source>Пароли не совпадают!</source>
        <translation>Passwords don&apos;t match!</translation>
    </message>
    <message>
        <source>Ошибка в email!</source>
        <translation>Error in email!</translation>
    </message>
    <message>
        <source>Ошибка в сохранении пароля!</source>
        <translation>Error while saving password!</translation>
    </message>
    <message>
        <source>В пароле можно использовать только латинские буквы (a–z, A–Z), цифры и символы - + = _ ` ~ ! @ # $ % ^ &amp;</source>
        <translation>A password may hold only Latin letters (a–z, A–Z), digits and the symbols - + = _ ` ~ ! @ # $ % ^ &amp;</translation>
    </message>
</context>
<context>
    <name>Wnd_RegistrationCode</name>
    <message>
        <source>Регистрация</source>
        <translation>Registration</translation>
    </message>
    <message>
        <source>Код регистрации</source>
        <translation>Registration code</translation>
    </message>
    <message>
        <source>Далее</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Минимальная длина кода регистрации %1 символов.</source>
        <translation>The minimum registration code length is %1 characters.</translation>
    </message>
    <message>
        <source>Превышена максимальная длина кода регистрации.</source>
        <translation>Maximum registration code length exceeded.</translation>
    </message>
    <message>
        <source>Неверный код регистрации!</source>
        <translation>Wrong registration code!</translation>
    </message>
</context>
<context>
    <name>Wnd_Registration</name>
    <message>
        <source>Регистрация</source>
        <translation>Registration</translation>
    </message>
    <message>
        <source>Отображамое имя</source>
        <translation>Display name</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Повторите пароль</source>
        <translation>Reenter password</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Недопустимая длина имени</source>
        <translation>Username length is unacceptable</translation>
    </message>
    <message>
        <source>Недопустимая длина логина</source>
        <translation>Login length is unacceptable</translation>
    </message>
    <message>
        <source>Пароли не совпадают</source>
        <translation>Passwords don&apos;t match</translation>
    </message>
    <message>
        <source>Пароль должен содержать хотя бы %1 символов</source>
        <translation>Password must contain at least %1 characters</translation>
    </message>
    <message>
        <source>В пароле можно использовать только латинские буквы (a–z, A–Z), цифры и символы - + = _ ` ~ ! @ # $ % ^ &amp;</source>
        <translation>A password may hold only Latin letters (a–z, A–Z), digits and the symbols - + = _ ` ~ ! @ # $ % ^ &amp;</translation>
    </message>
    <message>
        <source>Пользователь с таким логином уже существует</source>
        <translation>A user with such login already exists</translation>
    </message>
    <message>
        <source>Пользователь с таким eMail уже существует</source>
        <translation>Email is already used</translation>
    </message>
    <message>
        <source>Пароль не может быть пустым</source>
        <translation>Password can not be empty</translation>
    </message>
    <message>
        <source>Имя не может быть пустым</source>
        <translation>Name can not be empty</translation>
    </message>
    <message>
        <source>Приглашение не действительно</source>
        <translation>Invite is not valid</translation>
    </message>
</context>
<context>
    <name>Wnd_Loading</name>
    <message>
        <source>Неизвестная сессия</source>
        <translation>Unknown session</translation>
    </message>
    <message>
        <source>Подключение к серверу</source>
        <translation>Connecting to the server</translation>
    </message>
    <message>
        <source>Ожидание ответа сервера</source>
        <translation>Waiting for the server</translation>
    </message>
    <message>
        <source>Отключиться</source>
        <translation>Disconnect</translation>
    </message>
</context>
<context>
    <name>Wnd_PinCode</name>
    <message>
        <source>Неизвестная сессия</source>
        <translation>Unknown session</translation>
    </message>
</context>
<context>
    <name>pincode</name>
    <message>
        <source>Нет связи с сервером. Попробуйте ещё раз.</source>
        <translation>No connection to the server. Try again.</translation>
    </message>
    <message>
        <source>Неверный логин или пароль</source>
        <translation>Invalid login or password</translation>
    </message>
    <message>
        <source>Введите пароль</source>
        <translation>Enter password</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Пароль не может быть пустым</source>
        <translation>Password can not be empty</translation>
    </message>
</context>
<context>
    <name>SignInForm</name>
    <message>
        <source>Показать пароль</source>
        <translation>Show password</translation>
    </message>
</context>
</TS>

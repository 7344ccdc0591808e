<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AccountWidget</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Выйти из учётной записи? Чтобы войти снова, понадобится пароль.</source>
        <translation>Sign out of your account? You will need your password to sign in again.</translation>
    </message>
    <message>
        <source>Настройки профиля</source>
        <translation>Profile settings</translation>
    </message>
    <message>
        <source>Выбрать фото профиля</source>
        <translation>Choose profile picture</translation>
    </message>
    <message>
        <source>Отображаемое имя</source>
        <translation>Display name</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Старый пароль</source>
        <translation>Old password</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Новый пароль</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>Подтверждения пароля</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>Подтверждение пароля</source>
        <translation>Confirm password</translation>
    </message>
    <message>
        <source>Адрес сервера</source>
        <translation>Server address</translation>
    </message>
    <message>
        <source>Поделиться контактом:</source>
        <translation>Share contact:</translation>
    </message>
    <message>
        <source>Создать код</source>
        <translation>Create code</translation>
    </message>
    <message>
        <source>Этот код поможет другому пользователю найти и добавить вас в его список контактов.</source>
        <translation>This code will help another user find and add you to their contact list.</translation>
    </message>
    <message>
        <source>Пригласить новую Команду: </source>
        <translation>Invite a new Team: </translation>
    </message>
    <message>
        <source>Пригласить</source>
        <translation>Invite</translation>
    </message>
    <message>
        <source>Этот код приглашения поможет новому пользователю создать свою Команду в Quorvel и начать общаться с вами.</source>
        <translation>This invitation code will help a new user create their Team in Quorvel and start chatting with you.</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Недопустимая длина имени</source>
        <translation>Username length is unacceptable</translation>
    </message>
    <message>
        <source>Введите старый пароль</source>
        <translation>Enter old password</translation>
    </message>
    <message>
        <source>Введите новый пароль еще раз</source>
        <translation>Enter new password again</translation>
    </message>
    <message>
        <source>Введите новый пароль</source>
        <translation>Enter new password</translation>
    </message>
    <message>
        <source>Пароль слишком короткий</source>
        <translation>Password is too short</translation>
    </message>
    <message>
        <source>Недопустимые символы в пароле</source>
        <translation>Password contains invalid characters</translation>
    </message>
    <message>
        <source>Новый пароль совпадает с старым</source>
        <translation>New password matches the old one</translation>
    </message>
    <message>
        <source>Пароли не совпадают</source>
        <translation>Passwords don't match</translation>
    </message>
    <message>
        <source>Введите адрес сервера</source>
        <translation>Enter server address</translation>
    </message>
    <message>
        <source>Настройки сохранены</source>
        <translation>Settings saved</translation>
    </message>
    <message>
        <source>Неправильный пароль текущего пользователя</source>
        <translation>Wrong password for current user</translation>
    </message>
    <message>
        <source>Пароль под принуждением должен отличаться от пароля аккаунта</source>
        <translation>Block password can't be same as password</translation>
    </message>
    <message>
        <source>Пустой пароль не может быть принят</source>
        <translation>Password can't be empty</translation>
    </message>
    <message>
        <source>Пустой приватный ключ не может быть принят</source>
        <translation>Private key can't be empty</translation>
    </message>
    <message>
        <source>Выберете файл</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>(*.png *.jpg)</source>
        <translation>(*.png *.jpg)</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл</source>
        <translation>The file could not be read</translation>
    </message>
    <message>
        <source>Файл не является изображением</source>
        <translation>The file is not a picture</translation>
    </message>
    <message>
        <source>Код скопирован в буфер обмена</source>
        <translation>Code copied to clipboard</translation>
    </message>
    <message>
        <source>Приглашение успешно отправлено</source>
        <translation>Invitation sent successfully</translation>
    </message>
    <message>
        <source>Не удалось отправить приглашение</source>
        <translation>Failed to send invitation</translation>
    </message>
    <message>
        <source>Изображение слишком большое. Выберите изображение поменьше.</source>
        <translation>The picture is too large. Choose a smaller one.</translation>
    </message>
</context>
<context>
    <name>ChoiceOfLanguageWidget</name>
    <message>
        <source>Язык приложения</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Для того, чтобы изменения вступили в силу, перезапустите приложение</source>
        <translation>For the changes to take effect, restart the application</translation>
    </message>
</context>
<context>
    <name>EmailForInviteDialog</name>
    <message>
        <source>Приглашение новой команды в Quorvel</source>
        <translation>Inviting a new team at Quorvel</translation>
    </message>
    <message>
        <source>Email: </source>
        <translation>Email: </translation>
    </message>
    <message>
        <source>Язык письма: </source>
        <translation>Language: </translation>
    </message>
    <message>
        <source>Отправить</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>NotificationContentBox</name>
    <message>
        <source>Уведомления о сообщениях</source>
        <translation>Message notifications</translation>
    </message>
    <message>
        <source>Не показывать отправителя и текст</source>
        <translation>Show neither sender nor text</translation>
    </message>
    <message>
        <source>Показывать отправителя</source>
        <translation>Show the sender</translation>
    </message>
    <message>
        <source>Показывать отправителя и текст</source>
        <translation>Show the sender and the text</translation>
    </message>
    <message>
        <source>Настройки сохранены.</source>
        <translation>Settings saved.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
</context>
<context>
    <name>SecurityWidget</name>
    <message>
        <source>Безопасность</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Автосворачивание</source>
        <translation>Auto-minimizing</translation>
    </message>
    <message>
        <source>В системный трей</source>
        <translation>To system tray</translation>
    </message>
    <message>
        <source>В панель задач</source>
        <translation>To task bar</translation>
    </message>
    <message>
        <source>Таймаут сворачивания</source>
        <translation>Minimizing timeout</translation>
    </message>
    <message>
        <source> сек</source>
        <translation> secs</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Пароль под принуждением</source>
        <translation>Block password</translation>
    </message>
    <message>
        <source>Текущий пароль</source>
        <translation>Current password</translation>
    </message>
    <message>
        <source>Подтверждение пароля под принуждением</source>
        <translation>Confirm block password</translation>
    </message>
    <message>
        <source>Обновлять приложение</source>
        <translation>Enable updates</translation>
    </message>
    <message>
        <source>Активные сессии</source>
        <translation>Active sessions</translation>
    </message>
    <message>
        <source>Текущая сессия:</source>
        <translation>Current session:</translation>
    </message>
    <message>
        <source>Активные сессии:</source>
        <translation>Active sessions:</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Настройки сохранены.</source>
        <translation>Settings saved</translation>
    </message>
    <message>
        <source>Введите текущий пароль</source>
        <translation>Enter the current password</translation>
    </message>
    <message>
        <source>Введите пароль под принуждением</source>
        <translation>Enter the block password</translation>
    </message>
    <message>
        <source>Введите подтверждение пароля под принуждением</source>
        <translation>Enter the block password confirmation</translation>
    </message>
    <message>
        <source>Пароли под принуждением не совпадают</source>
        <translation>Block password confirmation failed</translation>
    </message>
    <message>
        <source>Пароль под принуждением не может совпадать с текущем паролем</source>
        <translation>The block password cannot be the same as the current password</translation>
    </message>
    <message>
        <source>Недопустимые символы в пароле под принуждением</source>
        <translation>Block password contains invalid characters</translation>
    </message>
    <message>
        <source>Неверный текущий пароль</source>
        <translation>Invalid current password</translation>
    </message>
    <message>
        <source>Пароль под принуждением успешно изменен</source>
        <translation>Block password successfully changed</translation>
    </message>
    <message>
        <source>Неизвестная ошибка при сохранении пароля под принуждением</source>
        <translation>Unknown error saving block password</translation>
    </message>
    <message>
        <source>Ошибка списка сессий</source>
        <translation>Session list error</translation>
    </message>
    <message>
        <source>Код ошибки: %1</source>
        <translation>Error code: %1</translation>
    </message>
    <message>
        <source>Ошибка деактивации сессии</source>
        <translation>Session deactivation error</translation>
    </message>
    <message>
        <source>Деактивировать все сессии, кроме текущей</source>
        <translation>Deactivate every session but the current one</translation>
    </message>
</context>
<context>
    <name>SessionView</name>
    <message>
        <source>Девайс</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>последнии действия</source>
        <translation>last action</translation>
    </message>
    <message>
        <source>Деактивировать</source>
        <translation>Deactivate</translation>
    </message>
</context>
<context>
    <name>SettingsWidget</name>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Аккаунт</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Безопасность</source>
        <translation>Security</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Звонки</source>
        <translation>Calls</translation>
    </message>
    <message>
        <source>Версия Quorvel: %1</source>
        <translation>Quorvel version: %1</translation>
    </message>
    <message>
        <source>Версия сервера: %1</source>
        <translation>Server version: %1</translation>
    </message>
    <message>
        <source>Неизвестная сессия</source>
        <translation>Unknown session</translation>
    </message>
</context>
<context>
    <name>UserSearchCode</name>
    <message>
        <source>Код действителен до: %1</source>
        <translation>The code is valid until: %1</translation>
    </message>
    <message>
        <source>Код поиска пользователя</source>
        <translation>User search code</translation>
    </message>
    <message>
        <source>Время жизни</source>
        <translation>Lifetime</translation>
    </message>
    <message>
        <source>Отправьте этот код другому пользователю для поиска и добавления вас в его список контактов.</source>
        <translation>Send this code to another user so that they can find you and add you to their contact list.</translation>
    </message>
    <message>
        <source>Скопировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Назад</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Вставьте этот код "%1" без кавычек в поле поиска на вкладе «Контакты» и вы найдете пользователя, создавшего приглашение. Код действителен до: %2.</source>
        <translation>Paste this code "%1" In the search field on the «Contacts» tab and you will find the user who created the invitation. The code is valid until: %2.</translation>
    </message>
</context>
<context>
    <name>ColourSchemeBox</name>
    <message>
        <source>Оформление</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Как в системе</source>
        <translation>As in the system</translation>
    </message>
    <message>
        <source>Светлая</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Тёмная</source>
        <translation>Dark</translation>
    </message>
</context>
<context>
    <name>DoNotDisturbBox</name>
    <message>
        <source>Не беспокоить</source>
        <translation>Do not disturb</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>На 1 час</source>
        <translation>For 1 hour</translation>
    </message>
    <message>
        <source>На 8 часов</source>
        <translation>For 8 hours</translation>
    </message>
    <message>
        <source>Пока не выключу</source>
        <translation>Until I turn it off</translation>
    </message>
    <message>
        <source>Не беспокоить выключено</source>
        <translation>Do not disturb is off</translation>
    </message>
    <message>
        <source>Не беспокоить до %1</source>
        <translation>Do not disturb until %1</translation>
    </message>
    <message>
        <source>Не беспокоить, пока не выключите</source>
        <translation>Do not disturb until turned off</translation>
    </message>
    <message>
        <source>До %1</source>
        <translation>Until %1</translation>
    </message>
</context>
<context>
    <name>ShownVersion</name>
    <message>
        <source>выпуск %1</source>
        <translation>release %1</translation>
    </message>
    <message>
        <source>%1, выпуск %2</source>
        <translation>%1, release %2</translation>
    </message>
</context>
</TS>

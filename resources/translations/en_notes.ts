<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AccountPage</name>
    <message>
        <source>Новый аккаунт</source>
        <translation>New account</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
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
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>AddNodeMenu</name>
    <message>
        <source>Аккаунт</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Контакт</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Банковская карта</source>
        <translation>Credit card</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Новая папка</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>BankCardPage</name>
    <message>
        <source>Новая карта</source>
        <translation>New card</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Номер карты</source>
        <translation>Card number</translation>
    </message>
    <message>
        <source>Имя держателя</source>
        <translation>Cardholder name</translation>
    </message>
    <message>
        <source>Фамилия держателя</source>
        <translation>Surname</translation>
    </message>
    <message>
        <source>ММ</source>
        <translation>MM</translation>
    </message>
    <message>
        <source>ГГГГ</source>
        <translation>YYYY</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>BasePage</name>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Изменить</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Проблема</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Невозможно создать объект</source>
        <translation>Can&apos;t create object</translation>
    </message>
</context>
<context>
    <name>ContactPage</name>
    <message>
        <source>Новый контакт</source>
        <translation>New contact</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Имя</source>
        <translation>First name</translation>
    </message>
    <message>
        <source>Фамилия</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Компания</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Телефон</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Комментарий</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>EditNodeMenu</name>
    <message>
        <source>Переименовать</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
</context>
<context>
    <name>FilePage</name>
    <message>
        <source>Новый файл</source>
        <translation>New File</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Сохранить файл</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Укажите файл</source>
        <translation>Select file</translation>
    </message>
    <message>
        <source>Место для сохранения</source>
        <translation>load</translation>
    </message>
    <message>
        <source>Файл не скачан. Дважды щёлкните, чтобы повторить.</source>
        <translation>Not downloaded. Double-click to try again.</translation>
    </message>
</context>
<context>
    <name>MemoPage</name>
    <message>
        <source>Новая заметка</source>
        <translation>New note</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>NodeControl</name>
    <message>
        <source>Добавить запись</source>
        <translation>Create note</translation>
    </message>
    <message>
        <source>Вы уверены?</source>
        <translation>are you sure?</translation>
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
        <source>Создать папку</source>
        <translation>Create Folder</translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Проблема</source>
        <translation>Problem</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source> Объект с таким именем уже есть</source>
        <translation>An object with this name already exists</translation>
    </message>
    <message>
        <source>Удалить «%1»?</source>
        <translation>Delete “%1”?</translation>
    </message>
</context>
<context>
    <name>SecretField</name>
    <message>
        <source>Показать пароль</source>
        <translation>Show password</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Заметки</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Мои записи</source>
        <translation>My notes</translation>
    </message>
</context>
<context>
    <name>logic::note::Director</name>
    <message>
        <source>Содержимое папки ещё не подтверждено сервером. Повторите, когда папка будет прочитана.</source>
        <translation>The server has not confirmed this folder's contents yet. Try again once the folder has been read.</translation>
    </message>
    <message>
        <source>Сервер не отвечает. Изменение не сохранено, записи читаются с сервера заново.</source>
        <translation>The server is not responding. The change was not saved; the notes are being read from the server again.</translation>
    </message>
    <message>
        <source>Сервер не сохранил изменение. Записи читаются с сервера заново.</source>
        <translation>The server did not save the change. The notes are being read from the server again.</translation>
    </message>
    <message>
        <source>Ключ шифрования записей недоступен</source>
        <translation>The notes encryption key is not available</translation>
    </message>
    <message>
        <source>Сервер не отвечает</source>
        <translation>Server is not responding</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл</source>
        <translation>The file could not be saved</translation>
    </message>
    <message>
        <source>Файл уже существует</source>
        <translation>The file already exists</translation>
    </message>
    <message>
        <source>Заменить файл %1?</source>
        <translation>Replace the file %1?</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Заметка успешно создана</source>
        <translation>Note created</translation>
    </message>
    <message>
        <source>Заметка успешно сохранена</source>
        <translation>Note saved</translation>
    </message>
    <message>
        <source>Запрос уже выполняется</source>
        <translation>Request already in progress</translation>
    </message>
    <message>
        <source>Открыть файл</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Открыть файл сейчас?</source>
        <translation>Open file now?</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
</context>

<context>
    <name>NoteSection</name>
    <message>
        <source>Заметки</source>
        <translation>Notes</translation>
    </message>
</context>
<context>
    <name>NodeList</name>
    <message>
        <source>Записи</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>На уровень выше</source>
        <translation>Up one level</translation>
    </message>
</context>
<context>
    <name>PathControl</name>
    <message>
        <source>Корневая папка</source>
        <translation>Home folder</translation>
    </message>
</context>
</TS>

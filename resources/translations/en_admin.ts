<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>AdditionPage</name>
    <message>
        <source>Дополнительно</source>
        <translation>Additional settings</translation>
    </message>
    <message>
        <source>группы OU:</source>
        <translation>OU Groups</translation>
    </message>
</context>
<context>
    <name>AdminPage</name>
    <message>
        <source>Администратор в отделах</source>
        <translation>Department administrator</translation>
    </message>
</context>
<context>
    <name>AdminUserList</name>
    <message>
        <source>администраторы OU:</source>
        <translation>OU Administrators:</translation>
    </message>
    <message>
        <source>Добавить администраторов</source>
        <translation>Add admins</translation>
    </message>
</context>
<context>
    <name>AdministrationView</name>
    <message>
        <source>обновить</source>
        <translation>refresh</translation>
    </message>
    <message>
        <source>Отделы</source>
        <translation>Departments</translation>
    </message>
    <message>
        <source>Группы</source>
        <translation>Groups</translation>
    </message>
    <message>
        <source>Пользователи</source>
        <translation>Users</translation>
    </message>
</context>
<context>
    <name>ConfirmPopup</name>
    <message>
        <source>Уверены</source>
        <translation>Sure</translation>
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
    <name>GroupControl</name>
    <message>
        <source>Создать группу</source>
        <translation>Create a group</translation>
    </message>
</context>
<context>
    <name>GroupList</name>
    <message>
        <source>Группы видимости</source>
        <translation>Visibility groups</translation>
    </message>
    <message>
        <source>Группы</source>
        <translation>Groups</translation>
    </message>
</context>
<context>
    <name>GroupPage</name>
    <message>
        <source>Находится в группах</source>
        <translation>Member of groups</translation>
    </message>
</context>
<context>
    <name>HelpPage</name>
    <message>
        <source>Вы находитесь на вкладке "Группы"</source>
        <translation>Right now you’re on "Groups" Tab</translation>
    </message>
    <message>
        <source>Группы видимости - группы в которые можно добавить пользователей либо отделы для коммуникации с другими группами.</source>
        <translation>Groups of Visibility are the secret groups where you may add particular users or departments to communicate with other groups.</translation>
    </message>
    <message>
        <source>Параметры видимости группы могут носить как однонаправленный, так и двунаправленный характер.</source>
        <translation>You may set the visibility between groups in 2 different ways - one-way connection or bi-directional connection.</translation>
    </message>
    <message>
        <source>Для создания новой группы нажмите на кнопку:  "Создать группу".</source>
        <translation>To create a new group, press the "Create a group" button.</translation>
    </message>
    <message>
        <source>Для редактирования уже существующий группы нажмите на неё.</source>
        <translation>To edit a group, click on group that you need</translation>
    </message>
    <message>
        <source>Для удаления группы выделите её и нажмите на иконку удаления.</source>
        <translation>To delete a group, select it and click the delete icon.</translation>
    </message>
    <message>
        <source>Вы находитесь на вкладке "Отделы"</source>
        <translation>Right now you’re on "Departments" Tab</translation>
    </message>
    <message>
        <source>Отделы - вкладка, отображающая полную структуру организации с информацией о самой организации и ее отделах.</source>
        <translation>Departments Tab shows you the whole organization structure with its info and all departments.</translation>
    </message>
    <message>
        <source>Для создания нового отдела нажмите на кнопку: "Создать отдел".</source>
        <translation>To create a new department, press the "Create a department" button.</translation>
    </message>
    <message>
        <source>Для редактирования уже существующего отдела нажмите на него.</source>
        <translation>To edit an existing department, click on it.</translation>
    </message>
    <message>
        <source>Для удаления отдела выделите его и нажмите на иконку удаления.</source>
        <translation>To delete a department, select it and click the delete icon.</translation>
    </message>
    <message>
        <source>Вы находитесь на вкладке "Пользователи"</source>
        <translation>Right now you’re on "Users" Tab</translation>
    </message>
    <message>
        <source>Вкладка "Пользователи" - список всех созданных пользователей организации.</source>
        <translation>"Users" Tab is a list of all created users in your organization.</translation>
    </message>
    <message>
        <source>Для создания пользователя нажмите на кнопку: "Создать пользователя".</source>
        <translation>Press "Create user" button to create user.</translation>
    </message>
    <message>
        <source>Для редактирования уже существующего пользователя нажмите на него.</source>
        <translation>Select user to edit existing user properties.</translation>
    </message>
    <message>
        <source>В данный момент функция удаления пользователя недоступна.</source>
        <translation>At this moment the function of deleting users is disabled.</translation>
    </message>
</context>
<context>
    <name>InviteDialog</name>
    <message>
        <source>Пригласить пользователя</source>
        <translation>Invite user</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Код приглашения:</source>
        <translation>The invitation code:</translation>
    </message>
    <message>
        <source>Скопировать в буфер</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>Перегенерировать</source>
        <translation>Generate again</translation>
    </message>
    <message>
        <source>Укажите email</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>Неверный</source>
        <translation>Incorrect</translation>
    </message>
    <message>
        <source>Не может быть пустым</source>
        <translation>Cannot be empty</translation>
    </message>
    <message>
        <source>Отправить email</source>
        <translation>Send to email</translation>
    </message>
</context>
<context>
    <name>ItemList</name>
    <message>
        <source>Подчиненные отделы и пользователи:</source>
        <translation>Subordinate departments and users:</translation>
    </message>
</context>
<context>
    <name>ItemPopup</name>
    <message>
        <source>Добавить в группу</source>
        <translation>Add to group</translation>
    </message>
    <message>
        <source>Организации</source>
        <translation>Organizations</translation>
    </message>
    <message>
        <source>Пользователи</source>
        <translation>Users</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>MainPage</name>
    <message>
        <source>Последний вход: </source>
        <translation>Last online: </translation>
    </message>
    <message>
        <source>Создание группы</source>
        <translation>Create a group</translation>
    </message>
    <message>
        <source>Редактирование группы</source>
        <translation>Editing a group</translation>
    </message>
    <message>
        <source>Наименование</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Введите наименование группы</source>
        <translation>Enter the name of the group</translation>
    </message>
    <message>
        <source>Ошибочное имя группы</source>
        <translation>Bad group name</translation>
    </message>
    <message>
        <source>Имя группы не может быть пустым</source>
        <translation>Group name cannot be empty</translation>
    </message>
    <message>
        <source>Замкнутый</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Создание ветки</source>
        <translation>Creating a department</translation>
    </message>
    <message>
        <source>Редактирование ветки</source>
        <translation>Editing a department</translation>
    </message>
    <message>
        <source>Наименование ветки:</source>
        <translation>Department’s name</translation>
    </message>
    <message>
        <source>Введите название отдела</source>
        <translation>Enter department name</translation>
    </message>
    <message>
        <source>Неверное имя отдела</source>
        <translation>Bad department name</translation>
    </message>
    <message>
        <source>Имя отдела не может быть пустым</source>
        <translation>Department name cannot be empty</translation>
    </message>
    <message>
        <source>пользователи OU:</source>
        <translation>OU users:</translation>
    </message>
    <message>
        <source>Пригласить</source>
        <translation>Invite</translation>
    </message>
    <message>
        <source>Создание пользователя</source>
        <translation>Create user</translation>
    </message>
    <message>
        <source>Редактирование пользователя</source>
        <translation>Editing user</translation>
    </message>
    <message>
        <source>Некоторые поля заполнены некорректно</source>
        <translation>Some values are incorrect</translation>
    </message>
    <message>
        <source>Отображаемое имя</source>
        <translation>Display name</translation>
    </message>
    <message>
        <source>Введите имя</source>
        <translation>Enter name</translation>
    </message>
    <message>
        <source>Недопустимая длина имени</source>
        <translation>Username length is unacceptable</translation>
    </message>
    <message>
        <source>Имя не может быть пустым</source>
        <translation>Name can not be empty</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Введите логин</source>
        <translation>Enter login</translation>
    </message>
    <message>
        <source>Логин должен быть только латиницей</source>
        <translation>Login must be in Latin letters only</translation>
    </message>
    <message>
        <source>Логин не может быть пустым</source>
        <translation>Login can not be empty</translation>
    </message>
    <message>
        <source>Введите email</source>
        <translation>Enter email</translation>
    </message>
    <message>
        <source>Несоотвествует email</source>
        <translation>Email does not match</translation>
    </message>
    <message>
        <source>Email не может быть пустым</source>
        <translation>Email cannot be empty</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Введите валидный пароль</source>
        <translation>Enter a valid password</translation>
    </message>
    <message>
        <source>Ошибка пароля, должно быть 8 символов</source>
        <translation>Password error: it must be 8 characters</translation>
    </message>
    <message>
        <source>Недопустимые символы в пароле</source>
        <translation>Password contains invalid characters</translation>
    </message>
    <message>
        <source>Пароль не может быть пустым</source>
        <translation>Password can not be empty</translation>
    </message>
    <message>
        <source>Компания</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>Должность</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Отдел</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>Активный</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Админ</source>
        <translation>Admin</translation>
    </message>
</context>
<context>
    <name>ParentUnitField</name>
    <message>
        <source>Родительский отдел:</source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>Отдел</source>
        <translation>Department</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Админ</source>
        <translation>Admin</translation>
    </message>
</context>
<context>
    <name>UnitControl</name>
    <message>
        <source>Создать отдел</source>
        <translation>Create a department</translation>
    </message>
</context>
<context>
    <name>UserControl</name>
    <message>
        <source>Пригласить пользователя</source>
        <translation>Invite user</translation>
    </message>
    <message>
        <source>Создать пользователя</source>
        <translation>Create user</translation>
    </message>
</context>
<context>
    <name>UserPage</name>
    <message>
        <source>Администраторы</source>
        <translation>Administrators</translation>
    </message>
</context>
<context>
    <name>VisiblePage</name>
    <message>
        <source>Настройки видимости</source>
        <translation>Group’s visibility settings</translation>
    </message>
</context>
<context>
    <name>logic::ou::Director</name>
    <message>
        <source>Сервер не отвечает</source>
        <translation>Server is not responding</translation>
    </message>
    <message>
        <source>Данные успешно получены</source>
        <translation>Data received successfully</translation>
    </message>
    <message>
        <source>Данные в процессе получения</source>
        <translation>Receiving data</translation>
    </message>
    <message>
        <source>отдел </source>
        <translation>department </translation>
    </message>
    <message>
        <source> успешно создан</source>
        <translation> successfully created</translation>
    </message>
    <message>
        <source>Отдел </source>
        <translation>Department </translation>
    </message>
    <message>
        <source> в процессе создания</source>
        <translation> is being created</translation>
    </message>
    <message>
        <source>Группа видимости </source>
        <translation>Visibility group </translation>
    </message>
    <message>
        <source> успешно создана</source>
        <translation> successfully created</translation>
    </message>
    <message>
        <source>Группа </source>
        <translation>Group </translation>
    </message>
    <message>
        <source>Недопустимая длина пароля пользователя</source>
        <translation>Password is too short</translation>
    </message>
    <message>
        <source>Недопустимая длина логина</source>
        <translation>Login length is unacceptable</translation>
    </message>
    <message>
        <source>Недопустимая длина имени</source>
        <translation>Username length is unacceptable</translation>
    </message>
    <message>
        <source>Пользователь </source>
        <translation>User </translation>
    </message>
    <message>
        <source>данные отдела успешно изменены</source>
        <translation>department data successfully changed</translation>
    </message>
    <message>
        <source> уже модифицируется</source>
        <translation> is already being changed</translation>
    </message>
    <message>
        <source>данные группы изменены успешно</source>
        <translation>group data successfully changed</translation>
    </message>
    <message>
        <source>данные пользователя успешно изменены</source>
        <translation>user data successfully changed</translation>
    </message>
    <message>
        <source> удален</source>
        <translation> deleted</translation>
    </message>
    <message>
        <source> удаляется</source>
        <translation> is being deleted</translation>
    </message>
    <message>
        <source> удалена</source>
        <translation> deleted</translation>
    </message>
    <message>
        <source> нельзя перенести в самого себя или в свой подотдел</source>
        <translation> can't be moved into itself or one of its departments</translation>
    </message>
    <message>
        <source> сменил владельца</source>
        <translation> changed owner</translation>
    </message>
    <message>
        <source> уже переносится</source>
        <translation> is already being moved</translation>
    </message>
    <message>
        <source> поменяла владельца</source>
        <translation> changed owner</translation>
    </message>
    <message>
        <source> изменил свой отдел</source>
        <translation> changed his department</translation>
    </message>
    <message>
        <source>Список администраторов </source>
        <translation>Admin List </translation>
    </message>
    <message>
        <source> изменен</source>
        <translation> changed</translation>
    </message>
    <message>
        <source> уже меняет админов</source>
        <translation> is already changing its administrators</translation>
    </message>
    <message>
        <source>Отдел пользователя не найден</source>
        <translation>The user's department was not found</translation>
    </message>
    <message>
        <source>Состав группы </source>
        <translation>Composition of the group </translation>
    </message>
    <message>
        <source> уже меняет наполнение</source>
        <translation> is already changing its members</translation>
    </message>
    <message>
        <source>Состав группы видимомости </source>
        <translation>The composition of the visibility group </translation>
    </message>
    <message>
        <source> успешно изменен</source>
        <translation> successfully changed</translation>
    </message>
    <message>
        <source>Правила видимомости для </source>
        <translation>Visibility rules for </translation>
    </message>
    <message>
        <source> успешно изменены</source>
        <translation> successfully changed</translation>
    </message>
    <message>
        <source> уже меняет видимость</source>
        <translation> is already changing its visibility</translation>
    </message>
    <message>
        <source>Проблема при создании приглашения</source>
        <translation>Problem creating invitation</translation>
    </message>
    <message>
        <source>Приглашение не было отправленно</source>
        <translation>The invitation has not been sent</translation>
    </message>
    <message>
        <source>Приглашение отправленно на </source>
        <translation>Invitation sent to </translation>
    </message>
</context>
<context>
    <name>DialogButtonGroup</name>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>UserList</name>
    <message>
        <source>Пользователи</source>
        <translation>Users</translation>
    </message>
</context>
</TS>

#include "ErrorList.h"

#include "SharedDefaults.h"

#include <QSettings>

namespace {

// An entry whose full texts equal its short texts.
ErrorDescription entry(int module, const char *ru, const char *en)
{
    const QString ruText = QString::fromUtf8(ru);
    const QString enText = QString::fromUtf8(en);
    return {module, 0, 0, ruText, ruText, enText, enText};
}

// An entry with separate short and full texts.
ErrorDescription entry(int module, const char *ru, const char *ruFull, const char *en, const char *enFull)
{
    return {module,
            0,
            0,
            QString::fromUtf8(ru),
            QString::fromUtf8(ruFull),
            QString::fromUtf8(en),
            QString::fromUtf8(enFull)};
}

enum Module {
    Chats = 0,
    GroupCalls = 1,
    FileStorage = 2,
    Common = 3,
    OperatingSystem = 4,
    Keys = 5,
    Notes = 7,
    Administration = 8,
    SessionCodes = 9,
    StoredItems = 10,
    Accounts = 11,
};

// The interface language as the settings store keeps it.
QuorvelCommon::Language::Language interfaceLanguage()
{
    QSettings settings;
    settings.setFallbacksEnabled(false);
    return QuorvelCommon::Language::fromString(
        settings.value(QStringLiteral("language"), SharedDefaults::kDefaultLanguage).toString());
}

} // namespace

const std::map<int, ErrorDescription> ErrorList::m_data = {
    {10310, entry(Chats, "Чат не найден", "Chat not found")},
    {10311, entry(Chats, "Участник чата не найден", "Chat member not found")},
    {10312, entry(Chats, "Собеседник должен быть авторизован", "Interlocutor must be authorized")},

    {117010, entry(GroupCalls, "Чат не найден", "Chat not found")},
    {117020, entry(GroupCalls, "В чат уже идёт вызов", "Chat already ringing")},
    {117030, entry(GroupCalls, "В чате уже идёт звонок", "Chat already in call")},
    {117040, entry(GroupCalls, "Пользователь не ответил", "User not answered")},
    {117041, entry(GroupCalls, "Пользователь не состоит в чате", "User not in chat")},
    {117042, entry(GroupCalls, "Вы уже в звонке в другом сеансе", "You already in call in other session")},
    {117050, entry(GroupCalls, "Ошибка рассылки участникам", "Broadcast error")},

    {120001, entry(FileStorage, "", "Invalid file id value")},
    {120002, entry(FileStorage, "", "Invalid user id value")},
    {120003, entry(FileStorage, "", "File not found")},
    {120004, entry(FileStorage, "", "Filename is empty")},
    {120005, entry(FileStorage, "", "File size too large")},
    {120006, entry(FileStorage, "", "File is deleted")},
    {120007, entry(FileStorage, "", "File link is not equal")},
    {120008, entry(FileStorage, "", "Invalid message id value")},
    {120009, entry(FileStorage, "", "Invalid file key value")},
    {120010, entry(FileStorage, "", "Invalid session id value")},
    {120011, entry(FileStorage, "", "Invalid chat id value")},
    {120012, entry(FileStorage, "", "Invalid file size value")},
    {120013, entry(FileStorage, "", "Invalid files limit value")},
    {120014, entry(FileStorage, "", "Invalid files date value")},
    {120015, entry(FileStorage, "", "Invalid files sender id value")},
    {120100, entry(FileStorage, "", "Too many files")},
    {120101,
     entry(FileStorage, "Работа с файлами запрещена сетевой политикой",
           "Request declined by network policy")},

    {0, entry(Common, "", "")},
    {1, entry(Common, "Ошибка протокола", "Protocol error")},
    {2, entry(Common, "Внутренняя ошибка сервера", "Internal error")},
    {3, entry(Common, "Ошибка аутентификации", "Authentication error")},
    {4,
     entry(Common, "Модуль не доступен", "Данный модуль не доступен", "Module not allowed",
           "Current module is not allowed")},
    {5, entry(Common, "Ошибка репозитория", "Repository error")},

    {121000, entry(OperatingSystem, "Невалидное значение операционной системы", "Invalid os value")},

    {119001, entry(Keys, "Ошибка протокола", "Невалидное значение ключа", "Protocol error", "Invalid key")},
    {119002,
     entry(Keys, "Ошибка протокола", "Невалидное значение версии ключа", "Protocol error",
           "Invalid key version")},
    {119003,
     entry(Keys, "Ошибка протокола", "Невалидное значение идентификатора чата", "Protocol error",
           "Invalid chat id value")},
    {119004, entry(Keys, "Ключ не найден", "Key not found")},
    {119005,
     entry(Keys, "Ошибка протокола", "Невалидное значение идентификатора пользователя", "Protocol error",
           "Invalid user id value")},
    {119006, entry(Keys, "Невалидная длина групповых ключей", "Invalid group keys length")},
    {119007, entry(Keys, "Такая версия уже существует", "Version is already exists")},
    {119008, entry(Keys, "Запрос на восстановление уже существует", "Recovery request is already exists")},

    {10000, entry(Notes, "", "Invalid note id value")},
    {10001, entry(Notes, "", "Invalid parent id value")},
    {10002, entry(Notes, "", "Invalid user id value")},
    {10003, entry(Notes, "", "Invalid note value")},
    {10004, entry(Notes, "", "Invalid note info")},
    {10005, entry(Notes, "", "Invalid note key")},
    {10006, entry(Notes, "", "Invalid note key version")},
    {10007, entry(Notes, "", "Invalid note version")},
    {10008, entry(Notes, "Заметка не найдена", "Note not found")},
    {10009,
     entry(Notes, "Ошибка версий", "Ошибка несоответствия версий", "Version mismatch", "Version mismatch")},
    {10010, entry(Notes, "Родительская заметка не найдена", "Parent note not found")},
    {10011, entry(Notes, "", "Can't move note to equal parent id")},

    {100001,
     entry(Administration, "Операция запрещена", "Админ не может лишить самого себя прав",
           "Forbidden operation", "Admin can't de-admin yourself")},
    {100002,
     entry(Administration, "Операция запрещена", "Деактивация запрещена", "Forbidden operation",
           "Disabling is forbidden")},
    {100003,
     entry(Administration, "Операция запрещена",
           "Админ не может переместить самого себя в тругой отдел организации", "Forbidden operation",
           "Admin can't move yourself to another organizational unit")},
    {100004,
     entry(Administration, "Нет доступа", "Админ не имеет прав к какому-либо отделу организации",
           "Permission denied", "Admin has no permission for any organizational unit")},
    {100005,
     entry(Administration, "Нет доступа", "Админ не имеет прав на группу", "Permission denied",
           "Admin has no permission for security group")},
    {100006,
     entry(Administration, "Нет доступа", "Админ не имеет прав на пользователя", "Permission denied",
           "Admin has no permission for user")},
    {100007,
     entry(Administration, "Нет доступа", "Админ не имеет прав на отдел организации", "Permission denied",
           "Admin has no permission for organizational unit")},
    {100008, entry(Administration, "Не найдено", "Админ не найден", "Not found", "Admin not found")},
    {100009, entry(Administration, "Email уже используется", "Email used")},
    {100010, entry(Administration, "Логин уже используется", "Login used")},
    {100011, entry(Administration, "Не найдено", "Пользователь не найден", "Not found", "User not found")},
    {100012, entry(Administration, "Ошибка аутентификации", "Auth error")},
    {100013, entry(Administration, "Пользователь отключён", "User disabled")},
    {100015,
     entry(Administration, "Операция запрещена", "Нельзя удалить отдел организации который имеет подотделы",
           "Forbidden operation", "Organizational unit can't be deleted while having children")},
    {100016,
     entry(Administration, "Операция запрещена",
           "Нельзя удалить отдел организации который имеет пользователей", "Forbidden operation",
           "Organizational unit can't be deleted while having users")},
    {100017,
     entry(Administration, "Не найдено", "Отдел организации не найден", "Not found",
           "Organizational unit not found")},
    {100018,
     entry(Administration, "Не найдено", "Родительский отдел отдела организации не найден", "Not found",
           "Organizational unit parent not found")},
    {100019,
     entry(Administration, "Имя занято", "Название отдела организации в текущем родителе уже используется",
           "Name used", "Organizational unit name in same parent already used")},
    {100020,
     entry(Administration, "Операция запрещена",
           "Отдел организации нельзя переместить в один из своих же подотделов", "Forbidden operation",
           "Organizational unit can't be moved to it's own child")},
    {100021,
     entry(Administration, "Имя занято", "Название группы уже используется в том же отделе организации",
           "Name used", "Security group name already used in same owner organizational unit")},
    {100022,
     entry(Administration, "Не найдено", "Группа не найдена", "Not found", "Security group not found")},
    {100101, entry(Administration, "Неверный формат email", "Invalid email format")},
    {100102, entry(Administration, "Слишком длинный email", "Email too long")},
    {100103, entry(Administration, "Невалидный идентификатор пользователя", "Invalid user id")},
    {100104, entry(Administration, "Невалидный логин", "Invalid login")},
    {100105, entry(Administration, "Логин содержит запрещённые символы", "Login contains forbidden symbols")},
    {100106, entry(Administration, "Недопустимая длина логина", "Login invalid len")},
    {100107, entry(Administration, "Невалидное значение максимального объёма", "Max space invalid value")},
    {100108, entry(Administration, "Невалидное имя пользователя", "Invalid user name")},
    {100109, entry(Administration, "Недопустимая длина имени пользователя", "Invalid user name len")},
    {100110, entry(Administration, "Невалидный идентификатор отдела организации", "Invalid org unit id")},
    {100112,
     entry(Administration, "Пароль содержит запрещённые символы", "Password contains forbidden symbols")},
    {100113, entry(Administration, "Недопустимая длина хеша пароля", "Password hash invalid len")},
    {100114, entry(Administration, "Недопустимая длина пароля", "Password invalid len")},
    {100115,
     entry(Administration, "Пароль блокировки не может совпадать с основным паролем",
           "Block password can't be same as password")},
    {100116,
     entry(Administration, "Недопустимая длина GUID отдела организации", "Invalid org unit guid len")},
    {100117, entry(Administration, "Невалидный идентификатор отдела организации", "Invalid org unit id")},
    {100118, entry(Administration, "Невалидное название отдела организации", "Invalid org unit name")},
    {100119,
     entry(Administration, "Название отдела организации содержит запрещённый символ",
           "Org unit contains forbidden symbol")},
    {100120,
     entry(Administration, "Недопустимая длина названия отдела организации", "Invalid org unit name len")},
    {100121,
     entry(Administration, "Невалидный идентификатор родительского отдела организации",
           "Invalid org unit parent id")},
    {100122, entry(Administration, "Невалидный идентификатор администратора", "Invalid admin id")},
    {100123, entry(Administration, "Невалидный идентификатор группы", "Invalid security group id")},
    {100124, entry(Administration, "Невалидное название группы", "Invalid security group name")},
    {100125,
     entry(Administration, "Название группы содержит запрещённые символы",
           "Security group name contains forbidden symbols")},
    {100126, entry(Administration, "Недопустимая длина названия группы", "Invalid security group name len")},
    {100127,
     entry(Administration, "Невалидный идентификатор владельца группы", "Invalid security group owner id")},

    {11003, entry(SessionCodes, "", "Session not found")},
    {11004, entry(SessionCodes, "", "", "Session OTP not set", "Server side session OTP is not set")},
    {11005, entry(SessionCodes, "", "Session OTP mismatch")},
    {11006, entry(SessionCodes, "", "Session OTP wanted")},
    {11007, entry(SessionCodes, "", "Session OTP max tries reached")},

    {118001,
     entry(StoredItems, "Ошибка протокола", "Невалидное значение ключа записи", "Protocol error",
           "Invalid storage key")},
    {118002,
     entry(StoredItems, "Ошибка протокола", "Невалидное значение записи", "Protocol error",
           "Invalid storage value")},
    {118003, entry(StoredItems, "", "Storage item is already exist")},
    {118004, entry(StoredItems, "", "Storage item not found")},

    {122001, entry(Accounts, "Сессия устарела", "", "Session has expired", "")},
    {122002, entry(Accounts, "Приглашение не найдено", "", "Invite not found", "")},
    {122003, entry(Accounts, "Аккаунт устарел", "", "Account has expired", "")},
    {122004, entry(Accounts, "Режим недоступен", "", "Zero mode not available", "")},
    {122005, entry(Accounts, "Сессия не найдена", "", "Session not found", "")},
};

ErrorDescription ErrorList::description(int code)
{
    const auto it = m_data.find(code);
    return it != m_data.end() ? it->second : ErrorDescription();
}

QString ErrorList::descriptionText(int code)
{
    if (m_data.find(code) == m_data.end())
        return {};
    return descriptionText(code, interfaceLanguage());
}

QString ErrorList::descriptionText(int code, QuorvelCommon::Language::Language language)
{
    const auto it = m_data.find(code);
    if (it == m_data.end())
        return {};
    return language == QuorvelCommon::Language::Russian ? it->second.ruFullText : it->second.enFullText;
}

QString ErrorList::failureText(const QString &failure)
{
    const int colon = failure.indexOf(QLatin1String(": "));
    if (colon <= 0)
        return failure;
    bool isNumber = false;
    const int code = failure.left(colon).toInt(&isNumber);
    if (!isNumber)
        return failure;
    const QString text = descriptionText(code);
    return text.isEmpty() ? failure : text;
}

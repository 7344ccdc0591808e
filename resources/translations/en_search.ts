<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ContactChatFlow</name>
    <message>
        <source>Поиск по сообщениям</source>
        <translation>Message search</translation>
    </message>
    <message>
        <source>Этого сообщения больше нет: его удалили. Оно убрано из результатов поиска.</source>
        <translation>This message is no longer there: it was deleted. It has been removed from the search results.</translation>
    </message>
    <message>
        <source>Пользователь %1</source>
        <translation>User %1</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
</context>
<context>
    <name>ContactListWidgetV2</name>
    <message>
        <source>Сообщения (только загруженные в открытых беседах)</source>
        <translation>Messages (only those loaded in open conversations)</translation>
    </message>
    <message>
        <source>Сообщения</source>
        <translation>Messages</translation>
    </message>
</context>
<context>
    <name>ContactRowSpeech</name>
    <message>
        <source>d MMMM</source>
        <translation>MMMM d</translation>
    </message>
</context>
<context>
    <name>ConversationFindBar</name>
    <message>
        <source>Поиск в беседе</source>
        <translation>Find in conversation</translation>
    </message>
    <message>
        <source>Найти в этой беседе</source>
        <translation>Find in this conversation</translation>
    </message>
    <message>
        <source>Поиск в этой беседе</source>
        <translation>Find in this conversation</translation>
    </message>
    <message>
        <source>Enter — более раннее найденное сообщение, Shift+Enter — более позднее, Escape — закрыть</source>
        <translation>Enter: earlier match, Shift+Enter: later match, Escape: close</translation>
    </message>
    <message>
        <source>Найти раньше</source>
        <translation>Find earlier</translation>
    </message>
    <message>
        <source>Более раннее найденное сообщение (Enter)</source>
        <translation>Earlier match (Enter)</translation>
    </message>
    <message>
        <source>Найти позже</source>
        <translation>Find later</translation>
    </message>
    <message>
        <source>Более позднее найденное сообщение (Shift+Enter)</source>
        <translation>Later match (Shift+Enter)</translation>
    </message>
    <message>
        <source>Закрыть поиск</source>
        <translation>Close find</translation>
    </message>
    <message>
        <source>Закрыть поиск (Escape)</source>
        <translation>Close find (Escape)</translation>
    </message>
    <message>
        <source>Более ранних нет</source>
        <translation>No earlier matches</translation>
    </message>
    <message>
        <source>Более поздних нет</source>
        <translation>No later matches</translation>
    </message>
    <message>
        <source>Не найдено</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>%1 из %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>среди загруженных</source>
        <translation>among loaded messages</translation>
    </message>
</context>
<context>
    <name>MessageSearch</name>
    <message>
        <source>Индекс поиска не создан: нет места на диске. Поиск идёт только по сообщениям, загруженным в открытых беседах; индекс будет создан, когда место освободится.</source>
        <translation>The search index could not be created: the disk is full. Search covers only the messages loaded in open conversations; the index is created once there is room.</translation>
    </message>
    <message>
        <source>Поиск неполный: нет места на диске.</source>
        <translation>Search is incomplete: the disk is full.</translation>
    </message>
    <message>
        <source>Поиск неполный: индекс не удаётся записать на диск.</source>
        <translation>Search is incomplete: the index cannot be written to the disk.</translation>
    </message>
    <message>
        <source>Индекс не хранится: поиск идёт только по сообщениям, загруженным в открытых беседах.</source>
        <translation>No index is kept: search covers only the messages loaded in open conversations.</translation>
    </message>
    <message>
        <source>Индекс поиска открывается…</source>
        <translation>Opening the search index…</translation>
    </message>
    <message>
        <source>Индекс поиска хранится на этом компьютере зашифрованным.</source>
        <translation>The search index is stored encrypted on this computer.</translation>
    </message>
    <message>
        <source>Индекс поиска недоступен: нет ключа учётной записи.</source>
        <translation>The search index is unavailable: the account's key is missing.</translation>
    </message>
    <message>
        <source>Индекс поиска занят другим запущенным экземпляром программы: поиск идёт только по сообщениям, загруженным в открытых беседах.</source>
        <translation>The search index is in use by another running instance of the program: search covers only the messages loaded in open conversations.</translation>
    </message>
    <message>
        <source>Индекс поиска не открывается: поиск идёт только по сообщениям, загруженным в открытых беседах.</source>
        <translation>The search index cannot be opened: search covers only the messages loaded in open conversations.</translation>
    </message>
    <message>
        <source>Индекс поиска был повреждён и строится заново.</source>
        <translation>The search index was damaged and is being rebuilt.</translation>
    </message>
</context>
<context>
    <name>MessageSearchBox</name>
    <message>
        <source>Поиск по сообщениям</source>
        <translation>Message search</translation>
    </message>
    <message>
        <source>Хранить на этом компьютере зашифрованный индекс для поиска по сообщениям</source>
        <translation>Keep an encrypted message search index on this computer</translation>
    </message>
    <message>
        <source>Построить индекс заново</source>
        <translation>Rebuild the index</translation>
    </message>
    <message>
        <source>Удаляет индекс и заново просматривает историю всех бесед</source>
        <translation>Deletes the index and reads the history of every conversation again</translation>
    </message>
    <message>
        <source>Индекс поиска создаётся</source>
        <translation>The search index is being built</translation>
    </message>
    <message>
        <source>Индекс поиска удалён</source>
        <translation>The search index has been deleted</translation>
    </message>
    <message>
        <source>Индекс поиска строится заново</source>
        <translation>The search index is being rebuilt</translation>
    </message>
    <message>
        <source>Беседы в индексе целиком: %1 из %2. Сообщений в индексе: %3.</source>
        <translation>Conversations fully indexed: %1 of %2. Messages in the index: %3.</translation>
    </message>
    <message>
        <source>и ещё %1</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>Есть сообщения, которые нельзя прочитать без ключей беседы: %1.</source>
        <translation>Messages that cannot be read without the conversation&apos;s keys: %1.</translation>
    </message>
    <message>
        <source>Ещё не просмотрены: %1.</source>
        <translation>Not read yet: %1.</translation>
    </message>
    <message>
        <source>Просмотр истории приостановлен на время звонка.</source>
        <translation>Reading the history is paused during the call.</translation>
    </message>
</context>
</TS>

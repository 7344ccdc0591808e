<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>KeyMark</name>
    <message>
        <source>код безопасности проверен</source>
        <translation>security code verified</translation>
    </message>
    <message>
        <source>код безопасности изменился</source>
        <translation>security code changed</translation>
    </message>
</context>
<context>
    <name>KeyChangeNotice</name>
    <message>
        <source>Код безопасности изменился</source>
        <translation>Security code changed</translation>
    </message>
    <message>
        <source>Сервер назвал новый ключ для: %1. Так бывает, когда человек сбросил пароль или начал заново, но так же выглядел бы и сервер, который хочет читать вашу переписку.</source>
        <translation>The server named a new key for: %1. This happens when someone reset their password or started over, but it is also what a server that wants to read your conversations would look like.</translation>
    </message>
    <message>
        <source>Сохранённые ключи собеседников были утрачены, поэтому ключи этих людей не с чем сравнить: %1.</source>
        <translation>The saved keys of your contacts were lost, so there is nothing to compare these people's keys with: %1.</translation>
    </message>
    <message>
        <source>Вы проверяли код безопасности с: %1. Пока вы не примете новый код, для нового ключа ничего не шифруется. Примите его, если знаете, что ключ сменился, а лучше сначала сравните новый код.</source>
        <translation>You verified the security code with: %1. Until you accept the new code, nothing is encrypted for the new key. Accept it if you know the key changed; better still, compare the new code first.</translation>
    </message>
    <message>
        <source>Сравните коды безопасности (в сведениях о собеседнике), чтобы быть уверенными.</source>
        <translation>Compare security codes (in the contact's details) to be sure.</translation>
    </message>
    <message>
        <source>Принять новый код</source>
        <translation>Accept the new code</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Сначала сравните код безопасности</source>
        <translation>Compare the security code first</translation>
    </message>
    <message>
        <source>Ваша организация требует, чтобы ключи переписки шифровались только для собеседников, с которыми вы сравнили код безопасности. Сравните код и отметьте его как проверенный (в сведениях о собеседнике): %1.</source>
        <translation>Your organisation requires that conversation keys are encrypted only for contacts whose security code you have compared. Compare the code and mark it as verified (in the contact's details): %1.</translation>
    </message>
    <message>
        <source>Ваша организация разрешает звонить только собеседникам, с которыми вы сравнили код безопасности. Сравните код при встрече и отметьте его как проверенный (в сведениях о собеседнике): %1.</source>
        <translation>Your organisation allows calls only with contacts whose security code you have compared. Compare the code in person and mark it as verified (in the contact's details): %1.</translation>
    </message>
</context>
<context>
    <name>SecurityCodeView</name>
    <message>
        <source>Копировать код</source>
        <translation>Copy code</translation>
    </message>
    <message>
        <source>Кода нет: нет ключа собеседника или своего ключа</source>
        <translation>No code: the contact's key or your own key is missing</translation>
    </message>
    <message>
        <source>Код безопасности: %1</source>
        <translation>Security code: %1</translation>
    </message>
    <message>
        <source>12 групп по 5 цифр</source>
        <translation>12 groups of 5 digits</translation>
    </message>
</context>
<context>
    <name>SecurityCodePage</name>
    <message>
        <source>Код безопасности</source>
        <translation>Security code</translation>
    </message>
    <message>
        <source>К диалогу</source>
        <translation>Back to the dialog</translation>
    </message>
    <message>
        <source>Сравните этот код с кодом, который видит %1: при встрече или в звонке, прочитав его друг другу. Если коды совпадают, ключи вашей переписки шифруются для настоящих ключей вас обоих, а не для ключей, которые сервер подставил вместо них. Код меняется, когда меняется ключ одного из вас.</source>
        <translation>Compare this code with the code %1 sees: in person or in a call, reading it to each other. If the codes match, the keys of your conversations are encrypted for the real keys of you both, not for keys the server put in their place. The code changes when either of your keys changes.</translation>
    </message>
    <message>
        <source>Сервер называет для %1 новый ключ (%2). Вы проверяли прежний код: пока вы не примете новый, для нового ключа ничего не шифруется. Ниже — новый код.</source>
        <translation>The server names a new key for %1 (%2). You verified the previous code: until you accept the new one, nothing is encrypted for the new key. The new code is below.</translation>
    </message>
    <message>
        <source>Код безопасности %1 изменился (%2). Не проверен.</source>
        <translation>%1's security code has changed (%2). Not verified.</translation>
    </message>
    <message>
        <source>Сохранённые ключи были утрачены: этот ключ не с чем сравнить. Не проверен.</source>
        <translation>The saved keys were lost: there is nothing to compare this key with. Not verified.</translation>
    </message>
    <message>
        <source>Проверен.</source>
        <translation>Verified.</translation>
    </message>
    <message>
        <source>Не проверен.</source>
        <translation>Not verified.</translation>
    </message>
    <message>
        <source>Снять отметку о проверке</source>
        <translation>Clear verification</translation>
    </message>
    <message>
        <source>Отметить как проверенный</source>
        <translation>Mark as verified</translation>
    </message>
    <message>
        <source>Принять новый код</source>
        <translation>Accept the new code</translation>
    </message>
    <message>
        <source>Код изменился, пока вы его сравнивали: сравните новый код.</source>
        <translation>The code changed while you were comparing it: compare the new code.</translation>
    </message>
    <message>
        <source>Код безопасности %1 отмечен как проверенный.</source>
        <translation>%1's security code is marked as verified.</translation>
    </message>
    <message>
        <source>Отметка о проверке кода %1 снята.</source>
        <translation>%1's security code is no longer marked as verified.</translation>
    </message>
    <message>
        <source>Новый код %1 принят. Он не отмечен как проверенный.</source>
        <translation>%1's new code is accepted. It is not marked as verified.</translation>
    </message>
</context>
<context>
    <name>SystemKeyChangeMessage</name>
    <message>
        <source>Код безопасности %1 изменился.</source>
        <translation>%1's security code has changed.</translation>
    </message>
    <message>
        <source>Вы проверяли прежний код: пока вы не примете новый,</source>
        <translation>You verified the previous code: until you accept the new one,</translation>
    </message>
    <message>
        <source>для нового ключа ничего не шифруется.</source>
        <translation>nothing is encrypted for the new key.</translation>
    </message>
    <message>
        <source>Код безопасности %1 не с чем сравнить:</source>
        <translation>There is nothing to compare %1's security code with:</translation>
    </message>
    <message>
        <source>сохранённые ключи были утрачены.</source>
        <translation>the saved keys were lost.</translation>
    </message>
    <message>
        <source>Код безопасности %1 изменился</source>
        <translation>%1's security code has changed</translation>
    </message>
    <message>
        <source>Сервер снова называет проверенный ключ %1:</source>
        <translation>The server names %1's verified key again:</translation>
    </message>
    <message>
        <source>новый ключ отброшен, код безопасности прежний.</source>
        <translation>the new key is dropped, the security code is the one before.</translation>
    </message>
    <message>
        <source>Сравнить код</source>
        <translation>Compare the code</translation>
    </message>
    <message>
        <source>Принять новый код</source>
        <translation>Accept the new code</translation>
    </message>
</context>
<context>
    <name>UserMessageWidget</name>
    <message>
        <source>Код безопасности</source>
        <translation>Security code</translation>
    </message>
</context>
<context>
    <name>ContactListWidgetV2</name>
    <message>
        <source>Код безопасности</source>
        <translation>Security code</translation>
    </message>
</context>
<context>
    <name>ChatInfoWidget</name>
    <message>
        <source>Проверенных кодов безопасности нет</source>
        <translation>No security codes verified</translation>
    </message>
    <message>
        <source>Код безопасности проверен: %1</source>
        <translation>Security code verified: %1</translation>
    </message>
    <message>
        <source>Код безопасности изменился: %1</source>
        <translation>Security code changed: %1</translation>
    </message>
</context>
<context>
    <name>Calls::CallWidget</name>
    <message>
        <source>Код безопасности с %1: прочитайте его друг другу, чтобы сравнить</source>
        <translation>Security code with %1: read it to each other to compare</translation>
    </message>
    <message>
        <source>Код безопасности с %1 изменился во время звонка: сравните новый код</source>
        <translation>The security code with %1 changed during the call: compare the new code</translation>
    </message>
</context>
<context>
    <name>ContactKeysBox</name>
    <message>
        <source>Коды безопасности</source>
        <translation>Security codes</translation>
    </message>
    <message>
        <source>Проверенных контактов: %1. Код безопасности сравнивают в сведениях о собеседнике (кнопка со щитом в диалоге).</source>
        <translation>Verified contacts: %1. Security codes are compared in a contact's details (the shield button of a dialog).</translation>
    </message>
    <message>
        <source>Ключи переписки шифруются только для собеседников с проверенным кодом (задано вашей организацией).</source>
        <translation>Conversation keys are encrypted only for contacts with a verified code (set by your organisation).</translation>
    </message>
    <message>
        <source>Сохранённые ключи контактов повреждены. Отметки о проверке утрачены; ключи, которые сервер назвал теперь, не с чем сравнить. Сравните коды безопасности заново.</source>
        <translation>The saved contact keys are damaged. Verification marks are lost, and the keys the server named since cannot be compared with anything. Compare security codes again.</translation>
    </message>
    <message>
        <source>Сохранённые ключи контактов не найдены. Отметки о проверке утрачены; ключи, которые сервер назвал теперь, не с чем сравнить. Сравните коды безопасности заново.</source>
        <translation>The saved contact keys were not found. Verification marks are lost, and the keys the server named since cannot be compared with anything. Compare security codes again.</translation>
    </message>
    <message>
        <source>%1 — код изменился %2</source>
        <translation>%1 — code changed %2</translation>
    </message>
    <message>
        <source>%1 — код не сверен</source>
        <translation>%1 — code not confirmed</translation>
    </message>
    <message>
        <source>Ни у кого из контактов код безопасности не менялся.</source>
        <translation>No contact's security code has changed.</translation>
    </message>
    <message>
        <source>Код безопасности изменился:</source>
        <translation>Security code changed:</translation>
    </message>
    <message>
        <source>Код безопасности изменился</source>
        <translation>Security code changed</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Сохранённые ключи контактов</source>
        <translation>Saved contact keys</translation>
    </message>
    <message>
        <source>Сохранённые ключи контактов повреждены (повреждённый файл сохранён рядом).</source>
        <translation>The saved contact keys are damaged (the damaged file is kept beside them).</translation>
    </message>
    <message>
        <source>Сохранённые ключи контактов не найдены.</source>
        <translation>The saved contact keys were not found.</translation>
    </message>
    <message>
        <source>Ключи, которые сервер называет теперь, не с чем сравнить, а отметки о проверке утрачены. Прежде чем писать, Quorvel покажет, чьи ключи не сверены; сравните коды безопасности с собеседниками заново.</source>
        <translation>The keys the server names now cannot be compared with anything, and verification marks are lost. Before you write, Quorvel shows whose keys are not confirmed; compare security codes with your contacts again.</translation>
    </message>
</context>
<context>
    <name>KeyChangeRows</name>
    <message>
        <source>Новый код %1 принят. Он не отмечен как проверенный.</source>
        <translation>%1's new code is accepted. It is not marked as verified.</translation>
    </message>
    <message>
        <source>Ключ %1 уже другой: сравните новый код.</source>
        <translation>%1's key is another one by now: compare the new code.</translation>
    </message>
</context>
<context>
    <name>UserMessageWidget</name>
    <message>
        <source>Текст не отправлен</source>
        <translation>Message not sent</translation>
    </message>
    <message>
        <source>Сервер не сохранил новый ключ переписки, а ключом, который он выдал сам, мессенджер не шифрует. Текст остался в поле ввода: попробуйте ещё раз.</source>
        <translation>The server did not store the conversation's new key, and the messenger does not encrypt with a key the server issued itself. The text is still in the input field: please try again.</translation>
    </message>
</context>
<context>
    <name>ChatWidget</name>
    <message>
        <source>Сообщение не отправлено</source>
        <translation>Message not sent</translation>
    </message>
    <message>
        <source>Сервер не принял новый ключ чата, а ключом, который он выдал сам, мессенджер не шифрует. Сообщение осталось в поле ввода: попробуйте ещё раз.</source>
        <translation>The server did not accept the chat's new key, and the messenger does not encrypt with a key the server issued itself. The message is still in the input field: please try again.</translation>
    </message>
    <message>
        <source>Ключ этого чата выдан сервером, и никто из участников за него не поручился, поэтому мессенджер им не шифрует. Писать в чат можно будет, когда владелец чата напишет в него. Сообщение осталось в поле ввода.</source>
        <translation>This chat's key was issued by the server and no member has vouched for it, so the messenger does not encrypt with it. You can write here once the chat's owner has written in it. The message is still in the input field.</translation>
    </message>
</context>
<context>
    <name>MessageConverter</name>
    <message>
        <source>Подлинность сообщения не подтверждена</source>
        <translation>The message's authenticity is not confirmed</translation>
    </message>
</context>
</TS>

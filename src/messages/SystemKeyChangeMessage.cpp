#include "SystemKeyChangeMessage.h"

#include "SystemRowParts.h"

#include <QCoreApplication>
#include <QLabel>

SystemKeyChangeMessage::SystemKeyChangeMessage(const QDateTime &time, int userId, const QString &name,
                                               Kind kind)
    : BaseSystemMessage(BaseSystemMessage::KeyChange, 0, time, QVariant())
    , m_userId(userId)
    , m_name(name)
    , m_kind(kind)
{
}

QStringList SystemKeyChangeMessage::lines() const
{
    switch (m_kind) {
    case Kind::Held:
        return {
            QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 изменился.")
                .arg(m_name),
            QCoreApplication::translate("SystemKeyChangeMessage",
                                        "Вы проверяли прежний код: пока вы не примете новый,"),
            QCoreApplication::translate("SystemKeyChangeMessage", "для нового ключа ничего не шифруется.")};
    case Kind::Unconfirmed:
        return {
            QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 не с чем сравнить:")
                .arg(m_name),
            QCoreApplication::translate("SystemKeyChangeMessage", "сохранённые ключи были утрачены.")};
    case Kind::Changed:
        break;
    }
    return {
        QCoreApplication::translate("SystemKeyChangeMessage", "Код безопасности %1 изменился").arg(m_name)};
}

QString SystemKeyChangeMessage::text() const
{
    return lines().join(QLatin1Char(' '));
}

QWidget *SystemKeyChangeMessage::createWidget()
{
    // Lines of their own: a row is measured by its one-line size.
    QWidget *row = SystemRowParts::textRow(lines().join(QLatin1Char('\n')));
    row->setObjectName(QStringLiteral("key_change_row"));
    if (auto *label = row->findChild<QLabel *>()) {
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { color: #b3261e; }"));
    }
    return row;
}

#include "Type.h"

namespace logic::note {

namespace {

const char *const kNames[] = {"folder", "memo", "account", "contact", "bankcard", "file"};
const char *const kPages[]
    = {"FolderPage", "MemoPage", "AccountPage", "ContactPage", "BankCardPage", "FilePage"};

} // namespace

QUrl Type::page() const
{
    if (!isKnown(m_type))
        return QUrl();
    return QUrl(QStringLiteral("qrc:/qml/Note/%1.qml").arg(QLatin1String(kPages[m_type])));
}

QUrl Type::smallIcon() const
{
    if (!isKnown(m_type))
        return QUrl();
    return QUrl(
        QStringLiteral("qrc:/style/newStyle/pics/note/%1_small.png").arg(QLatin1String(kNames[m_type])));
}

QUrl Type::bigIcon() const
{
    if (!isKnown(m_type))
        return QUrl();
    return QUrl(
        QStringLiteral("qrc:/style/newStyle/pics/note/%1_big.png").arg(QLatin1String(kNames[m_type])));
}

void Type::fromJson(const QJsonValue &value)
{
    m_type = value.isDouble() ? value.toInt() : -1;
}

QJsonValue Type::toJson() const
{
    return m_type;
}

} // namespace logic::note

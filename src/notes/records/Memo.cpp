/*
 * Reads and writes a memo in two formats, keeping its text in the inherited m_comment, which is
 * named "content" in the old record and "comment" in the per-node value.
 */
#include "Memo.h"

#include "Type.h"

namespace logic::note {

Memo::Memo(QObject *parent)
    : Node(Type::Memo, parent)
{
}

void Memo::oldFields(OldFields &fields) const
{
    fields.append({QLatin1String("type"), QStringLiteral("note")});
    fields.append({QLatin1String("name"), name()});
    fields.append({QLatin1String("content"), m_comment});
}

void Memo::fromOldJson(const QJsonValue &value)
{
    if (!value.isObject())
        return;
    const QJsonObject object = value.toObject();
    setTitle(stringOf(object, "name"));
    m_comment = stringOf(object, "content");
    // The old entry carries the text itself; in the per-node format Node::setValue() sets this
    // flag.
    m_loaded = true;
}

void Memo::valueFromJson(const QJsonObject &object)
{
    m_comment = stringOf(object, "comment");
}

QJsonValue Memo::toJson() const
{
    return QJsonObject {{"comment", m_comment}};
}

} // namespace logic::note

#include "moc_Memo.cpp"

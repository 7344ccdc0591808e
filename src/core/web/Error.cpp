#include "Error.h"

#include "ErrorList.h"

QString Error::language = QStringLiteral("ru");

namespace {
bool russian()
{
    return Error::language == QLatin1String("ru");
}
} // namespace

Error::Error(int code)
    : m_code(code)
    , m_description(ErrorList::description(code))
{
}

QString Error::text() const
{
    return russian() ? m_description.ruText : m_description.enText;
}

QString Error::fullText() const
{
    return russian() ? m_description.ruFullText : m_description.enFullText;
}

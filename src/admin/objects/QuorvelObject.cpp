/*
 * Stores a new name and signals it, but only when the text differs from the current one.
 */
#include "QuorvelObject.h"

namespace logic {

QuorvelObject::QuorvelObject(QObject *parent)
    : QObject(parent)
{
}

void QuorvelObject::setName(NotEmptyString name)
{
    if (m_name.value() == name.value())
        return;
    m_name = name;
    emit nameChanged(m_name);
}

} // namespace logic

#include "moc_QuorvelObject.cpp"

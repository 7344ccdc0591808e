/*
 * Lets QML cut initials by passing each call straight on to the shared Initials code.
 */
#include "InitialsProxy.h"

#include "Initials.h"

InitialsProxy::InitialsProxy(QObject *parent)
    : QObject(parent)
{
}

QString InitialsProxy::leading(const QString &text, int count) const
{
    return QuorvelCommon::Initials::leadingCharacters(text, count);
}

#include "moc_InitialsProxy.cpp"

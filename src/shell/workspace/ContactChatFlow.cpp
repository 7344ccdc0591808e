#include "ContactChatFlow.h"

#include <QWidget>

ContactChatFlow::ContactChatFlow(QWidget *parent)
    : QObject(parent)
{
}

void ContactChatFlow::activeContactChatFlow()
{
    ++m_activations;
}

void ContactChatFlow::onPressEscape()
{
    ++m_escapes;
}

// Until the conversation host joins the build, the hub has none: the
// sections show their empty page, conversation events reach nobody, and
// everything the hub does to the contact store and the list works as usual.
// The build takes this file only while there is no conversations_host library.

#include "ChatSection.h"
#include "ContactChatFlow.h"

void ContactChatFlow::createHost()
{
}
void ContactChatFlow::connectHostEvents()
{
}
void ContactChatFlow::setupChat()
{
}
void ContactChatFlow::hostActivate()
{
}
void ContactChatFlow::hostEscape()
{
}
void ContactChatFlow::hostClearAll()
{
}
void ContactChatFlow::hostContactDelete(ZK_User *)
{
}
void ContactChatFlow::hostContactDeletedMessage(QJsonObject *)
{
}
void ContactChatFlow::hostRemoveGroupChat(ZK_Chat *)
{
}
void ContactChatFlow::openConversation(ZKBaseChat *)
{
}
void ContactChatFlow::openChatInformation(ZK_Chat *)
{
}

// Without the host there is no group-chat editor either: the sections keep
// their empty page.

void ChatSection::setupChat()
{
}
void ChatSection::setupEditor()
{
}
void ChatSection::showEditor(bool, ZK_Chat *)
{
}
void ChatSection::initEditor()
{
}

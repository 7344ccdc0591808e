#pragma once

class ZKBaseChat;

// What the messaging hub tells the section that was activated last.
class IContactChatCallback
{
public:
    virtual ~IContactChatCallback() = default;

    // A contact the user asked to add has arrived; its dialog may be opened.
    virtual void onContactUpdated(ZKBaseChat *chat) = 0;
    // A group chat the signed-in user owns was created or changed.
    virtual void onChatUpdated(ZKBaseChat *chat) = 0;
};

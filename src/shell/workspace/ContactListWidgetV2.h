#pragma once

// Stand-in for the conversations' contact-list panel until the conversations
// area lands: only the list modes the workspace chooses between.
class ContactListWidgetV2
{
public:
    enum Mode { Contacts = 0, Chats = 2 };
};

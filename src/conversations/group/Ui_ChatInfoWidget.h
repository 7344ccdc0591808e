#pragma once

class ContactListWidget;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

// The form of a group chat's information panel: the header with its title
// and the link back to the chat, the chat's picture, name and member count,
// and the member list. setupUi builds it on the given widget; the widgets are
// that widget's children.
class Ui_ChatInfoWidget
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *header = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QLabel *headerText = nullptr;
    QSpacerItem *horizontalSpacer_2 = nullptr;
    QPushButton *goToChat = nullptr;
    QVBoxLayout *mainLayout = nullptr;
    QWidget *infoWidget = nullptr;
    QHBoxLayout *infoLayout = nullptr;
    QLabel *iconChat = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QSpacerItem *verticalSpacer = nullptr;
    QLabel *nameChat = nullptr;
    QLabel *countUsers = nullptr;
    QSpacerItem *verticalSpacer_2 = nullptr;
    QSpacerItem *horizontalSpacer_3 = nullptr;
    ContactListWidget *contactList = nullptr;

    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);
};

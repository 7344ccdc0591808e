#pragma once

class ClickableLabel;
class ContactList;
class ContactSelectionWidget;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class QWidgetClick;

// The form of the group-chat editor; the object names are what its style
// sheet addresses.
class Ui_ChatEditWidget
{
public:
    QGridLayout *gridLayout = nullptr;
    QWidget *headerWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *chatNameLabel = nullptr;
    QLabel *memberCountLabel = nullptr;
    QGridLayout *mainLayout = nullptr;
    ClickableLabel *chatIconLabel = nullptr;
    QVBoxLayout *chatNameLayout = nullptr;
    QLineEdit *chatNameEdit = nullptr;
    QLineEdit *membersCountEdit = nullptr;
    QLabel *ruleLabel = nullptr;
    ContactSelectionWidget *contactSelectionWidget = nullptr;
    QHBoxLayout *controlButtonsLayout = nullptr;
    QPushButton *createButton = nullptr;
    QPushButton *cancelButton = nullptr;

    // store: the contact store the picker offers (null: the process-wide one).
    void setupUi(QWidgetClick *page, ContactList *store);
    void retranslateUi(QWidgetClick *page);
};

#pragma once

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ZkIconWidget;

// The widget tree of the one-to-one call window, with its style sheet.
class Ui_CallWidget
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *typeCall = nullptr;
    QLabel *streamerStatus = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    ZkIconWidget *avatar = nullptr;
    QLabel *login = nullptr;
    QLabel *callStatus = nullptr;
    QLabel *timer = nullptr;
    // Says when the other side cannot hear the user: muted, or no microphone.
    QLabel *microphone = nullptr;
    QHBoxLayout *buttonLayout = nullptr;
    QPushButton *reject = nullptr;
    QPushButton *accept = nullptr;
    // The microphone's mute, checked while muted.
    QPushButton *mute = nullptr;
};

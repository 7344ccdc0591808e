/*
 * Declares the class that creates the calls settings page and keeps pointers to its parts, so that
 * other code can reach them.
 */
#pragma once

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class RowOrColumnLayout;

// The widget tree of the calls settings page.
class Ui_CallsSettingsWidget
{
public:
    void setupUi(QWidget *form);
    void retranslateUi(QWidget *form);

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *header = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    // setupUi puts a WrappingGroupBox here; the base type spares users of this header that class.
    QGroupBox *rezezUduzurerGroupBox = nullptr;
    RowOrColumnLayout *sharedDirLayout = nullptr;
    QPushButton *openDialogButton = nullptr;
    QLineEdit *sharedDirPath = nullptr;
    QLabel *label = nullptr;
    QComboBox *comboBox = nullptr;
    QLabel *label_2 = nullptr;
    QComboBox *comboBox_2 = nullptr;
    QLabel *label_4 = nullptr;
    QComboBox *comboBox_sdp = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *save = nullptr;
};

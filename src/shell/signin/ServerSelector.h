#pragma once

#include "SignInPage.h"

class ErrorLine;
class LockedMark;
class PolicyNotice;
class QComboBox;
class QLabel;
class QPushButton;

namespace QuorvelSettings {
class Settings;
}

// The page on which the user picks the server to connect to.
class ServerSelector : public SignInPage
{
    Q_OBJECT

public:
    // settings: the store holding the server list; the process-wide one when null.
    explicit ServerSelector(QWidget *parent = nullptr, QuorvelSettings::Settings *settings = nullptr);

Q_SIGNALS:
    void openServerEditor();
    void connectToServer(QString server);

public Q_SLOTS:
    void updateServerList();
    void showError(QString error);
    void onSelectedServerChanged(int index);
    void onEditServersButtonClicked();
    void onConnectButtonClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Selects the chosen server in the list behind the combo box.
    void markChosenServer();
    void buildForm();
    void retranslateUi() override;
    void applyPolicy();

    QuorvelSettings::Settings *m_settings = nullptr;
    QComboBox *m_serverSelector = nullptr;
    QPushButton *m_editServersButton = nullptr;
    QPushButton *m_connectButton = nullptr;
    ErrorLine *m_errorLabel = nullptr;
    LockedMark *m_lockedMark = nullptr;
    PolicyNotice *m_policyNotice = nullptr;
    QLabel *m_version = nullptr;
};
